#include "spectra/large_pages.h"

namespace tellmar {

// Windows gives large pages only to memory allocated for them, with a privilege that a user
// does not hold by default: the set keeps its normal pages.
void prefer_large_pages(void* /*begin*/, std::size_t /*size*/) noexcept {}

}  // namespace tellmar
