/*
 * Shared groundwork for the image codecs: size and buffer checks, a parallel loop, and the last
 * step that turns decoded RGBA samples into an Image. A decoder checks the dimensions before it
 * allocates, and an encoder checks its view before it reads pixels. The converters move the
 * samples when the depth already fits and otherwise fill a new buffer. Failures are reported as
 * exceptions.
 */
#include "engine/image/ImageFormats.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/Exceptions.h"
#include "engine/PixelMemory.h"

namespace Engine::ImageFormats {

void ThrowUnreadable(const std::filesystem::path& file, const std::string& reason) {
  throw Exception("Could not read image '" + file.string() + "': " + reason);
}

// Takes 64-bit sizes so that callers can pass differences of 32-bit coordinates unclipped. The
// sides are checked first, which keeps the product below from overflowing.
void CheckDecodedSize(const std::filesystem::path& file, std::int64_t width, std::int64_t height) {
  constexpr int kMax = ImageConversion::kMaxDecodedSide;
  if (width < 1 || height < 1 || width > kMax || height > kMax)
    ThrowUnreadable(file, "unsupported size " + std::to_string(width) + " x " + std::to_string(height) +
                              " (at most " + std::to_string(kMax) + " on a side).");
  const std::uint64_t budget = ImageConversion::MaxDecodedPixels();
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > budget)
    ThrowUnreadable(file, std::to_string(width) + " x " + std::to_string(height) +
                              " pixels are more than the " + std::to_string(budget) +
                              " an image may have (KILN_MAX_IMAGE_PIXELS).");
}

void CheckView(const ImageView& image) {
  // The size is counted in bytes: a 2 x 3 float picture needs 2 * 3 * 4 * 4 = 96. Negative sides
  // count as 0 here, so they cannot wrap to a huge unsigned number.
  const std::size_t sample = image.depth == PixelDepth::UInt8 ? 1 : sizeof(float);
  const std::size_t expected =
      static_cast<std::size_t>(std::max(image.width, 0)) * std::max(image.height, 0) * 4 * sample;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != expected)
    throw ArgumentException("The pixel buffer does not hold width x height RGBA samples.", "image");
}

// Calls body for the indices below count, in no fixed order once several threads run, so the calls
// must not depend on each other. It returns only when all threads are done.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
#ifdef __EMSCRIPTEN__
  // The web build has no threads.
  const std::size_t cores = 1;
#else
  // hardware_concurrency may return 0 when the number is unknown.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
#endif
  const std::size_t workers = std::min(count, cores);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  // Each thread takes the next free index, so slow items do not hold up a fixed share of the work.
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto run = [&] {
    try {
      for (std::size_t i; (i = next++) < count;) body(i);
    } catch (...) {
      const std::lock_guard lock(failureLock);
      // Only the first exception is kept. Moving next to count stops further indices being handed
      // out, while calls already running finish.
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  // The calling thread works too: 10 items on 4 cores start 3 threads.
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    while (threads.size() < workers - 1) threads.emplace_back(run);
  } catch (const std::system_error&) {
    // Out of threads: the ones that started and this one share the work all the same.
  }
  run();
  // Joining comes before the rethrow, as the threads use this function's locals.
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

Image FromRgba8(int width, int height, std::vector<std::uint8_t> rgba, DepthRequest depth) {
  Image image{width, height, depth.value_or(PixelDepth::UInt8), {}, {}};
  if (image.depth == PixelDepth::UInt8) {
    image.rgba8 = std::move(rgba);
    return image;
  }
  image.rgbaF = PixelMemory::NewBuffer<float>(rgba.size());
  std::ranges::transform(rgba, image.rgbaF.begin(), [](std::uint8_t v) { return v / 255.0f; });
  return image;
}

// Floats are the default here, since 8 bits cannot hold 16-bit samples; 65535 becomes 1.0.
Image FromRgba16(int width, int height, const std::vector<std::uint16_t>& rgba, DepthRequest depth) {
  Image image{width, height, depth.value_or(PixelDepth::Float32), {}, {}};
  if (image.depth == PixelDepth::UInt8) {
    image.rgba8 = PixelMemory::NewBuffer<std::uint8_t>(rgba.size());
    std::ranges::transform(rgba, image.rgba8.begin(), [](std::uint16_t v) { return Narrow16(v); });
  } else {
    image.rgbaF = PixelMemory::NewBuffer<float>(rgba.size());
    std::ranges::transform(rgba, image.rgbaF.begin(), [](std::uint16_t v) { return v / 65535.0f; });
  }
  return image;
}

Image FromRgbaF(int width, int height, std::vector<float> rgba, DepthRequest depth) {
  Image image{width, height, depth.value_or(PixelDepth::Float32), {}, {}};
  if (image.depth == PixelDepth::Float32) {
    image.rgbaF = std::move(rgba);
    return image;
  }
  // The buffer gets its full length first, because transform writes through begin() and does not
  // grow it.
  image.rgba8 = PixelMemory::NewBuffer<std::uint8_t>(rgba.size());
  std::ranges::transform(rgba, image.rgba8.begin(), Quantize);
  return image;
}

}  // namespace Engine::ImageFormats
