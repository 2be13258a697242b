/*
 * Calls `look` on a background thread after each interval, with the mutex released during the
 * call, until the destructor sets the flag and joins the thread, waiting out a running `look`.
 */
#include "KFileWatch.h"

namespace Quorvel::Kiln {

KFileWatch::KFileWatch(std::chrono::milliseconds interval, std::function<void()> look)
    : thread_([this, interval, look = std::move(look)] {
        std::unique_lock lock(mutex_);
        while (!stop_.wait_for(lock, interval, [this] { return stopped_; })) {
          lock.unlock();
          look();
          lock.lock();
        }
      }) {}

KFileWatch::~KFileWatch() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

}  // namespace Quorvel::Kiln
