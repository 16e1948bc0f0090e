// The built program as users meet it: started without a console in a directory of small files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/exact_decimal.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

// Runs the built program in a fresh temporary directory for each case and compares its exit
// status, its console text and the two files it leaves behind with fixed expectations. A table of
// scenarios supplies the input files and symbolic links; the main test creates them, calls
// run_program, then reads back file_check.txt and average_psd.txt, where left_behind gives a
// link's target name instead of its contents. Further tests cover standard input, command-line
// arguments, closed standard descriptors, a list arriving through a FIFO, and the bundled example,
// whose expected averages are computed here from the example files. Cases flagged native_only are
// skipped when through_runner() is true.
const std::string BANNER =
    "\n\n   Tellmar,  ver 1.0,  by Veltroq \n"
    "\n\n   This program calculates the average of a number of PSD functions. \n"
    "\n   The names of the individual files must be in a file called files.in. \n"
    "\n   Each PSD file must have the same number of lines and the same \n   frequency step. \n"
    "\n\n   Press any key to continue.\n\n";
// Follows the banner on each successful run; a failing scenario expects a single error line after
// BANNER instead.
const std::string CLOSING =
    "\n\n Calculation complete. \n\n"
    "\n\n   Please open file_check.txt to check file status. \n"
    "\n   Each PSD file must have the same number of lines and the same \n   frequency step. \n"
    "\n   The output file is: average_psd.txt \n"
    "\n\n Press any key to exit.";
// Opens every report that gets written; report rows and result lines end in CRLF, while the
// console text uses bare newlines.
const std::string HEADER = "\r\n  Filename         df(Hz)   number of points \r\n\r\n";
// Expected for a report or result file the run does not create, unlike "" for a file created but
// left empty.
const std::string ABSENT = "<absent>";

// One case: files are written before the run, links are created as symbolic links, and the last
// four fields are what the run must give.
struct Scenario {
  const char* name;
  bool native_only;  // byte names, devices, /dev/full: Wine knows no write error on it
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::pair<std::string, std::string>> links;  // name -> target
  int status;
  std::string console;  // after the banner
  // Expected content of file_check.txt and average_psd.txt, the target name when that name is a
  // link, or ABSENT.
  std::string report;
  std::string result;
};

// Concatenates text the given number of times; zero or a negative count gives an empty string.
std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const std::vector<Scenario>& scenarios() {
  // A function-local static, built on the first call only. In "two files" each output point is the
  // mean over the files, traced as (1+3)/2 = 2, (2+4)/2 = 3, (3+5)/2 = 4; in "a shorter file
  // counts as zeros" the third point is (0+4)/2 = 2.
  static const std::vector<Scenario> all = {
      {"no list file", false, {}, {}, 1, " Failed to open file: files.in \n", ABSENT, ABSENT},
      {"empty list", false, {{"files.in", ""}}, {}, 0, CLOSING, HEADER, ""},
      {"two files",
       false,
       {{"files.in", "a.txt\nb.txt\n"},
        {"a.txt", "10 1\n20 2\n30 3\n"},
        {"b.txt", "10 3\r\n20 4\r\n30 5\r\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   a.txt        10.000       3  \r\n   b.txt        10.000       3  \r\n",
       "           10            2 \r\n           20            3 \r\n"
       "           30            4 \r\n"},
      {"one file gives its own amplitudes",
       false,
       {{"files.in", "a.txt"}, {"a.txt", "1.5625 0.000025\n1234.5 0.78125\n12345 1e-300\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   a.txt      6171.719       3  \r\n",
       "        1.563     2.5e-005 \r\n         1235       0.7813 \r\n"
       "   1.235e+004       1e-300 \r\n"},
      {"averages of zero and three-digit exponents",
       false,
       {{"files.in", "a.txt b.txt"},
        {"a.txt", "10 1\n20 2e-120\n30 4e+200\n"},
        {"b.txt", "10 -1\n20 0\n30 0\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   a.txt        10.000       3  \r\n   b.txt        10.000       3  \r\n",
       "           10            0 \r\n           20       1e-120 \r\n"
       "           30       2e+200 \r\n"},
      {"a shorter file counts as zeros",
       false,
       {{"files.in", "a.txt b.txt"}, {"a.txt", "10 1\n20 2\n"}, {"b.txt", "10 3\n20 4\n0.005 4\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   a.txt        10.000       2  \r\n   b.txt        -4.997       3  \r\n",
       "           10            2 \r\n           20            3 \r\n"
       "            0            2 \r\n"},
      {"frequencies within the tolerance",
       false,
       {{"files.in", "a.txt b.txt c.txt"},
        {"a.txt", "10 1\n20 1\n"},
        {"b.txt", "10.005 1\n20 1\n"},
        {"c.txt", "10.01 1\n20 1\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   a.txt        10.000       2  \r\n   b.txt         9.995       2  \r\n"
                "   c.txt         9.990       2  \r\n",
       "           10            1 \r\n           20            1 \r\n"},
      {"a frequency off by 0.02",
       false,
       {{"files.in", "a.txt b.txt"},
        {"a.txt", "10 1\n20 2\n30 3\n"},
        {"b.txt", "10.02 1\n20 2\n30 3\n"}},
       {},
       1,
       " Frequency synchronization error \n",
       HEADER + "   a.txt        10.000       3  \r\n   b.txt         9.990       3  \r\n",
       ""},
      {"three points against four",
       false,
       {{"files.in", "a.txt b.txt"},
        {"a.txt", "10 1\n20 2\n30 3\n"},
        {"b.txt", "10 1\n20 2\n30 3\n40 4\n"}},
       {},
       1,
       " Frequency synchronization error \n",
       HEADER + "   a.txt        10.000       3  \r\n   b.txt        10.000       4  \r\n",
       ""},
      {"a file with no pair",
       false,
       {{"files.in", "a.txt"}, {"a.txt", "Freq PSD\n10 1\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   a.txt        -1.#IO       0  \r\n",
       ""},
      {"a missing PSD file",
       false,
       {{"files.in", "a.txt\nmissing.txt\n"}, {"a.txt", "10 1\n"}},
       {},
       1,
       " Failed to open file: missing.txt \n",
       "",
       ""},
      {"a list file that is a folder",
       false,
       {},
       {{"files.in", "."}},
       1,
       " Failed to open file: files.in \n",
       ABSENT,
       ABSENT},
      {"a list file that is a device: it reads nothing the second time",
       false,
       {},
       {{"files.in", "/dev/null"}},
       1,
       " Failed to open file: files.in \n",
       ABSENT,
       ABSENT},
      {"a list file that links to a list",
       false,
       {{"list.txt", "a.txt"}, {"a.txt", "10 1\n"}},
       {{"files.in", "list.txt"}},
       0,
       CLOSING,
       HEADER + "   a.txt         0.000       1  \r\n",
       "           10            1 \r\n"},
      {"a name that would clear the screen",
       false,
       {{"files.in", "a\x1b[2J.txt"}},
       {},
       1,
       " Failed to open file: a\\x1b[2J.txt \n",
       "",
       ""},
      {"a long name of bells",
       false,
       {{"files.in", std::string(25, '\a')}},
       {},
       1,
       " File name too long: " + repeated("\\x07", 25) + " (at most 24 characters) \n",
       "",
       ""},
      {"too many points in a file whose name sets the window title",
       true,
       {{"files.in", "\x1b]0;t\x07.txt"}, {"\x1b]0;t\x07.txt", repeated("10 1\n", 2001)}},
       {},
       1,
       " Too many points in file: \\x1b]0;t\\x07.txt (at most 2000) \n",
       "",
       ""},
      {"control bytes of a name stay raw in the report",
       true,
       {{"files.in", "d\x7f\x01.txt"}, {"d\x7f\x01.txt", "10 1\n"}},
       {},
       0,
       CLOSING,
       HEADER + "   d\x7f\x01.txt         0.000       1  \r\n",
       "           10            1 \r\n"},
      {"a report that cannot be created",
       false,
       {{"files.in", ""}},
       {{"file_check.txt", "."}},
       1,
       " Failed to open file: file_check.txt \n",
       ".",
       ABSENT},
      {"a report on a full disk",
       false,
       {{"files.in", "a.txt"}, {"a.txt", "10 1\n"}},
       {{"file_check.txt", "/dev/full"}},
       1,
       " Failed to write file: file_check.txt \n",
       "/dev/full",
       ""},
      {"a result on a full disk",
       true,
       {{"files.in", "a.txt"}, {"a.txt", "10 1\n"}},
       {{"average_psd.txt", "/dev/full"}},
       1,
       " Failed to write file: average_psd.txt \n",
       HEADER + "   a.txt         0.000       1  \r\n",
       "/dev/full"},
  };
  return all;
}

// A symbolic link stands for itself in the expected files: its target's name.
std::string left_behind(const testing::TempDir& dir, const std::string& name) {
  const auto path = dir.path() / name;
  // read_symlink returns the link's own target without following it, so links to "." or /dev/full
  // are checked by name and never read.
  if (std::filesystem::is_symlink(path)) return std::filesystem::read_symlink(path).string();
  return dir.read(name);
}

TEST(EndToEnd, RunsWithoutAConsoleAndLeavesTheRightFiles) {
  for (const Scenario& s : scenarios()) {
    // These cases rely on behaviour the runner does not provide, so they only run natively.
    if (s.native_only && testing::through_runner()) continue;
    // A new directory per scenario keeps files of one case out of the next.
    const testing::TempDir dir;
    for (const auto& [name, bytes] : s.files) dir.write(name, bytes);
    for (const auto& [name, target] : s.links) {
      // On POSIX this makes the same kind of link as create_symlink, so it serves file and device
      // targets as well as "."; a relative target such as list.txt resolves inside the directory.
      std::filesystem::create_directory_symlink(target, dir.path() / name);
    }
    const testing::ProgramRun run = testing::run_program(dir.path());
    EXPECT_EQ(run.status, s.status) << s.name;
    // Every run prints BANNER first, so each scenario's console field holds only what follows it.
    EXPECT_EQ(run.output, BANNER + s.console) << s.name;
    EXPECT_EQ(left_behind(dir, "file_check.txt"), s.report) << s.name;
    EXPECT_EQ(left_behind(dir, "average_psd.txt"), s.result) << s.name;
  }
}

// The keys file is passed to run_program as standard input; the run must still end with status 0
// and exactly BANNER + CLOSING, as if the input were empty.
TEST(EndToEnd, IgnoresStandardInput) {
  const testing::TempDir dir;
  dir.write("files.in", "");
  dir.write("keys", "qqqq\n");
  const testing::ProgramRun run = testing::run_program(dir.path(), (dir.path() / "keys").string());
  EXPECT_EQ(run.status, 0);  // no console: no key, whatever standard input holds
  EXPECT_EQ(run.output, BANNER + CLOSING);
}

// A request for help or the version answers and touches nothing; any other argument is ignored
// and the run is the run without arguments, byte for byte.
TEST(EndToEnd, AnswersHelpAndVersionAndIgnoresOtherArguments) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> shown;  // in this order in the output; empty: the run's own text
  };
  // "--version --help" answers only the version, the first one asked for; "help", "-x files.in"
  // and "--Help" are not recognised and give an ordinary run.
  const Row rows[] = {
      {{"--help"},
       0,
       {"Usage: tellmar\n", "files.in", "file_check.txt", "average_psd.txt", "tellmar-stats check",
        "man tellmar\n"}},
      {{"-h"}, 0, {"Usage: tellmar\n"}},
      {{"--version"}, 0, {"tellmar 1.0\nLicence: MIT\n"}},
      {{"--version", "--help"}, 0, {"tellmar 1.0\n"}},  // the first one asked for
      {{"help"}, 0, {}},
      {{"-x", "files.in"}, 0, {}},
      {{"--Help"}, 0, {}},
  };
  for (const Row& r : rows) {
    const testing::TempDir dir;
    dir.write("files.in", "");
    // Prefilled so the test can tell whether a run touched it: an ordinary run with an empty list
    // leaves it empty, an answered request leaves "earlier".
    dir.write("average_psd.txt", "earlier");
    // Standard input comes from /dev/null; the first argument labels any failure below.
    const testing::ProgramRun run = testing::run_program(dir.path(), "/dev/null", r.args);
    EXPECT_EQ(run.status, r.status) << r.args.front();
    if (r.shown.empty()) {
      EXPECT_EQ(run.output, BANNER + CLOSING) << r.args.front();
      EXPECT_EQ(dir.read("average_psd.txt"), "") << r.args.front();
      EXPECT_TRUE(dir.has("file_check.txt")) << r.args.front();
      continue;
    }
    // rfind with position 0 matches only at the start, so the output must begin with the first
    // expected part.
    EXPECT_EQ(run.output.rfind(r.shown.front(), 0), 0U) << run.output;
    std::size_t at = 0;
    // Each search starts at the previous match, which checks the order of the parts; once one is
    // missing, at stays npos and the later searches fail too.
    for (const std::string& part : r.shown) {
      at = run.output.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << " in " << run.output;
    }
    EXPECT_EQ(dir.read("average_psd.txt"), "earlier") << r.args.front();
    EXPECT_FALSE(dir.has("file_check.txt")) << r.args.front();
  }
}

// Closed standard descriptors would be taken by the list and the report, and the console text
// would go into the report.
TEST(EndToEnd, KeepsConsoleTextOutOfFilesTakingClosedStreams) {
  struct Row {
    const char* name;
    // Standard descriptors closed in the child before it starts.
    std::initializer_list<int> closed;
    bool native_only;  // Wine itself needs a standard input
  };
  const Row rows[] = {
      // clang-format off
      {"tellmar <&- >&-",      {0, 1},    true},
      {"tellmar >&-",          {1},       false},
      {"tellmar <&- >&- 2>&-", {0, 1, 2}, true},
      // clang-format on
  };
  for (const Row& r : rows) {
    if (r.native_only && testing::through_runner()) continue;
    const testing::TempDir dir;
    dir.write("files.in", "missing.txt");
    // Status 1 comes from missing.txt in the list; the run fails after opening both output files.
    EXPECT_EQ(testing::run_program_closing(dir.path(), r.closed), 1) << r.name;
    // Both files exist but are empty, so no console text was written into a descriptor they took
    // over.
    EXPECT_EQ(dir.read("file_check.txt"), "") << r.name;
    EXPECT_EQ(dir.read("average_psd.txt"), "") << r.name;
  }
}

// The report reads the list a second time; a list from a pipe would give nothing then.
TEST(EndToEnd, RefusesAListFromAPipe) {
  const testing::TempDir dir;
  dir.write("a.txt", "10 1\n");
  // A named pipe stands at files.in, so opening the list gives a FIFO rather than a regular file.
  ASSERT_EQ(mkfifo((dir.path() / "files.in").c_str(), 0600), 0);
  const std::string pipe_path = (dir.path() / "files.in").string();
  std::thread writer([&pipe_path] {
    // The program may close the pipe unread: no SIGPIPE for the test.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // Blocked only in this thread, so a write to a pipe closed unread returns an error instead of
    // ending the test process.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    // Opening a FIFO for writing blocks until a reader opens it.
    const int fd = open(pipe_path.c_str(), O_WRONLY);  // once someone opens it for reading
    if (fd < 0) return;
    (void)!write(fd, "a.txt\n", 6);
    close(fd);
  });
  const testing::ProgramRun run = testing::run_program(dir.path());
  // If the program never opened the pipe, this non-blocking read end releases the writer's open,
  // so join cannot hang.
  const int reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);  // in case it never did
  writer.join();
  close(reader);
  // The program must refuse the pipe at once and create neither output file.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, BANNER + " Failed to open file: files.in \n");
  EXPECT_FALSE(dir.has("file_check.txt"));
  EXPECT_FALSE(dir.has("average_psd.txt"));
}

// The bundled example against averages computed here from the example files themselves.
TEST(EndToEnd, AveragesTheBundledExample) {
  const testing::TempDir dir;
  // Every example file except the .py ones is copied, files.in included.
  for (const auto& entry : std::filesystem::directory_iterator(TELLMAR_EXAMPLES)) {
    if (entry.path().extension() != ".py") {
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
  std::istringstream list(dir.read("files.in"));
  std::vector<std::string> names;
  // Names are separated by any white space, as the stream's >> operator reads them.
  for (std::string name; list >> name;) names.push_back(name);
  ASSERT_GE(names.size(), 2U);
  std::vector<double> frequencies;
  std::vector<double> sums;
  for (const std::string& name : names) {
    std::istringstream curve(dir.read(name));
    std::size_t p = 0;
    // Reads frequency-amplitude pairs until extraction fails; the first file to reach point p
    // supplies that point's frequency.
    for (double frequency = 0, amplitude = 0; curve >> frequency >> amplitude; ++p) {
      if (p == sums.size()) {
        sums.push_back(0.0);
        frequencies.push_back(frequency);
      }
      sums[p] += amplitude;
    }
    // A file shorter than an earlier one stops the test, since p would fall below sums.size(); a
    // longer one extends both vectors.
    ASSERT_EQ(p, sums.size()) << name;
  }
  std::string expected;
  for (std::size_t p = 0; p < sums.size(); ++p) {
    // Divides by the number of listed files, not by the number of files that reached point p.
    const double average = sums[p] / static_cast<double>(names.size());
    // Each result line is a space, the formatted frequency, a space, the formatted average, then "
    // \r\n".
    expected += " " + testing::reference_general(frequencies[p], 12, 4) + " " +
                testing::reference_general(average, 12, 4) + " \r\n";
  }
  const testing::ProgramRun run = testing::run_program(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, BANNER + CLOSING);
  EXPECT_EQ(dir.read("average_psd.txt"), expected);
  std::string report = HEADER;
  for (const std::string& name : names) {
    // Every example file is expected with a frequency step of 10.000 and the full point count.
    report += "   " + name + "        10.000       " + std::to_string(sums.size()) + "  \r\n";
  }
  EXPECT_EQ(dir.read("file_check.txt"), report);
}

}  // namespace
}  // namespace tellmar
