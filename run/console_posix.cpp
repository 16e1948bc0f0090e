// The platform's part on POSIX systems. The key read uses the controlling terminal, in
// non-canonical mode without echo and with CR left as it is.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "run/console.h"

namespace tellmar {
namespace {

// What the signal handlers need; set only while a key is awaited.
int terminal = -1;
termios saved_mode;
termios key_mode;   // waits for one byte
termios rest_mode;  // takes what follows it, giving up after a tenth of a second
volatile sig_atomic_t taking_rest = 0;
std::array<struct sigaction, NSIG> previous_actions;
std::array<bool, NSIG> handled;

// The signals whose default action ends the process, with a core dump or without; SIGKILL
// cannot be caught.
bool ends_by_default(int signal_number) {
  switch (signal_number) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGUSR1:
    case SIGSEGV:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
    case SIGSYS:
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
#ifdef SIGPOLL
    case SIGPOLL:
#endif
#ifdef SIGPWR
    case SIGPWR:
#endif
#ifdef SIGEMT
    case SIGEMT:
#endif
      return true;
    default:
#ifdef SIGRTMIN
      return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX;
#else
      return false;
#endif
  }
}

void set_default_action(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

extern "C" void restore_and_end(int signal_number) {
  tcsetattr(terminal, TCSANOW, &saved_mode);
  set_default_action(signal_number);
  raise(signal_number);  // delivered as the handler returns: the process ends as usual
}

extern "C" void restore_and_stop(int signal_number) {
  const int saved_errno = errno;
  tcsetattr(terminal, TCSANOW, &saved_mode);
  set_default_action(signal_number);
  raise(signal_number);  // delivered as the handler returns: the process stops as usual
  errno = saved_errno;
}

void catch_signal(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // one handler at a time
  sigaction(signal_number, &action, nullptr);
}

// While the process was stopped, its shell put the terminal into the shell's own mode.
extern "C" void resume_waiting(int /*signal_number*/) {
  const int saved_errno = errno;
  if (handled[SIGTSTP]) catch_signal(SIGTSTP, restore_and_stop);
  // Continued in the background, the terminal is the shell's: `fg` continues the process again.
  if (tcgetpgrp(terminal) == getpgrp()) {
    tcsetattr(terminal, TCSANOW, taking_rest != 0 ? &rest_mode : &key_mode);
  }
  errno = saved_errno;
}

// Sets the key modes and catches the signals for the wait; puts the terminal back and the
// previous signal actions with it, however the wait ends.
struct KeyWait {
  KeyWait(int fd, const termios& mode) {
    terminal = fd;
    saved_mode = mode;
    key_mode = mode;
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C still ends
    key_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);          // Enter is CR, as on Windows
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    rest_mode = key_mode;
    rest_mode.c_cc[VMIN] = 0;
    rest_mode.c_cc[VTIME] = 1;
    taking_rest = 0;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      const bool stop_or_continue = signal_number == SIGTSTP || signal_number == SIGCONT;
      handled[static_cast<std::size_t>(signal_number)] = false;
      if (!stop_or_continue && !ends_by_default(signal_number)) continue;
      auto& previous = previous_actions[static_cast<std::size_t>(signal_number)];
      if (sigaction(signal_number, nullptr, &previous) != 0) continue;
      // Only a default action is replaced: a signal the caller ignores (nohup, a background
      // job) stays ignored, and a handler of the process's own (a sanitizer's) stays.
      if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
      handled[static_cast<std::size_t>(signal_number)] = true;
      catch_signal(signal_number, signal_number == SIGTSTP   ? restore_and_stop
                                  : signal_number == SIGCONT ? resume_waiting
                                                             : restore_and_end);
    }
    tcsetattr(fd, TCSANOW, &key_mode);
  }
  ~KeyWait() {
    // Signals wait meanwhile, so that none sets the key mode again after it is put back.
    sigset_t all;
    sigset_t previous_mask;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_mask);
    tcsetattr(terminal, TCSANOW, &saved_mode);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      const auto index = static_cast<std::size_t>(signal_number);
      if (handled[index]) sigaction(signal_number, &previous_actions[index], nullptr);
    }
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    close(terminal);
    terminal = -1;
  }
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;
};

ssize_t read_retrying(int fd, void* buffer, std::size_t size) {
  ssize_t count = 0;
  do {
    count = read(fd, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

// Takes up to `wanted` bytes that come with a key's first one, so none is left for the next
// reader (the shell, or the next prompt). A lone Esc, or a lone byte of another character set,
// costs a tenth of a second here.
void take_rest_of_key(int fd, std::size_t wanted) {
  taking_rest = 1;
  tcsetattr(fd, TCSANOW, &rest_mode);
  std::array<unsigned char, 16> rest;
  for (std::size_t taken = 0; taken < wanted;) {
    const ssize_t count = read_retrying(fd, rest.data(), std::min(rest.size(), wanted - taken));
    if (count <= 0) break;
    taken += static_cast<std::size_t>(count);
  }
}

}  // namespace

int read_key() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;  // no controlling terminal: nobody to wait for
  termios mode;
  if (tcgetattr(fd, &mode) != 0) {
    close(fd);
    return 0;
  }
  const KeyWait wait(fd, mode);
  unsigned char key = 0;
  if (read_retrying(fd, &key, 1) != 1) return 0;  // hung up
  if (key == 0x1b) {
    // Arrow and function keys: ESC and a few more bytes at once, "\x1b[A" for the up arrow.
    take_rest_of_key(fd, SIZE_MAX);
  } else if (key >= 0xc0 && key <= 0xf7) {
    // A UTF-8 lead byte announces its continuation bytes: 110xxxxx one, 1110xxxx two,
    // 11110xxx three ("\xe2\x82\xac" is the euro sign).
    take_rest_of_key(fd, key >= 0xf0 ? 3 : key >= 0xe0 ? 2 : 1);
  }
  return key;
}

void fill_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null_device = open("/dev/null", O_RDWR);
    // The lowest free descriptor is `fd` itself, since the ones below it are open by now.
    if (null_device >= 0 && null_device != fd) {
      dup2(null_device, fd);
      close(null_device);
    }
  }
}

bool is_regular_file(std::FILE* file) {
  struct stat info {};
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

std::FILE* open_regular_file(const char* path) {
  // Non-blocking, so that a FIFO with no writer does not hold the open; a regular file reads
  // the same either way.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  std::FILE* const file =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace tellmar
