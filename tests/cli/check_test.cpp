// tellmar-stats check as users meet it: the built program in a folder of small files.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/stats_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Three points, 10 to 30 Hz in steps of 10 Hz. Most scenarios use it as the reference file, which
// is why so many expected reports begin "a.txt: 3 points, 10 to 30 Hz, step 10 Hz".
const std::string ABC = "10 1\n20 2\n30 3\n";

// One run of tellmar-stats and all it must produce. `name` labels each failed expectation and also
// picks out the scenario skipped under the runner. `files` is written into the folder before the
// run. `status`, `out` and `err` are compared whole. `err` defaults to empty, so only the usage
// and I/O errors (status 2) spell it out.
struct Scenario {
  const char* name;
  // Pairs of name and bytes, written in the given order. A name ending in '/' is made a folder
  // instead, and its bytes are ignored.
  Files files;
  // The command line without the program name. Empty means the default run, which reads files.in,
  // as the "no files.in" scenario shows.
  std::vector<std::string> args;
  // 0 where tellmar would complete, 1 where it would stop (or where --strict has a finding), 2 for
  // a bad command line or a list or report that cannot be read or written.
  int status;
  std::string out;
  std::string err = "";
};

// Each scenario in a fresh folder: its files, the program's status and both outputs.
void expect_scenarios(const std::vector<Scenario>& scenarios) {
  // Scenarios run one after another and share nothing. A failure in one is reported under its
  // name, and the loop goes on to the rest.
  for (const Scenario& s : scenarios) {
    // Windows refuses such a name itself ("Invalid argument") before looking for the file.
    if (testing::through_runner() && std::string(s.name) == "control bytes in a name") continue;
    // A new folder for each scenario, so no file from an earlier one can change what the program
    // finds.
    const testing::TempDir dir;
    for (const auto& [name, bytes] : s.files) {
      // A trailing '/' marks a folder standing where a file is expected, as with "files.in/" in
      // the "files.in a folder" scenario.
      if (name.back() == '/') {
        std::filesystem::create_directory(dir.path() / name);  // a folder where a file belongs
      } else {
        dir.write(name, bytes);
      }
    }
    // Standard input is fed only for a two-argument command line ending in "-", such as {"--list",
    // "-"}: it then holds the list "a.txt\n". Every other run gets empty input.
    const std::string input = s.args.size() == 2 && s.args[1] == "-" ? "a.txt\n" : "";
    const testing::StatsRun run = testing::run_stats(dir.path(), s.args, input);
    // Each expectation is streamed the scenario's name, so the report says which scenario broke.
    EXPECT_EQ(run.status, s.status) << s.name;
    EXPECT_EQ(run.out, s.out) << s.name;
    EXPECT_EQ(run.err, s.err) << s.name;
    // Never tellmar's files, and no file but the one asked for.
    EXPECT_FALSE(dir.has("file_check.txt")) << s.name;
    EXPECT_FALSE(dir.has("average_psd.txt")) << s.name;
  }
}

// Each finding check reports and each verdict, with exit status 1 exactly where tellmar would
// stop.
TEST(Check, TellsWhatTellmarWillDoAndWhy) {
  std::string too_many_points;
  // 2001 lines, from "1 1" to "2001 1": one point past the limit of 2000. The expected report
  // therefore counts 2000 points, 1 to 2000 Hz, and names point 2001.
  for (int p = 1; p <= 2001; ++p) too_many_points += std::to_string(p) + " 1\n";
  // Several findings leave the verdict "complete" with status 0. Only a verdict of "stop", or a
  // command-line or I/O error, changes the status.
  const std::vector<Scenario> scenarios = {
      {"a set tellmar completes",
       {{"files.in", "a.txt\r\nb.txt\r\n"}, {"a.txt", ABC}, {"b.txt", "10 2\r\n20 3\r\n30 4\r\n"}},
       {},
       0,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "tellmar would complete: 2 files, 3 points\n"},
      {"a header line",
       {{"a.txt", "Freq PSD\n10 1\n"}},
       {"a.txt"},
       0,
       "a.txt: 0 points\n"
       "a.txt:1:1: data ends at \"Freq\" (1 header line before the data, which starts at line "
       "2: delete line 1)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 2 lines of a.txt\n"},
      {"a comma between numbers",
       {{"a.txt", "10,1\n20,2\n"}},
       {"a.txt"},
       0,
       "a.txt: 1 point, 10 Hz\n"
       "a.txt:1:3: data ends at \",1\" (a comma between numbers: put a space between the "
       "numbers)\n"
       "a.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "tellmar would complete: 1 file, 1 point, but reads only 1 of 2 lines of a.txt\n"},
      {"a decimal comma",
       {{"a.txt", "20,5 0,01\n30,5 0,02\n"}},
       {"a.txt"},
       0,
       "a.txt: 1 point, 20 Hz\n"
       "a.txt:1:3: data ends at \",5\" (a decimal comma: replace each decimal comma by a "
       "point)\n"
       "a.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "tellmar would complete: 1 file, 1 point, but reads only 1 of 2 lines of a.txt\n"},
      {"a byte-order mark",
       {{"a.txt",
         "\xef\xbb\xbf"
         "10 1\n20 2\n"}},
       {"a.txt"},
       0,
       "a.txt: 0 points\n"
       "a.txt:1:1: data ends at \"\xef\xbb\xbf"
       "10\" (a byte-order mark: save without a byte-order mark)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 2 lines of a.txt\n"},
      {"a UTF-16 file, called so and not a header",
       {{"a.txt", std::string("\xff\xfe"
                              "1\0"
                              "0\0"
                              " \0"
                              "1\0"
                              "\n\0",
                              12)}},
       {"a.txt"},
       0,
       "a.txt: 0 points\n"
       "a.txt:1:1: data ends at \"\\xff\\xfe1\\x000\\x00\" (a UTF-16 byte-order mark: the file "
       "is UTF-16 text; save it as UTF-8 or ASCII)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 2 lines of a.txt\n"},
      {"nan is no number",
       {{"a.txt", "10 1\n20 2\n30 NaN\n40 4\n"}},
       {"a.txt"},
       0,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "a.txt:3:4: data ends at \"NaN\" (nan and inf are not numbers to tellmar: give the "
       "point a number or delete it)\n"
       "a.txt:3:4: amplitude missing at point 3 (read as 0)\n"
       "tellmar would complete: 1 file, 3 points, but reads only 3 of 4 lines of a.txt\n"},
      {"amplitudes missing, the last at the end of the file",
       {{"a.txt", "10 1\n20 -\n30 3\n40"}},
       {"a.txt"},
       0,
       "a.txt: 4 points, 10 to 40 Hz, step 10 Hz\n"
       "a.txt:2:4: amplitude missing at point 2 (read as 0), 2 in all\n"
       "tellmar would complete: 1 file, 4 points\n"},
      {"frequencies that fall, amplitudes with no logarithm",
       {{"a.txt", "10 1\n20 0\n30 -1\n25 1e999\n"}},
       {"a.txt"},
       0,
       "a.txt: 4 points, 10 to 25 Hz, step 5 Hz\n"
       "a.txt:4: frequency 25 Hz at point 4 does not rise from 30 Hz\n"
       "a.txt:2: amplitude 0 at point 2 is not positive (no logarithm), 2 in all\n"
       "a.txt:4: amplitude inf at point 4 is not finite\n"
       "tellmar would complete: 1 file, 4 points\n"},
      {"an uneven step",
       {{"a.txt", "10 1\n20 1\n30 1\n40.5 1\n50 1\n"}},
       {"a.txt"},
       0,
       "a.txt: 5 points, 10 to 50 Hz, step 10 Hz\n"
       "a.txt:4: step 10.5 Hz from point 3 to 4, where the file's step is 10 Hz\n"
       "tellmar would complete: 1 file, 5 points\n"},
      {"a shifted point",
       {{"a.txt", ABC}, {"b.txt", "10 1\n20.02 2\n30 3\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt:2: step 10.02 Hz from point 1 to 2, where the file's step is 10 Hz\n"
       "b.txt:2: point 2 is off: 20.02 Hz where a.txt:2 has 20 Hz; re-export on the same "
       "frequencies or use tellmar-stats convert --onto a.txt\n"
       "tellmar would stop: Frequency synchronization error at point 2: a.txt:2 has 20 Hz, "
       "b.txt:2 has 20.02 Hz\n"},
      {"a shifted file",
       {{"a.txt", ABC}, {"b.txt", "10.5 1\n20.5 2\n30.5 3\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 3 points, 10.5 to 30.5 Hz, step 10 Hz\n"
       "b.txt: all frequencies shifted by 0.5 Hz from a.txt; re-export on the same "
       "frequencies or use tellmar-stats convert --onto a.txt\n"
       "tellmar would stop: Frequency synchronization error at point 1: a.txt:1 has 10 Hz, "
       "b.txt:1 has 10.5 Hz\n"},
      {"a different step",
       {{"a.txt", ABC}, {"b.txt", "10 1\n20.1 2\n30.2 3\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 3 points, 10 to 30.2 Hz, step 10.1 Hz\n"
       "b.txt: step 10.1 Hz where a.txt has step 10 Hz, off from point 2 (b.txt:2 has 20.1 "
       "Hz, a.txt:2 has 20 Hz); re-export on the same frequencies or use tellmar-stats convert "
       "--onto a.txt\n"
       "tellmar would stop: Frequency synchronization error at point 2: a.txt:2 has 20 Hz, "
       "b.txt:2 has 20.1 Hz\n"},
      {"3 points against 4",
       {{"a.txt", ABC}, {"b.txt", ABC + "40 4\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 4 points, 10 to 40 Hz, step 10 Hz\n"
       "b.txt: 4 points where a.txt has 3; it goes on past a.txt's last point, from 40 Hz "
       "(b.txt:4); re-export on the same frequencies or use tellmar-stats convert --onto "
       "a.txt\n"
       "tellmar would stop: Frequency synchronization error at point 4: a.txt has no point 4 "
       "(read as 0 Hz), b.txt:4 has 40 Hz\n"},
      {"tellmar's order of comparisons: b against c before a against c",
       {{"a.txt", "10 1\n"}, {"b.txt", "10.008 1\n"}, {"c.txt", "9.992 1\n"}},
       {"a.txt", "b.txt", "c.txt"},
       1,
       "a.txt: 1 point, 10 Hz\nb.txt: 1 point, 10.008 Hz\nc.txt: 1 point, 9.992 Hz\n"
       "tellmar would stop: Frequency synchronization error at point 1: b.txt:1 has 10.008 Hz, "
       "c.txt:1 has 9.992 Hz\n"},
      {"--tol changes the diagnosis, not the verdict",
       {{"a.txt", "10 1\n"}, {"b.txt", "10.008 1\n"}},
       {"--tol", "0.001", "a.txt", "b.txt"},
       0,
       "a.txt: 1 point, 10 Hz\nb.txt: 1 point, 10.008 Hz\n"
       "b.txt: all frequencies shifted by 0.008 Hz from a.txt; re-export on the same "
       "frequencies or use tellmar-stats convert --onto a.txt\n"
       "tellmar would complete: 2 files, 1 point\n"},
      {"a missing file",
       {{"files.in", "a.txt missing.txt"}, {"a.txt", ABC}},
       {"check"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\nmissing.txt: cannot be opened: No such file or "
       "directory\n"
       "tellmar would stop: Failed to open file: missing.txt\n"},
      {"a folder",
       {},
       {"."},
       1,
       ".: cannot be opened: Is a directory\ntellmar would stop: Failed to open file: .\n"},
      {"no files.in", {}, {}, 1, "tellmar would stop: Failed to open file: files.in\n"},
      {"files.in a folder",
       {{"files.in/", ""}},
       {},
       1,
       "tellmar would stop: Failed to open file: files.in\n"},
      {"an empty files.in",
       {{"files.in", ""}},
       {},
       0,
       "tellmar would complete: 0 files, 0 points\n"},
      {"a name too long for a list",
       {{"files.in", "a.txt\nabcdefghijklmnopqrstuvwxy\nb.txt\n"}, {"a.txt", ABC}},
       {},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "abcdefghijklmnopqrstuvwxy: not read: name longer than 24 characters\n"
       "tellmar would stop: File name too long: abcdefghijklmnopqrstuvwxy\n"},
      {"the same name as an argument",
       {{"abcdefghijklmnopqrstuvwxy", ABC}},
       {"abcdefghijklmnopqrstuvwxy"},
       0,
       "abcdefghijklmnopqrstuvwxy: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "abcdefghijklmnopqrstuvwxy: a name over 24 characters, which tellmar refuses in files.in\n"
       "tellmar would complete: 1 file, 3 points\n"},
      {"too many points",
       {{"a.txt", too_many_points}},
       {"a.txt"},
       1,
       "a.txt: 2000 points, 1 to 2000 Hz, step 1 Hz\n"
       "a.txt:2001: point 2001 is past tellmar's limit of 2000 points\n"
       "tellmar would stop: Too many points in file: a.txt\n"},
      {"a list on standard input",
       {{"a.txt", ABC}},
       {"--list", "-"},
       0,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\ntellmar would complete: 1 file, 3 points\n"},
      {"control bytes in a name",
       {{"files.in", "a\x1b[2J.txt"}},
       {},
       1,
       "a\\x1b[2J.txt: cannot be opened: No such file or directory\ntellmar would stop: Failed to "
       "open file: a\\x1b[2J.txt\n"},
      {"a list that cannot be read",
       {},
       {"-l", "nowhere.in"},
       2,
       "",
       "tellmar-stats: cannot read nowhere.in: No such file or directory\n"},
      {"an unknown option", {}, {"--bogus"}, 2, "", "tellmar-stats: unknown option \"--bogus\"\n"},
      {"an unknown command",
       {},
       {"chekc"},
       2,
       "",
       "tellmar-stats: unknown command \"chekc\"; did you mean \"check\"?\n"},
      {"a list and files at once",
       {},
       {"-l", "files.in", "a.txt"},
       2,
       "",
       "tellmar-stats: FILE excludes --list\n"},
      {"a report that cannot be written",
       {{"a.txt", ABC}},
       {"a.txt", "-o", "no/such/folder/report.txt"},
       2,
       "",
       "tellmar-stats: cannot write no/such/folder/report.txt: No such file or directory\n"},
  };
  // Each scenario gets its own folder inside `expect_scenarios`, so their order here does not
  // matter.
  expect_scenarios(scenarios);
}

// The advice attached to each finding: what to delete, rename, re-save or convert, and which file
// to convert onto.
TEST(Check, SaysWhatToDoAboutEachFinding) {
  // Four points, 10 to 40 Hz, for the scenario where the other file leaves out 30 Hz.
  const std::string ABCD = ABC + "40 4\n";
  // The advice shared by every frequency mismatch. Each expectation appends "--onto" and the name
  // of the file the others are compared with, which is b.txt rather than a.txt when the first file
  // is broken.
  const std::string CONVERT = "; re-export on the same frequencies or use tellmar-stats convert ";
  std::string csv;  // a controller's CSV export: tellmar reads one point of it
  // Five lines, "10,0.01" to "50,0.01". The expected report says check reads "only 1 of 5 lines"
  // of each.
  for (int p = 1; p <= 5; ++p) csv += std::to_string(10 * p) + ",0.01\n";
  // a.txt, a two-point short.txt, then f1.txt to f20.txt, each equal to ABC: 22 files. Past 20
  // files, the 20 identical ones fold into one "20 more files alike" line.
  Files many{{"a.txt", ABC}, {"short.txt", "10 1\n20 2\n"}};
  // Kept in the same order as `many`, so the arguments name the files as they were written.
  std::vector<std::string> many_names{"a.txt", "short.txt"};
  for (int f = 1; f <= 20; ++f) {
    many.emplace_back("f" + std::to_string(f) + ".txt", ABC);
    many_names.push_back("f" + std::to_string(f) + ".txt");
  }
  std::vector<std::string> all_names = many_names;
  // Inserting at the front keeps the given order: {"check", "--all", "a.txt", "short.txt",
  // "f1.txt", ...}.
  all_names.insert(all_names.begin(), {"check", "--all"});
  // The --all report lists every file on its own line, with the same finding and verdict as the
  // folded report.
  std::string all_out =
      "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
      "short.txt: 2 points, 10 to 20 Hz, step 10 Hz\n"
      "short.txt: 2 points where a.txt has 3; it has no point at 30 Hz (a.txt:3)" +
      CONVERT + "--onto a.txt\n";
  // One line per f file, in place of the "20 more files alike" line.
  for (int f = 1; f <= 20; ++f) {
    all_out += "f" + std::to_string(f) + ".txt: 3 points, 10 to 30 Hz, step 10 Hz\n";
  }
  // The verdict is the one tellmar itself gives, at point 3, the first point short.txt lacks. It
  // does not depend on how many files are shown.
  all_out +=
      "tellmar would stop: Frequency synchronization error at point 3: a.txt:3 has 30 Hz, "
      "short.txt has no point 3 (read as 0 Hz)\n";

  // These differ from the first test in asking for the cause behind each finding: a block of
  // headers, CSV, decimal commas, a point left out or added, a byte-order mark in the list, a
  // space in a name.
  const std::vector<Scenario> scenarios = {
      {"a header block, found whole",
       {{"run02.txt", "Controller X\nRun 2\nFreq PSD\n" + ABC}},
       {"run02.txt"},
       0,
       "run02.txt: 0 points\n"
       "run02.txt:1:1: data ends at \"Controller\" (3 header lines before the data, which starts "
       "at line 4: delete lines 1 to 3)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 6 lines of run02.txt\n"},
      {"a header after a blank line",
       {{"a.txt", "\r\nFreq PSD\r\n" + ABC}},
       {"a.txt"},
       0,
       "a.txt: 0 points\n"
       "a.txt:2:1: data ends at \"Freq\" (1 header line before the data, which starts at line 3: "
       "delete line 2)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 5 lines of a.txt\n"},
      {"a CSV header is a header, not a comma between numbers",
       {{"a.txt", "Freq,PSD\n" + ABC}},
       {"a.txt"},
       0,
       "a.txt: 0 points\n"
       "a.txt:1:1: data ends at \"Freq,PSD\" (1 header line before the data, which starts at "
       "line 2: delete line 1)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 4 lines of a.txt\n"},
      {"a header and no data",
       {{"a.txt", "Freq PSD\n"}},
       {"a.txt"},
       0,
       "a.txt: 0 points\n"
       "a.txt:1:1: data ends at \"Freq\" (a header line, and no data after it)\n"
       "tellmar would complete: 1 file, 0 points, but reads only 0 of 1 line of a.txt\n"},
      {"decimal commas with exponents, tab-separated",
       {{"a.txt", "20,0\t1,23E-02\n30,0\t1,5e-3\n"}},
       {"a.txt"},
       0,
       "a.txt: 1 point, 20 Hz\n"
       "a.txt:1:3: data ends at \",0\" (a decimal comma: replace each decimal comma by a point)\n"
       "a.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "tellmar would complete: 1 file, 1 point, but reads only 1 of 2 lines of a.txt\n"},
      {"CSV: a comma between numbers",
       {{"a.txt", "20,0.01\n30,0.02\n"}},
       {"a.txt"},
       0,
       "a.txt: 1 point, 20 Hz\n"
       "a.txt:1:3: data ends at \",0.01\" (a comma between numbers: put a space between the "
       "numbers)\n"
       "a.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "tellmar would complete: 1 file, 1 point, but reads only 1 of 2 lines of a.txt\n"},
      {"a point left out",
       {{"a.txt", ABCD}, {"b.txt", "10 1\n20 2\n40 4\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 4 points, 10 to 40 Hz, step 10 Hz\n"
       "b.txt: 3 points, 10 to 40 Hz, step 15 Hz\n"
       "b.txt:2: step 10 Hz from point 1 to 2, where the file's step is 15 Hz\n"
       "b.txt: 3 points where a.txt has 4; it has no point at 30 Hz (a.txt:3)" +
           CONVERT +
           "--onto a.txt\n"
           "tellmar would stop: Frequency synchronization error at point 3: a.txt:3 has 30 Hz, "
           "b.txt:3 has 40 Hz\n"},
      {"a point more",
       {{"a.txt", ABC}, {"b.txt", "10 1\n20 2\n25 2\n30 3\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 4 points, 10 to 30 Hz, step 6.666666667 Hz\n"
       "b.txt:2: step 10 Hz from point 1 to 2, where the file's step is 6.666666667 Hz\n"
       "b.txt: 4 points where a.txt has 3; it has an extra point at 25 Hz (b.txt:3)" +
           CONVERT +
           "--onto a.txt\n"
           "tellmar would stop: Frequency synchronization error at point 3: a.txt:3 has 30 Hz, "
           "b.txt:3 has 25 Hz\n"},
      {"the end missing",
       {{"a.txt", ABC}, {"b.txt", "10 1\n"}},
       {"a.txt", "b.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: 1 point, 10 Hz\n"
       "b.txt: 1 point where a.txt has 3; it has no point from 20 Hz (a.txt:2) on" +
           CONVERT +
           "--onto a.txt\n"
           "tellmar would stop: Frequency synchronization error at point 2: a.txt:2 has 20 Hz, "
           "b.txt has no point 2 (read as 0 Hz)\n"},
      {"a list saved with a byte-order mark",
       {{"files.in",
         "\xef\xbb\xbf"
         "a.txt\n"},
        {"a.txt", ABC}},
       {},
       1,
       "files.in:1:1: the first name starts with a byte-order mark, \\xef\\xbb\\xbf (save "
       "files.in without a byte-order mark)\n"
       "\xef\xbb\xbf"
       "a.txt: cannot be opened: No such file or directory\n"
       "tellmar would stop: Failed to open file: \xef\xbb\xbf"
       "a.txt\n"},
      {"a name with a space",
       {{"files.in", "a.txt\nrun 05.txt\n"}, {"a.txt", ABC}, {"run 05.txt", ABC}},
       {},
       1,
       "files.in:2:1: \"run\" and \"05.txt\" do not exist, \"run 05.txt\" does (a name with a "
       "space? tellmar splits names at white space: rename the file without it)\n"
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "run: cannot be opened: No such file or directory\n"
       "05.txt: cannot be opened: No such file or directory\n"
       "tellmar would stop: Failed to open file: run\n"},
      {"tellmar completes but reads little",
       {{"c1.txt", csv}, {"c2.txt", csv}, {"c3.txt", csv}},
       {"c1.txt", "c2.txt", "c3.txt"},
       0,
       "c1.txt: 1 point, 10 Hz\n"
       "c1.txt:1:3: data ends at \",0.01\" (a comma between numbers: put a space between the "
       "numbers)\n"
       "c1.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "c2.txt: 1 point, 10 Hz\n"
       "c2.txt:1:3: data ends at \",0.01\" (a comma between numbers: put a space between the "
       "numbers)\n"
       "c2.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "c3.txt: 1 point, 10 Hz\n"
       "c3.txt:1:3: data ends at \",0.01\" (a comma between numbers: put a space between the "
       "numbers)\n"
       "c3.txt:1:3: amplitude missing at point 1 (read as 0)\n"
       "tellmar would complete: 3 files, 1 point, but reads only 1 of 5 lines of c1.txt (and of "
       "2 more files)\n"},
      {"--strict: a finding fails a run tellmar completes",
       {{"a.txt", ABC + "end\n"}},
       {"check", "--strict", "a.txt"},
       1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "a.txt:4:1: data ends at \"end\"\n"
       "tellmar would complete: 1 file, 3 points, but reads only 3 of 4 lines of a.txt\n"},
      {"--strict: no finding, no failure",
       {{"a.txt", ABC}},
       {"check", "--strict", "a.txt"},
       0,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\ntellmar would complete: 1 file, 3 points\n"},
      {"the first file broken: the others are compared with the first read whole",
       {{"a.txt", "Freq PSD\n" + ABC}, {"b.txt", ABC}, {"c.txt", ABC}, {"d.txt", "10 1\n20 2\n"}},
       {"a.txt", "b.txt", "c.txt", "d.txt"},
       1,
       "a.txt: 0 points\n"
       "a.txt:1:1: data ends at \"Freq\" (1 header line before the data, which starts at line 2: "
       "delete line 1)\n"
       "b.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "b.txt: the first file read whole; the others are compared with it\n"
       "c.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "d.txt: 2 points, 10 to 20 Hz, step 10 Hz\n"
       "d.txt: 2 points where b.txt has 3; it has no point at 30 Hz (b.txt:3)" +
           CONVERT +
           "--onto b.txt\n"
           "tellmar would stop: Frequency synchronization error at point 1: a.txt has no point 1 "
           "(read as 0 Hz), b.txt:1 has 10 Hz\n"},
      {"more than 20 files: those alike fold into one line", many, many_names, 1,
       "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
       "short.txt: 2 points, 10 to 20 Hz, step 10 Hz\n"
       "short.txt: 2 points where a.txt has 3; it has no point at 30 Hz (a.txt:3)" +
           CONVERT +
           "--onto a.txt\n"
           "20 more files alike: 3 points, 10 to 30 Hz, step 10 Hz\n"
           "tellmar would stop: Frequency synchronization error at point 3: a.txt:3 has 30 Hz, "
           "short.txt has no point 3 (read as 0 Hz)\n"},
      {"--all shows every file", many, all_names, 1, all_out},
  };
  // Same helper, so each scenario again gets its own folder and both outputs are compared whole.
  expect_scenarios(scenarios);
}

// With -o, the report goes to the named file and stdout stays empty, even when the verdict is
// "stop".
TEST(Check, WritesTheReportWhereAsked) {
  std::string names;
  // f runs from 0 to 400 inclusive: 401 names, one more than the 400 the expected report allows.
  // They all name the same file.
  for (int f = 0; f <= 400; ++f) names += "a.txt\n";
  const testing::TempDir dir;
  dir.write("files.in", names);
  // One point at 1 Hz, so each listed file reads as "1 point, 1 Hz".
  dir.write("a.txt", "1 1\n");
  // No list or file argument, so check reads the files.in written above.
  const testing::StatsRun run = testing::run_stats(dir.path(), {"-o", "report.txt"});
  EXPECT_EQ(run.status, 1);
  // Nothing goes to stdout; the whole report is in report.txt.
  EXPECT_EQ(run.out, "");
  std::string report = dir.read("report.txt");
  // The report is put through `read_as_native_text` before it is compared with the "\n"-ended
  // expectation below.
  testing::read_as_native_text(report);
  // 400 names are checked: one is shown and 399 fold into "more files alike". The 401st is the one
  // too many that stops tellmar.
  EXPECT_EQ(report,
            "a.txt: 1 point, 1 Hz\n"
            "399 more files alike: 1 point, 1 Hz\n"
            "more than 400 names: a.txt is one too many\n"
            "tellmar would stop: Too many files listed in files.in\n");
}

// A device is written in place: renamed over, it would be gone (and the test runs as root).
TEST(Check, WritesIntoADeviceWithoutReplacingIt) {
  // The symlink target below exists only on a POSIX system.
  if (testing::through_runner()) GTEST_SKIP() << "no /dev/stdout for a Windows program";
  const testing::TempDir dir;
  dir.write("a.txt", ABC);
  // out points at the test's own stdout, so a report written through the link lands in run.out.
  std::filesystem::create_symlink("/dev/stdout", dir.path() / "out");
  const testing::StatsRun run = testing::run_stats(dir.path(), {"a.txt", "-o", "out"});
  // The report shows up on stdout, so it was written through the link.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "a.txt: 3 points, 10 to 30 Hz, step 10 Hz\ntellmar would complete: 1 file, 3 points\n");
  // Still a symlink after the run: the report went through it and did not replace it.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "out"));
}

// cmd.exe leaves wildcards to the program; a POSIX shell expands them before it starts.
TEST(Check, ExpandsWildcardsOnWindows) {
  // Under a POSIX shell the pattern would already be expanded, so this only tests something under
  // the runner.
  if (!testing::through_runner()) GTEST_SKIP() << "the shell expands wildcards here";
  const testing::TempDir dir;
  dir.write("run1.txt", ABC);
  dir.write("run2.txt", ABC);
  // other.txt does not match "run*.txt", so it must not appear in the report.
  dir.write("other.txt", ABC);
  const testing::StatsRun run = testing::run_stats(dir.path(), {"check", "run*.txt"});
  EXPECT_EQ(run.status, 0);
  // run1.txt comes before run2.txt; the expected report fixes that order.
  EXPECT_EQ(run.out,
            "run1.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
            "run2.txt: 3 points, 10 to 30 Hz, step 10 Hz\n"
            "tellmar would complete: 2 files, 3 points\n");
}

// tellmar's own verdict on a random set: what its console said after the banner, reduced to the
// words check repeats ("Failed to open file: b.txt"), and its exit status.
std::string tellmar_words(const std::string& console) {
  // Everything up to and including the first occurrence of this prompt is dropped; the verdict
  // follows it.
  const std::string last_prompt = "Press any key to continue.\n\n";
  std::string said = console.substr(console.find(last_prompt) + last_prompt.size());
  // A starts-with test: rfind from position 0 can only match at 0.
  if (said.rfind("\n\n Calculation complete.", 0) == 0) return "complete";
  // Drops the leading space and everything from " \n" on: " Failed to open file: b.txt \n" gives
  // "Failed to open file: b.txt".
  said = said.substr(1, said.find(" \n") - 1);  // " MESSAGE \n"
  // Cuts off a trailing " (at most ...)", which check's verdict line leaves out.
  return said.substr(0, said.find(" (at most"));
}

// The verdict words of check's report, in the form `tellmar_words` gives, so the two can be
// compared.
std::string check_words(const std::string& out) {
  // Searching back from the second-last character skips the final newline and finds the one before
  // the last line. For "a.txt: ...\ntellmar would stop: Failed to open file: run\n", `last` is the
  // whole verdict line.
  const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
  if (last.rfind("tellmar would complete", 0) == 0) return "complete";
  std::string said = last.substr(std::string("tellmar would stop: ").size());
  // Drops the line's trailing newline.
  said.pop_back();
  // 31 characters is exactly "Frequency synchronization error". The point and file details are
  // cut, so check and tellmar need only agree on the kind of error here.
  if (said.rfind("Frequency synchronization error", 0) == 0) return said.substr(0, 31);
  return said;
}

// Random sets built from the findings both programs meet: long names, missing files, headers,
// shifted, nudged or uneven frequencies, commas, CRLF lists. Check's verdict and status must match
// tellmar's.
TEST(Check, AgreesWithTellmarOnRandomSets) {
  // A fixed seed gives the same sets on every run. Every draw comes from this one generator, so
  // adding, removing or reordering a `chance` call changes all the sets after it.
  std::mt19937 random(20261212);
  // Fewer sets under the runner, since each set runs both programs once.
  const int sets = testing::through_runner() ? 25 : 300;
  // True with probability percent/100: a draw from 0 to 99 is below `percent`. chance(3) holds for
  // draws 0, 1 and 2.
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  for (int set = 0; set < sets; ++set) {
    const testing::TempDir dir;
    // Each set has 1 to 5 files of 1 to 6 points.
    const int files = std::uniform_int_distribution<int>(1, 5)(random);
    const int points = std::uniform_int_distribution<int>(1, 6)(random);
    std::string list;
    for (int f = 0; f < files; ++f) {
      std::string name = "f" + std::to_string(f) + ".txt";
      // 3% of names are longer than 24 characters, the limit tellmar refuses in files.in. Two
      // files in a set can draw this same name.
      if (chance(3)) name = "a_name_longer_than_24_chars.txt";
      // The list's line endings vary between LF and CRLF, name by name.
      list += name + (chance(50) ? "\n" : "\r\n");
      // The name stays in the list but no file is written, so both programs meet a file that
      // cannot be opened.
      if (chance(4)) continue;  // a missing file
      std::string curve;
      if (chance(5)) curve += "Freq PSD\n";
      // 10% of files are shifted as a whole by -0.02, 0 or +0.02 Hz.
      const double shift =
          chance(10) ? 0.02 * std::uniform_int_distribution<int>(-1, 1)(random) : 0.0;
      // 10% of files have one point fewer or one more than the set's count. With one point and a
      // draw of -1, that gives a file with no points.
      const int length =
          chance(10) ? points + std::uniform_int_distribution<int>(-1, 1)(random) : points;
      for (int p = 0; p < length; ++p) {
        double frequency = 10.0 * (p + 1) + shift;
        // 3% of single points are nudged by 0.005 or 0.0101 Hz.
        if (chance(3)) frequency += chance(50) ? 0.005 : 0.0101;
        // std::to_string writes six decimals ("10.005000"). 3% of lines use a comma instead of a
        // space between the numbers.
        curve += std::to_string(frequency) + (chance(3) ? "," : " ") + "1e-3\n";
      }
      dir.write(name, curve);
    }
    // Written after the curves, with the names in the order drawn, so files.in drives both
    // programs.
    dir.write("files.in", list);
    const testing::StatsRun check = testing::run_stats(dir.path(), {});
    // tellmar itself runs in the same folder, on the same files.in.
    const testing::ProgramRun tellmar = testing::run_program(dir.path());
    // The first disagreeing set stops the test and prints its list and both outputs, so it can be
    // rebuilt by hand.
    ASSERT_EQ(check_words(check.out), tellmar_words(tellmar.output)) << list << "\n"
                                                                     << check.out << "\n"
                                                                     << tellmar.output;
    // Any nonzero exit of tellmar counts as check's status 1.
    ASSERT_EQ(check.status, tellmar.status == 0 ? 0 : 1) << list << check.out;
  }
}

}  // namespace
}  // namespace tellmar
