#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "spectra/large_pages.h"

namespace tellmar {

void prefer_large_pages(void* begin, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  // madvise takes whole pages only: the range shrinks to those inside it.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  char* const first = static_cast<char*>(begin);
  char* const last = first + size;
  const std::uintptr_t head = reinterpret_cast<std::uintptr_t>(first) % page;
  char* const from = head == 0 ? first : first + (page - head);
  char* const to = last - reinterpret_cast<std::uintptr_t>(last) % page;
  // Advice only: a system without large pages refuses it and nothing changes.
  if (from < to) (void)madvise(from, static_cast<std::size_t>(to - from), MADV_HUGEPAGE);
#else
  (void)begin;
  (void)size;
#endif
}

}  // namespace tellmar
