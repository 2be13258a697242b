/*
 * Keeps a queue of waiting texts for each listener, all under one mutex: Publish appends to the
 * queues of one graph and wakes the waiting threads, and Next takes from the front of the queue it
 * is given.
 */
#include "KEventHub.h"

namespace Quorvel::Kiln {

std::shared_ptr<KEventHub::Listener> KEventHub::Listen(const std::string& graph, std::string first) {
  std::lock_guard lock(mutex_);
  if (stopped_ || listeners_.size() >= kMaxListeners) return nullptr;
  auto listener = std::make_shared<Listener>();
  listener->graph = graph;
  listener->events.push_back(std::move(first));
  listeners_.push_back(listener);
  return listener;
}

void KEventHub::Forget(const std::shared_ptr<Listener>& listener) {
  std::lock_guard lock(mutex_);
  listeners_.remove(listener);
}

void KEventHub::Publish(const std::string& graph, const std::string& event) {
  {
    std::lock_guard lock(mutex_);
    for (auto& listener : listeners_)
      if (listener->graph == graph) listener->events.push_back(event);
  }
  changed_.notify_all();
}

std::optional<std::string> KEventHub::Next(Listener& listener, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The condition is shared by all listeners, so a wake may be meant for another graph; the
  // predicate then sends this thread back to sleep for what remains of `wait`.
  changed_.wait_for(lock, wait, [&] { return stopped_ || !listener.events.empty(); });
  // Stopping comes before delivery: events still queued are not handed out.
  if (stopped_) return std::nullopt;
  if (listener.events.empty()) return std::string();
  std::string event = std::move(listener.events.front());
  listener.events.pop_front();
  return event;
}

void KEventHub::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

}  // namespace Quorvel::Kiln
