/*
 * Sums finished Start-to-Stop intervals and, while running, adds the current one at each reading.
 */
#pragma once

#include <chrono>
#include <cstdint>

namespace Engine {

/// Wall-clock stopwatch on the monotonic clock.
class Stopwatch {
 public:
  static Stopwatch StartNew() {
    Stopwatch s;
    s.Start();
    return s;
  }
  void Start() {
    start_ = Clock::now();
    running_ = true;
  }
  void Stop() {
    // The running check makes a second Stop add nothing. Running for 30 ms, stopping, then running
    // for another 20 ms reads as 50 ms.
    if (running_) elapsed_ += Clock::now() - start_;
    running_ = false;
  }
  /// Elapsed whole milliseconds (truncated).
  std::int64_t ElapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count();
  }
  double ElapsedSeconds() const { return std::chrono::duration<double>(Elapsed()).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration Elapsed() const { return running_ ? elapsed_ + (Clock::now() - start_) : elapsed_; }
  Clock::time_point start_{};
  Clock::duration elapsed_{};
  bool running_ = false;
};

}  // namespace Engine
