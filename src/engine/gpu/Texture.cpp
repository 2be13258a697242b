#include "engine/gpu/Texture.h"

#include <epoxy/gl.h>

#include "engine/gpu/GpuDevice.h"

namespace Engine {

namespace {
int gLiveTextures = 0;

GLint GlWrap(TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    case TextureWrapMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}
}  // namespace

void Texture::SetWrapMode(TextureWrapMode mode) {
  wrapMode_ = mode;
  if (unsigned name = CreatedTextureName()) ApplySamplerState(name);
}

void Texture::SetFilterMode(Engine::FilterMode mode) {
  filterMode_ = mode;
  if (unsigned name = CreatedTextureName()) ApplySamplerState(name);
}

int Texture::LiveGpuTextureCount() { return gLiveTextures; }

unsigned Texture::NewTextureName() {
  GpuDevice::EnsureContext();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  ++gLiveTextures;
  return name;
}

void Texture::DeleteTextureName(unsigned& name) {
  if (name == 0) return;
  glDeleteTextures(1, &name);
  name = 0;
  --gLiveTextures;
}

void Texture::ApplySamplerState(unsigned name) const {
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint wrap = GlWrap(wrapMode_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  const bool point = filterMode_ == Engine::FilterMode::Point;
  GLint minFilter = point ? GL_NEAREST : GL_LINEAR;
  if (HasMipmaps())
    minFilter = point ? GL_NEAREST_MIPMAP_NEAREST
                      : (filterMode_ == Engine::FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                                      : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
}

}  // namespace Engine
