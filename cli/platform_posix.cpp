// tellmar-stats on POSIX systems: files opened without waiting, results through an exclusive
// temporary file, and standard output that writes bytes as they are already.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cli/output.h"
#include "cli/platform.h"

namespace tellmar {
namespace {

constexpr int SYMLINK_HOPS = 40;  // as the kernel's own limit before ELOOP
constexpr std::array<int, 3> CLEANING_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

// The temporary files a signal removes; changed only with those signals blocked.
std::vector<std::string> temporaries;
bool handlers_installed = false;

extern "C" void remove_temporaries_and_end(int signal_number) {
  for (const std::string& name : temporaries) (void)unlink(name.c_str());
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);  // delivered as the handler returns: the process ends as the signal says
}

// Runs `change` with the cleaning signals held back, so the handler never sees half a vector.
template <typename Change>
void with_signals_blocked(Change change) {
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (const int signal_number : CLEANING_SIGNALS) sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  change();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void install_handlers() {
  for (const int signal_number : CLEANING_SIGNALS) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;  // nohup: the caller's choice stays
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
  handlers_installed = true;
}

// Whether the open FIFO `fd` is an anonymous pipe (a shell's `<(cmd)` or `|`), which Linux
// names "pipe:[N]" in /proc; a named FIFO shows its path there.
bool is_anonymous_pipe(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, 64> target{};
  const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
  return length > 0 && std::strncmp(target.data(), "pipe:[", 6) == 0;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::FILE* stream_of(int fd, int& error) {
  std::FILE* const file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = errno;
    (void)close(fd);
  }
  return file;
}

}  // namespace

void set_stdout_binary(bool /*binary*/) {}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

std::FILE* open_input(const std::string& path, int& error) {
  if (path.find('\0') != std::string::npos) {
    error = ENOENT;
    return nullptr;
  }
  // Non-blocking, so that a FIFO with no writer does not hold the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info {};
  error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode) && !(S_ISFIFO(info.st_mode) && is_anonymous_pipe(fd))) {
    error = NOT_REGULAR_FILE;
  } else if (!S_ISREG(info.st_mode)) {
    // A pipe given on purpose waits for its writer from here on, as a pipe should.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    (void)close(fd);
    return nullptr;
  }
  std::FILE* const file = fdopen(fd, "rb");
  if (file == nullptr) {
    error = errno;
    (void)close(fd);
  }
  return file;
}

bool find_target(const std::string& target, Target& found, int& error) {
  // A target that is no regular file (a device, a FIFO, /dev/stdout on a pipe) is written
  // where it stands: stat follows /proc's links, which name no path to follow by hand.
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    found = {target, true, false, S_ISDIR(info.st_mode),
             static_cast<unsigned>(info.st_mode & 07777)};
    return true;
  }
  std::string path = target;
  for (int hop = 0;; ++hop) {
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        error = errno;
        return false;
      }
      found = {path, false, false, false, 0};  // a new file, or the one a dangling link names
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      found = {path, true, S_ISREG(info.st_mode) != 0, S_ISDIR(info.st_mode) != 0,
               static_cast<unsigned>(info.st_mode & 07777)};
      return true;
    }
    if (hop == SYMLINK_HOPS) {
      error = ELOOP;
      return false;
    }
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      error = errno;
      return false;
    }
    link.resize(static_cast<std::size_t>(length));
    // A relative link is relative to the folder it stands in.
    if (link.empty() || link.front() != '/') link.insert(0, folder_of(path) + "/");
    path = std::move(link);
  }
}

bool identify(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

bool may_write(const std::string& path, int& error) {
  if (access(path.c_str(), W_OK) == 0) return true;
  error = errno;
  return false;
}

std::FILE* create_temporary(const std::string& beside, bool /*exact_bytes*/, std::string& name,
                            int& error) {
  // Short and hidden, so a target name near the system's length limit still has one beside it.
  name = folder_of(beside) + "/.tellmar-stats-XXXXXX";
  int fd = -1;
  with_signals_blocked([&] {
    fd = mkstemp(name.data());  // O_EXCL: never a file or link that is already there
    if (fd >= 0) {
      if (!handlers_installed) install_handlers();
      temporaries.push_back(name);
    }
  });
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return stream_of(fd, error);
}

void set_result_mode(std::FILE* file, const Target& target) {
  mode_t mode = static_cast<mode_t>(target.mode);
  if (!target.exists) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  (void)fchmod(fileno(file), mode);
}

std::FILE* open_in_place(const std::string& path, bool /*exact_bytes*/, int& error) {
  // Never waits for a FIFO's reader: with none, the open fails at once (ENXIO).
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
    error = errno;
    (void)close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return stream_of(fd, error);
}

bool rename_over(const std::string& from, const std::string& to, int& error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

void forget_temporaries() {
  with_signals_blocked([] { temporaries.clear(); });
}

}  // namespace tellmar
