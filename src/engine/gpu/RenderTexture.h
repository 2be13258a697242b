#pragma once

#include <memory>

#include "engine/gpu/Texture.h"

namespace Engine {

/// Render-texture pixel formats, in the engine's numbering (stored graphs compare these numbers).
enum class RenderTextureFormat : int {
  ARGB32 = 0,
  ARGBHalf = 2,
  ARGBFloat = 11,
  RFloat = 14,
  R8 = 16,
  R16 = 28
};

/// Colour mode of a render texture. Kept as a flag only: values are never converted.
enum class RenderTextureReadWrite : int { Default = 0, Linear = 1, sRGB = 2 };

/// A GPU render target. Single-channel formats sample as (value, 0, 0, 1).
class RenderTexture : public Texture {
 public:
  /// Largest width or height; larger sizes are refused by the constructor.
  static constexpr int kMaxSize = 16384;

  /// Describes the texture; GPU memory is allocated by `Create` or on first use. `depth` is the
  /// depth buffer's bit count (0 for none; 16, 24 or 32 give a 24-bit depth buffer). Throws
  /// `ArgumentException` for a size outside 1..kMaxSize, a negative depth or an unknown format.
  RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);
  ~RenderTexture() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int Depth() const { return depth_; }
  RenderTextureFormat Format() const { return format_; }
  RenderTextureReadWrite ReadWrite() const { return readWrite_; }
  /// 4 (sRGB flag) or 8 for ARGB32, 52 ARGBFloat, 49 RFloat, 5 R8, 21 R16.
  int GraphicsFormat() const override;
  /// Channels per pixel: 4 or 1.
  int ChannelCount() const;

  /// Samples per pixel of the surface drawn into: 1, 2, 4 or 8 (the GPU's maximum when it has
  /// fewer). With more than one, drawing goes into a multisampled surface that is resolved into
  /// the texture before the texture is sampled or read back. Changing it frees the GPU memory.
  /// Throws `ArgumentException` for another count.
  int AntiAliasing() const { return antiAliasing_; }
  void SetAntiAliasing(int samples);

  /// Allocates the GPU memory (contents undefined) unless it is already; true when the texture
  /// exists afterwards (false once destroyed). Throws `Exception` when the GPU cannot make it.
  bool Create();
  bool IsCreated() const;
  /// Frees the GPU memory; the next use allocates it again. The texture stays usable; when it
  /// was the active target, none is active afterwards.
  void Release();

  /// The target that drawing and `Texture2D::ReadPixels` use; absent means the window (the
  /// default framebuffer). Setting a target binds it with a full-size viewport, creating it when
  /// needed.
  static std::shared_ptr<RenderTexture> Active();
  static void SetActive(std::shared_ptr<RenderTexture> target);

 protected:
  void OnDestroy() override;
  unsigned EnsureGpuTexture() override;

 private:
  friend struct RenderTextureAccess;
  void FreeGpu();
  void CreateMultisampledSurface(unsigned internalFormat);
  void Resolve();

  int width_;
  int height_;
  int depth_;
  RenderTextureFormat format_;
  RenderTextureReadWrite readWrite_;
  int antiAliasing_ = 1;
  /// Drawn into since the multisampled surface was last resolved.
  bool unresolved_ = false;
  /// Drawing binds `framebuffer_`; with anti-aliasing it holds `colorBuffer_`, the multisampled
  /// surface, and `resolveFramebuffer_` holds the texture.
  GpuHandle framebuffer_;
  GpuHandle resolveFramebuffer_;
  GpuHandle colorBuffer_;
  GpuHandle depthBuffer_;
};

}  // namespace Engine
