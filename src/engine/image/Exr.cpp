// OpenEXR through the OpenEXR library, on its thread pool.
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/Exceptions.h"
#include "engine/PixelMemory.h"
#include "engine/image/ImageFormats.h"

namespace Engine::ImageFormats {

namespace {

void StartThreadPool() {
  static std::once_flag once;
  std::call_once(once, [] {
    Imf::setGlobalThreadCount(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  });
}

/// An OpenEXR output stream into a byte vector. OpenEXR seeks back once to fill in the table of
/// line offsets, so writes may land inside what is already there.
class VectorStream final : public Imf::OStream {
 public:
  explicit VectorStream(std::vector<std::uint8_t>& bytes) : Imf::OStream("memory"), bytes_(bytes) {}

  void write(const char c[], int n) override {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c);
    const std::size_t inside = std::min<std::size_t>(n, bytes_.size() - std::min(position_, bytes_.size()));
    // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
    if (inside > 0) std::memcpy(bytes_.data() + position_, data, inside);
    bytes_.insert(bytes_.end(), data + inside, data + n);
    position_ += n;
  }
  uint64_t tellp() override { return position_; }
  void seekp(uint64_t position) override {
    if (position > bytes_.size()) throw Exception("EXR: seek past the end of the output.");
    position_ = position;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
};

// ---- the header check ----

/// Reads little-endian fields of an EXR header from a file, refusing to read past its end.
class HeaderReader {
 public:
  explicit HeaderReader(const std::filesystem::path& file) : file_(file), in_(file, std::ios::binary) {
    in_.seekg(0, std::ios::end);
    size_ = in_ ? static_cast<std::uint64_t>(in_.tellg()) : 0;
    in_.seekg(0);
    if (!in_) ThrowUnreadable(file, "the file cannot be opened.");
  }

  std::uint64_t Remaining() { return size_ - static_cast<std::uint64_t>(in_.tellg()); }

  void Read(void* target, std::size_t n) {
    if (Remaining() < n || !in_.read(static_cast<char*>(target), static_cast<std::streamsize>(n)))
      Fail("the header is cut short.");
  }
  std::int32_t Int() {
    std::uint8_t b[4];
    Read(b, 4);
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  }
  /// A zero-terminated name of at most 255 characters.
  /// Names are at most 31 bytes unless the file's version says long names (255), as OpenEXR reads
  /// them: a longer one would make the two readers part ways in the header.
  void SetLongNames(bool longNames) { maxName_ = longNames ? 255 : 31; }
  std::string Name() {
    std::string name;
    for (char c; Read(&c, 1), c != '\0';) {
      if (name.size() == maxName_) Fail("a header name is too long.");
      name.push_back(c);
    }
    return name;
  }
  void Skip(std::uint64_t n) {
    if (Remaining() < n) Fail("an attribute runs past the end of the file.");
    in_.seekg(static_cast<std::streamoff>(n), std::ios::cur);
  }
  [[noreturn]] void Fail(const std::string& reason) { ThrowUnreadable(file_, "EXR: " + reason); }

 private:
  std::filesystem::path file_;
  std::ifstream in_;
  std::uint64_t size_ = 0;
  std::size_t maxName_ = 31;
};

/// Checks what in an EXR header makes OpenEXR allocate: every part's data window and tile size
/// against `kMaxDecodedSide`, every attribute's size and the chunk count against the file's
/// length, a preview's size against its attribute's. OpenEXR allocates by these figures before it
/// reads the pixels, so a forged header must be refused before OpenEXR sees it.
const std::map<std::string, std::string> kStandardTypes = {
    {"channels", "chlist"},        {"compression", "compression"}, {"dataWindow", "box2i"},
    {"displayWindow", "box2i"},    {"lineOrder", "lineOrder"},     {"pixelAspectRatio", "float"},
    {"screenWindowCenter", "v2f"}, {"screenWindowWidth", "float"}, {"tiles", "tiledesc"},
    {"chunkCount", "int"}};

const std::map<std::string, std::int32_t> kFixedSizes = {
    {"box2i", 16},      {"box2f", 16},   {"chromaticities", 32},
    {"compression", 1}, {"double", 8},   {"envmap", 1},
    {"float", 4},       {"int", 4},      {"keycode", 28},
    {"lineOrder", 1},   {"m33f", 36},    {"m33d", 72},
    {"m44f", 64},       {"m44d", 128},   {"rational", 8},
    {"tiledesc", 9},    {"timecode", 8}, {"v2i", 8},
    {"v2f", 8},         {"v2d", 16},     {"v3i", 12},
    {"v3f", 12},        {"v3d", 24},     {"deepImageState", 1}};

void CheckExrHeader(const std::filesystem::path& file) {
  HeaderReader in(file);
  std::uint8_t magic[4];
  in.Read(magic, 4);
  if (std::memcmp(magic, "\x76\x2f\x31\x01", 4) != 0) in.Fail("not an OpenEXR file.");
  const std::int32_t version = in.Int();
  if ((version & 0xff) != 2) in.Fail("unsupported version " + std::to_string(version & 0xff) + ".");
  if (version & 0x800) in.Fail("deep pictures are not supported.");
  const bool multipart = version & 0x1000;
  in.SetLongNames(version & 0x400);

  for (int part = 0;; ++part) {
    if (part == 64) in.Fail("too many parts.");
    bool window = false;
    std::string name = in.Name();
    if (name.empty()) {
      if (part > 0) return;  // the empty header that ends a multi-part file's list
      in.Fail("the header holds no attributes.");
    }
    for (; !name.empty(); name = in.Name()) {
      const std::string type = in.Name();
      const std::int32_t size = in.Int();
      if (size < 0 || static_cast<std::uint64_t>(size) > in.Remaining())
        in.Fail("attribute '" + name + "' runs past the end of the file.");
      // OpenEXR reads the attributes every header has by their own types, whatever the file says,
      // so another type there would make it read the rest of the header out of step with this.
      if (const auto standard = kStandardTypes.find(name);
          standard != kStandardTypes.end() && standard->second != type)
        in.Fail("attribute '" + name + "' is of type '" + type + "', not " + standard->second + ".");
      // OpenEXR reads a value of a known type by the type's own layout, not by the stated size, so
      // a size that disagrees would make it read the rest of the header out of step with this.
      if (const auto fixed = kFixedSizes.find(type); fixed != kFixedSizes.end() && size != fixed->second)
        in.Fail("attribute '" + name + "' of type " + type + " holds " + std::to_string(size) +
                " bytes, not " + std::to_string(fixed->second) + ".");
      if (type == "chlist") {
        const std::uint64_t end = in.Remaining() - static_cast<std::uint64_t>(size);
        // The list ends with an empty name, which must be its size's last byte.
        for (bool ended = false; !ended;) {
          if (in.Remaining() <= end) in.Fail("the channel list of '" + name + "' does not fill its size.");
          ended = in.Name().empty();
          if (!ended) in.Skip(16);
        }
        if (in.Remaining() != end) in.Fail("the channel list of '" + name + "' does not fill its size.");
      } else if (name == "dataWindow" && type == "box2i" && size == 16) {
        const std::int64_t minX = in.Int(), minY = in.Int(), maxX = in.Int(), maxY = in.Int();
        CheckDecodedSize(file, maxX - minX + 1, maxY - minY + 1);
        window = true;
      } else if (name == "tiles" && type == "tiledesc" && size == 9) {
        const std::int64_t tileX = static_cast<std::uint32_t>(in.Int()),
                           tileY = static_cast<std::uint32_t>(in.Int());
        in.Skip(1);
        if (tileX < 1 || tileY < 1 || tileX > ImageConversion::kMaxDecodedSide ||
            tileY > ImageConversion::kMaxDecodedSide)
          in.Fail("unsupported tile size.");
      } else if (name == "chunkCount" && type == "int" && size == 4) {
        const std::int32_t chunks = in.Int();
        if (chunks < 0 || static_cast<std::uint64_t>(chunks) * 8 > in.Remaining())
          in.Fail("forged chunk count.");
      } else if (type == "preview" && size >= 8) {
        const std::uint64_t w = static_cast<std::uint32_t>(in.Int()),
                            h = static_cast<std::uint32_t>(in.Int());
        if (w * h * 4 != static_cast<std::uint64_t>(size) - 8) in.Fail("forged preview size.");
        in.Skip(size - 8);
      } else {
        in.Skip(static_cast<std::uint64_t>(size));
      }
    }
    if (!window) in.Fail("the header has no data window.");
    if (!multipart) return;
  }
}

}  // namespace

namespace {

Imf::Compression ToImf(ImageConversion::ExrCompression compression) {
  switch (compression) {
    case ImageConversion::ExrCompression::Zip:
      return Imf::ZIP_COMPRESSION;
    case ImageConversion::ExrCompression::Piz:
      return Imf::PIZ_COMPRESSION;
    case ImageConversion::ExrCompression::Dwaa:
      return Imf::DWAA_COMPRESSION;
    case ImageConversion::ExrCompression::None:
      break;
  }
  return Imf::NO_COMPRESSION;
}

/// The sRGB transfer function undone.
float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

/// The picture's samples top row first as `Sample` (half or float), `channels` (4, or 1 of gray)
/// a pixel, converted a strip at a time on every core; OpenEXR's own threads then only copy them
/// into its line buffers. Left uninitialised, so that the workers rather than one zero-filling
/// thread take the page faults of the first touch.
template <class Sample>
std::unique_ptr<Sample[]> TopRowFirst(const ImageView& image, int channels, bool srgbToLinear) {
  const int height = image.height;
  const std::size_t sourceRow = static_cast<std::size_t>(image.width) * 4;
  const std::size_t targetRow = static_cast<std::size_t>(image.width) * channels;
  const std::size_t stride = 4 / channels;
  std::unique_ptr<Sample[]> samples(new Sample[targetRow * height]);
  constexpr int kStripRows = 64;
  ParallelFor((height + kStripRows - 1) / kStripRows, [&](std::size_t strip) {
    const int first = static_cast<int>(strip) * kStripRows;
    for (int y = first; y < std::min(height, first + kStripRows); ++y) {
      const std::size_t source = static_cast<std::size_t>(height - 1 - y) * sourceRow;
      Sample* target = &samples[static_cast<std::size_t>(y) * targetRow];
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.pixels.data()) + source;
      const auto* floats = reinterpret_cast<const float*>(image.pixels.data()) + source;
      for (std::size_t i = 0; i < targetRow; ++i) {
        const std::size_t from = i * stride;
        const float v = image.depth == PixelDepth::UInt8 ? bytes[from] / 255.0f : floats[from];
        target[i] = Sample(srgbToLinear && from % 4 != 3 ? SrgbToLinear(v) : v);
      }
    }
  });
  return samples;
}

template <class Sample>
std::vector<std::uint8_t> WriteExr(const ImageView& image, Imf::PixelType type, Imf::Compression compression,
                                   bool srgbToLinear) {
  const int width = image.width;
  const int height = image.height;
  const int channels = image.gray ? 1 : 4;
  const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
  const std::unique_ptr<Sample[]> samples = TopRowFirst<Sample>(image, channels, srgbToLinear);

  std::vector<std::uint8_t> bytes;
  // Uncompressed, the header and the line offsets need a few kilobytes, every line 8 bytes of its own.
  if (compression == Imf::NO_COMPRESSION)
    bytes.reserve(rowSamples * height * sizeof(Sample) + static_cast<std::size_t>(height) * 16 + 4096);
  try {
    Imf::Header header(width, height);
    header.compression() = compression;
    Imf::FrameBuffer frame;
    static const char* const rgba[] = {"R", "G", "B", "A"};
    static const char* const gray[] = {"Y"};
    const char* const* names = image.gray ? gray : rgba;
    for (int c = 0; c < channels; ++c) {
      header.channels().insert(names[c], Imf::Channel(type));
      frame.insert(names[c], Imf::Slice(type, reinterpret_cast<char*>(samples.get() + c),
                                        channels * sizeof(Sample), rowSamples * sizeof(Sample)));
    }
    VectorStream stream(bytes);
    Imf::OutputFile out(stream, header, Imf::globalThreadCount());
    out.setFrameBuffer(frame);
    out.writePixels(height);
  } catch (const std::exception& e) {
    throw Exception(std::string("Could not encode EXR: ") + e.what());
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodeExr(const ImageView& image, const ImageConversion::ExrSettings& settings) {
  CheckView(image);
  StartThreadPool();
  const Imf::Compression compression = ToImf(settings.compression);
  return settings.floatSamples ? WriteExr<float>(image, Imf::FLOAT, compression, settings.srgbToLinear)
                               : WriteExr<Imath::half>(image, Imf::HALF, compression, settings.srgbToLinear);
}

Image DecodeExr(const std::filesystem::path& file, DepthRequest depth) {
  CheckExrHeader(file);
  StartThreadPool();
  try {
    Imf::InputFile in(file.c_str(), Imf::globalThreadCount());
    const Imath::Box2i window = in.header().dataWindow();
    const std::int64_t width64 = std::int64_t(window.max.x) - window.min.x + 1;
    const std::int64_t height64 = std::int64_t(window.max.y) - window.min.y + 1;
    CheckDecodedSize(file, width64, height64);
    const int width = static_cast<int>(width64);
    const int height = static_cast<int>(height64);

    // Colour channels where there are any, else luminance, else the first channel as gray.
    const Imf::ChannelList& channels = in.header().channels();
    const bool color = channels.findChannel("R") || channels.findChannel("G") || channels.findChannel("B");
    std::array<std::string, 4> sources = {"R", "G", "B", "A"};
    bool gray = false;
    if (!color) {
      gray = true;
      sources[0] = channels.findChannel("Y")            ? "Y"
                   : channels.begin() != channels.end() ? channels.begin().name()
                                                        : "";
      sources[1] = sources[2] = "";
      if (sources[0] == "A") sources[0] = "";  // alpha alone: black, at its own opacity
    }
    for (const auto& name : sources)
      if (const Imf::Channel* channel = name.empty() ? nullptr : channels.findChannel(name);
          channel && (channel->xSampling != 1 || channel->ySampling != 1))
        ThrowUnreadable(file, "EXR: subsampled channels are not supported.");

    // Read in strips of rows into the picture at the depth asked for, so that a file read as
    // 8 bits never holds its float form whole.
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 4;
    Image image{width, height, depth.value_or(PixelDepth::Float32), {}, {}};
    if (image.depth == PixelDepth::UInt8)
      image.rgba8 = PixelMemory::NewBuffer<std::uint8_t>(rowSamples * height);
    else
      image.rgbaF = PixelMemory::NewBuffer<float>(rowSamples * height);
    constexpr int kStripRows = 256;
    std::vector<float> strip(rowSamples * std::min(height, kStripRows));
    for (int top = window.min.y; top <= window.max.y; top += kStripRows) {
      const int bottom = std::min(window.max.y, top + kStripRows - 1);
      const Imath::Box2i rows(Imath::V2i(window.min.x, top), Imath::V2i(window.max.x, bottom));
      Imf::FrameBuffer frame;
      for (int c = 0; c < 4; ++c)
        if (!sources[c].empty())
          frame.insert(sources[c], Imf::Slice::Make(Imf::FLOAT, strip.data() + c, rows, 4 * sizeof(float),
                                                    rowSamples * sizeof(float), 1, 1, c == 3 ? 1.0 : 0.0));
      in.setFrameBuffer(frame);
      in.readPixels(top, bottom);
      for (int y = top; y <= bottom; ++y) {
        float* from = strip.data() + static_cast<std::size_t>(y - top) * rowSamples;
        if (gray)
          for (std::size_t i = 0; i < rowSamples; i += 4) from[i + 1] = from[i + 2] = from[i];
        // The file's top row comes first; the buffer keeps it last.
        const std::size_t to = static_cast<std::size_t>(window.max.y - y) * rowSamples;
        if (image.depth == PixelDepth::UInt8)
          std::transform(from, from + rowSamples, image.rgba8.begin() + to, Quantize);
        else
          std::copy(from, from + rowSamples, image.rgbaF.begin() + to);
      }
    }
    return image;
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    ThrowUnreadable(file, std::string("EXR: ") + e.what());
  }
}

}  // namespace Engine::ImageFormats
