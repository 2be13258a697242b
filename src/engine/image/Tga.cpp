// Truevision TGA, written and read by our own code: the format is a small header and rows of
// little-endian BGR(A) pixels, raw or run-length encoded.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "engine/Exceptions.h"
#include "engine/image/ImageFormats.h"

namespace Engine::ImageFormats {

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";  // with its '\0', the footer's last 18 bytes

enum TgaType : std::uint8_t { kColorMapped = 1, kTrueColor = 2, kGray = 3, kRle = 8 };
enum TgaDescriptor : std::uint8_t { kAlphaBits = 0x0f, kRightToLeft = 0x10, kTopDown = 0x20 };

// The low byte comes first, so 0x34 0x12 gives 0x1234. Building the value from single bytes makes
// it independent of the host's byte order and of the alignment of `p`.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

/// Turns a stored pixel of `bytes` bytes into RGBA: 8 gray, 16 gray and alpha (gray files) or
/// 5-5-5 with an alpha bit (colour files), 24 BGR, 32 BGRA. Alpha counts only where the header
/// declares alpha bits; elsewhere the pixel is opaque, whatever the spare bits hold.
struct PixelFormat {
  // Whole bytes, rounded up from the header's bit count, so a 15-bit pixel takes 2.
  int bytes = 0;
  bool gray = false;
  bool alpha = false;  // the header declares alpha bits

  std::array<std::uint8_t, 4> Rgba(const std::uint8_t* p) const {
    // Stretches 0..31 to 0..255; adding 15 before the division rounds to nearest: 16 gives 4095 /
    // 31 = 132, and 31 gives exactly 255.
    const auto five = [](unsigned v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); };
    switch (bytes) {
      case 1:
        return {p[0], p[0], p[0], 255};
      case 2:
        if (gray) return {p[0], p[0], p[0], alpha ? p[1] : std::uint8_t{255}};
        {
          const unsigned v = U16(p);
          // Red sits in bits 10 to 14, green in 5 to 9, blue in 0 to 4, so 0xFC00 is pure red with
          // its alpha bit set. 0x7C00 is the same red, transparent if the header declares alpha
          // and opaque if not.
          return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31),
                  static_cast<std::uint8_t>(!alpha || (v & 0x8000) ? 255 : 0)};
        }
      case 3:
        return {p[2], p[1], p[0], 255};
      default:
        return {p[2], p[1], p[0], alpha ? p[3] : std::uint8_t{255}};
    }
  }
};

/// The part of `file` a picture of its header can use, at most `limit` bytes.
std::vector<std::uint8_t> ReadPrefix(const std::filesystem::path& file, std::uint64_t limit) {
  // Opened at the end so that `tellg` gives the file's size; `seekg` then goes back to the start
  // for the read.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) ThrowUnreadable(file, "the file cannot be opened.");
  const auto size = static_cast<std::uint64_t>(in.tellg());
  // A file shorter than `limit` gives a shorter vector and no error, so callers must compare its
  // size with what they need.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, limit)));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    ThrowUnreadable(file, "the file cannot be read.");
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(const ImageView& image) {
  CheckView(image);
  if (image.width > 0xffff || image.height > 0xffff)
    throw ArgumentException("TGA stores at most 65535 pixels on a side.", "image");
  // The view holds four samples per pixel even when gray, so source offsets count in `rowSamples`
  // while the output's rows are `rowBytes` long.
  const std::size_t rowSamples = static_cast<std::size_t>(image.width) * 4;
  const int channels = image.gray ? 1 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * channels;
  // The vector starts zeroed, and header fields not set below, such as the id length and the
  // colour map's, rely on that.
  std::vector<std::uint8_t> out(kHeaderSize + rowBytes * image.height + 8 + sizeof kFooterSignature);
  std::uint8_t* header = out.data();
  header[2] = image.gray ? kGray : kTrueColor;
  header[12] = static_cast<std::uint8_t>(image.width);
  header[13] = static_cast<std::uint8_t>(image.width >> 8);
  header[14] = static_cast<std::uint8_t>(image.height);
  header[15] = static_cast<std::uint8_t>(image.height >> 8);
  header[16] = static_cast<std::uint8_t>(8 * channels);
  header[17] = image.gray ? 0 : 8;  // alpha bits; rows bottom first, as the buffer holds them
  // No extension or developer area: the footer's two offsets stay 0.
  std::memcpy(out.data() + out.size() - sizeof kFooterSignature, kFooterSignature, sizeof kFooterSignature);

  constexpr int kStripRows = 64;
  std::uint8_t* pixels = out.data() + kHeaderSize;
  // The division rounds up: 100 rows make two strips, rows 0 to 63 and 64 to 99. Each strip writes
  // its own range of `out`, so strips need no locking between them.
  ParallelFor((image.height + kStripRows - 1) / kStripRows, [&](std::size_t strip) {
    const std::size_t first = strip * kStripRows * rowSamples;
    const std::size_t last = std::min(image.height, static_cast<int>(strip + 1) * kStripRows) * rowSamples;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.pixels.data());
    const auto* floats = reinterpret_cast<const float*>(image.pixels.data());
    // Both pointers view the same buffer; only the one that matches the depth may be read.
    const bool narrow = image.depth == PixelDepth::UInt8;
    for (std::size_t i = first; i < last; i += 4) {
      // `i` counts source samples, so `i / 4` is the pixel's number and `channels` its size in the
      // output.
      std::uint8_t* pixel = pixels + i / 4 * channels;
      for (int c = 0; c < channels; ++c) {
        const std::size_t from = image.gray ? i : i + (c == 3 ? 3 : 2 - c);  // BGRA from RGBA
        pixel[c] = narrow ? bytes[from] : Quantize(floats[from]);
      }
    }
  });
  return out;
}

Image DecodeTga(const std::filesystem::path& file, DepthRequest depth) {
  const auto fail = [&](const std::string& reason) { ThrowUnreadable(file, "TGA: " + reason); };
  // Read on its own first, because the sizes in the header decide how much of the file the second
  // read takes.
  const auto head = ReadPrefix(file, kHeaderSize);
  if (head.size() < kHeaderSize) fail("the file is shorter than a header.");
  const std::uint8_t idLength = head[0], mapType = head[1], type = head[2], mapEntryBits = head[7];
  const std::uint16_t mapFirst = U16(&head[3]), mapLength = U16(&head[5]);
  const int width = U16(&head[12]), height = U16(&head[14]), bits = head[16], descriptor = head[17];
  // Type 10 is 8 + 2: run-length encoded true colour. Clearing the flag leaves one kind to test
  // for both the raw and the packed form.
  const TgaType kind = static_cast<TgaType>(type & ~kRle);
  const bool rle = type & kRle;
  if (kind != kColorMapped && kind != kTrueColor && kind != kGray)
    fail("unsupported image type " + std::to_string(type) + ".");
  if (mapType > 1 || (kind == kColorMapped && mapType != 1)) fail("broken colour map.");
  CheckDecodedSize(file, width, height);

  PixelFormat stored{(bits + 7) / 8, kind == kGray, (descriptor & kAlphaBits) != 0};
  // Map entries are colours even though the pixels are indices, so 16-bit entries read as 5-5-5,
  // and the header's alpha bits apply to them.
  PixelFormat entry{(mapEntryBits + 7) / 8, false, stored.alpha};
  const bool bitsFit = kind == kGray ? bits == 8 || bits == 16
                       : kind == kTrueColor
                           ? bits == 15 || bits == 16 || bits == 24 || bits == 32
                           : (bits == 8 || bits == 16) && (mapEntryBits == 15 || mapEntryBits == 16 ||
                                                           mapEntryBits == 24 || mapEntryBits == 32);
  if (!bitsFit) fail("unsupported pixel depth " + std::to_string(bits) + ".");

  // At worst a run-length file spends a packet byte on every pixel.
  const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
  // A true-colour or gray file may carry a map too; it is not decoded, but its bytes must be
  // counted to find the pixels.
  const std::size_t mapBytes = mapType ? static_cast<std::size_t>(mapLength) * entry.bytes : 0;
  const std::size_t dataStart = kHeaderSize + idLength + mapBytes;
  const std::size_t dataLimit = pixelCount * (stored.bytes + (rle ? 1 : 0));
  // Reads from the file's start again, so positions in `bytes` are file offsets. The size check
  // that follows keeps the palette loop in bounds and `at` within `bytes` from the outset.
  const auto bytes = ReadPrefix(file, dataStart + dataLimit);
  if (bytes.size() < dataStart) fail("the file ends inside its colour map.");

  std::vector<std::array<std::uint8_t, 4>> palette;
  if (kind == kColorMapped)
    for (std::size_t i = 0; i < mapLength; ++i)
      palette.push_back(entry.Rgba(&bytes[kHeaderSize + idLength + i * entry.bytes]));
  const auto decodePixel = [&](const std::uint8_t* p) {
    if (kind != kColorMapped) return stored.Rgba(p);
    // The map may start at an index other than 0: with `mapFirst` 16, a pixel of 20 uses entry 4.
    // A pixel of 10 wraps round to a huge unsigned value, so the one comparison below refuses
    // indices on either side of the map.
    const std::size_t index = (stored.bytes == 1 ? p[0] : U16(p)) - std::size_t{mapFirst};
    if (index >= palette.size()) fail("a pixel names a colour the map does not hold.");
    return palette[index];
  };

  std::vector<std::uint8_t> rgba(pixelCount * 4);
  const bool topDown = descriptor & kTopDown, rightToLeft = descriptor & kRightToLeft;
  // `n` counts pixels in file order, while `rgba` keeps its bottom row first. In a top-down
  // picture 4 wide and 3 high, pixel 1 is in file row 0, so it goes to row 2, column 1, at byte
  // 36.
  const auto put = [&](std::size_t n, const std::array<std::uint8_t, 4>& pixel) {
    const std::size_t fileRow = n / width, column = n % width;
    const std::size_t row = topDown ? height - 1 - fileRow : fileRow;
    const std::size_t x = rightToLeft ? width - 1 - column : column;
    std::memcpy(&rgba[(row * width + x) * 4], pixel.data(), 4);
  };

  std::size_t at = dataStart;
  const auto take = [&](std::size_t n) {
    // Comparing with the bytes left, rather than adding `n` to `at`, cannot overflow, and it keeps
    // `at` from ever passing the end.
    if (bytes.size() - at < n) fail("the file ends before the picture does.");
    const std::uint8_t* p = &bytes[at];
    at += n;
    return p;
  };
  // `n` advances inside the body, once per pixel put, and runs on across row ends, so a packet may
  // span rows.
  for (std::size_t n = 0; n < pixelCount;) {
    if (!rle) {
      put(n++, decodePixel(take(stored.bytes)));
      continue;
    }
    // A packet: its high bit marks a run of one pixel repeated, else that many pixels follow.
    const std::uint8_t packet = *take(1);
    // The low seven bits hold the count less one: 0x82 repeats one pixel three times, 0x02 is
    // followed by three pixels. The clip stops a packet too long for the picture from writing past
    // `rgba`.
    const std::size_t count = std::min<std::size_t>((packet & 0x7f) + 1, pixelCount - n);
    if (packet & 0x80) {
      const auto pixel = decodePixel(take(stored.bytes));
      for (std::size_t k = 0; k < count; ++k) put(n++, pixel);
    } else {
      for (std::size_t k = 0; k < count; ++k) put(n++, decodePixel(take(stored.bytes)));
    }
  }
  return FromRgba8(width, height, std::move(rgba), depth);
}

}  // namespace Engine::ImageFormats
