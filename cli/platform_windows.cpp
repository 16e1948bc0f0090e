// tellmar-stats on Windows: cmd.exe passes wildcards on, so the C runtime expands them, and
// standard output turns LF into CR LF unless told otherwise.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/output.h"

// Read by mingw-w64's start-up code: expand *, ? in the arguments as a POSIX shell would.
extern "C" {
int _dowildcard = -1;  // NOLINT: the name the C runtime looks for
}

namespace tellmar {

void set_stdout_binary(bool binary) {
  std::fflush(stdout);
  (void)_setmode(_fileno(stdout), binary ? _O_BINARY : _O_TEXT);
}

}  // namespace tellmar
