#pragma once

// Engine-internal: how the GPU layer reaches a texture's GL name.

#include "engine/gpu/GlApi.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture.h"

namespace Engine {

struct TextureAccess {
  /// Binds `texture` to the given unit for sampling with its wrap and filter modes; returns
  /// false (leaving `unit` active, its binding unchanged) when the texture is absent, destroyed
  /// or has nothing to sample.
  static bool Bind(Texture* texture, int unit);
  static unsigned EnsureGpuTexture(Texture& texture) { return texture.EnsureGpuTexture(); }
};

/// GL form of a pixel format: how textures are allocated and how their pixels travel.
struct GlPixelFormat {
  GLenum internalFormat;
  GLenum format;
  GLenum type;
  int channels;
  int bytesPerChannel;
};

struct RenderTextureAccess {
  static const GlPixelFormat& PixelFormat(RenderTextureFormat format);
  /// The layout glReadPixels reads a target of `format` in: its own, except under WebGL2, which
  /// reads every fixed-point target as RGBA bytes (16-bit ones as RGBA shorts) and every float one
  /// as RGBA floats. A single-channel target read as RGBA has its value in red.
  static const GlPixelFormat& ReadFormat(RenderTextureFormat format);
  /// The framebuffer drawing into `target` binds, creating the target when needed.
  static GLuint Framebuffer(RenderTexture& target);
  /// The framebuffer reading `target` back binds: the drawn one, or for a multisampled target
  /// the one of its texture, resolved first.
  static GLuint ReadFramebuffer(RenderTexture& target);
  /// `target` is about to be drawn into.
  static void MarkDrawn(RenderTexture& target);
  /// Resolves a multisampled `source` straight into `dest` (the window when absent) when both are
  /// of one size and format; false, with nothing done, when they are not or the GPU refuses.
  static bool ResolveInto(RenderTexture& source, RenderTexture* dest);
  /// Writes `width` x `height` RGBA pixels of GL type `type` (bottom row first) into the whole of
  /// `target` when it is of that size, single-sampled and of a format that holds them unchanged
  /// (8-bit ones in ARGB32, float ones in ARGBFloat); false, with nothing done, otherwise.
  static bool WritePixels(RenderTexture& target, int width, int height, GLenum type, const void* pixels);
};

}  // namespace Engine
