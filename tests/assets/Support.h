#pragma once

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Guid.h"

namespace KilnTest {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir()
      : path_(std::filesystem::temp_directory_path() /
              ("kiln-assets-" + Engine::Guid::NewGuid().ToString())) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  /// Names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

/// The message of the `Engine::Exception` that `f` raises, or "" when it raises none.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Engine::Exception& e) {
    return e.what();
  }
  return {};
}

/// A file as OpenImageIO reads it, top row first, samples as stored (alpha not premultiplied).
struct FileImage {
  OIIO::ImageSpec header;
  std::vector<float> samples;
  float At(int x, int y, int c) const {
    return samples[(static_cast<size_t>(y) * header.width + x) * header.nchannels + c];
  }
};

inline FileImage ReadFile(const std::filesystem::path& file) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(file.string(), &config);
  if (!in) throw std::runtime_error("cannot open " + file.string() + ": " + OIIO::geterror());
  FileImage image{in->spec(), {}};
  image.samples.resize(static_cast<size_t>(image.header.width) * image.header.height *
                       image.header.nchannels);
  if (!in->read_image(0, 0, 0, image.header.nchannels, OIIO::TypeDesc::FLOAT, image.samples.data()))
    throw std::runtime_error("cannot read " + file.string() + ": " + in->geterror());
  return image;
}

/// Writes `samples` (top row first) straight through OpenImageIO, as another program would;
/// `configure` may add to the file's description (an origin, a compression).
inline void WriteFile(const std::filesystem::path& file, int width, int height, int channels,
                      OIIO::TypeDesc type, const std::vector<float>& samples,
                      const std::function<void(OIIO::ImageSpec&)>& configure = {}) {
  auto out = OIIO::ImageOutput::create(file.string());
  OIIO::ImageSpec header(width, height, channels, type);
  header.attribute("oiio:UnassociatedAlpha", 1);
  if (configure) configure(header);
  if (!out || !out->open(file.string(), header) || !out->write_image(OIIO::TypeDesc::FLOAT, samples.data()) ||
      !out->close())
    throw std::runtime_error("cannot write " + file.string());
}

}  // namespace KilnTest
