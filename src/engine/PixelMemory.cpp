#include "engine/PixelMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Engine::PixelMemory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
/// Below this a buffer gains little: the pages are few and often already resident.
constexpr std::size_t kAdviseFrom = std::size_t{4} << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (!data || bytes < kAdviseFrom) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  // Advice only: where the kernel has no huge pages to give, the buffer works as before.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void HeapTrimmer::AfterJob() {
#if defined(__GLIBC__)
  const std::size_t free = mallinfo2().fordblks;
  // The first jobs are no measure: glibc maps large buffers apart until it has freed one of each
  // size, and only then keeps them in the heap.
  if (jobs_ < kJobsToSettle) {
    ++jobs_;
    allowance_ = std::max(kMinAllowance, static_cast<std::size_t>(static_cast<double>(free) * (kGrowth - 1)));
    next_ = free + allowance_;
    return;
  }
  if (free > next_) {
    malloc_trim(0);
    next_ = free + allowance_;
  }
#endif
}

}  // namespace Engine::PixelMemory
