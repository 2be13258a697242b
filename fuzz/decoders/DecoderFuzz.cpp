// libFuzzer target of one image decoder, chosen by KILN_FUZZ_PNG, _JPEG, _EXR or _TGA. Each input
// is written to a file, since the decoders read files, and decoded at the file's own depth and as
// 8 bits. A damaged file may fail with Engine::Exception; anything else (a crash, a sanitizer
// report, another exception, a leak, more memory than the run's limit) is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Exceptions.h"
#include "engine/image/ImageFormats.h"

namespace {

namespace Formats = Engine::ImageFormats;

#if defined(KILN_FUZZ_PNG)
constexpr const char* kExtension = ".png";
Engine::Image Decode(const std::filesystem::path& file, Formats::DepthRequest depth) {
  return Formats::DecodePng(file, depth);
}
#elif defined(KILN_FUZZ_JPEG)
constexpr const char* kExtension = ".jpg";
Engine::Image Decode(const std::filesystem::path& file, Formats::DepthRequest depth) {
  return Formats::DecodeJpg(file, depth);
}
#elif defined(KILN_FUZZ_EXR)
constexpr const char* kExtension = ".exr";
Engine::Image Decode(const std::filesystem::path& file, Formats::DepthRequest depth) {
  return Formats::DecodeExr(file, depth);
}
#elif defined(KILN_FUZZ_TGA)
constexpr const char* kExtension = ".tga";
Engine::Image Decode(const std::filesystem::path& file, Formats::DepthRequest depth) {
  return Formats::DecodeTga(file, depth);
}
#else
#error "define KILN_FUZZ_PNG, KILN_FUZZ_JPEG, KILN_FUZZ_EXR or KILN_FUZZ_TGA"
#endif

/// One file per process, in memory where /dev/shm is there, removed when the process ends (a
/// crash leaves it, beside the input libFuzzer saves).
const std::filesystem::path& InputFile() {
  static const std::filesystem::path file = [] {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm", error)
                                          ? "/dev/shm"
                                          : std::filesystem::temp_directory_path();
    return dir / ("kiln-fuzz-" + std::to_string(::getpid()) + kExtension);
  }();
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code ignored;
                                      std::filesystem::remove(file, ignored);
                                    }) == 0;
  (void)removedAtExit;
  return file;
}

}  // namespace

// Pictures of up to 4096 x 4096 decode, at their float form's 256 MB, within the 1024 MB the runs
// allow; anything using more than that for a file is a decompression bomb.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Engine::ImageConversion::SetMaxDecodedPixels(std::uint64_t{4096} * 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const Formats::DepthRequest depth :
       {Formats::DepthRequest(), Formats::DepthRequest(Engine::PixelDepth::UInt8)}) {
    try {
      const Engine::Image image = Decode(InputFile(), depth);
      // A decoded picture holds exactly its pixels.
      const std::size_t samples = static_cast<std::size_t>(image.width) * image.height * 4;
      if (image.width < 1 || image.height < 1 ||
          (image.rgba8.size() != samples && image.rgbaF.size() != samples))
        __builtin_trap();
    } catch (const Engine::Exception&) {
    }
  }
  return 0;
}
