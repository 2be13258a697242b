/*
 * Sends each message to the innermost live `LogCapture` or, when there is none, to a stderr
 * logger. Captures form a stack linked through `previous_`, and one mutex guards both its top and
 * the captured entries.
 */
#include "engine/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace Engine {

namespace {

std::mutex& CaptureMutex() {
  static std::mutex mutex;
  return mutex;
}
LogCapture* gCapture = nullptr;

spdlog::logger& StderrLogger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = std::make_shared<spdlog::logger>("kiln", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    l->set_pattern("%l: %v");
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

}  // namespace

void Debug::Write(Debug::Level level, std::string_view message) {
  {
    // The lock covers only this block, so writing to stderr does not hold up other threads'
    // captures.
    std::lock_guard lock(CaptureMutex());
    if (gCapture) {
      gCapture->entries_.push_back({level, std::string(message)});
      return;
    }
  }
  if (level == Debug::Level::Error)
    StderrLogger().error("{}", message);
  else
    StderrLogger().info("{}", message);
}

void Debug::Log(std::string_view message) { Write(Level::Info, message); }
void Debug::LogError(std::string_view message) { Write(Level::Error, message); }

LogCapture::LogCapture() {
  std::lock_guard lock(CaptureMutex());
  previous_ = gCapture;
  gCapture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard lock(CaptureMutex());
  // Correct only if captures are destroyed in reverse order of creation, as nested scopes do.
  gCapture = previous_;
}

std::vector<Debug::Entry> LogCapture::Entries() const {
  std::lock_guard lock(CaptureMutex());
  return entries_;
}

std::vector<std::string> LogCapture::Errors() const {
  std::vector<std::string> out;
  // `Entries()` locks and returns a copy; taking the mutex here as well would lock it twice on one
  // thread, which `std::mutex` forbids.
  for (const auto& e : Entries())
    if (e.level == Debug::Level::Error) out.push_back(e.message);
  return out;
}

std::vector<std::string> LogCapture::Infos() const {
  std::vector<std::string> out;
  for (const auto& e : Entries())
    if (e.level == Debug::Level::Info) out.push_back(e.message);
  return out;
}

void LogCapture::Clear() {
  std::lock_guard lock(CaptureMutex());
  entries_.clear();
}

}  // namespace Engine
