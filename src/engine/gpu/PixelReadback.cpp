#include "engine/gpu/PixelReadback.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/Exceptions.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/GpuInternal.h"
#include "engine/gpu/TextureAccess.h"

namespace Engine {

namespace {

template <class Dest, class Sample>
Dest Converted(Sample v) {
  if constexpr (std::is_same_v<Dest, Sample>) {
    return v;
  } else if constexpr (std::is_same_v<Dest, float>) {
    if constexpr (std::is_same_v<Sample, std::uint8_t>) return static_cast<float>(v) / 255.0f;
    return static_cast<float>(v) / 65535.0f;
  } else {
    float unit = v;
    if constexpr (std::is_same_v<Sample, std::uint16_t>) unit = static_cast<float>(v) / 65535.0f;
    // NaN becomes 0, as in the encoders.
    const float clamped = unit > 0.0f ? (unit < 1.0f ? unit : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
  }
}

/// `from` holds `sourceChannels` samples a pixel; with `gray` only the first of them is the
/// target's (a single-channel target read as RGBA).
template <class Dest, class Sample>
void ConvertRow(const Sample* __restrict from, int sourceChannels, bool gray, std::size_t count,
                Dest* __restrict to, int destChannels) {
  if (sourceChannels == destChannels && !(gray && destChannels == 4)) {
    if constexpr (std::is_same_v<Dest, Sample>)
      std::memcpy(to, from, count * destChannels * sizeof(Dest));
    else
      for (std::size_t i = 0; i < count * destChannels; ++i) to[i] = Converted<Dest>(from[i]);
  } else if (destChannels == 1) {
    for (std::size_t i = 0; i < count; ++i) to[i] = Converted<Dest>(from[i * sourceChannels]);
  } else {
    // A single-channel target is gray: its value in red, green and blue, opaque.
    constexpr Dest one = std::is_same_v<Dest, float> ? Dest(1) : Dest(255);
    for (std::size_t i = 0; i < count; ++i) {
      to[i * 4] = to[i * 4 + 1] = to[i * 4 + 2] = Converted<Dest>(from[i * sourceChannels]);
      to[i * 4 + 3] = one;
    }
  }
}

#ifdef __EMSCRIPTEN__
// Every glReadPixels of WebGL is a round trip to the browser's GPU process: one read of the whole
// target, turned here, costs a tenth of reading it a row at a time.
constexpr bool kOneRead = true;
#else
constexpr bool kOneRead = false;
#endif

template <class Dest, class Sample>
void ReadFlipped(int w, int h, const GlPixelFormat& format, bool gray, const PixelDestination& into) {
  constexpr std::size_t kBandBytes = kOneRead ? std::numeric_limits<std::size_t>::max() : 256 * 1024;
  const std::size_t rowSamples = static_cast<std::size_t>(w) * format.channels;
  const int bandRows = static_cast<int>(
      std::clamp<std::size_t>(kBandBytes / (rowSamples * sizeof(Sample)), 1, static_cast<std::size_t>(h)));
  const std::size_t destRow = static_cast<std::size_t>(w) * into.channels;
  Dest* const dest = reinterpret_cast<Dest*>(into.bytes.data());
  // Samples the buffer holds as the target does go straight to their row, one read a row: GL
  // writes rows bottom up, and a row at a time turns them with no second copy of the bytes.
  if (!kOneRead && std::is_same_v<Dest, Sample> && format.channels == into.channels &&
      !(gray && into.channels == 4)) {
    for (int row = 0; row < h; ++row)
      glReadPixels(0, row, w, 1, format.format, format.type,
                   dest + static_cast<std::size_t>(h - 1 - row) * destRow);
    return;
  }
  const std::unique_ptr<Sample[]> band(new Sample[rowSamples * bandRows]);
  for (int first = 0; first < h; first += bandRows) {
    const int rows = std::min(bandRows, h - first);
    glReadPixels(0, first, w, rows, format.format, format.type, band.get());
    for (int row = 0; row < rows; ++row)
      ConvertRow(band.get() + row * rowSamples, format.channels, gray, w,
                 dest + static_cast<std::size_t>(h - 1 - first - row) * destRow, into.channels);
  }
}

template <class Dest>
void ReadFlipped(int w, int h, const GlPixelFormat& format, bool gray, const PixelDestination& into) {
  switch (format.type) {
    case GL_UNSIGNED_BYTE:
      return ReadFlipped<Dest, std::uint8_t>(w, h, format, gray, into);
    case GL_UNSIGNED_SHORT:
      return ReadFlipped<Dest, std::uint16_t>(w, h, format, gray, into);
    default:
      return ReadFlipped<Dest, float>(w, h, format, gray, into);
  }
}

}  // namespace

std::size_t PixelBytes(int width, int height, int channels, bool isFloat) {
  return static_cast<std::size_t>(width) * height * channels * (isFloat ? sizeof(float) : 1);
}

void ReadRenderTexture(RenderTexture& target, const PixelDestination& into) {
  if (into.channels != 1 && into.channels != 4)
    throw ArgumentException(
        "A pixel buffer holds 1 or 4 channels, not " + std::to_string(into.channels) + ".", "channels");
  const int w = target.Width(), h = target.Height();
  const std::size_t needed = PixelBytes(w, h, into.channels, into.isFloat);
  if (into.bytes.size() != needed)
    throw ArgumentException("A " + std::to_string(w) + " x " + std::to_string(h) +
                                " texture needs a buffer of " + std::to_string(needed) + " bytes, not " +
                                std::to_string(into.bytes.size()) + ".",
                            "into");
  GpuDevice::EnsureContext();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, RenderTextureAccess::ReadFramebuffer(target));
  struct RestoreRead {
    ~RestoreRead() { glBindFramebuffer(GL_READ_FRAMEBUFFER, Gpu().boundFramebuffer); }
  } restoreRead;
  const GlPixelFormat& read = RenderTextureAccess::ReadFormat(target.Format());
  const bool gray = RenderTextureAccess::PixelFormat(target.Format()).channels == 1;
  if (into.isFloat)
    ReadFlipped<float>(w, h, read, gray, into);
  else
    ReadFlipped<std::uint8_t>(w, h, read, gray, into);
}

}  // namespace Engine
