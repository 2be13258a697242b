#pragma once

#include <cstddef>
#include <vector>

namespace Engine::PixelMemory {

/// Asks the kernel to back the whole 2 MiB pages of `bytes` at `data` with huge pages when they
/// are first touched. A fresh pixel buffer otherwise takes one page fault per 4 KiB when it is
/// filled: at 2048 x 2048 most of the time of filling it. Small buffers and systems without
/// transparent huge pages are left as they are.
void AdviseHugePages(void* data, std::size_t bytes);

/// `count` value-initialised elements, in huge pages where that pays: the resize that fills them
/// faults a few pages instead of thousands.
template <class T>
std::vector<T> NewBuffer(std::size_t count) {
  std::vector<T> buffer;
  buffer.reserve(count);
  AdviseHugePages(buffer.data(), count * sizeof(T));
  buffer.resize(count);
  return buffer;
}

/// Gives the operating system back what the C allocator keeps of freed memory once a run of
/// jobs (the graphs of a batch) holds clearly more than its first jobs did. glibc serves large
/// buffers from its heap once one has been freed, which lets the next job reuse them without
/// faulting them in anew; but the GL driver's and the codecs' sizes differ a little from job to
/// job, so some freed blocks never fit again and the heap grows with every job. Trimming after
/// every job would keep memory flat and make every job fault all its buffers in again; trimming
/// only past the level of the first jobs keeps both.
class HeapTrimmer {
 public:
  /// Resident memory may exceed the first jobs' by this factor before a trim.
  static constexpr double kGrowth = 1.1;
  /// The jobs whose resident memory sets the level.
  static constexpr int kJobsToSettle = 5;

  /// Call after each job, with what it allocated freed.
  void AfterJob();

 private:
  std::size_t limit_ = 0;
  int jobs_ = 0;
};

}  // namespace Engine::PixelMemory
