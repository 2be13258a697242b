#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/ImageCodecs.h"
#include "engine/Math.h"
#include "engine/gpu/Texture.h"

namespace Engine {

class RenderTexture;

/// CPU-texture formats, in the engine's numbering. Both 8-bit formats keep their pixels in
/// R, G, B, A byte order here; they differ only in the number they report.
enum class TextureFormat : int { RGBA32 = 4, ARGB32 = 5, RGBAFloat = 20 };

/// A texture with CPU-side pixels and a GPU copy made by `Apply` (or on first sampling).
///
/// Pixels are stored row by row, bottom row first: pixel (0, 0) is the bottom-left of the picture
/// and texture coordinate (0, 0). Values are kept as given, 8-bit channels as round(value * 255)
/// of the value clamped to [0, 1].
class Texture2D : public Texture {
 public:
  static constexpr int kMaxSize = 16384;

  /// A texture of transparent black pixels. `mipChain` gives the GPU copy mipmaps; `linear`
  /// false marks it sRGB (a flag only). Throws `ArgumentException` for a size outside
  /// 1..kMaxSize or an unknown format.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
            bool linear = false);
  /// A linear texture holding `image`: RGBA32 for 8-bit images, RGBAFloat for float ones. Taken
  /// by value so a decoded picture moves in instead of being copied.
  static std::shared_ptr<Texture2D> FromImage(Image image, bool mipChain = false);
  ~Texture2D() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  TextureFormat Format() const { return format_; }
  bool IsFloat() const { return format_ == TextureFormat::RGBAFloat; }
  bool IsLinear() const { return linear_; }
  int MipmapCount() const;
  /// 8 (4 when not linear) for the 8-bit formats, 52 for RGBAFloat.
  int GraphicsFormat() const override;

  /// The pixel at (x, y); coordinates outside the texture wrap as the wrap mode says.
  Engine::Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Engine::Color& color);
  /// Every pixel, bottom row first.
  std::vector<Engine::Color> GetPixels() const;
  /// Throws `ArgumentException` unless `colors` holds exactly width x height pixels.
  void SetPixels(std::span<const Engine::Color> colors);
  /// The texture sampled at normalised (u, v) as the GPU samples level 0: bilinear between the
  /// four nearest texel centres (nearest under Point filtering), wrapped by the wrap mode.
  Engine::Color GetPixelBilinear(float u, float v) const;

  /// The raw samples, 4 per pixel, bottom row first: `Pixels8` for the 8-bit formats,
  /// `PixelsFloat` for RGBAFloat; the other is empty.
  std::span<std::uint8_t> Pixels8() { return pixels8_; }
  std::span<const std::uint8_t> Pixels8() const { return pixels8_; }
  std::span<float> PixelsFloat() { return pixelsF_; }
  std::span<const float> PixelsFloat() const { return pixelsF_; }
  /// The pixels as an image for the encoders.
  ImageView View() const;

  /// Uploads the CPU pixels to the GPU copy (and rebuilds its mipmaps when asked).
  void Apply(bool updateMipmaps = true);
  /// Writes the CPU pixels over the whole of `target` when this texture has no GPU copy yet and
  /// `target` is single-sampled, of its size and of a format that holds its samples unchanged (8-bit
  /// ones in ARGB32, float ones in ARGBFloat): what a copy would give, without making the GPU copy
  /// first. Returns whether it did; otherwise nothing is done.
  bool WritePixelsInto(RenderTexture& target) const;

  /// Reads the rectangle `source` (pixels from the bottom-left) of the active render target into
  /// this texture's pixels at (destX, destY); `Apply` uploads them. Throws
  /// `InvalidOperationException` when no render texture is active and there is no window, and
  /// `ArgumentException` when the rectangle leaves the target or does not fit the texture.
  void ReadPixels(const Rect& source, int destX, int destY);

  /// A built-in 4 x 4 texture of transparent black.
  static std::shared_ptr<Texture2D> BlackTexture();

 protected:
  void OnDestroy() override;
  unsigned EnsureGpuTexture() override;
  bool HasMipmaps() const override { return mipChain_; }

 private:
  /// Pixels that `FromImage` moves in instead of transparent black.
  struct Adopted {
    std::vector<std::uint8_t> pixels8;
    std::vector<float> pixelsF;
  };
  Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear, Adopted pixels);

  void Upload(bool updateMipmaps);
  void FreeGpu();
  int WrapX(int x) const;
  int WrapY(int y) const;

  int width_;
  int height_;
  TextureFormat format_;
  bool mipChain_;
  bool linear_;
  bool builtin_ = false;
  std::vector<std::uint8_t> pixels8_;
  std::vector<float> pixelsF_;
};

}  // namespace Engine
