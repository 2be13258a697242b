// PNG: written with zlib alone, strips of rows deflated side by side into one stream; read with
// libpng.
#include <png.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/Exceptions.h"
#include "engine/image/ImageFormats.h"

namespace Engine::ImageFormats {

namespace {

// ---- writing ----

/// Rows each worker filters and deflates at once: 512 KiB of a 2048-wide picture, so that a few
/// dozen strips keep every core busy while the dictionary that each strip starts without costs
/// next to nothing.
constexpr int kStripRows = 64;

/// The Up filter: the cheapest to compute, and at zlib level 1 the smallest of the five on smooth
/// 2048 x 2048 textures and within a few percent of the smallest on noisy ones. Choosing per row
/// (libpng's default) costs half as much time again for no gain there.
constexpr std::uint8_t kFilterUp = 2;

/// One strip of the zlib stream: raw deflate ending on a byte boundary, with the checksums the
/// stream and its chunk need.
struct Strip {
  std::vector<std::uint8_t> deflated;
  uLong adler = 1;  // of the filtered rows
  uLong crc = 0;    // of `deflated`
  std::size_t filteredSize = 0;
};

/// Writes chunks into a buffer sized for them beforehand.
class ChunkWriter {
 public:
  explicit ChunkWriter(std::uint8_t* at) : at_(at) {}

  void Bytes(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  void U32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) *at_++ = static_cast<std::uint8_t>(v >> shift);
  }
  /// A chunk whose data is `prefix`, `data` and `suffix` back to back; `dataCrc` is the CRC of
  /// `data` alone, worked out where the data was made.
  void Chunk(const char type[4], std::span<const std::uint8_t> prefix, std::span<const std::uint8_t> data,
             uLong dataCrc, std::span<const std::uint8_t> suffix) {
    U32(static_cast<std::uint32_t>(prefix.size() + data.size() + suffix.size()));
    const std::uint8_t* start = at_;
    Bytes({reinterpret_cast<const std::uint8_t*>(type), 4});
    Bytes(prefix);
    uLong crc = crc32(0, start, static_cast<uInt>(at_ - start));
    Bytes(data);
    crc = crc32_combine(crc, dataCrc, static_cast<z_off_t>(data.size()));
    Bytes(suffix);
    crc = crc32_combine(crc, crc32(0, suffix.data(), static_cast<uInt>(suffix.size())),
                        static_cast<z_off_t>(suffix.size()));
    U32(static_cast<std::uint32_t>(crc));
  }
  static constexpr std::size_t kOverhead = 12;  // length, type and CRC

 private:
  std::uint8_t* at_;
};

/// File rows of one depth, made from the picture's samples: 8-bit samples as they are, float ones
/// quantized, and for 16 bits each sample big-endian.
class RowSource {
 public:
  RowSource(const ImageView& image, int bitDepth)
      : image_(image),
        bytesPerSample_(bitDepth / 8),
        rowBytes_(static_cast<std::size_t>(image.width) * 4 * bytesPerSample_),
        converted_(image.depth == PixelDepth::UInt8 && bitDepth == 8 ? 0 : 2 * rowBytes_) {}

  std::size_t RowBytes() const { return rowBytes_; }

  /// File row `fileRow` (0 the top, the buffer's last row), made in `slot` (0 or 1) when it has to
  /// be converted, so that the row above can stay for the filter.
  const std::uint8_t* Row(int fileRow, int slot) {
    const std::size_t samples = static_cast<std::size_t>(image_.width) * 4;
    const std::size_t offset = static_cast<std::size_t>(image_.height - 1 - fileRow) * samples;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image_.pixels.data()) + offset;
    const auto* floats = reinterpret_cast<const float*>(image_.pixels.data()) + offset;
    if (converted_.empty()) return bytes;
    std::uint8_t* target = converted_.data() + slot * rowBytes_;
    const bool fromFloat = image_.depth == PixelDepth::Float32;
    if (bytesPerSample_ == 1) {
      for (std::size_t i = 0; i < samples; ++i) target[i] = Quantize(floats[i]);
    } else {
      for (std::size_t i = 0; i < samples; ++i) {
        const std::uint16_t v =
            fromFloat ? Quantize16(floats[i]) : static_cast<std::uint16_t>(bytes[i] * 257);
        target[2 * i] = static_cast<std::uint8_t>(v >> 8);
        target[2 * i + 1] = static_cast<std::uint8_t>(v);
      }
    }
    return target;
  }

 private:
  static std::uint16_t Quantize16(float value) {
    const float v = value > 0 ? (value < 1 ? value : 1.0f) : 0.0f;
    return static_cast<std::uint16_t>(v * 65535 + 0.5f);
  }

  const ImageView& image_;
  int bytesPerSample_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> converted_;
};

/// Filters and deflates the file rows [first, first + count) of `image`.
Strip DeflateStrip(const ImageView& image, const ImageConversion::PngSettings& settings, int first, int count,
                   bool last) {
  RowSource rows(image, settings.bitDepth);
  const std::size_t rowBytes = rows.RowBytes();
  std::vector<std::uint8_t> filtered((rowBytes + 1) * count);
  const std::uint8_t* above = first > 0 ? rows.Row(first - 1, 1) : nullptr;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* current = rows.Row(first + i, i % 2);
    std::uint8_t* out = &filtered[i * (rowBytes + 1)];
    out[0] = kFilterUp;
    if (above)
      for (std::size_t k = 0; k < rowBytes; ++k)
        out[1 + k] = static_cast<std::uint8_t>(current[k] - above[k]);
    else
      std::memcpy(out + 1, current, rowBytes);
    above = current;
  }

  Strip strip;
  strip.filteredSize = filtered.size();
  strip.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
  z_stream z{};
  // Raw deflate: the zlib header and checksum are written once for the whole stream.
  if (deflateInit2(&z, settings.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Could not encode PNG: zlib could not start.");
  strip.deflated.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = strip.deflated.data();
  z.avail_out = static_cast<uInt>(strip.deflated.size());
  // A sync flush ends the strip on a byte boundary without ending the stream, so the strips
  // concatenate into one valid deflate stream.
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  strip.deflated.resize(z.total_out);
  deflateEnd(&z);
  if (status != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0 || z.avail_out == 0)
    throw Exception("Could not encode PNG: zlib failed.");
  strip.crc = crc32(0, strip.deflated.data(), static_cast<uInt>(strip.deflated.size()));
  return strip;
}

/// The zlib stream header for `level`: 32 KiB window, the level's class (fastest, fast, default,
/// best), and the check bits that make the pair a multiple of 31.
std::array<std::uint8_t, 2> ZlibHeader(int level) {
  const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
  const int cmf = 0x78, flags = levelClass << 6;
  return {static_cast<std::uint8_t>(cmf), static_cast<std::uint8_t>(flags + (31 - (cmf * 256 + flags) % 31))};
}

// ---- reading ----

/// libpng's state for one file. libpng reports errors by longjmp, so the functions that call it
/// (`ReadHeader`, `ReadRows`) hold nothing with a destructor; this owner cleans up around them.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char error[256] = "";

  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool sixteenBit = false;
  std::size_t rowBytes = 0;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->error, sizeof reader->error, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

/// libpng's own reader says only "Read Error" when the file ends early.
void ReadPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, reader->file) != length)
    png_error(png, std::ferror(reader->file) ? "the file cannot be read."
                                             : "the file ends before the picture does.");
}

/// Reads the header and sets libpng up to deliver RGBA rows of 8 or 16 host-order bits, whatever
/// the file stores. The size limits make libpng refuse a larger header before it allocates.
bool ReadHeader(PngReader& reader, PngHeader& header) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &reader, ReadPngBytes);
  png_set_user_limits(reader.png, ImageConversion::kMaxDecodedSide, ImageConversion::kMaxDecodedSide);
  png_set_chunk_malloc_max(reader.png, 8u << 20);
  png_read_info(reader.png, reader.info);

  const int colorType = png_get_color_type(reader.png, reader.info);
  const int bitDepth = png_get_bit_depth(reader.png, reader.info);
  const bool transparency = png_get_valid(reader.png, reader.info, PNG_INFO_tRNS) != 0;
  png_set_expand(reader.png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(reader.png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency)
    png_set_add_alpha(reader.png, 0xffff, PNG_FILLER_AFTER);
  if (bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(reader.png);
  png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);

  header.width = png_get_image_width(reader.png, reader.info);
  header.height = png_get_image_height(reader.png, reader.info);
  header.sixteenBit = bitDepth == 16;
  header.rowBytes = png_get_rowbytes(reader.png, reader.info);
  return true;
}

bool ReadRows(PngReader& reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  png_read_end(reader.png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const ImageView& image, const ImageConversion::PngSettings& settings) {
  CheckView(image);
  const int strips = (image.height + kStripRows - 1) / kStripRows;
  std::vector<Strip> deflated(strips);
  ParallelFor(strips, [&](std::size_t i) {
    const int first = static_cast<int>(i) * kStripRows;
    deflated[i] = DeflateStrip(image, settings, first, std::min(kStripRows, image.height - first),
                               i + 1 == deflated.size());
  });

  // One IDAT per strip: the first opens the zlib stream, the last closes it with the Adler-32 of
  // everything deflated.
  uLong adler = 1;
  for (const Strip& strip : deflated)
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredSize));
  const std::array<std::uint8_t, 2> zlibHeader = ZlibHeader(settings.level);
  const std::uint8_t zlibTrailer[] = {
      static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
      static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Width, height, then the bit depth, RGBA, deflate, filter method 0, not interlaced.
  std::array<std::uint8_t, 13> ihdr{0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(settings.bitDepth),
                                    6, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(image.width) >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(image.height) >> (24 - 8 * i));
  }

  std::size_t size = sizeof signature + ihdr.size() + zlibHeader.size() + sizeof zlibTrailer +
                     ChunkWriter::kOverhead * (deflated.size() + 2);
  for (const Strip& strip : deflated) size += strip.deflated.size();
  std::vector<std::uint8_t> out(size);
  ChunkWriter writer(out.data());
  writer.Bytes(signature);
  writer.Chunk("IHDR", {}, ihdr, crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size())), {});
  for (std::size_t i = 0; i < deflated.size(); ++i) {
    const bool first = i == 0, last = i + 1 == deflated.size();
    writer.Chunk("IDAT", first ? std::span<const std::uint8_t>(zlibHeader) : std::span<const std::uint8_t>(),
                 deflated[i].deflated, deflated[i].crc,
                 last ? std::span<const std::uint8_t>(zlibTrailer) : std::span<const std::uint8_t>());
  }
  writer.Chunk("IEND", {}, {}, 0, {});
  return out;
}

Image DecodePng(const std::filesystem::path& file, DepthRequest depth) {
  PngReader reader;
  reader.file = std::fopen(file.c_str(), "rb");
  if (!reader.file) ThrowUnreadable(file, std::strerror(errno));
  // The size, from the header that must come first, in our own words; libpng's limits below
  // only back this up.
  std::uint8_t head[24];
  if (std::fread(head, 1, sizeof head, reader.file) == sizeof head &&
      std::memcmp(head + 12, "IHDR", 4) == 0) {
    const auto u32 = [](const std::uint8_t* p) {
      return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    CheckDecodedSize(file, u32(head + 16), u32(head + 20));
  }
  std::rewind(reader.file);
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError, OnPngWarning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.info) ThrowUnreadable(file, "libpng could not start.");

  PngHeader header;
  if (!ReadHeader(reader, header)) ThrowUnreadable(file, std::string("PNG: ") + reader.error);
  CheckDecodedSize(file, header.width, header.height);
  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  const std::size_t sampleBytes = header.sixteenBit ? 2 : 1;
  if (header.rowBytes != static_cast<std::size_t>(width) * 4 * sampleBytes)
    ThrowUnreadable(file, "PNG: unexpected row layout.");

  const std::size_t samples = static_cast<std::size_t>(width) * height * 4;
  std::vector<std::uint8_t> rgba8(header.sixteenBit ? 0 : samples);
  std::vector<std::uint16_t> rgba16(header.sixteenBit ? samples : 0);
  auto* pixels = header.sixteenBit ? reinterpret_cast<png_bytep>(rgba16.data()) : rgba8.data();
  // The file's first row is the top of the picture, the buffer's last.
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y)
    rows[y] = pixels + static_cast<std::size_t>(height - 1 - y) * header.rowBytes;
  if (!ReadRows(reader, rows.data())) ThrowUnreadable(file, std::string("PNG: ") + reader.error);

  return header.sixteenBit ? FromRgba16(width, height, rgba16, depth)
                           : FromRgba8(width, height, std::move(rgba8), depth);
}

}  // namespace Engine::ImageFormats
