// tellmar-stats as a hostile user meets it: paths that are not plain files, results aimed at
// inputs, links and read-only places, options on either side of the command, numbers that are
// not numbers. Each run ends in the result or one clear message, never an abort or a wait.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/stats_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

namespace fs = std::filesystem;
using testing::run_stats;
using testing::run_stats_with;
using testing::StatsRun;
using testing::StatsStart;
using testing::TempDir;

// A user id for rows that test another user's permissions. The loops skip those rows unless the
// tests run as root.
constexpr int NOBODY = 65534;
constexpr const char* RESULT = "freq_hz,mean\n10,2\n20,3\n";  // of a.txt and b.txt

// Two files whose mean is 2 at 10 Hz and 3 at 20 Hz, listed in files.in.
void write_pair(const TempDir& dir) {
  dir.write("a.txt", "10 1\n20 2\n");
  dir.write("b.txt", "10 3\n20 4\n");
  // files.in names both files, so runs with no file arguments read the same pair.
  dir.write("files.in", "a.txt b.txt\n");
}

// No temporary file of the writer is left anywhere in `dir`.
bool no_temporaries(const fs::path& dir) {
  // The writer's temporaries start with .tellmar-stats-. The walk also goes into subfolders such
  // as real and ro that some rows create.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(".tellmar-stats-")) return false;
  }
  return true;
}

void open_to_everyone(const TempDir& dir) {
  // The folder becomes 0777 so another user can enter it and create files in it. The inputs become
  // 0444 so that user can read them but not change them.
  fs::permissions(dir.path(), fs::perms::all);
  for (const char* name : {"a.txt", "b.txt", "files.in"}) {
    fs::permissions(dir.path() / name,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

// Each row runs table --stats mean --format csv with its own arguments. Stdout stays empty whether
// the result goes to a file or is refused, and no temporary may remain either way.
TEST(StatsOutputTarget, WritesAsTheShellWouldNeverOverAnInput) {
  struct Row {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;  // after "table --stats mean --format csv"
    int user;
    int status;
    std::string err;
    std::function<void(const TempDir&)> verify;
  };
  // Shared check that a refused -o left both a.txt and files.in untouched.
  const auto input_kept = [](const TempDir& dir) {
    EXPECT_EQ(dir.read("a.txt"), "10 1\n20 2\n");
    EXPECT_EQ(dir.read("files.in"), "a.txt b.txt\n");
  };
  // 250 bytes stays under the system's limit on one name; with 10 more, the next row goes past it.
  const std::string long_name(250, 'n');
  // Refusing an input compares files, not spellings: ./a.txt, a hard link and a symlink all reach
  // a.txt. files.in counts as an input both when -l names it and when it is read by default.
  const Row rows[] = {
      {"an input by name",
       {},
       {"-o", "a.txt", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: -o a.txt is one of the input files\n",
       input_kept},
      {"an input by another path",
       {},
       {"-o", "./a.txt", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: -o ./a.txt is one of the input files\n",
       input_kept},
      {"a hard link to an input",
       [](const TempDir& dir) { fs::create_hard_link(dir.path() / "a.txt", dir.path() / "h.txt"); },
       {"-o", "h.txt", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: -o h.txt is one of the input files\n",
       input_kept},
      {"a symlink to an input",
       [](const TempDir& dir) { fs::create_symlink("a.txt", dir.path() / "s.txt"); },
       {"-o", "s.txt", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: -o s.txt is one of the input files\n",
       input_kept},
      {"the list it reads",
       {},
       {"-l", "files.in", "-o", "files.in"},
       -1,
       2,
       "tellmar-stats: -o files.in is one of the input files\n",
       input_kept},
      {"files.in read by default",
       {},
       {"-o", "files.in"},
       -1,
       2,
       "tellmar-stats: -o files.in is one of the input files\n",
       input_kept},
      {"a link planted at the name a fixed temporary file would have",
       [](const TempDir& dir) {
         // A symlink sits where a temporary with a fixed name would go. The run must succeed
         // without writing through it, so victim.txt keeps its text.
         dir.write("victim.txt", "mine\n");
         fs::create_symlink("victim.txt", dir.path() / "out.txt.partial");
       },
       {"-o", "out.txt", "a.txt", "b.txt"},
       -1,
       0,
       "",
       [](const TempDir& dir) {
         EXPECT_EQ(dir.read("victim.txt"), "mine\n");
         EXPECT_EQ(dir.read("out.txt"), RESULT);
       }},
      {"an existing file keeps its mode",
       [](const TempDir& dir) {
         // The old file is 0600. After the result replaces it, the mode must still be 0600, not
         // whatever a newly created file would get.
         dir.write("out.txt", "old\n");
         fs::permissions(dir.path() / "out.txt", fs::perms::owner_read | fs::perms::owner_write);
       },
       {"-o", "out.txt", "a.txt", "b.txt"},
       -1,
       0,
       "",
       [](const TempDir& dir) {
         EXPECT_EQ(dir.read("out.txt"), RESULT);
         EXPECT_EQ(fs::status(dir.path() / "out.txt").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"a symlink stays a link and its file gets the result",
       [](const TempDir& dir) {
         // link.txt points into real. The result must land in real/out.txt while link.txt itself
         // stays a symlink.
         fs::create_directory(dir.path() / "real");
         dir.write("real/out.txt", "old\n");
         fs::create_symlink("real/out.txt", dir.path() / "link.txt");
       },
       {"-o", "link.txt", "a.txt", "b.txt"},
       -1,
       0,
       "",
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
         EXPECT_EQ(dir.read("real/out.txt"), RESULT);
       }},
      {"a dangling symlink makes the file it names",
       [](const TempDir& dir) { fs::create_symlink("new.txt", dir.path() / "link.txt"); },
       {"-o", "link.txt", "a.txt", "b.txt"},
       -1,
       0,
       "",
       [](const TempDir& dir) {
         // A link to a file that does not exist yet creates new.txt and keeps the link.
         EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
         EXPECT_EQ(dir.read("new.txt"), RESULT);
       }},
      {"a read-only file, as another user",
       [](const TempDir& dir) {
         // ro.txt is 0444 and owned by the test's user. Another user may create files in the open
         // folder, yet must be refused here and leave the old text.
         open_to_everyone(dir);
         dir.write("ro.txt", "old\n");
         fs::permissions(dir.path() / "ro.txt", fs::perms::owner_read | fs::perms::others_read);
       },
       {"-o", "ro.txt", "a.txt", "b.txt"},
       NOBODY,
       2,
       "tellmar-stats: cannot write ro.txt: Permission denied\n",
       [](const TempDir& dir) { EXPECT_EQ(dir.read("ro.txt"), "old\n"); }},
      {"a writable file in a read-only folder, as another user: written in place",
       [](const TempDir& dir) {
         // w.txt is writable by all, but its folder ro is 0705, so the other user cannot create a
         // temporary beside it. The result must still be written, into the file itself.
         open_to_everyone(dir);
         fs::create_directory(dir.path() / "ro");
         dir.write("ro/w.txt", "old\n");
         fs::permissions(dir.path() / "ro/w.txt", fs::perms::all);
         fs::permissions(dir.path() / "ro",
                         fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
       },
       {"-o", "ro/w.txt", "a.txt", "b.txt"},
       NOBODY,
       0,
       "",
       [](const TempDir& dir) { EXPECT_EQ(dir.read("ro/w.txt"), RESULT); }},
      {"a new file in a read-only folder, as another user",
       [](const TempDir& dir) {
         // The same closed folder with no file to write into: creating ro/new.txt fails with
         // Permission denied, and nothing is left behind.
         open_to_everyone(dir);
         fs::create_directory(dir.path() / "ro");
         fs::permissions(dir.path() / "ro",
                         fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
       },
       {"-o", "ro/new.txt", "a.txt", "b.txt"},
       NOBODY,
       2,
       "tellmar-stats: cannot write ro/new.txt: Permission denied\n",
       [](const TempDir& dir) { EXPECT_FALSE(dir.has("ro/new.txt")); }},
      {"a folder",
       [](const TempDir& dir) { fs::create_directory(dir.path() / "out"); },
       {"-o", "out", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: cannot write out: Is a directory\n",
       {}},
      {"a full disk",
       {},
       {"-o", "/dev/full", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: cannot write /dev/full: No space left on device\n",
       {}},
      {"a device, written in place", {}, {"-o", "/dev/null", "a.txt", "b.txt"}, -1, 0, "", {}},
      {"a FIFO with no reader, refused at once",
       [](const TempDir& dir) { mkfifo((dir.path() / "fifo").c_str(), 0600); },
       {"-o", "fifo", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: cannot write fifo: No such device or address\n",
       {}},
      {"a name near the system's length limit",
       {},
       {"-o", long_name, "a.txt", "b.txt"},
       -1,
       0,
       "",
       [&](const TempDir& dir) { EXPECT_EQ(dir.read(long_name), RESULT); }},
      {"a name past it",
       {},
       {"-o", long_name + "nnnnnnnnnn", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: cannot write " + long_name + "nnnnnnnnnn: File name too long\n",
       {}},
      {"a folder that does not exist",
       {},
       {"-o", "none/out.txt", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: cannot write none/out.txt: No such file or directory\n",
       {}},
      {"an empty name",
       {},
       {"-o", "", "a.txt", "b.txt"},
       -1,
       2,
       "tellmar-stats: --output: an empty name\n",
       {}},
  };
  // Among the expected messages: /dev/full answers a write with ENOSPC. A FIFO with no reader
  // fails a non-blocking open for writing with ENXIO instead of making the run wait. An empty -o
  // name is refused as an option value.
  for (const Row& r : rows) {
    if (r.user >= 0 && getuid() != 0) continue;  // another user needs root to become one
    const TempDir dir;
    write_pair(dir);
    // Rows without a setup leave the std::function empty, so it is tested before the call.
    if (r.setup) r.setup(dir);
    std::vector<std::string> args{"table", "--stats", "mean", "--format", "csv"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    // user stays -1 for a run as the test's own user; otherwise it is NOBODY, which the check
    // above reaches only as root.
    StatsStart start;
    start.user = r.user;
    const StatsRun run = run_stats_with(dir.path(), args, start);
    EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.err;
    EXPECT_EQ(run.err, r.err) << r.name;
    EXPECT_EQ(run.out, "") << r.name;
    if (r.verify) r.verify(dir);
    EXPECT_TRUE(no_temporaries(dir.path())) << r.name;
    // Resets dir, and ro when a row made it, to 0700, so the modes a row changed do not outlast
    // it.
    fs::permissions(dir.path(), fs::perms::owner_all);
    if (dir.has("ro")) fs::permissions(dir.path() / "ro", fs::perms::owner_all);
  }
}

// A signal while the result is being written: the temporary file goes, the target stays as it
// was. gdb stops the program at the rename that would put the result in place and sends the
// signal there.
TEST(StatsOutputTarget, SignalWhileWritingLeavesNoTemporaryFile) {
  // The shell's command -v exits non-zero when gdb is not on the PATH.
  if (std::system("command -v gdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gdb";
  // The test skips when TELLMAR_STATS_EXE is set in the environment, because the gdb command below
  // starts the built program named by the macro of the same name.
  const char* program = std::getenv("TELLMAR_STATS_EXE");
  if (program != nullptr && *program != '\0') GTEST_SKIP() << "the native program only";
  for (const char* signal_name : {"SIGINT", "SIGTERM", "SIGHUP"}) {
    const TempDir dir;
    write_pair(dir);
    dir.write("out.txt", "old\n");
    // The gdb script starts the program with no shell in between and passes the three signals to
    // it without stopping. It sets a breakpoint on rename, so the program halts just before the
    // result would replace out.txt, and sends the chosen signal from there.
    const std::string command =
        "cd '" + dir.path().string() + "' && gdb -q -batch -nx -ex 'set startup-with-shell off' " +
        "-ex 'handle SIGINT SIGTERM SIGHUP nostop noprint pass' -ex 'break rename' -ex run " +
        "-ex 'signal " + signal_name + "' " + "--args '" + TELLMAR_STATS_EXE +
        "' table -o out.txt a.txt b.txt >gdb.log 2>&1";
    // gdb -batch exits 0 when its script ran; the program's own end is read from the log.
    ASSERT_EQ(std::system(command.c_str()), 0) << signal_name;
    const std::string log = dir.read("gdb.log");
    // The program must end by that very signal, not by a normal exit. Meanwhile out.txt must keep
    // its old text and the temporary must be gone.
    EXPECT_NE(log.find("Program terminated with signal " + std::string(signal_name)),
              std::string::npos)
        << signal_name << "\n"
        << log;
    EXPECT_EQ(dir.read("out.txt"), "old\n") << signal_name;
    EXPECT_TRUE(no_temporaries(dir.path())) << signal_name;
  }
}

// check reports each file on stdout and says whether tellmar would stop, with status 1 when it
// would. table and an explicit -l instead refuse an unreadable file with status 2 and a message on
// stderr.
TEST(StatsHostilePath, OneMessageNeverAnAbortNorAWait) {
  struct Row {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    int user;
    bool pipe_input;
    int status;
    std::string out;
    std::string err;
  };
  // 300 bytes is past the system's limit on one name and past 24 characters, so check reports both
  // problems.
  const std::string long_name(300, 'x');
  // Rows with nothing to set up use this no-op, so setup is called without a test.
  const auto nothing = [](const TempDir&) {};
  // A FIFO that no process writes to. An ordinary open for reading would block until a writer
  // appears, so the rows expect a not-a-regular-file refusal instead.
  const auto fifo = [](const TempDir& dir) { mkfifo((dir.path() / "f").c_str(), 0600); };
  const std::string a_summary = "a.txt: 2 points, 10 to 20 Hz, step 10 Hz\n";
  const Row rows[] = {
      {"a symlink loop",
       [](const TempDir& dir) { fs::create_symlink("loop", dir.path() / "loop"); },
       {"check", "a.txt", "loop"},
       -1,
       false,
       1,
       a_summary + "loop: cannot be opened: Too many levels of symbolic links\n"
                   "tellmar would stop: Failed to open file: loop\n",
       ""},
      {"a name longer than the system takes",
       nothing,
       {"check", long_name},
       -1,
       false,
       1,
       long_name + ": cannot be opened: File name too long\n" + long_name +
           ": a name over 24 characters, which tellmar refuses in files.in\n" +
           "tellmar would stop: Failed to open file: " + long_name + "\n",
       ""},
      {"a file in a folder another user cannot enter",
       [](const TempDir& dir) {
         // private is 0700 and owned by the test's user, so the other user cannot reach
         // private/c.txt even though the outer folder is open.
         open_to_everyone(dir);
         fs::create_directory(dir.path() / "private");
         dir.write("private/c.txt", "10 1\n");
         fs::permissions(dir.path() / "private", fs::perms::owner_all);
       },
       {"check", "a.txt", "private/c.txt"},
       NOBODY,
       false,
       1,
       a_summary + "private/c.txt: cannot be opened: Permission denied\n" +
           "tellmar would stop: Failed to open file: private/c.txt\n",
       ""},
      {"a named FIFO with no writer",
       fifo,
       {"check", "a.txt", "f"},
       -1,
       false,
       1,
       a_summary + "f: cannot be opened: not a regular file\n" +
           "tellmar would stop: Failed to open file: f\n",
       ""},
      {"a folder",
       nothing,
       {"check", "."},
       -1,
       false,
       1,
       ".: cannot be opened: Is a directory\ntellmar would stop: Failed to open file: .\n",
       ""},
      {"a device",
       nothing,
       {"check", "/dev/zero"},
       -1,
       false,
       1,
       "/dev/zero: cannot be opened: not a regular file\n"
       "tellmar would stop: Failed to open file: /dev/zero\n",
       ""},
      {"a FIFO to a command that needs every file",
       fifo,
       {"table", "a.txt", "f"},
       -1,
       false,
       2,
       "",
       "tellmar-stats: cannot read f: not a regular file\n"},
      {"a FIFO as the list",
       fifo,
       {"check", "-l", "f"},
       -1,
       false,
       2,
       "",
       "tellmar-stats: cannot read f: not a regular file\n"},
      {"a FIFO as files.in",
       [](const TempDir& dir) {
         // files.in becomes a FIFO. check then reports that tellmar would stop, with status 1 and
         // nothing on stderr, unlike a FIFO named with -l, which is an error of status 2.
         fs::remove(dir.path() / "files.in");
         mkfifo((dir.path() / "files.in").c_str(), 0600);
       },
       {"check"},
       -1,
       false,
       1,
       "tellmar would stop: Failed to open file: files.in\n",
       ""},
      {"a list on a pipe, as -l -",
       nothing,
       {"check", "-l", "-"},
       -1,
       true,
       0,
       a_summary + "tellmar would complete: 1 file, 2 points\n",
       ""},
      {"a list on a pipe, as /dev/stdin",
       nothing,
       {"check", "-l", "/dev/stdin"},
       -1,
       true,
       0,
       a_summary + "tellmar would complete: 1 file, 2 points\n",
       ""},
  };
  for (const Row& r : rows) {
    if (r.user >= 0 && getuid() != 0) continue;
    const TempDir dir;
    write_pair(dir);
    r.setup(dir);
    StatsStart start;
    start.user = r.user;
    // Rows with pipe_input feed a.txt on standard input, so -l - and -l /dev/stdin read a one-file
    // list and tellmar would complete with 1 file and 2 points.
    start.input_pipe = r.pipe_input;
    start.input = "a.txt\n";
    start.seconds = 10;
    const StatsRun run = run_stats_with(dir.path(), r.args, start);
    EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.err;
    EXPECT_EQ(run.out, r.out) << r.name;
    EXPECT_EQ(run.err, r.err) << r.name;
    fs::permissions(dir.path(), fs::perms::owner_all);
    if (dir.has("private")) fs::permissions(dir.path() / "private", fs::perms::owner_all);
  }
}

// -o, -l and --tol may sit before or after the command and act the same. File names come only
// after it. The same option on both sides, or twice on one side, is an error, and mistyped names
// get the nearest known one as a suggestion, also after help.
TEST(StatsOptionOrder, SharedOptionsOnEitherSideFilesAfterTheCommand) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    const char* written;  // the file that must hold the result, or nullptr
  };
  const Row rows[] = {
      {{"-o", "x.txt", "table", "--stats", "mean", "--format", "csv", "a.txt", "b.txt"},
       0,
       "",
       "",
       "x.txt"},
      {{"table", "--stats", "mean", "--format", "csv", "-o", "x.txt", "a.txt", "b.txt"},
       0,
       "",
       "",
       "x.txt"},
      {{"-l", "other.in", "table", "--stats", "mean", "--format", "csv"}, 0, RESULT, "", nullptr},
      // c.txt is 0.25 Hz off at 20 Hz: within --tol 0.5 given before the command
      {{"--tol", "0.5", "table", "--stats", "mean", "--format", "csv", "a.txt", "c.txt"},
       0,
       "freq_hz,mean\n10,2\n20,3\n",
       "",
       nullptr},
      {{"a.txt", "table", "b.txt"},
       2,
       "",
       "tellmar-stats: the files come after the command: tellmar-stats table [OPTIONS] a.txt\n",
       nullptr},
      {{"-o", "x.txt", "table", "-o", "y.txt", "a.txt"},
       2,
       "",
       "tellmar-stats: --output given both before and after the command\n",
       nullptr},
      {{"table", "-o", "x.txt", "-o", "y.txt", "a.txt"},
       2,
       "",
       "tellmar-stats: --output given more than once\n",
       nullptr},
      {{"-l", "", "table"}, 2, "", "tellmar-stats: --list: an empty name\n", nullptr},
      {{"tabel"},
       2,
       "",
       "tellmar-stats: unknown command \"tabel\"; did you mean \"table\"?\n",
       nullptr},
      {{"table", "--stat", "mean"},
       2,
       "",
       "tellmar-stats: unknown option \"--stat\"; did you mean \"--stats\"?\n",
       nullptr},
      {{"help", "tabel"},
       2,
       "",
       "tellmar-stats: unknown command \"tabel\"; did you mean \"table\"?\n",
       nullptr},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    write_pair(dir);
    // With a.txt, c.txt gives means of (1+3)/2 = 2 and (2+4)/2 = 3, the same as a with b, but only
    // when --tol covers its 0.25 Hz offset at 20 Hz.
    dir.write("c.txt", "10 3\n20.25 4\n");
    // other.in lists a and b one per line, so -l other.in gives RESULT without file arguments.
    dir.write("other.in", "a.txt\nb.txt\n");
    const StatsRun run = run_stats(dir.path(), r.args);
    EXPECT_EQ(run.status, r.status) << r.args[0] << " " << r.args[1] << "\n" << run.err;
    EXPECT_EQ(run.out, r.out) << r.args[0] << " " << r.args[1];
    EXPECT_EQ(run.err, r.err) << r.args[0] << " " << r.args[1];
    if (r.written != nullptr) {
      std::string written = dir.read(r.written);
      // Under a runner the written text file has CR LF line ends, which RESULT lacks.
      if (testing::through_runner()) std::erase(written, '\r');
      EXPECT_EQ(written, RESULT);
    }
  }
  // The usage line shows the command first.
  const TempDir dir;
  const StatsRun help = run_stats(dir.path(), {"help", "grms"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tellmar-stats grms [OPTIONS] [FILE...]"), std::string::npos)
      << help.out;
  // plot's default picture is not written when -o comes before the command.
  write_pair(dir);
  // plot with -o before the command must write p.svg, and must not also write its default
  // psd_plot.svg.
  EXPECT_EQ(run_stats(dir.path(), {"-o", "p.svg", "plot", "a.txt", "b.txt"}).status, 0);
  EXPECT_TRUE(dir.has("p.svg"));
  EXPECT_FALSE(dir.has("psd_plot.svg"));
}

// --help and --version that cannot write their text say so by their status.
TEST(StatsOptionOrder, HelpThatCannotBeWrittenIsAFailure) {
  if (testing::through_runner()) GTEST_SKIP() << "POSIX redirections";
  for (const char* way :
       {"--help >/dev/full", "--version >/dev/full", "help table >&-", "-V >&-"}) {
    const std::string command = std::string("'") + TELLMAR_STATS_EXE + "' " + way + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so exit code 2 is read through WIFEXITED and WEXITSTATUS.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << way;
  }
}

// Every number option and every value in a file: a finite, correct result or a refusal.
TEST(StatsNumbers, NoResultThatIsNotAFiniteNumber) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Shared tail of each --tol refusal, following the quoted value.
  const std::string tol_limits = "\" is not a finite number of Hz, 0 or more\n";
  // Refused: tolerances that are nan, infinite, overflowing (1e999), negative or empty, and an
  // --ntl C of 1e-300, below 0.01. Accepted: a subnormal 1e-320 tolerance, P95/50, and band edges
  // with spaces after the commas.
  const Row rows[] = {
      {{"table", "--tol", "nan", "a.txt"}, 2, "tellmar-stats: --tol: \"nan" + tol_limits},
      {{"table", "--tol", "inf", "a.txt"}, 2, "tellmar-stats: --tol: \"inf" + tol_limits},
      {{"table", "--tol", "1e999", "a.txt"}, 2, "tellmar-stats: --tol: \"1e999" + tol_limits},
      {{"table", "--tol", "-1", "a.txt"}, 2, "tellmar-stats: --tol: \"-1" + tol_limits},
      {{"table", "--tol", "", "a.txt"}, 2, "tellmar-stats: --tol: \"" + tol_limits},
      {{"table", "--tol", "1e-320", "a.txt"}, 0, ""},  // a subnormal is a tolerance like another
      {{"table", "--ntl", "0.95/1e-300", "a.txt", "b.txt"},
       2,
       "tellmar-stats: --ntl: bad tolerance level \"0.95/1e-300\": expected P/C with P from 0.5 "
       "to below 1 and C from 0.01 to below 1, each with at most 6 digits as a percentage, "
       "written 0.95/0.50, 95/50 or P95/50\n"},
      {{"table", "--ntl", "P95/50", "--stats", "ntl", "a.txt", "b.txt"}, 0, ""},
      {{"grms", "--bands", "10, 15, 20", "a.txt"}, 0, ""},
      {{"table", "inf.txt"},
       1,
       "tellmar-stats: inf.txt:2: amplitude at point 2 is not finite: it reads as a number "
       "beyond the largest double\n"},
      {{"grms", "inf.txt"},
       1,
       "tellmar-stats: inf.txt:2: amplitude at point 2 is not finite: it reads as a number "
       "beyond the largest double\n"},
      {{"table", "--format", "tellmar", "inf.txt"},
       1,
       "tellmar-stats: inf.txt:2: amplitude at point 2 is not finite: it reads as a number "
       "beyond the largest double\n"},
      {{"table", "--stats", "mean", "huge.txt", "huge.txt"},
       1,
       "tellmar-stats: mean at point 1 (10 Hz) is not a finite number: it is beyond the largest "
       "double\n"},
      {{"grms", "falls.txt"},
       1,
       "tellmar-stats: falls.txt:3: frequency 15 Hz at point 3 falls from 20 Hz; the frequencies "
       "must rise\n"},
      {{"plot", "-o", "p.svg", "falls.txt"},
       1,
       "tellmar-stats: falls.txt:3: frequency 15 Hz at point 3 falls from 20 Hz; the frequencies "
       "must rise\n"},
      {{"plot", "-o", "p.svg", "inf.txt"},
       0,
       "tellmar-stats: inf.txt:2: amplitude at point 2 is not finite; the curve breaks there\n"
       "tellmar-stats: mean at point 2 (20 Hz) is not finite; the line breaks there\n"
       "tellmar-stats: min at point 2 (20 Hz) is not finite; the line breaks there\n"
       "tellmar-stats: max at point 2 (20 Hz) is not finite; the line breaks there\n"
       "tellmar-stats: ntl95_50: left out; it needs at least 2 files\n"
       "tellmar-stats: wrote p.svg\n"},
      {{"spec", "header.txt"},
       1,
       "tellmar-stats: the target has no point: tellmar reads none in header.txt (see "
       "tellmar-stats check)\n"},
      {{"grms", "--integrate", "trapz", "negative.txt"},
       1,
       "tellmar-stats: negative.txt: the area under the curve is negative, so it has no rms "
       "(trapz over negative amplitudes)\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    write_pair(dir);
    // 1e999 overflows a double on reading, giving an infinite amplitude at point 2.
    dir.write("inf.txt", "10 1\n20 1e999\n");
    // One row reads this file twice, putting 1e308 at 10 Hz in both copies; it expects the mean
    // there to be refused as beyond the largest double.
    dir.write("huge.txt", "10 1e308\n20 1\n");
    // Frequencies 10, 20, 15: the third falls, which grms and plot both refuse.
    dir.write("falls.txt", "10 1\n20 1\n15 1\n");
    // Amplitude -1 from 10 to 20 Hz gives a trapz area of -10, which has no real root.
    dir.write("negative.txt", "10 -1\n20 -1\n");
    // A header line comes before the only point.
    dir.write("header.txt", "Freq PSD\n10 1\n");
    const StatsRun run = run_stats(dir.path(), r.args);
    EXPECT_EQ(run.status, r.status) << r.args[1] << " " << r.args[2] << "\n" << run.err;
    EXPECT_EQ(run.err, r.err) << r.args[1] << " " << r.args[2];
    // Whatever the status, stdout must hold none of these words, so no non-finite value is printed
    // as a result.
    for (const char* word : {"inf", "nan", "#IO"}) {
      EXPECT_EQ(run.out.find(word), std::string::npos) << word << " in " << run.out;
    }
  }
}

// grms where the plain forms overflow or underflow: the figures are the square roots of the
// exact areas of the stored doubles (Python's decimal at 40 digits).
TEST(StatsNumbers, GrmsOfExtremeLevelsIsExact) {
  struct Row {
    const char* curve;
    const char* integrate;
    double grms;
  };
  // Worked: flat 1e305 over 1980 Hz is an area of 1.98e308, above the largest double of about
  // 1.797e308, yet its root of 1.407e154 fits. Flat 1e-320, a subnormal, gives an area of
  // 1.98e-317 and a root of 4.4497e-159.
  const Row rows[] = {
      {"20 1e305\n2000 1e305\n", "loglog", 1.407124727947028823e154},
      {"20 1e305\n2000 1e305\n", "trapz", 1.407124727947028823e154},
      {"20 1e-320\n2000 1e-320\n", "loglog", 4.449694323233577300e-159},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("c.txt", r.curve);
    const StatsRun run =
        run_stats(dir.path(), {"grms", "--format", "csv", "--integrate", r.integrate, "c.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The value is the text after the last comma; strtod stops at the trailing newline.
    const std::string value = run.out.substr(run.out.rfind(',') + 1);
    // A ratio within 1e-12 of 1 checks the relative error, as the expected values lie about 300
    // orders of magnitude apart.
    EXPECT_NEAR(std::strtod(value.c_str(), nullptr) / r.grms, 1.0, 1e-12) << run.out;
  }
}

}  // namespace
}  // namespace tellmar
