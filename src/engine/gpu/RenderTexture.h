#pragma once

#include <memory>

#include "engine/gpu/Texture.h"

namespace Engine {

/// Render-texture pixel formats, numbered as the engine numbers them (the numbers are stored and
/// compared).
enum class RenderTextureFormat : int { ARGB32 = 0, ARGBFloat = 11, RFloat = 14, R8 = 16, R16 = 28 };

/// Colour-space handling of a render texture. Kiln never converts implicitly: the flag is kept,
/// values are read and written as stored.
enum class RenderTextureReadWrite : int { Default = 0, Linear = 1, sRGB = 2 };

/// A GPU render target. Construction does no GPU work; the GL texture and framebuffer are made by
/// `Create` or on first use, and `Release` frees them while the object stays usable.
/// Row 0 of the GL texture is the bottom row: texture coordinate (0, 0) is the bottom-left.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);
  ~RenderTexture() override;

  RenderTextureFormat Format() const { return format_; }
  RenderTextureReadWrite ReadWrite() const { return readWrite_; }
  int Depth() const { return depth_; }
  int GraphicsFormat() const override;

  /// Allocates the GPU memory; true when the texture exists afterwards.
  bool Create();
  bool IsCreated() const { return texture_ != 0; }
  /// Frees the GPU memory; the next use creates it again.
  void Release();

  /// The render target draws go to; absent means the host's default framebuffer.
  static std::shared_ptr<RenderTexture> Active();
  /// Makes `target` the render target (creating it if needed) and sets the viewport to cover it.
  static void SetActive(std::shared_ptr<RenderTexture> target);

  unsigned NativeTexture() override;
  /// The GL framebuffer that targets this texture, created on demand. Only the GPU layer uses it.
  unsigned NativeFramebuffer();

 protected:
  void OnDestroy() override { Release(); }

 private:
  unsigned CreatedTextureName() const override { return texture_; }

  int depth_;
  RenderTextureFormat format_;
  RenderTextureReadWrite readWrite_;
  unsigned texture_ = 0;
  unsigned framebuffer_ = 0;
};

}  // namespace Engine
