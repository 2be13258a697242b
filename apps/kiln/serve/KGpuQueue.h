#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace Quorvel::Kiln {

/// Work handed from the server's request threads to the one thread that owns the GL context. The
/// graph core and the GPU device are single-threaded, so every graph and texture operation of the
/// editor runs here, one at a time, in the order the requests arrived.
class KGpuQueue {
 public:
  /// Runs `work` on the queue's thread and waits for it; its result is returned and its exception
  /// rethrown here. Throws `Engine::InvalidOperationException` once the queue has stopped.
  template <class F>
  auto Run(F work) -> decltype(work()) {
    using R = decltype(work());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    std::future<R> result = task->get_future();
    Post([task] { (*task)(); });
    return result.get();
  }

  /// Runs posted work on the calling thread until `Stop`; the calling thread becomes the one that
  /// does GPU work. After each piece of work the engine's deferred destruction runs.
  void RunUntilStopped();
  /// Ends `RunUntilStopped` after the work in progress; work still queued is refused. Any thread.
  void Stop();
  bool Stopped() const;

 private:
  void Post(std::function<void()> work);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopped_ = false;
};

}  // namespace Quorvel::Kiln
