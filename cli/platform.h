#pragma once

// What tellmar-stats needs of the system to read and write files safely: one header, one source
// per platform (platform_posix.cpp, platform_windows.cpp).

#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tellmar {

/// An error of our own beside the system's errno values: the path is neither a regular file nor
/// a pipe the user gave on purpose (a named FIFO, a device).
constexpr int NOT_REGULAR_FILE = -1;

/// A reader that goes away (`tellmar-stats table | head`) makes a write fail with a reason,
/// instead of ending the process by a signal.
void ignore_broken_pipe();

/// The system's words for `error` ("No space left on device"), or ours for `NOT_REGULAR_FILE`
/// ("not a regular file"); lower case is the system's own choice.
[[nodiscard]] inline std::string reason_text(int error) {
  return error == NOT_REGULAR_FILE ? "not a regular file" : std::strerror(error);
}

/// Opens an input for reading in binary mode without ever waiting: a regular file, or an
/// anonymous pipe the user gave on purpose (`<(cmd)`, /dev/stdin on a pipe). Anything else is
/// refused with `error` set: `NOT_REGULAR_FILE` for a named FIFO or a device, the system's
/// errno for the rest (no such file, a folder, a symlink loop, a name too long).
[[nodiscard]] std::FILE* open_input(const std::string& path, int& error);

/// Where a result for `target` goes.
struct Target {
  std::string path;      // the file itself: symlinks followed to the end, the last may dangle
  bool exists = false;   // `path` exists
  bool regular = false;  // `path` is a regular file
  bool folder = false;   // `path` is a folder, which no result can replace
  unsigned mode = 0;     // its permission bits, when it exists
};

/// Follows `target` to the file a write lands in. False with `error` on a symlink loop, a name
/// too long, a folder that cannot be entered.
[[nodiscard]] bool find_target(const std::string& target, Target& found, int& error);

/// What makes a file itself, whatever its name: device and inode (volume and file index on
/// Windows). Two paths with one identity are one file: a hard link, a symlink, another path.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity of the file `path` names (links followed); false when there is no such file.
[[nodiscard]] bool identify(const std::string& path, FileIdentity& identity);

/// Whether this user may write the existing file `path`, as the shell's `>` asks.
[[nodiscard]] bool may_write(const std::string& path, int& error);

/// Creates a new file in the folder of `beside`, exclusively, under an unpredictable name, and
/// opens it for writing; its name in `name`. Null with `error` when the folder takes none. Until
/// `forget_temporaries`, SIGINT, SIGTERM and SIGHUP remove it before the process ends.
[[nodiscard]] std::FILE* create_temporary(const std::string& beside, bool exact_bytes,
                                          std::string& name, int& error);

/// Gives the open temporary `file` the permission bits the result should have: those of the
/// existing target, or those the shell gives a new file (0666 less the umask).
void set_result_mode(std::FILE* file, const Target& target);

/// Opens an existing target for writing in place (a device, a FIFO, a file whose folder takes
/// no temporary file), never waiting for a FIFO's reader.
[[nodiscard]] std::FILE* open_in_place(const std::string& path, bool exact_bytes, int& error);

/// Renames `from` over `to`, replacing it.
[[nodiscard]] bool rename_over(const std::string& from, const std::string& to, int& error);

/// Forgets every temporary file made so far, once each is renamed or removed.
void forget_temporaries();

}  // namespace tellmar
