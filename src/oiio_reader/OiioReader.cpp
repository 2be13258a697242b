// The OpenImageIO reader module: every image format our own codecs do not read, loaded by the
// engine with dlopen only when such a file is met (see engine/image/OiioReaderModule.h).
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <exception>
#include <string>

#include "engine/image/OiioReaderAbi.h"

namespace {

// Strips newlines and spaces from the end only, so that a library message fits into a line of
// text.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown error" : text;
}

/// Gray becomes gray in red, green and blue; a missing alpha becomes opaque.
template <class T>
void ExpandToRgba(const std::vector<T>& samples, int channels, T opaque, std::vector<T>& rgba) {
  // Needs at least one channel, which Decode has checked before any read.
  const std::size_t pixels = samples.size() / channels;
  rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const T* s = &samples[i * channels];
    T* d = &rgba[i * 4];
    // One channel is gray and two are gray with alpha; the branch below gets three, since ReadRgba
    // keeps four-channel data as it is.
    if (channels <= 2) {
      d[0] = d[1] = d[2] = s[0];
      d[3] = channels == 2 ? s[1] : opaque;
    } else {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = opaque;
    }
  }
}

// Reads the first `channels` channels as T into a packed buffer, then widens them to four. `rgba`
// is touched only after the read has succeeded.
template <class T>
bool ReadRgba(OIIO::ImageInput& in, int channels, T opaque, std::vector<T>& rgba, std::string& error) {
  const auto& header = in.spec();
  const auto pixelBytes = static_cast<OIIO::stride_t>(channels * sizeof(T));
  const auto rowBytes = pixelBytes * header.width;
  // The cast comes first so that the whole product is computed in size_t rather than int.
  std::vector<T> samples(static_cast<std::size_t>(header.width) * header.height * channels);
  // Files store the top row first; the buffer wants it last.
  auto* bottomRowLast = reinterpret_cast<std::byte*>(samples.data()) + rowBytes * (header.height - 1);
  // The negative row stride walks the buffer backwards. For 2 x 3 pixels of four bytes, a row is 8
  // bytes, so the file's rows land at bytes 16, 8 and 0.
  if (!in.read_image(0, 0, 0, channels, OIIO::BaseTypeFromC<T>::value, bottomRowLast, pixelBytes,
                     -rowBytes)) {
    error = Trimmed(in.geterror());
    return false;
  }
  if (channels == 4)
    rgba = std::move(samples);
  else
    ExpandToRgba(samples, channels, opaque, rgba);
  return true;
}

// Depth 0 gives 8-bit pixels, a positive depth gives float, and a negative one follows the file:
// 8-bit for 8-bit samples, float otherwise.
bool Decode(const char* file, int depth, int maxSide, Engine::Image& image, std::string& error) {
  OIIO::ImageSpec config;
  // Asks the library to leave colours unmultiplied where the file stores them so, instead of
  // multiplying them by alpha.
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(file, &config);
  if (!in) {
    error = Trimmed(OIIO::geterror());
    return false;
  }
  const auto& header = in->spec();
  // Checked before the sample buffer is sized from these numbers.
  if (header.width < 1 || header.height < 1 || header.width > maxSide || header.height > maxSide ||
      header.depth != 1 || header.deep || header.nchannels < 1) {
    error = "unsupported size " + std::to_string(header.width) + " x " + std::to_string(header.height) +
            " (at most " + std::to_string(maxSide) + " on a side, flat, one layer).";
    return false;
  }
  // Channels past the fourth are not read.
  const int channels = std::min(header.nchannels, 4);
  const bool eightBit =
      header.format.basetype == OIIO::TypeDesc::UINT8 || header.format.basetype == OIIO::TypeDesc::INT8;
  const bool narrow = depth == 0 || (depth < 0 && eightBit);
  // Size and depth are set before the pixels are read, so the caller must go by the returned bool
  // and not by a filled-in size.
  image = Engine::Image{
      header.width, header.height, narrow ? Engine::PixelDepth::UInt8 : Engine::PixelDepth::Float32, {}, {}};
  return narrow ? ReadRgba<std::uint8_t>(*in, channels, 255, image.rgba8, error)
                : ReadRgba<float>(*in, channels, 1.0f, image.rgbaF, error);
}

}  // namespace

// The entry point the host looks up by its unmangled name. Exceptions end here as `false` with a
// message, and both output pointers must be valid because they are dereferenced unchecked.
extern "C" __attribute__((visibility("default"))) bool KilnOiioReaderDecodeV1(const char* file, int depth,
                                                                              int maxSide,
                                                                              Engine::Image* image,
                                                                              std::string* error) {
  static_assert(std::is_same_v<decltype(&KilnOiioReaderDecodeV1), Engine::ImageFormats::OiioReaderDecode>);
  try {
    return Decode(file, depth, maxSide, *image, *error);
  } catch (const std::exception& e) {
    *error = e.what();
  } catch (...) {
    *error = "unknown error";
  }
  return false;
}
