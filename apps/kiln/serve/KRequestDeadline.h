#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Quorvel::Kiln {

/// Ends the connections of the editor's server that take too long to send a request.
///
/// The HTTP library gives each connection one of its threads for as long as the connection lasts
/// and bounds only each single read, so a client that trickles its header or body a byte at a time
/// would hold a thread for as long as it likes, and a few dozen would hold them all. A connection
/// is reading from the moment it opens, and again from each answer on; it is served from the
/// moment a handler takes its request. One still reading after `limit`, or while more than
/// `maxReading` others read and it has read longest beyond a second, has its socket shut down,
/// which frees its thread. Event streams, which stay open on purpose, are left alone.
class KRequestDeadline {
 public:
  KRequestDeadline(std::chrono::milliseconds limit, std::size_t maxReading);
  ~KRequestDeadline();
  KRequestDeadline(const KRequestDeadline&) = delete;
  KRequestDeadline& operator=(const KRequestDeadline&) = delete;

  /// Watches the connections to `port` of this process from now on; once only.
  void Start(int port);
  /// A handler has the request of the client at `address`:`port`.
  void Serving(const std::string& address, int port);
  /// The request is answered; the connection reads its next request from now on.
  void Answered(const std::string& address, int port);
  /// The connection stays open for an event stream.
  void Streaming(const std::string& address, int port);
  /// Connections shut down so far.
  std::size_t EndedCount() const;

 private:
  enum class Phase { Reading, Serving, Streaming };
  struct Connection {
    Phase phase = Phase::Reading;
    std::chrono::steady_clock::time_point since;
    bool seen = false;
  };

  void Set(const std::string& address, int port, Phase phase);
  void Watch();
  void Sweep();

  int port_ = -1;
  std::chrono::milliseconds limit_;
  std::size_t maxReading_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::size_t ended_ = 0;
  std::map<std::string, Connection> connections_;
  std::thread watcher_;
};

}  // namespace Quorvel::Kiln
