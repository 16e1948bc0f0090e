#pragma once

// Memory advice for the set of curves: one function, one source per platform.

#include <cstddef>

namespace tellmar {

/// Asks the system to back the pages that hold [begin, begin + size) with large pages (2 MiB on
/// x86-64) where it offers them on request, for each large page's stretch that lies wholly in
/// such pages and is not touched yet; otherwise does nothing. Only worth it for memory about to
/// be filled: a large page is zeroed whole.
void prefer_large_pages(void* begin, std::size_t size) noexcept;

}  // namespace tellmar
