/*
 * Picks the codec for each image and hands the pixel work to the functions in `ImageFormats`. Both
 * `Decode` overloads go through `DecodeAs`, which asks `KindOf` to check the path and look at the
 * file's first bytes, then switches on the answer. The encoders check or clamp their settings and
 * pass a borrowed `ImageView` on. The process-wide pixel limit is also held here, in one atomic
 * set from the environment on first use.
 */
#include "engine/ImageCodecs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/Exceptions.h"
#include "engine/image/ImageFormats.h"

namespace Engine {

namespace {

namespace Formats = ImageFormats;
using Formats::DepthRequest;

enum class Kind { Png, Jpeg, Exr, Tga, Other };

std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // `extension()` keeps its dot, so ".PNG" becomes "png"; a name without an extension gives an
  // empty string, which has nothing to erase.
  if (!extension.empty()) extension.erase(0, 1);
  // The `unsigned char` parameter matters: `std::tolower` is undefined for negative values, which
  // a plain `char` of a non-ASCII name can be.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension;
}

/// The format of `file` by its first bytes; TGA, which has none of its own, by its extension.
/// A file named as one of our formats that does not start as one is refused here rather than
/// handed to OpenImageIO, which would only say the same at a third of a second's cost.
Kind KindOf(const std::filesystem::path& file) {
  std::error_code error;
  // The `error_code` overload does not throw, so a bad path is reported by the checks below, with
  // the file's name. They run before the open because opening a FIFO could block.
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) Formats::ThrowUnreadable(file, "the file does not exist.");
  if (std::filesystem::is_directory(status)) Formats::ThrowUnreadable(file, "it is a folder, not a file.");
  if (!std::filesystem::is_regular_file(status)) Formats::ThrowUnreadable(file, "it is not a regular file.");

  std::array<char, 8> head{};
  std::ifstream in(file, std::ios::binary);
  if (!in) Formats::ThrowUnreadable(file, "the file cannot be opened.");
  in.read(head.data(), head.size());
  // `gcount` is the number of bytes really read, so a short file never matches on the zeros that
  // pad `head`: with 3 bytes it can still match JPEG, but not PNG, which needs 8.
  const auto startsWith = [&](const char* signature, std::size_t n) {
    return static_cast<std::size_t>(in.gcount()) >= n && std::memcmp(head.data(), signature, n) == 0;
  };
  if (startsWith("\x89PNG\r\n\x1a\n", 8)) return Kind::Png;
  if (startsWith("\xff\xd8\xff", 3)) return Kind::Jpeg;
  if (startsWith("\x76\x2f\x31\x01", 4)) return Kind::Exr;

  // Extensions count only once no signature has matched, so a PNG named "a.jpg" has already been
  // returned as `Png`.
  const std::string extension = LowerExtension(file);
  if (extension == "tga" || extension == "tpic") return Kind::Tga;
  struct Named {
    const char* format;  // with its article
    std::array<const char*, 6> extensions;
  };
  // Unused slots of `extensions` are null, hence the `known` test before the comparison.
  static const Named ours[] = {{"a PNG", {"png"}},
                               {"a JPEG", {"jpg", "jpeg", "jpe", "jif", "jfif", "jfi"}},
                               {"an OpenEXR", {"exr", "sxr", "mxr"}}};
  for (const Named& named : ours)
    for (const char* known : named.extensions)
      if (known && extension == known)
        Formats::ThrowUnreadable(
            file, std::string("it is not ") + named.format + " file (it does not start as one).");
  return Kind::Other;
}

// An empty `depth` is passed on as it is and leaves the sample type to the decoder.
Image DecodeAs(const std::filesystem::path& file, DepthRequest depth) {
  switch (KindOf(file)) {
    case Kind::Png:
      return Formats::DecodePng(file, depth);
    case Kind::Jpeg:
      return Formats::DecodeJpg(file, depth);
    case Kind::Exr:
      return Formats::DecodeExr(file, depth);
    case Kind::Tga:
      return Formats::DecodeTga(file, depth);
    case Kind::Other:
      break;
  }
  return Formats::DecodeOther(file, depth);
}

}  // namespace

ImageView ImageView::Of(int width, int height, std::span<const std::uint8_t> rgba) {
  return {width, height, PixelDepth::UInt8, std::as_bytes(rgba)};
}

ImageView ImageView::Of(int width, int height, std::span<const float> rgba) {
  return {width, height, PixelDepth::Float32, std::as_bytes(rgba)};
}

// The view borrows this image's vector, so it is valid only while the image lives and that vector
// is not resized.
ImageView Image::View() const {
  return depth == PixelDepth::UInt8 ? ImageView::Of(width, height, rgba8)
                                    : ImageView::Of(width, height, rgbaF);
}

namespace ImageConversion {

std::vector<std::uint8_t> EncodeToPNGWith(const ImageView& image, const PngSettings& settings) {
  if (settings.bitDepth != 8 && settings.bitDepth != 16)
    throw ArgumentException(
        "A PNG holds 8 or 16 bits a sample, not " + std::to_string(settings.bitDepth) + ".", "bitDepth");
  if (settings.level < 0 || settings.level > 9)
    throw ArgumentException(
        "The PNG compression level is 0 to 9, not " + std::to_string(settings.level) + ".", "level");
  return Formats::EncodePng(image, settings);
}

// Skips the range checks of `EncodeToPNGWith`, as the default settings (8 bits, level 1) pass
// them.
std::vector<std::uint8_t> EncodeToPNG(const ImageView& image) { return Formats::EncodePng(image, {}); }

std::vector<std::uint8_t> EncodeToJPG(const ImageView& image, int quality) {
  return Formats::EncodeJpg(image, std::clamp(quality, 1, 100));
}

std::vector<std::uint8_t> EncodeToEXRWith(const ImageView& image, const ExrSettings& settings) {
  return Formats::EncodeExr(image, settings);
}

std::vector<std::uint8_t> EncodeToEXR(const ImageView& image) { return Formats::EncodeExr(image, {}); }

std::vector<std::uint8_t> EncodeToTGA(const ImageView& image) { return Formats::EncodeTga(image); }

namespace {

std::uint64_t PixelsFromEnvironment() {
  const char* text = std::getenv("KILN_MAX_IMAGE_PIXELS");
  if (!text || !*text) return kDefaultMaxDecodedPixels;
  char* end = nullptr;
  // `strtoull` sets `errno` on overflow but never clears it, so an older error would otherwise
  // look like a bad number.
  errno = 0;
  const unsigned long long pixels = std::strtoull(text, &end, 10);
  // `*end` refuses trailing text such as "64M". The minus sign is tested because `strtoull`
  // accepts it and wraps: "-1" would become the largest value.
  return *end || errno || pixels == 0 || text[0] == '-' ? kDefaultMaxDecodedPixels : pixels;
}

std::atomic<std::uint64_t>& PixelBudget() {
  // The environment is read once, at the first call, and later changes to it have no effect. A
  // first call from `SetMaxDecodedPixels` also reads it, then overwrites the result.
  static std::atomic<std::uint64_t> budget{PixelsFromEnvironment()};
  return budget;
}

}  // namespace

std::uint64_t MaxDecodedPixels() { return PixelBudget().load(); }

void SetMaxDecodedPixels(std::uint64_t pixels) { PixelBudget() = pixels; }

Image Decode(const std::filesystem::path& file, PixelDepth depth) { return DecodeAs(file, depth); }

// `std::nullopt` asks for no particular depth, unlike the overload above.
Image Decode(const std::filesystem::path& file) { return DecodeAs(file, std::nullopt); }

const std::vector<std::string>& FileExtensions() {
  // Debian's OpenImageIO 2.4 lists these (its "extension_list"); a test holds the two lists
  // together.
  static const std::vector<std::string> extensions{
      "png",  "jpg",   "jpeg", "tga", "exr",  "sxr",  "mxr", "tif",  "tiff", "tx",   "env",  "sm",  "vsm",
      "jpe",  "jif",   "jfif", "jfi", "bmp",  "dib",  "cin", "dds",  "dcm",  "dpx",  "fits", "gif", "heic",
      "heif", "heics", "avif", "hdr", "rgbe", "ico",  "iff", "z",    "jp2",  "j2k",  "j2c",  "vdb", "ppm",
      "pgm",  "pbm",   "pnm",  "pfm", "psd",  "pdd",  "psb", "bay",  "bmq",  "cr2",  "cr3",  "crw", "cs1",
      "dc2",  "dcr",   "dng",  "erf", "fff",  "k25",  "kdc", "mdc",  "mos",  "mrw",  "nef",  "orf", "pef",
      "pxn",  "raf",   "raw",  "rdc", "sr2",  "srf",  "x3f", "arw",  "3fr",  "cine", "ia",   "kc2", "mef",
      "nrw",  "qtk",   "rw2",  "sti", "rwl",  "srw",  "drf", "dsc",  "ptx",  "cap",  "iiq",  "rwz", "rla",
      "sgi",  "rgb",   "rgba", "bw",  "int",  "inta", "pic", "tpic", "webp", "zfile"};
  return extensions;
}

}  // namespace ImageConversion

}  // namespace Engine
