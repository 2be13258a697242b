#include "KGpuQueue.h"

#include "engine/Exceptions.h"
#include "engine/Object.h"

namespace Quorvel::Kiln {

void KGpuQueue::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) throw Engine::InvalidOperationException("The editor server is stopping.");
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void KGpuQueue::RunUntilStopped() {
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopped_ || !work_.empty(); });
      if (stopped_) break;
      work = std::move(work_.front());
      work_.pop_front();
    }
    // A packaged task keeps its exception for the waiting request.
    work();
    Engine::EndOfFrame();
  }
  // Waiting requests get a broken promise instead of hanging.
  std::deque<std::function<void()>> refused;
  {
    std::lock_guard lock(mutex_);
    refused.swap(work_);
  }
}

void KGpuQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

bool KGpuQueue::Stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

}  // namespace Quorvel::Kiln
