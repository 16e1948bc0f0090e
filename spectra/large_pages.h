#pragma once

// Memory advice for the set of curves: one function, one source per platform.

#include <cstddef>

namespace tellmar {

/// Asks the system to back the whole pages of [begin, begin + size) that are not touched yet
/// with large pages (2 MiB on x86-64), where it offers them on request; otherwise does nothing.
/// Only worth it for memory that is about to be filled: a large page is zeroed whole.
void prefer_large_pages(void* begin, std::size_t size) noexcept;

}  // namespace tellmar
