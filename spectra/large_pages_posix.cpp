#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "spectra/large_pages.h"

namespace tellmar {

void prefer_large_pages(void* begin, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  // madvise takes whole pages: those that hold any of the range.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  char* const first = static_cast<char*>(begin);
  char* const last = first + size;
  char* const from = first - reinterpret_cast<std::uintptr_t>(first) % page;
  const std::uintptr_t tail = reinterpret_cast<std::uintptr_t>(last) % page;
  char* const to = tail == 0 ? last : last + (page - tail);
  // Advice only: a system without large pages refuses it and nothing changes.
  (void)madvise(from, static_cast<std::size_t>(to - from), MADV_HUGEPAGE);
#else
  (void)begin;
  (void)size;
#endif
}

}  // namespace tellmar
