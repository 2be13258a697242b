/*
 * Decodes pictures through a shared library that is opened with dlopen at the first decode instead
 * of being linked in. DecodeOther goes to one process-wide instance, whose Decode runs Load once
 * and then calls the entry point it found. Load leaves either that function pointer or the reasons
 * the candidates failed; later calls reuse the outcome, so a search that found nothing is not
 * repeated.
 */
#include "engine/image/OiioReaderModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/InstallPaths.h"

namespace Engine::ImageFormats {

OiioReaderModule::OiioReaderModule(std::vector<std::filesystem::path> candidates)
    : candidates_(std::move(candidates)) {}

OiioReaderModule& OiioReaderModule::Shared() {
  static OiioReaderModule module([] {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed link lookup only drops this candidate; the ones below are still tried.
    if (!error) candidates.push_back(program.parent_path() / kOiioReaderFileName);
    candidates.push_back(InstallPaths::ModuleFolder() / kOiioReaderFileName);
#ifdef KILN_OIIO_READER_MODULE
    candidates.emplace_back(KILN_OIIO_READER_MODULE);
#endif
    return candidates;
  }());
  return module;
}

void OiioReaderModule::Load() {
  // Joins the reasons with "; ", so two failed candidates read as "first reason; second reason".
  const auto note = [this](const std::string& reason) {
    loadError_ += (loadError_.empty() ? "" : "; ") + reason;
  };
  for (const auto& candidate : candidates_) {
    std::error_code missing;
    if (!std::filesystem::exists(candidate, missing)) {
      note(candidate.string() + " does not exist");
      continue;
    }
    // Local: OpenImageIO's symbols stay out of the way of everything loaded after it. The handle
    // is never closed; OpenImageIO keeps threads and static state for as long as the process runs.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // dlerror clears its message when called, so the result is kept and tested rather than asked
      // for twice.
      const char* reason = dlerror();
      note(reason ? reason : candidate.string());
      continue;
    }
    if (auto* entry = reinterpret_cast<OiioReaderDecode>(dlsym(handle, kOiioReaderEntryPoint))) {
      decode_ = entry;
      return;
    }
    note(candidate.string() + " has no entry point " + kOiioReaderEntryPoint);
    // No pointer into this library was kept, so it can be closed before the next candidate.
    dlclose(handle);
  }
  if (candidates_.empty()) loadError_ = "no place to look for it is known";
}

Image OiioReaderModule::Decode(const std::filesystem::path& file, DepthRequest depth) {
  // Threads arriving during the first load wait here, so decode_ and loadError_ are settled when
  // read below without a lock.
  std::call_once(loaded_, [this] { Load(); });
  if (!decode_) {
    std::string format = file.extension().string();
    // Drops the dot, so ".webp" ends up as "WEBP" in the message.
    if (!format.empty()) format.erase(0, 1);
    std::ranges::transform(format, format.begin(), [](unsigned char c) { return std::toupper(c); });
    ThrowUnreadable(file, "reading " + (format.empty() ? std::string("this") : format) +
                              " files needs OpenImageIO, and its reader module " + kOiioReaderFileName +
                              " could not be loaded (" + loadError_ + ").");
  }
  Image image;
  std::string error;
  const int requested = !depth ? -1 : *depth == PixelDepth::UInt8 ? 0 : 1;
  if (!decode_(file.c_str(), requested, ImageConversion::kMaxDecodedSide, &image, &error))
    ThrowUnreadable(file, error);
  // The module knows only the side limit; the pixel budget holds for its files all the same.
  CheckDecodedSize(file, image.width, image.height);
  return image;
}

Image DecodeOther(const std::filesystem::path& file, DepthRequest depth) {
  return OiioReaderModule::Shared().Decode(file, depth);
}

}  // namespace Engine::ImageFormats
