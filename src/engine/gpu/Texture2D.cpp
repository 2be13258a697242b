/*
 * Holds a picture as four samples per pixel in main memory, in a byte or a float buffer chosen by
 * the format, and mirrors it in a GL texture. Pixel edits and read-backs touch only the memory
 * side; Upload carries them to the GPU, run by Apply or by the first request for a texture to
 * sample. ReadPixels goes the other way: it checks the rectangle, binds the target for reading,
 * then reads straight into the buffer or through the widening helpers when the layouts differ. The
 * GL texture is released on destruction, while its absence tells Upload to allocate and
 * WritePixelsInto that the memory side is still the only copy.
 */
#include "engine/gpu/Texture2D.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/Exceptions.h"
#include "engine/PixelMemory.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/TextureAccess.h"

namespace Engine {

namespace {

// Maps any texel index into 0..n-1. In C++ the remainder of a negative number is negative or zero,
// so Repeat adds n and reduces again: with n = 4, index -1 gives -1, then 3.
int WrapIndex(int i, int n, TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Repeat:
      return ((i % n) + n) % n;
    case TextureWrapMode::Mirror: {
      // The pattern repeats every 2n texels, its second half running backwards. With n = 4, index
      // 4 stays 4 and maps to 3, while index -1 becomes 7 and maps to 0, so edge texels appear
      // twice in a row.
      const int m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    case TextureWrapMode::MirrorOnce:
      // Mirrors once about zero and then holds the last texel: with n = 4, index -1 gives 0, -4
      // gives 3, and -5 gives 4, which is clamped to 3.
      return std::clamp(i < 0 ? -i - 1 : i, 0, n - 1);
    case TextureWrapMode::Clamp:
      break;
  }
  return std::clamp(i, 0, n - 1);
}

std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// `ToByte` for the bulk conversions: the same rounding (half away from zero), NaN becomes 0.
inline std::uint8_t FastByte(float value) {
  // The comparison order matters: NaN fails the first test and so falls to 0 before the cast,
  // which would be undefined for it.
  const float v = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
  // Truncation after adding one half rounds correctly because v is never negative: 0.5 gives
  // 127.5, then 128.
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

template <class Sample>
float ToUnitFloat(Sample v) {
  if constexpr (std::is_same_v<Sample, std::uint8_t>)
    return static_cast<float>(v) / 255.0f;
  else if constexpr (std::is_same_v<Sample, std::uint16_t>)
    return static_cast<float>(v) / 65535.0f;
  else
    return v;
}

// Equal types pass through untouched, so float samples outside 0..1 survive a float read.
// Narrowing goes through the unit range: the 16-bit value 65535 becomes 1.0 and then 255.
template <class Dest, class Sample>
Dest Converted(Sample v) {
  if constexpr (std::is_same_v<Dest, Sample>)
    return v;
  else if constexpr (std::is_same_v<Dest, float>)
    return ToUnitFloat(v);
  else
    return FastByte(ToUnitFloat(v));
}

/// One row of `count` pixels of `Channels` samples into RGBA; single-channel pixels become
/// (value, 0, 0, 1) as the GPU samples them.
template <int Channels, class Dest, class Sample>
void WidenRow(const Sample* __restrict from, std::size_t count, Dest* __restrict to) {
  if constexpr (Channels == 4) {
    // One flat run of samples, which the compiler turns into vector code.
    for (std::size_t i = 0; i < count * 4; ++i) to[i] = Converted<Dest>(from[i]);
  } else {
    // Full alpha is 1 for float rows but 255 for byte rows, as the destination holds raw samples.
    constexpr Dest one = std::is_same_v<Dest, float> ? Dest(1) : Dest(255);
    for (std::size_t i = 0; i < count; ++i) {
      to[i * 4] = Converted<Dest>(from[i]);
      to[i * 4 + 1] = to[i * 4 + 2] = Dest(0);
      to[i * 4 + 3] = one;
    }
  }
}

/// Reads the `w` x `h` rectangle at (x, y) of the bound target in its own layout `format`, one
/// `Sample` per channel, and widens it into RGBA rows `stride` samples apart from `to`. Bands of
/// rows go through one small buffer that stays in cache, instead of a copy of the whole target.
template <class Dest, class Sample>
void ReadWidened(int x, int y, int w, int h, const GlPixelFormat& format, Dest* to, std::size_t stride) {
  // Sets how many rows fit one band. A float RGBA row of 1000 pixels takes 16000 bytes, so 262144
  // / 16000 gives 16 rows. The lower clamp keeps one row when a single row exceeds the band, and
  // the upper one avoids a buffer larger than the rectangle. Both w and h must be above zero,
  // since the row size is a divisor; ReadPixels returns early for empty rectangles.
  constexpr std::size_t kBandBytes = 256 * 1024;
  const std::size_t rowSamples = static_cast<std::size_t>(w) * format.channels;
  const int bandRows = static_cast<int>(
      std::clamp<std::size_t>(kBandBytes / (rowSamples * sizeof(Sample)), 1, static_cast<std::size_t>(h)));
  // Left uninitialised: GL writes every sample.
  const std::unique_ptr<Sample[]> band(new Sample[rowSamples * bandRows]);
  for (int first = 0; first < h; first += bandRows) {
    // The last band may be shorter: 40 rows in bands of 16 are read as 16, 16 and 8.
    const int rows = std::min(bandRows, h - first);
    glReadPixels(x, y + first, w, rows, format.format, format.type, band.get());
    const Sample* from = band.get();
    // The source advances by the rectangle's row and the destination by the whole texture's row,
    // so pixels beside the rectangle keep their values.
    for (int row = 0; row < rows; ++row, from += rowSamples, to += stride) {
      if (format.channels == 4)
        WidenRow<4>(from, w, to);
      else
        WidenRow<1>(from, w, to);
    }
  }
}

// Picks the sample type in memory from the GL type of the layout. Whatever is neither bytes nor
// shorts is read as 32-bit floats, so a layout with another type needs its own case here.
template <class Dest>
void ReadWidened(int x, int y, int w, int h, const GlPixelFormat& format, Dest* to, std::size_t stride) {
  switch (format.type) {
    case GL_UNSIGNED_BYTE:
      return ReadWidened<Dest, std::uint8_t>(x, y, w, h, format, to, stride);
    case GL_UNSIGNED_SHORT:
      return ReadWidened<Dest, std::uint16_t>(x, y, w, h, format, to, stride);
    default:
      return ReadWidened<Dest, float>(x, y, w, h, format, to, stride);
  }
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture2D(width, height, format, mipChain, linear, Adopted{}) {}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear, Adopted pixels)
    : Texture(TextureWrapMode::Repeat),
      width_(width),
      height_(height),
      format_(format),
      mipChain_(mipChain),
      linear_(linear),
      pixels8_(std::move(pixels.pixels8)),
      pixelsF_(std::move(pixels.pixelsF)) {
  // Checked before the sample count is computed, so the casts below never see a negative size and
  // no pixel buffer is allocated for a rejected one.
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    throw ArgumentException("Texture size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is outside 1.." + std::to_string(kMaxSize) + ".",
                            width < 1 || width > kMaxSize ? "width" : "height");
  }
  // Widened before multiplying: the largest texture has 16384 x 16384 x 4 = 1073741824 samples,
  // and as floats four times as many bytes.
  const auto samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  switch (format) {
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
      // An adopted buffer is kept as it is; its length is not checked here, so whoever passes one
      // must have matched it to the size, as FromImage does.
      if (pixels8_.empty()) pixels8_ = PixelMemory::NewBuffer<std::uint8_t>(samples);
      break;
    case TextureFormat::RGBAFloat:
      if (pixelsF_.empty()) pixelsF_ = PixelMemory::NewBuffer<float>(samples);
      break;
    default:
      throw ArgumentException("Unknown texture format " + std::to_string(static_cast<int>(format)) + ".",
                              "format");
  }
}

std::shared_ptr<Texture2D> Texture2D::FromImage(Image image, bool mipChain) {
  const bool isFloat = image.depth == PixelDepth::Float32;
  // Negative sizes count as zero so that the casts cannot wrap round. A zero count skips the
  // length check and leaves the constructor to report the bad size.
  const std::size_t samples = static_cast<std::size_t>(std::max(image.width, 0)) *
                              static_cast<std::size_t>(std::max(image.height, 0)) * 4;
  if (samples > 0 && (isFloat ? image.rgbaF.size() : image.rgba8.size()) != samples)
    throw ArgumentException("The image's pixels do not match its size.", "image");
  // The picture's own buffer becomes the texture's: a texture of its size made first would fill
  // memory of that size only to drop it.
  Adopted pixels;
  if (isFloat)
    pixels.pixelsF = std::move(image.rgbaF);
  else
    pixels.pixels8 = std::move(image.rgba8);
  // The constructor taking adopted pixels is private, so make_shared could not call it.
  return std::shared_ptr<Texture2D>(new Texture2D(image.width, image.height,
                                                  isFloat ? TextureFormat::RGBAFloat : TextureFormat::RGBA32,
                                                  mipChain, true, std::move(pixels)));
}

Texture2D::~Texture2D() { FreeGpu(); }

int Texture2D::MipmapCount() const {
  // Counts the halvings of the longer side down to 1: 256 x 64 has 9 levels, and a longer side of
  // 5 has 3 (5, 2, 1).
  return mipChain_ ? std::bit_width(static_cast<unsigned>(std::max(width_, height_))) : 1;
}

int Texture2D::GraphicsFormat() const {
  if (IsFloat()) return GraphicsFormats::R32G32B32A32_SFloat;
  return linear_ ? GraphicsFormats::R8G8B8A8_UNorm : GraphicsFormats::R8G8B8A8_SRGB;
}

int Texture2D::WrapX(int x) const { return WrapIndex(x, width_, WrapMode()); }
int Texture2D::WrapY(int y) const { return WrapIndex(y, height_, WrapMode()); }

Color Texture2D::GetPixel(int x, int y) const {
  // Row first, then column, then four samples per pixel. The row is widened to size_t before the
  // multiplication, so the arithmetic is not done in int.
  const std::size_t i = (static_cast<std::size_t>(WrapY(y)) * width_ + WrapX(x)) * 4;
  if (IsFloat()) return {pixelsF_[i], pixelsF_[i + 1], pixelsF_[i + 2], pixelsF_[i + 3]};
  return {pixels8_[i] / 255.0f, pixels8_[i + 1] / 255.0f, pixels8_[i + 2] / 255.0f, pixels8_[i + 3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  const std::size_t i = (static_cast<std::size_t>(WrapY(y)) * width_ + WrapX(x)) * 4;
  if (IsFloat()) {
    pixelsF_[i] = color.r, pixelsF_[i + 1] = color.g, pixelsF_[i + 2] = color.b, pixelsF_[i + 3] = color.a;
  } else {
    pixels8_[i] = ToByte(color.r), pixels8_[i + 1] = ToByte(color.g);
    pixels8_[i + 2] = ToByte(color.b), pixels8_[i + 3] = ToByte(color.a);
  }
}

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> colors;
  colors.reserve(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) colors.push_back(GetPixel(x, y));
  return colors;
}

void Texture2D::SetPixels(std::span<const Color> colors) {
  if (colors.size() != static_cast<std::size_t>(width_) * height_) {
    throw ArgumentException("SetPixels needs " + std::to_string(width_ * height_) + " colours, got " +
                                std::to_string(colors.size()) + ".",
                            "colors");
  }
  std::size_t i = 0;
  // Same bottom-up, left-to-right order as GetPixels, so the result of one can be handed to the
  // other. The coordinates are in range, so the wrap mode has no effect.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, colors[i++]);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  // Texel centres lie at half positions, hence the shift. With a width of 4, u = 0.5 gives 1.5, an
  // equal mix of texels 1 and 2.
  const float x = u * width_ - 0.5f;
  const float y = v * height_ - 0.5f;
  // Point filtering uses the unshifted position: with a width of 4, u = 0.5 picks texel 2.
  // Trilinear takes the bilinear path below, since only level 0 exists in memory.
  if (FilterMode() == Engine::FilterMode::Point)
    return GetPixel(static_cast<int>(std::floor(u * width_)), static_cast<int>(std::floor(v * height_)));
  // Floor rather than a plain cast, which would round negatives towards zero. At u = 0 and width
  // 4, x is -0.5, so x0 is -1 and fx is 0.5; GetPixel then wraps column -1, to the last column
  // under Repeat or to column 0 under Clamp.
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0;
  const float fy = y - y0;
  const Color bottom = Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), fx);
  const Color top = Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), fx);
  return Lerp(bottom, top, fy);
}

ImageView Texture2D::View() const {
  return IsFloat() ? ImageView::Of(width_, height_, std::span<const float>(pixelsF_))
                   : ImageView::Of(width_, height_, std::span<const std::uint8_t>(pixels8_));
}

void Texture2D::Apply(bool updateMipmaps) {
  // Without this check Upload would make a new GL texture for an object whose own was already
  // freed by OnDestroy.
  if (IsDestroyed()) throw InvalidOperationException("Texture '" + Name() + "' has been destroyed.");
  Upload(updateMipmaps);
}

void Texture2D::Upload(bool updateMipmaps) {
  GpuDevice::EnsureContext();
  const GLenum type = IsFloat() ? GL_FLOAT : GL_UNSIGNED_BYTE;
  const void* data = IsFloat() ? static_cast<const void*>(pixelsF_.data()) : pixels8_.data();
  // Must be read before GenTexture, which makes the handle live; the mipmap decision at the end
  // still needs the earlier answer.
  const bool fresh = !texture_.Live();
  if (fresh) {
    GenTexture(texture_, !builtin_);
    BindForUpload(texture_.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, IsFloat() ? GL_RGBA32F : GL_RGBA8, width_, height_, 0, GL_RGBA, type,
                 data);
    // Limits sampling to the levels that exist. GL's default maximum is far higher, and a
    // mipmapping filter would then treat a texture with only level 0 as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, MipmapCount() - 1);
    MarkSamplerStateDirty();
  } else {
    // Size and format are fixed at construction, so the existing storage fits and only its
    // contents are replaced.
    BindForUpload(texture_.Name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, type, data);
  }
  // A new texture gets its smaller levels even when the caller did not ask, because they have no
  // contents yet. Later uploads without the request leave the previous smaller levels in place.
  if (mipChain_ && (updateMipmaps || fresh)) glGenerateMipmap(GL_TEXTURE_2D);
}

bool Texture2D::WritePixelsInto(RenderTexture& target) const {
  // Once a GPU copy exists, it may differ from pixels edited since the last Apply, and a copy
  // would show the GPU version; the caller then has to take the ordinary route.
  if (IsDestroyed() || texture_.Live()) return false;
  return IsFloat()
             ? RenderTextureAccess::WritePixels(target, width_, height_, GL_FLOAT, pixelsF_.data())
             : RenderTextureAccess::WritePixels(target, width_, height_, GL_UNSIGNED_BYTE, pixels8_.data());
}

unsigned Texture2D::EnsureGpuTexture() {
  // Uploads only when there is no GL texture, so later pixel edits stay invisible to sampling
  // until Apply.
  if (!texture_.Live()) Upload(true);
  return texture_.Name();
}

// Reached from both OnDestroy and the destructor, so it may run twice for one object. The flag
// must equal the one given to GenTexture. The pixels in memory are left alone.
void Texture2D::FreeGpu() { DeleteTexture(texture_, !builtin_); }

void Texture2D::OnDestroy() { FreeGpu(); }

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  GpuDevice::EnsureContext();
  const auto active = RenderTexture::Active();
  if (!active && !GpuDevice::HasWindow())
    throw InvalidOperationException("ReadPixels needs an active render texture.");
  // Fractions are cut off, not rounded: a source x of 2.9 reads from column 2.
  const int x = static_cast<int>(source.x), y = static_cast<int>(source.y);
  const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  const int targetWidth = active ? active->Width() : GpuDevice::DefaultFramebufferWidth();
  const int targetHeight = active ? active->Height() : GpuDevice::DefaultFramebufferHeight();
  std::string rect = "(";
  const int parts[] = {x, y, w, h};
  for (int i = 0; i < 4; ++i) rect.append(std::to_string(parts[i])).append(i < 3 ? ", " : ")");
  if (w < 0 || h < 0 || x < 0 || y < 0 || x + w > targetWidth || y + h > targetHeight) {
    throw ArgumentException("ReadPixels rectangle " + rect + " lies outside the " +
                                std::to_string(targetWidth) + " x " + std::to_string(targetHeight) +
                                " target.",
                            "source");
  }
  if (destX < 0 || destY < 0 || destX + w > width_ || destY + h > height_) {
    throw ArgumentException("ReadPixels rectangle " + rect + " does not fit at (" + std::to_string(destX) +
                                ", " + std::to_string(destY) + ") in the " + std::to_string(width_) + " x " +
                                std::to_string(height_) + " texture.",
                            "destX");
  }
  // Comes after the range checks, so an empty rectangle in a bad position still throws, and before
  // ReadWidened, which divides by the row size.
  if (w == 0 || h == 0) return;
  BindActiveTarget();
  // A multisampled target is read from its resolved texture; drawing keeps its own binding.
  const GLuint readFramebuffer = active ? RenderTextureAccess::ReadFramebuffer(*active) : 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  // Puts the read binding back on every way out, including the early return of the direct read and
  // an exception from allocating the band buffer.
  struct RestoreRead {
    ~RestoreRead() { glBindFramebuffer(GL_READ_FRAMEBUFFER, Gpu().boundFramebuffer); }
  } restoreRead;
  // The window is read as if it were an ARGB32 target.
  const GlPixelFormat& native =
      RenderTextureAccess::ReadFormat(active ? active->Format() : RenderTextureFormat::ARGB32);
  // Index of the rectangle's first sample: for a texture 8 wide and destination (3, 2) it is (2 *
  // 8 + 3) * 4 = 76.
  const std::size_t first = (static_cast<std::size_t>(destY) * width_ + destX) * 4;
  // Reading in the target's own layout avoids the driver's slow converting path.
  if (native.channels == 4 && native.type == (IsFloat() ? GL_FLOAT : GL_UNSIGNED_BYTE)) {
    // Makes GL place rows a full texture width apart, so a narrower rectangle lands in its own
    // columns. It is context state and must return to 0, or later reads, such as the bands of
    // ReadWidened, would be spaced by this width.
    glPixelStorei(GL_PACK_ROW_LENGTH, width_);
    void* into = IsFloat() ? static_cast<void*>(pixelsF_.data() + first) : pixels8_.data() + first;
    glReadPixels(x, y, w, h, GL_RGBA, native.type, into);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return;
  }
  // Other layouts are read as the target stores them too, and widened here: asking GL for another
  // layout costs more than the conversion itself.
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  if (IsFloat())
    ReadWidened(x, y, w, h, native, pixelsF_.data() + first, stride);
  else
    ReadWidened(x, y, w, h, native, pixels8_.data() + first, stride);
}

std::shared_ptr<Texture2D> Texture2D::BlackTexture() {
  static std::shared_ptr<Texture2D> black;
  // One instance is shared by all callers and made again only after someone has destroyed it.
  if (!Object::IsAlive(black)) {
    black = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false, true);
    // Set before anything can upload: the constructor makes no GL texture, so GenTexture and
    // DeleteTexture both see the same value.
    black->builtin_ = true;
    black->SetName("BlackTexture");
  }
  return black;
}

}  // namespace Engine
