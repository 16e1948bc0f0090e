#pragma once

// The console and the end of a run: the leaf of run/ that every subsystem may include.

#include <cstdio>
#include <string>
#include <string_view>

namespace tellmar {

/// Writes `text` to standard output and flushes it, so a prompt shows before the run waits.
void write_console(std::string_view text);

/// `text` safe to show on a terminal: bytes below 0x20 and 0x7F as "\\x" and two hex digits,
/// every other byte as it is. "a\x1b[2J.txt" -> "a\\x1b[2J.txt", "m\xc3\xa4.txt" unchanged.
[[nodiscard]] std::string printable(std::string_view text);

/// Waits for one key on the console itself (never standard input), without echo and without
/// Enter, and returns its character code; Enter is 13. A key that sends several bytes (arrows,
/// function keys, a UTF-8 character) returns its first byte and leaves none of the others:
/// "\xc3\xa4" -> 0xc3. Returns 0 at once when the process has no console. A signal that ends
/// the process during the wait, or stops it, puts the console's mode back first.
[[nodiscard]] int read_key();

/// Opens the null device on each of the standard descriptors 0, 1 and 2 that is closed, so that
/// no file the run opens takes one of them and gets console text written into it.
void fill_closed_standard_streams();

/// True when `file` is a regular file, which reads again from its start after a rewind; false
/// for a folder, a pipe or a device. Tells without reading from it.
[[nodiscard]] bool is_regular_file(std::FILE* file);

/// Opens `path` for reading in binary mode when it is a regular file (or a link to one); null
/// for anything else or on failure. Never waits: a FIFO with no writer is refused at once.
[[nodiscard]] std::FILE* open_regular_file(const char* path);

/// Thrown by `end_run`; `run_averaging` turns it into the exit status.
struct RunEnded {
  int status;
};

/// Ends the run with `status`: every file the run holds is flushed and closed on the way out.
[[noreturn]] inline void end_run(int status) { throw RunEnded{status}; }

/// Writes one error line and ends the run with status 1.
[[noreturn]] inline void fail_run(std::string_view message) {
  write_console(message);
  end_run(1);
}

}  // namespace tellmar
