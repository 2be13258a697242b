#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace Quorvel::Kiln::Cli {

/// A file descriptor as an output stream that keeps the operating system's reason when a write
/// fails, so that a full disk or a closed terminal under `kiln fmt > FILE` is reported instead of
/// leaving a truncated file behind an exit status of 0. After the first failure nothing more is
/// written.
class FdOutputStream : public std::ostream {
 public:
  explicit FdOutputStream(int fd);
  FdOutputStream(const FdOutputStream&) = delete;
  FdOutputStream& operator=(const FdOutputStream&) = delete;

  /// Writes what is buffered; the error number of the first write that failed, or 0.
  int Finish();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd);
    int Error() const { return error_; }

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    bool Drain();

    int fd_;
    int error_ = 0;
    std::array<char, 1 << 14> bytes_;
  };

  Buffer buffer_;
};

}  // namespace Quorvel::Kiln::Cli
