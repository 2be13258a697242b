/*
 * Creates, counts, deletes and binds GL textures, and turns wrap and filter modes into GL sampler
 * parameters. The setters only record a mode and raise a dirty flag; `TextureAccess::Bind` later
 * gets the GL name, binds it and has `ApplySamplerState` write the parameters. The live count
 * stays right only if a texture is created and deleted with the same `counted` value.
 */
#include "engine/gpu/Texture.h"

#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/TextureAccess.h"

namespace Engine {

namespace {

GLint GlWrap(TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Repeat:
      return GL_REPEAT;
    case TextureWrapMode::Mirror:
      return GL_MIRRORED_REPEAT;
    case TextureWrapMode::MirrorOnce:
      // Plain edge clamping is the fallback; it gives the same result for coordinates from 0 up
      // and differs only for negative ones.
      return Gpu().hasMirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Clamp:
      break;
  }
  return GL_CLAMP_TO_EDGE;
}

GLint GlMinFilter(FilterMode mode, bool hasMipmaps) {
  if (mode == FilterMode::Point) return hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
  if (!hasMipmaps) return GL_LINEAR;
  return mode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
}

}  // namespace

void GenTexture(GpuHandle& texture, bool counted) {
  GpuDevice::EnsureContext();
  GLuint name = 0;
  glGenTextures(1, &name);
  texture.Set(name);
  if (counted) ++Gpu().liveTextures;
}

void DeleteTexture(GpuHandle& texture, bool counted) {
  if (GLuint name = texture.Take()) {
    glDeleteTextures(1, &name);
    if (counted) --Gpu().liveTextures;
  }
}

void Texture::SetWrapMode(TextureWrapMode mode) {
  if (mode != wrapMode_) samplerDirty_ = true;
  wrapMode_ = mode;
}

void Texture::SetFilterMode(Engine::FilterMode mode) {
  if (mode != filterMode_) samplerDirty_ = true;
  filterMode_ = mode;
}

int Texture::LiveGpuTextureCount() { return Gpu().liveTextures; }

// Writes to whatever texture is bound on the active unit, so the caller must bind this one first.
void Texture::ApplySamplerState() {
  if (!samplerDirty_) return;
  const bool hasMipmaps = HasMipmaps();
  const GLint wrap = GlWrap(wrapMode_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GlMinFilter(filterMode_, hasMipmaps));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                  filterMode_ == Engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR);
  samplerDirty_ = false;
}

}  // namespace Engine

namespace Engine {

bool TextureAccess::Bind(Texture* texture, int unit) {
  // The name is fetched before the unit is chosen, because a first upload makes the upload unit
  // active.
  const GLuint name = texture && !texture->IsDestroyed() ? texture->EnsureGpuTexture() : 0;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  if (!name) return false;
  glBindTexture(GL_TEXTURE_2D, name);
  texture->ApplySamplerState();
  return true;
}

void BindForUpload(GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + kUploadTextureUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace Engine
