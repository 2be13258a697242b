#pragma once

#include "engine/Object.h"
#include "engine/gpu/GpuHandle.h"
#include "engine/gpu/RenderStateEnums.h"

namespace Engine {

/// How a texture is filtered when sampled between texel centres.
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };

/// Engine numbers of the general graphics formats that textures report.
namespace GraphicsFormats {
inline constexpr int R8G8B8A8_SRGB = 4;
inline constexpr int R8_UNorm = 5;
inline constexpr int R8G8B8A8_UNorm = 8;
inline constexpr int R16_UNorm = 21;
inline constexpr int R16G16B16A16_SFloat = 48;
inline constexpr int R32_SFloat = 49;
inline constexpr int R32G32B32A32_SFloat = 52;
}  // namespace GraphicsFormats

/// A texture the GPU can sample: a render texture or a CPU texture.
///
/// Orientation: texture coordinate (0, 0) is the bottom-left of the picture and (1, 1) its
/// top-right; pixel row 0 is the bottom row, as GL stores it. Values are sampled and read back as
/// stored: the sRGB flag of a texture is kept but never converts anything.
class Texture : public Object {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  TextureWrapMode WrapMode() const { return wrapMode_; }
  void SetWrapMode(TextureWrapMode mode);
  Engine::FilterMode FilterMode() const { return filterMode_; }
  void SetFilterMode(Engine::FilterMode mode);

  /// The texture's format in the engine's general graphics format numbering (`GraphicsFormats`).
  virtual int GraphicsFormat() const = 0;

  /// GL textures currently allocated for texture objects (the engine's built-in textures are not
  /// counted), for leak checks.
  static int LiveGpuTextureCount();

 protected:
  explicit Texture(TextureWrapMode wrapMode) : wrapMode_(wrapMode) {}

  /// The GL texture to sample, made or uploaded first when needed; 0 when there is none.
  virtual unsigned EnsureGpuTexture() = 0;
  virtual bool HasMipmaps() const { return false; }
  /// A new GL texture needs its wrap and filter modes written.
  void MarkSamplerStateDirty() { samplerDirty_ = true; }

  GpuHandle texture_;

 private:
  friend struct TextureAccess;
  void ApplySamplerState();

  TextureWrapMode wrapMode_;
  Engine::FilterMode filterMode_ = Engine::FilterMode::Bilinear;
  bool samplerDirty_ = true;
};

}  // namespace Engine
