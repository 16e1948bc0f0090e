// tellmar-stats on POSIX systems: standard output writes bytes as they are already.

#include "cli/output.h"

namespace tellmar {

void set_stdout_binary(bool /*binary*/) {}

}  // namespace tellmar
