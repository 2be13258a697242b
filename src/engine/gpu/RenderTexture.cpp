#include "engine/gpu/RenderTexture.h"

#include <epoxy/gl.h>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"

namespace Engine {

namespace {

struct GlFormat {
  GLint internalFormat;
  GLenum format;
  GLenum type;
};

GlFormat ToGl(RenderTextureFormat format) {
  switch (format) {
    case RenderTextureFormat::ARGBFloat: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case RenderTextureFormat::RFloat: return {GL_R32F, GL_RED, GL_FLOAT};
    case RenderTextureFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case RenderTextureFormat::R16: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT};
    default: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
  }
}

std::shared_ptr<RenderTexture>& ActiveTarget() {
  static std::shared_ptr<RenderTexture> active;
  return active;
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                             RenderTextureReadWrite readWrite)
    : Texture(width, height), depth_(depth), format_(format), readWrite_(readWrite) {
  if (width < 1 || height < 1)
    throw ArgumentException("Render texture size must be at least 1 x 1, got " + std::to_string(width) +
                            " x " + std::to_string(height) + ".");
}

RenderTexture::~RenderTexture() { Release(); }

int RenderTexture::GraphicsFormat() const {
  switch (format_) {
    case RenderTextureFormat::ARGBFloat: return GraphicsFormats::R32G32B32A32_SFloat;
    case RenderTextureFormat::RFloat: return GraphicsFormats::R32_SFloat;
    case RenderTextureFormat::R8: return GraphicsFormats::R8_UNorm;
    case RenderTextureFormat::R16: return GraphicsFormats::R16_UNorm;
    default:
      return readWrite_ == RenderTextureReadWrite::sRGB ? GraphicsFormats::R8G8B8A8_SRGB
                                                        : GraphicsFormats::R8G8B8A8_UNorm;
  }
}

bool RenderTexture::Create() {
  if (IsDestroyed()) return false;
  if (texture_ != 0) return true;
  texture_ = NewTextureName();
  const GlFormat gl = ToGl(format_);
  glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, width_, height_, 0, gl.format, gl.type, nullptr);
  ApplySamplerState(texture_);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Leave the framebuffer binding as the active target expects it.
  auto active = ActiveTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, active && active.get() != this ? active->framebuffer_ : 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    throw Exception("Render texture format " + std::to_string(static_cast<int>(format_)) +
                    " is not renderable on this device.");
  }
  return true;
}

void RenderTexture::Release() {
  if (texture_ == 0) return;
  if (ActiveTarget().get() == this) SetActive(nullptr);
  glDeleteFramebuffers(1, &framebuffer_);
  framebuffer_ = 0;
  DeleteTextureName(texture_);
}

unsigned RenderTexture::NativeTexture() {
  Create();
  return texture_;
}

unsigned RenderTexture::NativeFramebuffer() {
  Create();
  return framebuffer_;
}

std::shared_ptr<RenderTexture> RenderTexture::Active() { return ActiveTarget(); }

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> target) {
  if (target && !target->Create()) target = nullptr;
  ActiveTarget() = target;
  if (!GpuDevice::HasContext()) {
    if (!target) return;
    GpuDevice::EnsureContext();
  }
  if (target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer_);
    glViewport(0, 0, target->width_, target->height_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

}  // namespace Engine
