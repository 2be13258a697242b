#include "engine/PixelMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Engine::PixelMemory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
/// Below this a buffer gains little: the pages are few and often already resident.
constexpr std::size_t kAdviseFrom = std::size_t{4} << 20;

/// Resident memory of this process, in bytes (0 where the system does not say).
std::size_t ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long size = 0, resident = 0;
  const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
  std::fclose(statm);
  return read ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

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
  const std::size_t resident = ResidentBytes();
  if (resident == 0) return;
  // The first jobs set the level: glibc maps large buffers apart until it has freed one of each
  // size, and only then keeps them in the heap, so the level rises over a few jobs.
  if (jobs_ < kJobsToSettle) {
    ++jobs_;
    limit_ = std::max(limit_, static_cast<std::size_t>(static_cast<double>(resident) * kGrowth));
    return;
  }
  if (resident > limit_) malloc_trim(0);
#endif
}

}  // namespace Engine::PixelMemory
