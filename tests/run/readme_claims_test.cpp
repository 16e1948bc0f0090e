// What README.md tells a user about tellmar, tried as the user would try it.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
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

// The copy of the bundled examples that README's walk-through and troubleshooting start from.
void copy_examples(const testing::TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(TELLMAR_EXAMPLES)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
}

// `sed -i 1,N d FILE`.
void delete_first_lines(const testing::TempDir& dir, const std::string& name, int count) {
  std::string bytes = dir.read(name);
  for (int line = 0; line < count; ++line) bytes.erase(0, bytes.find('\n') + 1);
  dir.write(name, bytes);
}

// README's "A campaign, step by step", command by command; the expected lines are the README's.
TEST(ReadmeClaims, CampaignWalkthrough) {
  const testing::TempDir dir;
  copy_examples(dir);
  const std::string run02 = dir.read("run02.txt");
  dir.write("run02.txt",
            "Controller export, PSD of the control channel\r\nDate 2026-12-12\r\n"
            "Frequency (Hz)  PSD (g^2/Hz)\r\n" +
                run02);

  const testing::StatsRun broken = testing::run_stats(dir.path(), {"check"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out,
            "run01.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "run02.txt: 0 points\n"
            "run02.txt:1:1: data ends at \"Controller\" (3 header lines before the data, which "
            "starts at line 4: delete lines 1 to 3)\n"
            "run03.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "run04.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "tellmar would stop: Frequency synchronization error at point 1: run01.txt:1 has 20 "
            "Hz, run02.txt has no point 1 (read as 0 Hz)\n");

  delete_first_lines(dir, "run02.txt", 3);
  EXPECT_EQ(dir.read("run02.txt"), run02);
  const testing::StatsRun fixed = testing::run_stats(dir.path(), {"check"});
  EXPECT_EQ(fixed.status, 0);
  EXPECT_EQ(fixed.out,
            "run01.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "run02.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "run03.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "run04.txt: 199 points, 20 to 2000 Hz, step 10 Hz\n"
            "tellmar would complete: 4 files, 199 points\n");

  EXPECT_EQ(testing::run_program(dir.path()).status, 0);
  EXPECT_TRUE(dir.read("average_psd.txt").starts_with("           20      0.01817 \r\n"));

  struct Row {
    std::vector<std::string> args;
    std::string shown;  // the lines README shows after its "..."
  };
  const Row rows[] = {
      {{"table", "--stats", "mean,min,max,ntl", "--digits", "4"},
       "freq_hz  mean      min       max       ntl95_50\n"
       "20       0.01817   0.01483   0.02168   0.0243\n"
       "30       0.01968   0.01645   0.02266   0.02523\n"},
      {{"grms", "--stats", "mean,ntl", "--digits", "3"},
       "curve      grms\n"
       "run01.txt  5.09\n"
       "run02.txt  5.17\n"
       "run03.txt  5.12\n"
       "run04.txt  5.18\n"
       "mean       5.15\n"
       "ntl95_50   5.85\n"},
  };
  for (const Row& r : rows) {
    const testing::StatsRun run = testing::run_stats(dir.path(), r.args);
    EXPECT_EQ(run.status, 0) << r.args[0];
    EXPECT_TRUE(run.out.starts_with("# tellmar-stats 1.0\n")) << run.out;
    EXPECT_NE(run.out.find("\n" + r.shown), std::string::npos) << run.out;
  }

  const testing::StatsRun plot = testing::run_stats(dir.path(), {"plot"});
  EXPECT_EQ(plot.status, 0);
  EXPECT_EQ(plot.err, "tellmar-stats: wrote psd_plot.svg\n");
  const std::filesystem::path docs = std::filesystem::path(TELLMAR_EXAMPLES) / ".." / "docs";
  EXPECT_TRUE(dir.read("psd_plot.svg") == testing::read_file(docs / "examples_plot.svg"))
      << "the walk-through's plot is the README's first picture";
}

// The lines of `bytes` (each with its line end) whose 1-based number passes `keep`.
std::string keep_lines(const std::string& bytes, const std::function<bool(int)>& keep) {
  std::string kept;
  int number = 1;
  for (std::size_t start = 0; start < bytes.size(); ++number) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
    if (keep(number)) kept += bytes.substr(start, end - start);
    start = end;
  }
  return kept;
}

// README's "Troubleshooting": each trouble made in a copy of the examples, and the lines of check
// that the README shows for it (copied from the README).
TEST(ReadmeClaims, TroubleshootingMessages) {
  struct Row {
    const char* trouble;
    std::function<void(const testing::TempDir&)> make;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"commas",
       [](const testing::TempDir& dir) {
         dir.write("run02.txt", "20,0.0216767\r\n30,0.0164466\r\n");
       },
       {"run02.txt:1:3: data ends at \",0.0216767\" (a comma between numbers: put a space between "
        "the numbers)",
        "run02.txt:1:3: amplitude missing at point 1 (read as 0)"}},
      {"decimal commas",
       [](const testing::TempDir& dir) {
         dir.write("run02.txt", "20,0\t2,17E-02\r\n30,0\t1,64E-02\r\n");
       },
       {"run02.txt:1:3: data ends at \",0\" (a decimal comma: replace each decimal comma by a "
        "point)",
        "run02.txt:1:3: amplitude missing at point 1 (read as 0)"}},
      {"a long name",
       [](const testing::TempDir& dir) {
         std::filesystem::rename(dir.path() / "run02.txt",
                                 dir.path() / "run02_controller_export_2026.txt");
         dir.write("files.in",
                   "run01.txt\nrun02_controller_export_2026.txt\nrun03.txt\nrun04.txt\n");
       },
       {"run02_controller_export_2026.txt: not read: name longer than 24 characters",
        "tellmar would stop: File name too long: run02_controller_export_2026.txt"}},
      {"a space",
       [](const testing::TempDir& dir) {
         std::filesystem::rename(dir.path() / "run02.txt", dir.path() / "run 02.txt");
         dir.write("files.in", "run01.txt\nrun 02.txt\nrun03.txt\nrun04.txt\n");
       },
       {"files.in:2:1: \"run\" and \"02.txt\" do not exist, \"run 02.txt\" does (a name with a "
        "space? tellmar splits names at white space: rename the file without it)"}},
      {"a different step",
       [](const testing::TempDir& dir) {
         dir.write("run03.txt",
                   keep_lines(dir.read("run03.txt"), [](int n) { return n % 2 == 1; }));
       },
       {"run03.txt: 100 points where run01.txt has 199",
        "run03.txt: step 20 Hz where run01.txt has step 10 Hz, off from point 2 (run03.txt:2 has "
        "40 "
        "Hz, run01.txt:2 has 30 Hz); re-export on the same frequencies or use tellmar-stats "
        "convert "
        "--onto run01.txt"}},
      {"a missing point",
       [](const testing::TempDir& dir) {
         dir.write("run03.txt", keep_lines(dir.read("run03.txt"), [](int n) { return n != 57; }));
       },
       {"run03.txt:57: step 20 Hz from point 56 to 57, where the file's step is 10.05076142 Hz",
        "run03.txt: 198 points where run01.txt has 199; it has no point at 580 Hz (run01.txt:57); "
        "re-export on the same frequencies or use tellmar-stats convert --onto run01.txt",
        "tellmar would stop: Frequency synchronization error at point 57: run01.txt:57 has 580 Hz, "
        "run03.txt:57 has 590 Hz"}},
      {"a byte-order mark",
       [](const testing::TempDir& dir) {
         dir.write("files.in", "\xef\xbb\xbfrun01.txt\nrun02.txt\nrun03.txt\nrun04.txt\n");
       },
       {"files.in:1:1: the first name starts with a byte-order mark, \\xef\\xbb\\xbf (save "
        "files.in "
        "without a byte-order mark)"}},
  };
  for (const Row& r : rows) {
    const testing::TempDir dir;
    copy_examples(dir);
    r.make(dir);
    const testing::StatsRun check = testing::run_stats(dir.path(), {"check"});
    EXPECT_EQ(check.status, 1) << r.trouble;
    for (const std::string& line : r.lines) {
      EXPECT_NE(("\n" + check.out).find("\n" + line + "\n"), std::string::npos)
          << r.trouble << ": " << line << "\n"
          << check.out;
    }
  }
}

}  // namespace
}  // namespace tellmar
