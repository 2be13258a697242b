#pragma once

#include "engine/Object.h"
#include "engine/gpu/RenderStateEnums.h"

namespace Engine {

/// How a texture is filtered when sampled.
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };

/// The engine's general pixel-format numbers, for the formats Kiln's textures use.
namespace GraphicsFormats {
inline constexpr int R8G8B8A8_SRGB = 4;
inline constexpr int R8_UNorm = 5;
inline constexpr int R8G8B8A8_UNorm = 8;
inline constexpr int R16_UNorm = 21;
inline constexpr int R32_SFloat = 49;
inline constexpr int R32G32B32A32_SFloat = 52;
}  // namespace GraphicsFormats

/// A GPU texture of some kind: its size, sampling state and GL object.
class Texture : public Object {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }

  TextureWrapMode WrapMode() const { return wrapMode_; }
  void SetWrapMode(TextureWrapMode mode);
  Engine::FilterMode FilterMode() const { return filterMode_; }
  void SetFilterMode(Engine::FilterMode mode);

  /// The pixel format in the engine's general numbering (`GraphicsFormats`).
  virtual int GraphicsFormat() const = 0;

  /// GL textures currently allocated by any texture, for leak and re-creation checks.
  static int LiveGpuTextureCount();

  /// The GL texture name, created on demand. Only the GPU layer uses it.
  virtual unsigned NativeTexture() = 0;

 protected:
  Texture(int width, int height) : width_(width), height_(height) {}

  /// Creates a GL texture name and counts it; binds it to GL_TEXTURE_2D.
  static unsigned NewTextureName();
  /// Deletes a GL texture name made by `NewTextureName` and clears it.
  static void DeleteTextureName(unsigned& name);
  /// Applies wrap and filter mode to the texture `name` (bound by this call).
  void ApplySamplerState(unsigned name) const;

  int width_;
  int height_;

 private:
  virtual bool HasMipmaps() const { return false; }
  virtual unsigned CreatedTextureName() const = 0;  // 0 while no GL texture exists

  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  Engine::FilterMode filterMode_ = Engine::FilterMode::Bilinear;
};

}  // namespace Engine
