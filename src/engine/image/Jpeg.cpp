// JPEG through libjpeg(-turbo). libjpeg reports errors by longjmp, so every function that calls it
// holds only plain data; their callers own the buffers and turn a failure into an exception.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h, whose configuration decides which messages there are.
#include <jerror.h>

#include "engine/Exceptions.h"
#include "engine/image/ImageFormats.h"

namespace Engine::ImageFormats {

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

void OnJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

/// The warnings libjpeg gives for pixel data that is missing or damaged. It "recovers" from them by
/// filling what it could not decode with gray, which would load as a plausible texture.
bool MeansLostPixels(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

/// Such warnings fail the read as errors do; the others (an unknown JFIF revision, a bad ICC
/// profile) leave the pixels whole and are ignored, as is libjpeg's tracing.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && MeansLostPixels(info->err->msg_code)) OnJpegError(info);
}

JpegError& Errors(JpegError& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.emit_message = OnJpegMessage;
  return error;
}

/// What `Compress` needs: the picture, a row of scratch for float or gray samples, libjpeg's state, and
/// where the encoded bytes go (malloc'd by libjpeg). The state lives here rather than in
/// `Compress` because locals of the function that calls setjmp are indeterminate after longjmp.
struct CompressJob {
  const ImageView* image;
  int quality;
  std::uint8_t* scratchRow;
  jpeg_compress_struct info{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
};

bool Compress(CompressJob& job, JpegError& error) {
  jpeg_compress_struct& info = job.info;
  info.err = &Errors(error).manager;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &job.out, &job.outSize);
  const ImageView& image = *job.image;
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  // RGBX reads our RGBA rows as they are and leaves alpha out; a gray view gives its red samples.
  info.input_components = image.gray ? 1 : 4;
  info.in_color_space = image.gray ? JCS_GRAYSCALE : JCS_EXT_RGBX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job.quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t rowSamples = static_cast<std::size_t>(image.width) * 4;
  while (info.next_scanline < info.image_height) {
    // The file's first row is the buffer's last.
    const std::size_t offset = (image.height - 1 - info.next_scanline) * rowSamples;
    JSAMPROW row;
    if (image.gray) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.pixels.data()) + offset;
      const auto* floats = reinterpret_cast<const float*>(image.pixels.data()) + offset;
      for (std::size_t i = 0; i < rowSamples / 4; ++i)
        job.scratchRow[i] = image.depth == PixelDepth::UInt8 ? bytes[4 * i] : Quantize(floats[4 * i]);
      row = job.scratchRow;
    } else if (image.depth == PixelDepth::UInt8) {
      row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(image.pixels.data()) + offset);
    } else {
      const float* source = reinterpret_cast<const float*>(image.pixels.data()) + offset;
      for (std::size_t i = 0; i < rowSamples; ++i) job.scratchRow[i] = Quantize(source[i]);
      row = job.scratchRow;
    }
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

struct JpegHeader {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  bool cmyk = false;
};

/// libjpeg's state for one file; the owner of what `ReadHeader` and `ReadRows` set up.
struct JpegReader {
  std::FILE* file = nullptr;
  jpeg_decompress_struct info{};
  bool created = false;
  JpegError error;

  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

bool ReadHeader(JpegReader& reader, JpegHeader& header) {
  reader.info.err = &Errors(reader.error).manager;
  if (setjmp(reader.error.jump)) return false;
  jpeg_create_decompress(&reader.info);
  reader.created = true;
  jpeg_stdio_src(&reader.info, reader.file);
  jpeg_read_header(&reader.info, TRUE);
  header.width = reader.info.image_width;
  header.height = reader.info.image_height;
  header.cmyk = reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
  // libjpeg-turbo turns gray and YCbCr into RGBA with opaque alpha itself; CMYK it only hands over.
  reader.info.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  return true;
}

bool ReadRows(JpegReader& reader, JSAMPARRAY rows) {
  if (setjmp(reader.error.jump)) return false;
  jpeg_start_decompress(&reader.info);
  while (reader.info.output_scanline < reader.info.output_height)
    jpeg_read_scanlines(&reader.info, rows + reader.info.output_scanline,
                        reader.info.output_height - reader.info.output_scanline);
  jpeg_finish_decompress(&reader.info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpg(const ImageView& image, int quality) {
  CheckView(image);
  std::vector<std::uint8_t> scratch(
      image.depth == PixelDepth::Float32 || image.gray ? static_cast<std::size_t>(image.width) * 4 : 0);
  CompressJob job{&image, quality, scratch.data()};
  JpegError error;
  const bool ok = Compress(job, error);
  std::vector<std::uint8_t> bytes;
  if (ok) bytes.assign(job.out, job.out + job.outSize);
  std::free(job.out);
  if (!ok) throw Exception(std::string("Could not encode JPEG: ") + error.message);
  return bytes;
}

Image DecodeJpg(const std::filesystem::path& file, DepthRequest depth) {
  JpegReader reader;
  reader.file = std::fopen(file.c_str(), "rb");
  if (!reader.file) ThrowUnreadable(file, std::strerror(errno));
  JpegHeader header;
  if (!ReadHeader(reader, header)) ThrowUnreadable(file, std::string("JPEG: ") + reader.error.message);
  CheckDecodedSize(file, header.width, header.height);

  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::vector<JSAMPROW> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = &rgba[static_cast<std::size_t>(height - 1 - y) * width * 4];
  if (!ReadRows(reader, rows.data())) ThrowUnreadable(file, std::string("JPEG: ") + reader.error.message);

  // CMYK files store ink inverted (255 for none), as Adobe's programs, which write nearly all of
  // them, do; light is then each colour's value times black's.
  if (header.cmyk)
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const unsigned k = rgba[i + 3];
      for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * k + 127) / 255);
      rgba[i + 3] = 255;
    }
  return FromRgba8(width, height, std::move(rgba), depth);
}

}  // namespace Engine::ImageFormats
