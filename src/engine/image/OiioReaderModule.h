#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/image/ImageFormats.h"
#include "engine/image/OiioReaderAbi.h"

namespace Engine::ImageFormats {

/// The OpenImageIO reader module, loaded on first use. Linking OpenImageIO costs every start of
/// the program a third of a second (hundreds of libraries to map and bind), so only the formats
/// our own codecs do not read pay for it, and only once they are met.
class OiioReaderModule {
 public:
  /// A module tried at `candidates` in order on first use; the first that loads is kept for the
  /// life of the process.
  explicit OiioReaderModule(std::vector<std::filesystem::path> candidates);
  OiioReaderModule(const OiioReaderModule&) = delete;
  OiioReaderModule& operator=(const OiioReaderModule&) = delete;

  /// The module `Decode` uses: beside the running program, else where the build tree put it.
  static OiioReaderModule& Shared();

  /// `file` read through the module. Throws `Exception` naming the file when the module cannot be
  /// loaded (saying that the format needs OpenImageIO) or when the module cannot read the file.
  Image Decode(const std::filesystem::path& file, DepthRequest depth);

 private:
  void Load();

  std::vector<std::filesystem::path> candidates_;
  std::once_flag loaded_;
  OiioReaderDecode decode_ = nullptr;
  std::string loadError_;
};

}  // namespace Engine::ImageFormats
