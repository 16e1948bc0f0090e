// tellmar-stats on Windows: cmd.exe passes wildcards on, so the C runtime expands them; standard
// output turns LF into CR LF unless told otherwise; files have no links to follow and no modes.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/output.h"
#include "cli/platform.h"

// Read by mingw-w64's start-up code: expand *, ? in the arguments as a POSIX shell would.
extern "C" {
int _dowildcard = -1;  // NOLINT: the name the C runtime looks for
}

namespace tellmar {
namespace {

// The names of the temporary files made and not yet renamed or removed; the signal handler removes
// each one still listed.
std::vector<std::string> temporaries;
bool handlers_installed = false;

// Removes every listed temporary file, restores the default action and raises the signal again, so
// the process ends as that signal ends it.
extern "C" void remove_temporaries_and_end(int signal_number) {
  for (const std::string& name : temporaries) (void)std::remove(name.c_str());
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Splits at the last slash or backslash: "out\\a.svg" -> "out", "a.svg" -> ".", "\\a.svg" -> "\\",
// so a file at the root keeps its root.
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void set_stdout_binary(bool binary) {
  // Flushes first, so bytes already buffered are written in the mode they were buffered under.
  std::fflush(stdout);
  (void)_setmode(_fileno(stdout), binary ? _O_BINARY : _O_TEXT);
}

void ignore_broken_pipe() {}  // Windows has no SIGPIPE: the write fails by itself

std::FILE* open_input(const std::string& path, int& error) {
  if (path.find('\0') != std::string::npos) {
    error = ENOENT;
    return nullptr;
  }
  struct _stat64 info {};
  // A folder is refused with EISDIR before fopen is tried.
  if (_stat64(path.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR) {
    error = EISDIR;
    return nullptr;
  }
  errno = 0;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // When fopen fails without setting errno, ENOENT is reported.
    error = errno != 0 ? errno : ENOENT;
    return nullptr;
  }
  // Anything that opens but is not a regular file, such as a device, is closed and refused with
  // NOT_REGULAR_FILE.
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    error = NOT_REGULAR_FILE;
    return nullptr;
  }
  return file;
}

bool find_target(const std::string& target, Target& found, int& error) {
  struct _stat64 info {};
  // No links are followed, so the target is the path as given; a missing path is a new file, and
  // any other stat error fails.
  if (_stat64(target.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = errno;
      return false;
    }
    found = {target, false, false, false, 0};
    return true;
  }
  found = {target, true, (info.st_mode & _S_IFMT) == _S_IFREG, (info.st_mode & _S_IFMT) == _S_IFDIR,
           static_cast<unsigned>(info.st_mode & 0777)};
  return true;
}

bool identify(const std::string& path, FileIdentity& identity) {
  // Access 0 asks only for the file's information; FILE_FLAG_BACKUP_SEMANTICS lets a folder open
  // too, and the share flags let a file that is open elsewhere still be identified.
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return false;
  // The volume serial and the 64-bit file index joined from its two halves together name one file.
  identity = {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return true;
}

bool may_write(const std::string& path, int& error) {
  // Mode 2 asks whether the file may be written.
  if (_access(path.c_str(), 2) == 0) return true;
  error = errno;
  return false;
}

std::FILE* create_temporary(const std::string& beside, bool exact_bytes, std::string& name,
                            int& error) {
  name = folder_of(beside) + "\\.tellmar-stats-XXXXXX";
  errno = 0;
  const int fd = mkstemp(name.data());  // _O_CREAT | _O_EXCL
  if (fd < 0) {
    // When mkstemp fails without setting errno, EACCES is reported.
    error = errno != 0 ? errno : EACCES;
    return nullptr;
  }
  // Handlers go in with the first temporary file, for SIGINT and SIGTERM only.
  if (!handlers_installed) {
    std::signal(SIGINT, remove_temporaries_and_end);
    std::signal(SIGTERM, remove_temporaries_and_end);
    handlers_installed = true;
  }
  temporaries.push_back(name);
  (void)_setmode(fd, exact_bytes ? _O_BINARY : _O_TEXT);
  // The descriptor's mode and the stream mode agree: binary keeps line breaks as they are for
  // exact bytes, and text turns LF into CR LF.
  std::FILE* const file = _fdopen(fd, exact_bytes ? "wb" : "w");
  if (file == nullptr) {
    error = errno;
    (void)_close(fd);
  }
  return file;
}

// No permission bits are carried over; the result keeps whatever the system gave the temporary
// file.
void set_result_mode(std::FILE* /*file*/, const Target& /*target*/) {}

std::FILE* open_in_place(const std::string& path, bool exact_bytes, int& error) {
  errno = 0;
  // "w" and "wb" both empty an existing file before writing; only "w" turns LF into CR LF.
  std::FILE* const file = std::fopen(path.c_str(), exact_bytes ? "wb" : "w");
  if (file == nullptr) error = errno != 0 ? errno : EACCES;
  return file;
}

bool rename_over(const std::string& from, const std::string& to, int& error) {
  // MOVEFILE_REPLACE_EXISTING lets the move replace a target that already exists.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  // The system's own error is not passed on, so every failed rename reads as permission denied.
  error = EACCES;
  return false;
}

// Emptying the list means a later signal removes none of the files already renamed or removed.
void forget_temporaries() { temporaries.clear(); }

}  // namespace tellmar
