// PNG: written with zlib alone, strips of rows deflated side by side into one stream; read with
// libdeflate where the file is of the plain kinds most writers make, and with libpng otherwise.
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/Exceptions.h"
#include "engine/PixelMemory.h"
#include "engine/image/ImageFormats.h"

namespace Engine::ImageFormats {

namespace {

const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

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
/// quantized, and for 16 bits each sample big-endian; a gray picture keeps the red samples only.
class RowSource {
 public:
  RowSource(const ImageView& image, int bitDepth)
      : image_(image),
        channels_(image.gray ? 1 : 4),
        bytesPerSample_(bitDepth / 8),
        rowBytes_(static_cast<std::size_t>(image.width) * channels_ * bytesPerSample_),
        converted_(image.depth == PixelDepth::UInt8 && bitDepth == 8 && !image.gray ? 0 : 2 * rowBytes_) {}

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
    const std::size_t stride = 4 / channels_;
    const std::size_t written = samples / stride;
    if (bytesPerSample_ == 1) {
      for (std::size_t i = 0; i < written; ++i)
        target[i] = fromFloat ? Quantize(floats[i * stride]) : bytes[i * stride];
    } else {
      for (std::size_t i = 0; i < written; ++i) {
        const std::size_t from = i * stride;
        const std::uint16_t v =
            fromFloat ? Quantize16(floats[from]) : static_cast<std::uint16_t>(bytes[from] * 257);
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
  int channels_;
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
  strip.deflated.shrink_to_fit();  // the bound is about the input's size, held until every strip is done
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

// ---- reading plain files ----

/// Filtered rows (a filter byte and the samples of each) of at most this many bytes are inflated
/// in one piece; larger pictures are read by libpng, row by row.
constexpr std::size_t kMaxPlainFilteredBytes = std::size_t{256} << 20;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

/// What IHDR says of a plain file: 8 or 16 bits per sample of gray (colour type 0), gray and
/// alpha (4), RGB (2) or RGBA (6), not interlaced.
struct PlainLayout {
  int width = 0;
  int height = 0;
  int bytesPerSample = 1;
  int channels = 4;
  std::size_t rowBytes = 0;
};

std::optional<PlainLayout> PlainLayoutOf(const std::uint8_t* ihdr) {
  const std::uint32_t width = BigEndian32(ihdr), height = BigEndian32(ihdr + 4);
  const int bitDepth = ihdr[8], colorType = ihdr[9];
  const int channels = colorType == 0 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : colorType == 6 ? 4 : 0;
  if (width < 1 || height < 1 || width > ImageConversion::kMaxDecodedSide ||
      height > ImageConversion::kMaxDecodedSide || (bitDepth != 8 && bitDepth != 16) || channels == 0 ||
      ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0)
    return std::nullopt;
  PlainLayout layout{static_cast<int>(width), static_cast<int>(height), bitDepth / 8, channels, 0};
  layout.rowBytes = static_cast<std::size_t>(width) * channels * layout.bytesPerSample;
  return layout;
}

std::uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

/// Undoes the filter of one row in place; `above` is the row before, already undone (null for the
/// first). False for a filter type PNG does not have. Kept out of line: inlined, the compiler
/// forgets that the two rows do not overlap and no longer vectorises the loops.
[[gnu::noinline]] bool Unfilter(std::uint8_t filter, std::uint8_t* __restrict row,
                                const std::uint8_t* __restrict above, std::size_t size, int bpp) {
  const std::size_t step = static_cast<std::size_t>(bpp);
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = step; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
      return true;
    case 2:
      if (above)
        for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < size; ++i) {
        const int left = i >= step ? row[i - step] : 0, up = above ? above[i] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < size; ++i) {
        const int left = i >= step ? row[i - step] : 0, up = above ? above[i] : 0;
        const int upLeft = above && i >= step ? above[i - step] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, up, upLeft));
      }
      return true;
    default:
      return false;
  }
}

/// The samples of the plain file's unfiltered rows (each after its filter byte, the top row
/// first) as an RGBA picture, bottom row first: gray fills red, green and blue, a missing alpha is
/// opaque, 16-bit samples go to host order.
Image Widened(std::vector<std::uint8_t> rows, const PlainLayout& layout, DepthRequest depth) {
  const std::size_t pixels = static_cast<std::size_t>(layout.width) * layout.height;
  const std::size_t stride = layout.rowBytes + 1;
  if (layout.bytesPerSample == 1 && layout.channels == 4) {
    // Rows close up over their filter bytes and then swap ends, all within the buffer.
    for (int y = 0; y < layout.height; ++y)
      std::memmove(&rows[y * layout.rowBytes], &rows[y * stride + 1], layout.rowBytes);
    rows.resize(pixels * 4);
    std::vector<std::uint8_t> spare(layout.rowBytes);
    for (int top = 0, bottom = layout.height - 1; top < bottom; ++top, --bottom) {
      std::uint8_t* upper = &rows[top * layout.rowBytes];
      std::uint8_t* lower = &rows[bottom * layout.rowBytes];
      std::memcpy(spare.data(), upper, layout.rowBytes);
      std::memcpy(upper, lower, layout.rowBytes);
      std::memcpy(lower, spare.data(), layout.rowBytes);
    }
    return FromRgba8(layout.width, layout.height, std::move(rows), depth);
  }
  const int channels = layout.channels;
  const bool color = channels >= 3, alpha = channels == 2 || channels == 4;
  auto widen = [&](auto* out, auto sampleAt, auto opaque) {
    for (int y = 0; y < layout.height; ++y) {
      const std::uint8_t* row = &rows[static_cast<std::size_t>(y) * stride + 1];
      auto* pixel = out + static_cast<std::size_t>(layout.height - 1 - y) * layout.width * 4;
      for (int x = 0; x < layout.width; ++x, pixel += 4) {
        const std::size_t at = static_cast<std::size_t>(x) * channels;
        pixel[0] = sampleAt(row, at);
        pixel[1] = color ? sampleAt(row, at + 1) : pixel[0];
        pixel[2] = color ? sampleAt(row, at + 2) : pixel[0];
        pixel[3] = alpha ? sampleAt(row, at + channels - 1) : opaque;
      }
    }
  };
  if (layout.bytesPerSample == 1) {
    auto rgba = PixelMemory::NewBuffer<std::uint8_t>(pixels * 4);
    widen(
        rgba.data(), [](const std::uint8_t* row, std::size_t i) { return row[i]; }, std::uint8_t{255});
    return FromRgba8(layout.width, layout.height, std::move(rgba), depth);
  }
  // Deep samples go straight to the depth asked for: a 16-bit copy beside the rows and the result
  // would hold a third more memory at its peak.
  const auto sample16 = [](const std::uint8_t* row, std::size_t i) {
    return row[2 * i] << 8 | row[2 * i + 1];
  };
  Image image{layout.width, layout.height, depth.value_or(PixelDepth::Float32), {}, {}};
  if (image.depth == PixelDepth::UInt8) {
    image.rgba8 = PixelMemory::NewBuffer<std::uint8_t>(pixels * 4);
    widen(
        image.rgba8.data(),
        [&](const std::uint8_t* row, std::size_t i) { return Narrow16(sample16(row, i)); },
        std::uint8_t{255});
  } else {
    image.rgbaF = PixelMemory::NewBuffer<float>(pixels * 4);
    widen(
        image.rgbaF.data(),
        [&](const std::uint8_t* row, std::size_t i) { return sample16(row, i) / 65535.0f; }, 1.0f);
  }
  return image;
}

/// A PNG of the plain kinds most writers make, read whole from `file` (positioned anywhere) and
/// decoded with libdeflate, which inflates two to three times as fast as zlib: 8 or 16 bits of
/// gray, gray and alpha, RGB or RGBA, not interlaced, no palette or transparency chunk, every
/// critical chunk's CRC right, its IDAT chunks in one run holding one zlib stream that fills the
/// rows exactly, then IEND. Nothing for any other file, which libpng then reads (and names what is
/// wrong with it).
std::optional<Image> DecodePlainPng(std::FILE* file, DepthRequest depth) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || status.st_size < 8 + 25 + 12) return std::nullopt;
  std::uint8_t head[8 + 25];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head ||
      std::memcmp(head, kSignature, sizeof kSignature) != 0 || BigEndian32(head + 8) != 13 ||
      std::memcmp(head + 12, "IHDR", 4) != 0)
    return std::nullopt;
  const std::optional<PlainLayout> layout = PlainLayoutOf(head + 16);
  if (!layout) return std::nullopt;
  const std::size_t filteredSize = (layout->rowBytes + 1) * layout->height;
  // Deflate may store rows as they are, with a few bytes of framing; ancillary chunks may add a
  // little. Anything larger is more than the picture and is left to libpng's limits.
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  if (filteredSize > kMaxPlainFilteredBytes || fileSize > filteredSize + filteredSize / 64 + (1u << 20))
    return std::nullopt;

  auto bytes = PixelMemory::NewBuffer<std::uint8_t>(fileSize);
  std::memcpy(bytes.data(), head, sizeof head);
  if (std::fread(bytes.data() + sizeof head, 1, bytes.size() - sizeof head, file) !=
      bytes.size() - sizeof head)
    return std::nullopt;

  // IDAT payloads move down over the chunk framing into one zlib stream at the buffer's start.
  std::size_t at = 8, stream = 0;
  bool inIdats = false, idatsDone = false, ended = false;
  while (!ended) {
    if (bytes.size() - at < 12) return std::nullopt;
    const std::uint32_t length = BigEndian32(&bytes[at]);
    if (length > 0x7fffffffu || bytes.size() - at - 12 < length) return std::nullopt;
    const std::uint8_t* type = &bytes[at + 4];
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && libdeflate_crc32(0, type, length + 4) != BigEndian32(type + 4 + length))
      return std::nullopt;
    const bool idat = std::memcmp(type, "IDAT", 4) == 0;
    if (idat) {
      if (idatsDone) return std::nullopt;
      inIdats = true;
      std::memmove(&bytes[stream], type + 4, length);
      stream += length;
    } else {
      idatsDone = idatsDone || inIdats;
      ended = std::memcmp(type, "IEND", 4) == 0;
      if (critical && !ended && at != 8) return std::nullopt;  // PLTE, or a kind PNG does not have
      if (std::memcmp(type, "tRNS", 4) == 0) return std::nullopt;
    }
    at += 12 + length;
  }
  if (!idatsDone) return std::nullopt;

  auto rows = PixelMemory::NewBuffer<std::uint8_t>(filteredSize);
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!inflater || libdeflate_zlib_decompress(inflater.get(), bytes.data(), stream, rows.data(), rows.size(),
                                              nullptr) != LIBDEFLATE_SUCCESS)
    return std::nullopt;
  bytes = {};
  const int bpp = layout->channels * layout->bytesPerSample;
  for (int y = 0; y < layout->height; ++y) {
    std::uint8_t* row = &rows[static_cast<std::size_t>(y) * (layout->rowBytes + 1)];
    if (!Unfilter(row[0], row + 1, y > 0 ? row - layout->rowBytes : nullptr, layout->rowBytes, bpp))
      return std::nullopt;
  }
  return Widened(std::move(rows), *layout, depth);
}

// ---- reading with libpng ----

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
  // Width, height, then the bit depth, RGBA (6) or gray (0), deflate, filter method 0, not interlaced.
  std::array<std::uint8_t, 13> ihdr{0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(settings.bitDepth),
                                    image.gray ? std::uint8_t{0} : std::uint8_t{6},
                                    0,
                                    0,
                                    0};
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(image.width) >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(image.height) >> (24 - 8 * i));
  }

  std::size_t size = sizeof kSignature + ihdr.size() + zlibHeader.size() + sizeof zlibTrailer +
                     ChunkWriter::kOverhead * (deflated.size() + 2);
  for (const Strip& strip : deflated) size += strip.deflated.size();
  auto out = PixelMemory::NewBuffer<std::uint8_t>(size);
  ChunkWriter writer(out.data());
  writer.Bytes(kSignature);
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

namespace {

/// Refuses a chunk that claims more bytes than the file has left: libpng allocates some chunks
/// whole by their stated length before it finds the file short.
void CheckChunkLengths(const std::filesystem::path& file, std::FILE* in) {
  if (std::fseek(in, 0, SEEK_END) != 0) return;
  const long size = std::ftell(in);
  for (long at = 8; size >= 0 && at + 8 <= size;) {
    std::uint8_t head[8];
    if (std::fseek(in, at, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, in) != sizeof head) return;
    const std::uint64_t length =
        std::uint64_t{head[0]} << 24 | std::uint64_t{head[1]} << 16 | std::uint64_t{head[2]} << 8 | head[3];
    if (length > static_cast<std::uint64_t>(size - at - 8))
      ThrowUnreadable(file, "PNG: chunk '" + std::string(reinterpret_cast<const char*>(head + 4), 4) +
                                "' claims more bytes than the file holds.");
    if (std::memcmp(head + 4, "IEND", 4) == 0) return;
    at += 12 + static_cast<long>(length);
  }
}

}  // namespace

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
  if (auto plain = DecodePlainPng(reader.file, depth)) return std::move(*plain);
  CheckChunkLengths(file, reader.file);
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
  auto rgba8 = PixelMemory::NewBuffer<std::uint8_t>(header.sixteenBit ? 0 : samples);
  auto rgba16 = PixelMemory::NewBuffer<std::uint16_t>(header.sixteenBit ? samples : 0);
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
