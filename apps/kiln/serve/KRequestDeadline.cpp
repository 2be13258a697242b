/*
 * Finds the server's open connections by walking the process's own file descriptors and shuts down
 * those that have been reading for too long. Request handlers report phases through Set, and a
 * watcher thread sweeps about every 100 ms; the two meet in `connections_`, which `lock_` guards.
 * Entries are keyed by the peer's address and port, since that is what both the handlers and the
 * descriptor scan know.
 */
#include "KRequestDeadline.h"

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Quorvel::Kiln {

namespace {

std::string Key(const std::string& address, int port) { return address + " " + std::to_string(port); }

// A family other than IPv4 or IPv6 gives -1, which matches no real port.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

/// The peer of `fd` as the HTTP library names it, when `fd` is a connection accepted on `port`.
std::string AcceptedPeer(int fd, int port) {
  // The descriptors include files and listening sockets. The former fail the socket test, the
  // latter have no peer, and both come back as an empty text.
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
  sockaddr_storage local{}, peer{};
  socklen_t localSize = sizeof local, peerSize = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || PortOf(local) != port ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
    return {};
  char host[NI_MAXHOST];
  // NI_NUMERICHOST keeps the address as digits, with no name lookup, so that the key can equal the
  // one built from a handler's address.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), peerSize, host, sizeof host, nullptr, 0,
                  NI_NUMERICHOST) != 0)
    return {};
  return Key(host, PortOf(peer));
}

}  // namespace

KRequestDeadline::KRequestDeadline(std::chrono::milliseconds limit, std::size_t maxReading)
    : limit_(limit), maxReading_(maxReading) {}

KRequestDeadline::~KRequestDeadline() {
  {
    // The flag is set under the lock so the watcher cannot miss it between testing it and going to
    // sleep. The join must come before the members the thread uses are destroyed.
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void KRequestDeadline::Start(int port) {
  // Set before the thread starts, because Sweep reads `port_` without the lock.
  port_ = port;
  watcher_ = std::thread([this] { Watch(); });
}

void KRequestDeadline::Serving(const std::string& address, int port) { Set(address, port, Phase::Serving); }
void KRequestDeadline::Answered(const std::string& address, int port) { Set(address, port, Phase::Reading); }
void KRequestDeadline::Streaming(const std::string& address, int port) {
  Set(address, port, Phase::Streaming);
}

std::size_t KRequestDeadline::EndedCount() const {
  const std::lock_guard guard(lock_);
  return ended_;
}

void KRequestDeadline::Set(const std::string& address, int port, Phase phase) {
  const std::lock_guard guard(lock_);
  // A connection no sweep has seen yet gets its entry here, in the Reading phase, and the phase
  // asked for is then stored.
  Connection& connection = connections_[Key(address, port)];
  // An answer on a stream is written for as long as the stream lasts.
  if (connection.phase == Phase::Streaming && phase == Phase::Reading) return;
  connection.phase = phase;
  connection.since = std::chrono::steady_clock::now();
}

void KRequestDeadline::Watch() {
  std::unique_lock guard(lock_);
  while (!wake_.wait_for(guard, std::chrono::milliseconds(100), [this] { return stopping_; })) {
    // Sweep takes `lock_` itself and the mutex is not recursive, so it must be free here; handlers
    // can also report while the descriptors are scanned.
    guard.unlock();
    Sweep();
    guard.lock();
  }
}

void KRequestDeadline::Sweep() {
  std::vector<std::pair<std::string, int>> open;
  if (DIR* fds = opendir("/proc/self/fd")) {
    // The directory stream has a descriptor of its own in the listing, which is skipped along with
    // "." and "..".
    const int own = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == own) continue;
      if (std::string peer = AcceptedPeer(fd, port_); !peer.empty()) open.emplace_back(std::move(peer), fd);
    }
    closedir(fds);
  }
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, int>> overdue;
  {
    const std::lock_guard guard(lock_);
    for (auto& [key, connection] : connections_) connection.seen = false;
    std::vector<std::pair<std::chrono::steady_clock::time_point, const std::pair<std::string, int>*>> reading;
    for (const auto& peer : open) {
      // A connection no handler has reported yet starts its clock at the first sweep that sees it,
      // not at the exact moment it opened.
      auto [it, added] = connections_.try_emplace(peer.first);
      if (added) it->second.since = now;
      it->second.seen = true;
      if (it->second.phase != Phase::Reading) continue;
      if (now - it->second.since > limit_)
        overdue.push_back(peer);
      else
        reading.emplace_back(it->second.since, &peer);
    }
    // An entry whose connection was not in the scan is dropped, which keeps the map from growing
    // with every client that ever connected.
    std::erase_if(connections_, [](const auto& entry) { return !entry.second.seen; });
    // Beyond the share of threads reading may take, those reading longest go first.
    std::ranges::sort(reading);
    // With `maxReading_` 2 and five connections reading, i = 0, 1 and 2 leave 5, 4 and 3 and are
    // candidates; i = 3 leaves 2 and ends the loop. A candidate that has read for a second or less
    // is spared.
    for (std::size_t i = 0; i < reading.size() && reading.size() - i > maxReading_; ++i)
      if (now - reading[i].first > std::chrono::seconds(1)) overdue.push_back(*reading[i].second);
    ended_ += overdue.size();
  }
  // The same peer, checked again: the number may have been taken by a newer connection since.
  for (const auto& [peer, fd] : overdue)
    if (AcceptedPeer(fd, port_) == peer) shutdown(fd, SHUT_RDWR);
}

}  // namespace Quorvel::Kiln
