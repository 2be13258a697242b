#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// The engine's log. By default information goes to stderr as "info: ..." and errors as
/// "error: ...". A `LogCapture` in scope receives the entries instead, for tests.
class Debug {
 public:
  enum class Level { Info, Error };
  struct Entry {
    Level level;
    std::string message;
  };

  static void Log(std::string_view message);
  static void LogError(std::string_view message);

 private:
  static void Write(Level level, std::string_view message);
};

/// Collects every log entry made on any thread while it lives; nests (the innermost wins).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Debug::Entry> Entries() const;
  std::vector<std::string> Errors() const;
  std::vector<std::string> Infos() const;
  void Clear();

 private:
  friend class Debug;
  std::vector<Debug::Entry> entries_;
  LogCapture* previous_;
};

}  // namespace Engine
