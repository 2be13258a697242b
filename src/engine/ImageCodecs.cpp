#include "engine/ImageCodecs.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Exceptions.h"

namespace Engine {

namespace {

std::size_t SampleSize(PixelDepth depth) { return depth == PixelDepth::UInt8 ? 1 : sizeof(float); }

OIIO::TypeDesc SampleType(PixelDepth depth) {
  return depth == PixelDepth::UInt8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::FLOAT;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown error" : text;
}

void CheckView(const ImageView& image) {
  const std::size_t expected = static_cast<std::size_t>(std::max(image.width, 0)) *
                               std::max(image.height, 0) * 4 * SampleSize(image.depth);
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != expected)
    throw ArgumentException("The pixel buffer does not hold width x height RGBA samples.", "image");
}

void UseAllCoresForExr() {
  static std::once_flag once;
  std::call_once(once, [] {
    OIIO::attribute("exr_threads", static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  });
}

/// Float samples clamped to 0..1 and rounded to 8 bits; NaN becomes 0.
std::vector<std::uint8_t> Quantized(const ImageView& image) {
  const std::span<const float> samples(reinterpret_cast<const float*>(image.pixels.data()),
                                       image.pixels.size() / sizeof(float));
  std::vector<std::uint8_t> bytes(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float v = samples[i] > 0 ? std::min(samples[i], 1.0f) : 0.0f;
    bytes[i] = static_cast<std::uint8_t>(v * 255 + 0.5f);
  }
  return bytes;
}

/// Encodes `image` in the format OpenImageIO knows as `format`, as `fileType` samples of its first
/// `channels` channels; `configure` adds the format's own settings.
std::vector<std::uint8_t> Encode(const char* format, const ImageView& image, int channels,
                                 OIIO::TypeDesc fileType,
                                 const std::function<void(OIIO::ImageSpec&)>& configure) {
  CheckView(image);
  // OpenImageIO's own conversion hands each scanline to its thread pool and spends far longer
  // handing it around than converting.
  if (image.depth == PixelDepth::Float32 && fileType == OIIO::TypeDesc::UINT8) {
    const auto bytes = Quantized(image);
    return Encode(format, ImageView::Of(image.width, image.height, bytes), channels, fileType, configure);
  }
  // Room for the uncompressed picture up front: growing the buffer while the encoder writes costs
  // as much as the encoding of an uncompressed format. Untouched capacity is never paged in.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(image.width) * image.height * channels * fileType.size() + 65536);
  OIIO::Filesystem::IOVecOutput proxy(bytes);
  auto out = OIIO::ImageOutput::create(format);
  if (!out) throw Exception(std::string("No ") + format + " encoder: " + Trimmed(OIIO::geterror()));

  OIIO::ImageSpec spec(image.width, image.height, channels, fileType);
  spec.attribute("oiio:UnassociatedAlpha", 1);
  configure(spec);

  const auto pixelBytes = static_cast<OIIO::stride_t>(4 * SampleSize(image.depth));
  const auto rowBytes = pixelBytes * image.width;
  // The buffer's last row is the top of the picture, the first row a file stores.
  const std::byte* top = image.pixels.data() + rowBytes * (image.height - 1);
  const bool ok = out->set_ioproxy(&proxy) && out->open(std::string("memory.") + format, spec) &&
                  out->write_image(SampleType(image.depth), top, pixelBytes, -rowBytes) && out->close();
  if (!ok) throw Exception(std::string("Could not encode ") + format + ": " + Trimmed(out->geterror()));
  return bytes;
}

template <class T>
void ExpandToRgba(const std::vector<T>& samples, int channels, T opaque, std::vector<T>& rgba) {
  const std::size_t pixels = samples.size() / channels;
  rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const T* s = &samples[i * channels];
    T* d = &rgba[i * 4];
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

template <class T>
void ReadRgba(OIIO::ImageInput& in, const std::string& name, int channels, T opaque, std::vector<T>& rgba) {
  const auto& spec = in.spec();
  const auto pixelBytes = static_cast<OIIO::stride_t>(channels * sizeof(T));
  const auto rowBytes = pixelBytes * spec.width;
  std::vector<T> samples(static_cast<std::size_t>(spec.width) * spec.height * channels);
  // Files store the top row first; the buffer wants it last.
  auto* bottomRowLast = reinterpret_cast<std::byte*>(samples.data()) + rowBytes * (spec.height - 1);
  if (!in.read_image(0, 0, 0, channels, OIIO::BaseTypeFromC<T>::value, bottomRowLast, pixelBytes, -rowBytes))
    throw Exception("Could not read image '" + name + "': " + Trimmed(in.geterror()));
  if (channels == 4)
    rgba = std::move(samples);
  else
    ExpandToRgba(samples, channels, opaque, rgba);
}

}  // namespace

ImageView ImageView::Of(int width, int height, std::span<const std::uint8_t> rgba) {
  return {width, height, PixelDepth::UInt8, std::as_bytes(rgba)};
}

ImageView ImageView::Of(int width, int height, std::span<const float> rgba) {
  return {width, height, PixelDepth::Float32, std::as_bytes(rgba)};
}

ImageView Image::View() const {
  return depth == PixelDepth::UInt8 ? ImageView::Of(width, height, rgba8)
                                    : ImageView::Of(width, height, rgbaF);
}

namespace ImageConversion {

std::vector<std::uint8_t> EncodeToPNG(const ImageView& image) {
  return Encode("png", image, 4, OIIO::TypeDesc::UINT8, [](OIIO::ImageSpec& spec) {
    spec.attribute("png:compressionLevel", 1);
    spec.attribute("png:filter", 0x20);  // libpng's PNG_FILTER_UP: adaptive filtering doubles the time
  });
}

std::vector<std::uint8_t> EncodeToJPG(const ImageView& image, int quality) {
  const int q = std::clamp(quality, 1, 100);
  return Encode("jpeg", image, 3, OIIO::TypeDesc::UINT8,
                [q](OIIO::ImageSpec& spec) { spec.attribute("compression", "jpeg:" + std::to_string(q)); });
}

std::vector<std::uint8_t> EncodeToEXR(const ImageView& image) {
  UseAllCoresForExr();
  return Encode("openexr", image, 4, OIIO::TypeDesc::HALF,
                [](OIIO::ImageSpec& spec) { spec.attribute("compression", "none"); });
}

std::vector<std::uint8_t> EncodeToTGA(const ImageView& image) {
  return Encode("targa", image, 4, OIIO::TypeDesc::UINT8,
                [](OIIO::ImageSpec& spec) { spec.attribute("compression", "none"); });
}

Image Decode(const std::filesystem::path& file, PixelDepth depth) {
  const std::string name = file.string();
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(name, &config);
  if (!in) throw Exception("Could not read image '" + name + "': " + Trimmed(OIIO::geterror()));

  const auto& spec = in->spec();
  if (spec.width < 1 || spec.height < 1 || spec.width > kMaxDecodedSide || spec.height > kMaxDecodedSide ||
      spec.depth != 1 || spec.deep || spec.nchannels < 1)
    throw Exception("Could not read image '" + name + "': unsupported size " + std::to_string(spec.width) +
                    " x " + std::to_string(spec.height) + " (at most " + std::to_string(kMaxDecodedSide) +
                    " on a side, flat, one layer).");
  const int channels = std::min(spec.nchannels, 4);

  Image image{spec.width, spec.height, depth, {}, {}};
  if (depth == PixelDepth::UInt8)
    ReadRgba<std::uint8_t>(*in, name, channels, 255, image.rgba8);
  else
    ReadRgba<float>(*in, name, channels, 1.0f, image.rgbaF);
  return image;
}

}  // namespace ImageConversion

}  // namespace Engine
