#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quorvel::Kiln {

/// The server-sent events of the open graphs: every tab on a graph hears of the edits made to it
/// in any tab. Any thread.
class KEventHub {
 public:
  /// More listeners than this are refused: each holds one of the server's request threads.
  static constexpr std::size_t kMaxListeners = 24;

  struct Listener {
    std::string graph;
    std::deque<std::string> events;
  };

  /// A new listener to the events of `graph` with `first` queued, or null when there are too many
  /// or the hub has stopped.
  std::shared_ptr<Listener> Listen(const std::string& graph, std::string first);
  void Forget(const std::shared_ptr<Listener>& listener);
  /// Queues `event` (one JSON text) for every listener of `graph`.
  void Publish(const std::string& graph, const std::string& event);
  /// The listener's next event, an empty text when `wait` passed without one, or none once the
  /// hub has stopped.
  std::optional<std::string> Next(Listener& listener, std::chrono::milliseconds wait);
  /// Wakes every listener for good.
  void Stop();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<std::shared_ptr<Listener>> listeners_;
  bool stopped_ = false;
};

}  // namespace Quorvel::Kiln
