// The key reads through a real pseudo-terminal: the program's controlling terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

const std::string FIRST_PROMPT = "Press any key to continue.";
const std::string LAST_PROMPT = "Press any key to exit.";

// The text a user sees: without carriage returns, and without the cursor controls that Wine's
// console writes around every character (a space is written as "erase, one column right").
std::string visible(const std::string& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size();) {
    if (screen.compare(i, 4, "\x1b[1C") == 0) {
      text += ' ';
      i += 4;
    } else if (screen[i] == '\x1b') {
      const auto end = screen.find_first_of("ABCDHJKhlm", i + 1);
      i = end == std::string::npos ? screen.size() : end + 1;
    } else {
      if (screen[i] != '\r') text += screen[i];
      ++i;
    }
  }
  return text;
}

// The program on a fresh pseudo-terminal in a directory with an empty "files.in".
class OnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("files.in", "");
    dir.write("keys", "qqq\n");
  }
  void TearDown() override {
    if (job > 0) kill(-job, SIGKILL);
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
  }

  // forkpty, with the terminal's first mode taken before the child can change it.
  void fork_on_terminal() {
    int program_side = -1;
    ASSERT_EQ(openpty(&terminal, &program_side, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(terminal, &initial), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(terminal);
      if (login_tty(program_side) != 0) _exit(126);
      return;
    }
    close(program_side);
  }

  // The program with `args` on the terminal, in the test's folder.
  void start_with(const std::vector<std::string>& args) {
    ASSERT_NO_FATAL_FAILURE(fork_on_terminal());
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      testing::exec_program(args);
    }
  }

  // The exit status once the program has ended by itself within `limit`; -1 when it is still
  // running then (waiting for a key, say).
  int ends_within(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      read_some(20);
    }
    child = -1;
    while (read_some(50)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // `ignored`: a signal the program starts with ignored, as under nohup.
  void start(bool redirect_input = false, int ignored = 0) {
    ASSERT_NO_FATAL_FAILURE(fork_on_terminal());
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      if (redirect_input) dup2(open("keys", O_RDONLY), STDIN_FILENO);
      if (ignored != 0) signal(ignored, SIG_IGN);
      const rlimit no_core{0, 0};  // the signals that dump core leave nothing behind
      setrlimit(RLIMIT_CORE, &no_core);
      testing::exec_program();
    }
  }

  // The program as a shell starts a job: in a process group of its own in the terminal's
  // foreground, so that Ctrl-Z stops it (an orphaned group ignores it). The stand-in shell only
  // passes the program's status on; the test does the rest of a shell's part.
  void start_as_job() {
    ASSERT_NO_FATAL_FAILURE(fork_on_terminal());
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal on from the background
      const pid_t program = fork();
      if (program == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        testing::exec_program();
      }
      setpgid(program, program);
      tcsetpgrp(STDIN_FILENO, program);
      int status = 0;
      waitpid(program, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  }

  // True once the job in the terminal's foreground has stopped.
  bool job_stopped() {
    for (int i = 0; i < 1000; ++i) {
      std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto end_of_name = line.rfind(')');
      if (end_of_name != std::string::npos && line.compare(end_of_name, 3, ") T") == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Reads what the program writes until `marker` shows; false after `limit` without it.
  bool read_until(const std::string& marker,
                  std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (visible(seen).find(marker) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      read_some(100);
    }
    return true;
  }

  // Presses `keys` and reads until `marker` shows. Wine's console at times draws nothing more
  // until the next key comes; there the exit status after the last key tells what was taken.
  bool answer(const std::string& keys, const std::string& marker) {
    press(keys);
    if (!testing::through_runner()) return read_until(marker);
    read_until(marker, std::chrono::seconds(5));
    return true;
  }

  // True when the program writes no more words for `milliseconds` (Wine's console may still
  // draw the line breaks it was given).
  bool stays_quiet(int milliseconds) {
    const auto words = [this] {
      const std::string text = visible(seen);
      return std::count_if(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n'; });
    };
    const auto before = words();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) read_some(20);
    return words() == before;
  }

  // Waits until the program has put the terminal into single-key mode.
  bool awaits_key() {
    for (int i = 0; i < 1000; ++i) {
      termios mode{};
      tcgetattr(terminal, &mode);
      if ((mode.c_lflag & ICANON) == 0) return (mode.c_lflag & ECHO) == 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void press(const std::string& keys) const {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int exit_status() {
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
    while (read_some(50)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  [[nodiscard]] tcflag_t local_modes() const {
    termios mode{};
    tcgetattr(terminal, &mode);
    return mode.c_lflag;
  }

  [[nodiscard]] tcflag_t input_modes() const {
    termios mode{};
    tcgetattr(terminal, &mode);
    return mode.c_iflag;
  }

  // Forgets the run, for the next row of a table.
  void close_terminal() {
    close(terminal);
    terminal = -1;
    seen.clear();
  }

  testing::TempDir dir;
  pid_t child = -1;
  pid_t job = -1;  // the program's process group, after `start_as_job`
  int terminal = -1;
  termios initial{};
  std::string seen;

 private:
  bool read_some(int timeout_ms) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    std::array<char, 1024> buffer{};
    const ssize_t count = read(terminal, buffer.data(), buffer.size());
    if (count <= 0) return false;
    seen.append(buffer.data(), static_cast<std::size_t>(count));
    return true;
  }
};

TEST_F(OnTerminal, WaitsForSingleKeysWithoutEchoAndEndsWithTheLastOne) {
  start();
  ASSERT_TRUE(read_until(FIRST_PROMPT));
  ASSERT_TRUE(awaits_key());
  EXPECT_TRUE(stays_quiet(300)) << seen;
  ASSERT_TRUE(answer("#", LAST_PROMPT)) << seen;  // no Enter
  ASSERT_TRUE(awaits_key());
  press("q");
  EXPECT_EQ(exit_status(), 113);
  EXPECT_EQ(visible(seen).find('#'), std::string::npos) << "echoed: " << seen;
  EXPECT_TRUE(visible(seen).ends_with(LAST_PROMPT)) << "after the last prompt: " << seen;
  EXPECT_EQ(local_modes(), initial.c_lflag);
}

TEST_F(OnTerminal, IgnoresRedirectedStandardInput) {
  if (testing::through_runner()) GTEST_SKIP() << "Wine takes its console from standard input";
  start(/*redirect_input=*/true);
  ASSERT_TRUE(read_until(FIRST_PROMPT));
  EXPECT_TRUE(stays_quiet(300)) << seen;
  press(" ");
  ASSERT_TRUE(read_until(LAST_PROMPT));
  press("z");
  EXPECT_EQ(exit_status(), 'z');
}

TEST_F(OnTerminal, TakesAWholeKeySequenceAsOneKey) {
  start();
  ASSERT_TRUE(read_until(FIRST_PROMPT));
  ASSERT_TRUE(awaits_key());
  // The up arrow: nothing of it may answer the last prompt.
  ASSERT_TRUE(answer("\x1b[A", LAST_PROMPT));
  EXPECT_TRUE(stays_quiet(300)) << seen;
  ASSERT_TRUE(awaits_key());
  press("q");
  EXPECT_EQ(exit_status(), 113);
}

TEST_F(OnTerminal, RestoresTheTerminalWhenInterrupted) {
  if (testing::through_runner()) GTEST_SKIP() << "Wine ends a program on signals its own way";
  struct Row {
    const char* how;
    int signal_number;
  };
  const Row rows[] = {{"Ctrl-C", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const Row& r : rows) {
    start();
    ASSERT_TRUE(read_until(FIRST_PROMPT)) << r.how;
    ASSERT_TRUE(awaits_key()) << r.how;
    if (r.signal_number == SIGINT) {
      press("\x03");
    } else {
      kill(child, r.signal_number);
    }
    EXPECT_EQ(exit_status(), 128 + r.signal_number) << r.how;
    EXPECT_EQ(local_modes(), initial.c_lflag) << r.how;
    close(terminal);
    terminal = -1;
    seen.clear();
  }
}

TEST_F(OnTerminal, RestoresTheTerminalOnEverySignalThatEnds) {
  if (testing::through_runner()) GTEST_SKIP() << "Wine ends a program on signals its own way";
  struct Row {
    const char* how;
    int signal_number;
  };
  // SIGSEGV, SIGBUS and SIGFPE are left out: a sanitizer's own handler answers them.
  const Row rows[] = {
      // clang-format off
      {"Ctrl-\\",   SIGQUIT},
      {"SIGILL",    SIGILL},
      {"SIGTRAP",   SIGTRAP},
      {"SIGABRT",   SIGABRT},
      {"SIGUSR1",   SIGUSR1},
      {"SIGUSR2",   SIGUSR2},
      {"SIGPIPE",   SIGPIPE},
      {"SIGALRM",   SIGALRM},
      {"SIGXCPU",   SIGXCPU},
      {"SIGXFSZ",   SIGXFSZ},
      {"SIGPROF",   SIGPROF},
      {"SIGVTALRM", SIGVTALRM},
      {"SIGPOLL",   SIGPOLL},
      {"SIGSYS",    SIGSYS},
      {"SIGPWR",    SIGPWR},
      {"SIGRTMIN",  SIGRTMIN},
      {"SIGRTMAX",  SIGRTMAX},
      // clang-format on
  };
  for (const Row& r : rows) {
    start();
    ASSERT_TRUE(read_until(FIRST_PROMPT)) << r.how;
    ASSERT_TRUE(awaits_key()) << r.how;
    if (r.signal_number == SIGQUIT) {
      press("\x1c");
    } else {
      kill(child, r.signal_number);
    }
    EXPECT_EQ(exit_status(), 128 + r.signal_number) << r.how;
    EXPECT_EQ(local_modes(), initial.c_lflag) << r.how;
    EXPECT_EQ(input_modes(), initial.c_iflag) << r.how;
    close_terminal();
  }
}

TEST_F(OnTerminal, LeavesIgnoredSignalsIgnored) {
  if (testing::through_runner()) GTEST_SKIP() << "Wine ends a program on signals its own way";
  for (const int signal_number : {SIGHUP, SIGUSR1}) {
    start(/*redirect_input=*/false, /*ignored=*/signal_number);
    ASSERT_TRUE(read_until(FIRST_PROMPT)) << signal_number;
    ASSERT_TRUE(awaits_key()) << signal_number;
    kill(child, signal_number);
    EXPECT_TRUE(stays_quiet(300)) << signal_number;
    ASSERT_TRUE(answer("#", LAST_PROMPT)) << signal_number;
    ASSERT_TRUE(awaits_key()) << signal_number;
    press("q");
    EXPECT_EQ(exit_status(), 113) << signal_number;
    close_terminal();
  }
}

// A stopped job's shell puts its own mode on the terminal; `fg` hands the terminal back and
// continues the job, whose wait is then the same as before.
TEST_F(OnTerminal, WaitsForASingleKeyAgainAfterStopAndContinue) {
  if (testing::through_runner()) GTEST_SKIP() << "Wine stops a program its own way";
  struct Row {
    const char* how;
    bool caught;  // SIGSTOP cannot be: the terminal keeps the key mode while stopped
  };
  const Row rows[] = {{"Ctrl-Z", true}, {"SIGSTOP", false}};
  for (const Row& r : rows) {
    start_as_job();
    ASSERT_TRUE(read_until(FIRST_PROMPT)) << r.how;
    ASSERT_TRUE(awaits_key()) << r.how;
    job = tcgetpgrp(terminal);
    if (r.caught) {
      press("\x1a");
    } else {
      kill(-job, SIGSTOP);
    }
    ASSERT_TRUE(job_stopped()) << r.how;
    if (r.caught) {
      EXPECT_EQ(local_modes(), initial.c_lflag) << r.how;
    }
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &initial), 0);  // the shell's mode
    kill(-job, SIGCONT);
    ASSERT_TRUE(awaits_key()) << r.how;
    ASSERT_TRUE(answer("#", LAST_PROMPT)) << r.how;  // one key, no Enter
    ASSERT_TRUE(awaits_key()) << r.how;
    press("q");
    EXPECT_EQ(exit_status(), 113) << r.how;
    EXPECT_EQ(local_modes(), initial.c_lflag) << r.how;
    job = -1;
    close_terminal();
  }
}

// A character of several bytes is one key: none of its bytes answers the next prompt.
TEST_F(OnTerminal, TakesAWholeCharacterAsOneKey) {
  struct Row {
    const char* first_key;
    const char* last_key;
    int status;
    bool native_only;  // Windows gives a key in the console's code page
  };
  const Row rows[] = {
      // clang-format off
      {"\xc3\xa4",         "q",            113,  false},  // a-umlaut: two bytes
      {"\xe2\x82\xac",     "q",            113,  false},  // the euro sign: three
      {"\xf0\x9f\x98\x80", "q",            113,  false},  // an emoji: four
      {"#",                "\xe2\x82\xac", 0xe2, true},   // its first byte
      // clang-format on
  };
  for (const Row& r : rows) {
    if (r.native_only && testing::through_runner()) continue;
    start();
    ASSERT_TRUE(read_until(FIRST_PROMPT)) << r.first_key;
    ASSERT_TRUE(awaits_key()) << r.first_key;
    ASSERT_TRUE(answer(r.first_key, LAST_PROMPT)) << r.first_key;
    EXPECT_TRUE(stays_quiet(300)) << r.first_key;
    ASSERT_TRUE(awaits_key()) << r.first_key;
    press(r.last_key);
    EXPECT_EQ(exit_status(), r.status) << r.first_key;
    EXPECT_EQ(local_modes(), initial.c_lflag) << r.first_key;
    EXPECT_EQ(input_modes(), initial.c_iflag) << r.first_key;
    close_terminal();
  }
}

TEST_F(OnTerminal, ReadsEnterAsCarriageReturnAsOnWindows) {
  start();
  ASSERT_TRUE(read_until(FIRST_PROMPT));
  ASSERT_TRUE(awaits_key());
  ASSERT_TRUE(answer("\r", LAST_PROMPT));
  ASSERT_TRUE(awaits_key());
  press("\r");
  EXPECT_EQ(exit_status(), 13);
  EXPECT_EQ(input_modes(), initial.c_iflag);
}

// At a terminal, where a run would wait for a key, a request for help only answers: results of
// an earlier run stay byte for byte, nothing new appears, and no key is awaited.
TEST_F(OnTerminal, HelpAndVersionTouchNoFileAndWaitForNoKey) {
  struct Row {
    std::vector<std::string> args;
    const char* shows;
  };
  const Row rows[] = {
      {{"--help"}, "Usage: tellmar"},
      {{"-h"}, "Usage: tellmar"},
      {{"--version"}, "tellmar 1.0"},
      {{"anything", "--help"}, "Usage: tellmar"},  // other arguments are ignored, not this one
  };
  for (const Row& r : rows) {
    dir.write("files.in", "a.txt\n");
    dir.write("a.txt", "10 1\n20 2\n");
    dir.write("file_check.txt", "an earlier report\r\n");
    dir.write("average_psd.txt", "an earlier average\r\n");
    start_with(r.args);
    EXPECT_EQ(ends_within(std::chrono::seconds(10)), 0) << r.args.back() << ": " << seen;
    EXPECT_NE(visible(seen).find(r.shows), std::string::npos) << seen;
    EXPECT_EQ(visible(seen).find(FIRST_PROMPT), std::string::npos) << seen;
    EXPECT_EQ(dir.read("file_check.txt"), "an earlier report\r\n") << r.args.back();
    EXPECT_EQ(dir.read("average_psd.txt"), "an earlier average\r\n") << r.args.back();
    EXPECT_EQ(local_modes(), initial.c_lflag);
    close_terminal();
  }
}

}  // namespace
}  // namespace tellmar
