// What README.md tells a user about tellmar, tried as the user would try it.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/stats_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

const std::string ABC = "10 1\n20 2\n30 3\n";
const std::string SYNC_ERROR = " Frequency synchronization error \n";

// "a single missing point stops tellmar with Frequency synchronization error": a file one point
// short is 0 Hz at the point it lacks, wherever that point is.
TEST(ReadmeClaims, OneMissingPointStopsTellmar) {
  const char* const short_files[] = {
      "10 1\n20 2\n",  // the last point missing
      "10 1\n30 3\n",  // one in the middle
      "20 2\n30 3\n",  // the first
  };
  for (const char* short_file : short_files) {
    const testing::TempDir dir;
    dir.write("files.in", "a.txt\nb.txt\n");
    dir.write("a.txt", ABC);
    dir.write("b.txt", short_file);
    const testing::ProgramRun run = testing::run_program(dir.path());
    EXPECT_EQ(run.status, 1) << short_file;
    EXPECT_TRUE(run.output.ends_with(SYNC_ERROR)) << run.output;
  }
}

// "the report is complete and average_psd.txt is left empty (an earlier one is lost)", and
// "tellmar-stats check names the point, the files and their lines, and what to do".
TEST(ReadmeClaims, ASynchronizationErrorEmptiesTheAverage) {
  const testing::TempDir dir;
  dir.write("files.in", "a.txt\nb.txt\n");
  dir.write("a.txt", ABC);
  dir.write("b.txt", "10 1\n20 2\n");
  dir.write("average_psd.txt", "an earlier average\r\n");
  const testing::ProgramRun run = testing::run_program(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.read("average_psd.txt"), "");
  EXPECT_EQ(dir.read("file_check.txt"),
            "\r\n  Filename         df(Hz)   number of points \r\n\r\n"
            "   a.txt        10.000       3  \r\n"
            "   b.txt        10.000       2  \r\n");

  const testing::StatsRun check = testing::run_stats(dir.path(), {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
            "b.txt: 2 points, 10 to 20 Hz, step 10 Hz\n"
            "b.txt: 2 points where a.txt has 3; it has no point at 30 Hz (a.txt:3); re-export on "
            "the same frequencies or use tellmar-stats convert --onto a.txt\n"
            "tellmar would stop: Frequency synchronization error at point 3: a.txt:3 has 30 Hz, "
            "b.txt has no point 3 (read as 0 Hz)\n");
}

// "tellmar --help prints a short usage and tellmar --version the version and the licence; both
// answer without reading or writing a file and without waiting."
TEST(ReadmeClaims, HelpAndVersionAnswerWithoutRunning) {
  const testing::TempDir dir;
  const testing::ProgramRun help = testing::run_program(dir.path(), "/dev/null", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: tellmar\n")) << help.output;
  const testing::ProgramRun version = testing::run_program(dir.path(), "/dev/null", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tellmar 1.0\nLicence: MIT\n");
  EXPECT_FALSE(dir.has("file_check.txt"));
  EXPECT_FALSE(dir.has("average_psd.txt"));
}

// "From a script or CI, run it without a controlling terminal, as setsid -w tellmar does: it then
// waits for no key, and a normal run exits with 0." Started from a terminal, where tellmar alone
// would wait.
TEST(ReadmeClaims, SetsidKeepsTellmarFromWaiting) {
  if (testing::through_runner()) GTEST_SKIP() << "setsid is a POSIX command";
  const testing::TempDir dir;
  dir.write("files.in", "a.txt\n");
  dir.write("a.txt", ABC);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const std::string program = testing::program_path();
    execlp("setsid", "setsid", "-w", program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  std::array<char, 1024> screen{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 10) > 0) {
      (void)read(terminal, screen.data(), screen.size());  // keep the terminal drained
    }
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(terminal);
  EXPECT_TRUE(ended) << "setsid -w tellmar waited at a terminal";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir.read("average_psd.txt"),
            "           10            1 \r\n"
            "           20            2 \r\n"
            "           30            3 \r\n");
}

}  // namespace
}  // namespace tellmar
