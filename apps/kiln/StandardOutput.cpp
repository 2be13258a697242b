/*
 * Buffers output in a fixed array and passes it to a file descriptor with `write`, keeping the
 * first error number other than an interruption, after which further output is dropped.
 */
#include "StandardOutput.h"

#include <unistd.h>

#include <cerrno>

namespace Quorvel::Kiln::Cli {

FdOutputStream::Buffer::Buffer(int fd) : fd_(fd) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }

FdOutputStream::Buffer::int_type FdOutputStream::Buffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FdOutputStream::Buffer::sync() { return Drain() ? 0 : -1; }

bool FdOutputStream::Buffer::Drain() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  // The buffer is emptied before the outcome is known, so bytes that cannot be written are
  // discarded.
  setp(bytes_.data(), bytes_.data() + bytes_.size());
  while (error_ == 0 && left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return error_ == 0;
}

// The base is built before `buffer_`, so it starts with none and is given it once that exists.
FdOutputStream::FdOutputStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

int FdOutputStream::Finish() {
  flush();
  return buffer_.Error();
}

}  // namespace Quorvel::Kiln::Cli
