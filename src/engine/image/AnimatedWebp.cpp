// Animated WebP through libwebp's animation encoder.
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

#include "engine/Exceptions.h"
#include "engine/ImageCodecs.h"
#include "engine/image/ImageFormats.h"

namespace Engine::ImageConversion {

namespace {

// Lets a unique_ptr own the encoder, so a throw while frames are being added still releases it.
struct EncoderDeleter {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

/// One frame as libwebp wants it: RGBA rows top first.
class Frame {
 public:
  // Flips the rows, since the view is bottom first: with a height of 3, output row 0 is copied
  // from source row 2. The view must have passed CheckView, because the copy trusts its size.
  Frame(const ImageView& image) {
    if (!WebPPictureInit(&picture_))
      throw Exception("Could not encode WebP: libwebp does not match its header.");
    picture_.use_argb = 1;
    picture_.width = image.width;
    picture_.height = image.height;
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // The buffer's first row is the picture's bottom.
    const auto* bottomFirst = reinterpret_cast<const std::uint8_t*>(image.pixels.data());
    std::vector<std::uint8_t> topFirst(row * image.height);
    for (int y = 0; y < image.height; ++y)
      std::copy_n(bottomFirst + (image.height - 1 - y) * row, row, topFirst.data() + y * row);
    // The import copies the pixels into memory the picture owns, so topFirst may go when the
    // constructor ends.
    if (!WebPPictureImportRGBA(&picture_, topFirst.data(), static_cast<int>(row)))
      throw Exception("Could not encode WebP: out of memory.");
  }
  ~Frame() { WebPPictureFree(&picture_); }
  // A copy would hold the same picture memory, and both destructors would free it.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  WebPPicture* Picture() { return &picture_; }

 private:
  WebPPicture picture_{};
};

}  // namespace

// Checks every frame before any encoding starts, then feeds them one by one to a single encoder
// whose canvas has the first frame's size.
std::vector<std::uint8_t> EncodeToAnimatedWebP(std::span<const ImageView> frames, int frameMilliseconds,
                                               float quality) {
  if (frames.empty()) throw ArgumentException("An animation needs a frame.", "frames");
  for (const ImageView& frame : frames) {
    ImageFormats::CheckView(frame);
    if (frame.depth != PixelDepth::UInt8 || frame.width != frames[0].width ||
        frame.height != frames[0].height)
      throw ArgumentException("The frames of an animation are 8-bit pictures of one size.", "frames");
  }
  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
    throw Exception("Could not encode WebP: libwebp does not match its header.");
  // Zero means the animation repeats without end.
  options.anim_params.loop_count = 0;
  config.quality = std::clamp(quality, 0.0f, 100.0f);
  // Between frames only the mesh moves: the encoder's frame differencing keeps the file small.
  options.allow_mixed = 0;
  std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder(
      WebPAnimEncoderNew(frames[0].width, frames[0].height, &options));
  if (!encoder) throw Exception("Could not encode WebP: out of memory.");
  // Timestamps are start times in milliseconds: three frames of 40 ms start at 0, 40 and 80.
  int timestamp = 0;
  for (const ImageView& view : frames) {
    Frame frame(view);
    if (!WebPAnimEncoderAdd(encoder.get(), frame.Picture(), timestamp, &config))
      throw Exception(std::string("Could not encode WebP: ") + WebPAnimEncoderGetError(encoder.get()));
    timestamp += frameMilliseconds;
  }
  WebPData data;
  WebPDataInit(&data);
  // The null frame marks the end, here at 120, which is what gives the last frame its duration.
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), &data))
    throw Exception(std::string("Could not encode WebP: ") + WebPAnimEncoderGetError(encoder.get()));
  // The bytes are copied out first, because WebPDataClear frees libwebp's buffer.
  std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return bytes;
}

}  // namespace Engine::ImageConversion
