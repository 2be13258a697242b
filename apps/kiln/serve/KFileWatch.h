#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Quorvel::Kiln {

/// Looks at the open graphs' files every `interval` on a thread of its own, so that a page left
/// idle hears of a change another program made without sending a request first. Stops when
/// destroyed.
class KFileWatch {
 public:
  KFileWatch(std::chrono::milliseconds interval, std::function<void()> look);
  ~KFileWatch();
  KFileWatch(const KFileWatch&) = delete;
  KFileWatch& operator=(const KFileWatch&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace Quorvel::Kiln
