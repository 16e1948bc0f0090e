// tellmar-stats convert, run as users run it: exports in a fresh folder, then check and tellmar
// on what it wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/stats_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

using testing::run_stats;
using testing::StatsRun;
using testing::TempDir;

// The numbers of a text, in order, as the C library reads them.
std::vector<double> numbers_in(const std::string& text) {
  // Each whitespace-separated token goes through strtod with no end pointer, so a word that is not
  // a number, such as a header's "Frequency", yields 0.0 instead of being skipped. Callers
  // therefore use it on outputs that should hold numbers only, and check the count first.
  std::istringstream in(text);
  std::vector<double> numbers;
  std::string token;
  while (in >> token) numbers.push_back(std::strtod(token.c_str(), nullptr));
  return numbers;
}

// A UFF file of one text dataset 58: a PSD as complex single values on an uneven abscissa, as a
// controller exports it (6E13.5: two points of abscissa, real and imaginary part a line).
std::string controller_uff(int last_hz, double amplitude) {
  // Builds the dataset record by record: the -1 and 58 opener, the text header lines, and the
  // record whose first field is the function type. The refusal test later rewrites that field from
  // 9 to 12.
  std::string text =
      "    -1\n    58\nPSD control\nNONE\n12-Dec-26\nNONE\nNONE\n"
      "    9         1    0         0 CONTROL            1   3 CONTROL            1   3\n";
  char line[128];
  // The second integer is the point count, last_hz + 1, because the abscissa runs from 0 through
  // last_hz. With last_hz 3200 that is 3201 lines, which becomes the 3200 points reported once the
  // 0 Hz line is dropped.
  std::snprintf(line, sizeof line, "%10d%10d%10d%13.5E%13.5E%13.5E\n", 5, last_hz + 1, 0, 0.0, 0.0,
                0.0);
  text += line;
  text += "        18    0    0    0 Frequency            Hz                  \n";
  text += "        12    0    0    0 PSD                  g^2                 \n";
  text += "        18    0    0    0 Frequency            Hz                  \n";
  text += "         0    0    0    0 NONE                 NONE                \n";
  // Each point adds three 13-character fields: abscissa, real amplitude and a zero imaginary part.
  // A line break follows every odd hz and the last point, so a full line holds two points. For
  // last_hz 4 that gives lines for 0 and 1, then 2 and 3, then 4 alone.
  for (int hz = 0; hz <= last_hz; ++hz) {
    std::snprintf(line, sizeof line, "%13.5E%13.5E%13.5E", static_cast<double>(hz), amplitude, 0.0);
    text += line;
    if (hz % 2 == 1 || hz == last_hz) text += '\n';
  }
  // The closing -1 ends the dataset, so concatenating two calls yields a file with two datasets,
  // as two.uff does below.
  return text + "    -1\n";
}

// Exports of one campaign on 20, 40, 60, 80 Hz as controllers and programs write them; the
// amplitudes of row r at point p are (r + 1) / 100 + (p + 1) / 1000.
TEST(ConvertCommand, ExportsReadByCheckAndTellmar) {
  // found is the detection summary the command must report for that input, checked word for word
  // in the error stream.
  struct Row {
    const char* name;
    const char* bytes;
    const char* found;
  };
  const Row rows[] = {
      {"title.txt",
       "Random vibration test\nDate: 12/03/2026 10:22\nFrequency (Hz)  PSD (g2/Hz)\n"
       "20 0.011\n40 0.012\n60 0.013\n80 0.014\n",
       "3 header lines, delimiter white space"},
      {"comma.csv", "Frequency,PSD\nHz,g2/Hz\n20,0.021\n40,0.022\n60,0.023\n80,0.024\n",
       "2 header lines, delimiter ','"},
      {"semicolon.csv",
       "\xEF\xBB\xBF"
       "Freq [Hz];ASD [g2/Hz]\r\n20;0,031\r\n40;0,032\r\n60;0,033\r\n80;0,034\r\n",
       "byte order mark, 1 header line, delimiter ';', decimal comma, CR LF"},
      {"tabs.txt",
       "f\tpsd\n20\t0.041\n40\t0.042\n60\t0.043\n80\t0.044\n\n[Settings]\nAverages=40\n"
       "Resolution=20 Hz\n",
       "1 header line, delimiter tab, trailing block of 3 lines from line 7 left"},
      {"spaced decimal.txt", "20,0 0,051\n40,0 0,052\n60,0 0,053\n80,0 0,054\n",
       "0 header lines, delimiter white space, decimal comma"},
      {"end.dat", "20 0.061\n40 0.062\n60 0.063\n80 0.064\nEnd of data\nRMS 1.2 g\n",
       "0 header lines, delimiter white space, trailing block of 2 lines from line 5 left"},
  };
  // Everything below runs inside this fresh folder, and the relative input names resolve against
  // it.
  const TempDir dir;
  std::vector<std::string> arguments = {"convert", "--outdir", "campaign"};
  for (const Row& r : rows) {
    dir.write(r.name, r.bytes);
    arguments.push_back(r.name);
  }
  const StatsRun run = run_stats(dir.path(), arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  // "spaced decimal" has white space: every output is numbered.
  std::string err;
  std::string list;
  // One expected report line and one list entry per input, in argument order. Output names are
  // numbered psd001 to psd006 by row index.
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const std::string name = "psd00" + std::to_string(r + 1) + ".txt";
    err += std::string("tellmar-stats: ") + rows[r].name + ": " + rows[r].found +
           ", 4 points from 20 to 80 Hz -> " + name + "\n";
    list += name + "\n";
  }
  EXPECT_EQ(run.err, err);
  const std::filesystem::path campaign = dir.path() / "campaign";
  EXPECT_EQ(testing::read_file(campaign / "files.in"), list);

  // check runs from inside campaign, so it reads the files.in and outputs that convert just wrote
  // there.
  const StatsRun check = run_stats(campaign, {"check"});
  EXPECT_EQ(check.status, 0) << check.err;
  std::string report;
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    report += "psd00" + std::to_string(r + 1) + ".txt: 4 points, 20 to 80 Hz, step 20 Hz\n";
  }
  // Six files, each with the same 4-point grid from the conversion above.
  report += "tellmar would complete: 6 files, 4 points\n";
  EXPECT_EQ(check.out, report);

  const testing::ProgramRun tellmar = testing::run_program(campaign);
  ASSERT_EQ(tellmar.status, 0);
  // Four points with a frequency and a value each give 8 numbers.
  const std::vector<double> average = numbers_in(testing::read_file(campaign / "average_psd.txt"));
  ASSERT_EQ(average.size(), 8U);
  for (std::size_t p = 0; p < 4; ++p) {
    // The mean of (r + 1) / 100 + (p + 1) / 1000 over r = 0..5: 0.035 + (p + 1) / 1000.
    const auto point = static_cast<double>(p + 1);
    // Frequencies must come through exactly: p = 0 gives 20 Hz, p = 3 gives 80 Hz.
    EXPECT_EQ(average[2 * p], 20.0 * point);
    // For p = 0 the expected value is 0.035 + 0.001 = 0.036. A tolerance is used because the
    // average is read back from printed text.
    EXPECT_NEAR(average[2 * p + 1], 0.035 + point / 1000.0, 5e-7) << p;
  }
}

// Without --outdir, outputs and files.in would land next to the input in dir itself.
TEST(ConvertCommand, ControllerUffNeedsARange) {
  const TempDir dir;
  dir.write("export.uff", controller_uff(3200, 0.04));
  // 3201 abscissa lines exceed the 2000-point limit, so the command exits with status 1 and writes
  // nothing, as the has() checks confirm.
  const StatsRun refused = run_stats(dir.path(), {"convert", "export.uff"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "tellmar-stats: export.uff dataset 1: 3200 points; tellmar takes at most 2000 (keep a "
            "band with --range F1:F2, or a grid with --onto FILE)\n");
  EXPECT_FALSE(dir.has("export.txt"));
  EXPECT_FALSE(dir.has("files.in"));

  // The range 20:2000 is inclusive at both ends on a 1 Hz abscissa: 2000 - 20 + 1 = 1981 points.
  const StatsRun run = run_stats(dir.path(), {"convert", "--range", "20:2000", "export.uff"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "tellmar-stats: export.uff dataset 1: function type 9 (power spectral density), "
            "complex single, uneven, units Hz, g^2/Hz, 0 Hz line dropped, 1981 points from 20 to "
            "2000 Hz -> export.txt\n");
  EXPECT_EQ(dir.read("files.in"), "export.txt\n");
  const std::vector<double> numbers = numbers_in(dir.read("export.txt"));
  ASSERT_EQ(numbers.size(), 2U * 1981);
  for (std::size_t p = 0; p < 1981; ++p) {
    ASSERT_EQ(numbers[2 * p], 20.0 + static_cast<double>(p));
    // Exact equality holds because 0.04 written as 4.00000E-02 and passed through the output
    // parses back to the same double as the literal.
    ASSERT_EQ(numbers[2 * p + 1], 0.04);
  }
  const StatsRun check = run_stats(dir.path(), {"check"});
  EXPECT_EQ(check.out,
            "export.txt: 1981 points, 20 to 2000 Hz, step 1 Hz\n"
            "tellmar would complete: 1 file, 1981 points\n");
}

// Values by hand: a is f / 10 through (10, 1), (100, 10), (1000, 100); b is f / 5 from 20 to
// 2000 Hz. --common keeps a's 100 and 1000 Hz, the range both cover.
TEST(ConvertCommand, OntoAndCommonGrids) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<double> a;
    std::vector<double> b;
  };
  // Onto the grid, a at 50 Hz lies between (10, 1) and (100, 10), giving 5, while b = 50 / 5 = 10.
  // In the last row the common range 20 to 2000 meets 10:500, which leaves only a's 100 Hz.
  const Row rows[] = {
      {{"--common"}, {100, 10, 1000, 100}, {100, 20, 1000, 200}},
      {{"--onto", "grid.txt"}, {50, 5, 500, 50}, {50, 10, 500, 100}},
      {{"--onto", "grid.txt", "--range", "100:600"}, {500, 50}, {500, 100}},  // on the grid
      {{"--common", "--range", "10:500"}, {100, 10}, {100, 20}},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n100 10\n1000 100\n");
    dir.write("b.txt", "20 4\n2000 400\n");
    // The grid file begins with a header line, so --onto must accept headed files and use only
    // their frequency column.
    dir.write("grid.txt", "Frequency Hz\n50 0\n500 0\n");
    std::vector<std::string> arguments = {"convert", "--outdir", "out", "a.txt", "b.txt"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, expected] :
         {std::pair{"out/a.txt", r.a}, std::pair{"out/b.txt", r.b}}) {
      const std::vector<double> numbers = numbers_in(dir.read(name));
      ASSERT_EQ(numbers.size(), expected.size()) << name;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        // The tolerance is relative to each expected value, so large and small numbers are held to
        // the same precision.
        EXPECT_NEAR(numbers[i], expected[i], 1e-12 * expected[i]) << name << " " << i;
      }
    }
  }
}

// Every row must exit with status 1 and leave no out folder, so each refusal comes before anything
// is created.
TEST(ConvertCommand, RefusesWhatCannotGiveFiles) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Rows, in order: an input without numbers; plain text forced through the UFF reader; a grid
  // point at 5000 Hz outside a's 10 to 1000 Hz, which is refused, not extrapolated; a range that
  // holds no point; a falling abscissa, which the resampling options refuse; and a dataset of a
  // non-PSD type.
  const Row rows[] = {
      {{"none.txt"}, 1, "none.txt: no numeric data"},
      {{"--from", "uff", "a.txt"}, 1, "a.txt: line 1: no -1 opening a dataset"},
      {{"--onto", "grid.txt", "a.txt"},
       1,
       "a.txt: 5000 Hz is outside its frequencies 10 to 1000 Hz (--common takes the range all "
       "curves cover)"},
      {{"--range", "2000:3000", "a.txt"}, 1, "a.txt: no point inside --range 2000:3000"},
      {{"--common", "falls.txt"},
       1,
       "falls.txt: frequency 5 at point 2 does not rise; --onto and --common need rising "
       "frequencies"},
      {{"spectrum.uff"},
       1,
       "spectrum.uff: dataset 1: function type 12 (spectrum) is not a PSD; convert takes types 9 "
       "(power spectral density) and 2 (auto spectrum)"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n100 10\n1000 100\n");
    dir.write("none.txt", "no data here\n");
    dir.write("falls.txt", "10 1\n5 1\n");
    dir.write("grid.txt", "100 1\n5000 1\n");
    std::string spectrum = controller_uff(4, 0.5);
    // This swaps the first five characters of the function type record from "    9" to "   12". If
    // the pattern were missing, find would return npos and replace would throw.
    spectrum.replace(spectrum.find("    9         1"), 5, "   12");
    dir.write("spectrum.uff", spectrum);
    std::vector<std::string> arguments = {"convert", "--outdir", "out"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    EXPECT_EQ(run.status, r.status) << r.err;
    EXPECT_EQ(run.err, "tellmar-stats: " + r.err + "\n");
    // A refused run must not even create the output folder.
    EXPECT_FALSE(dir.has("out")) << r.err;
  }
}

TEST(ConvertCommand, NamesAndTheList) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> written;  // in the order of the list
    std::string list_at;
    std::string list;
  };
  // Rows, in order: distinct stems keep their names, and b.csv becomes b.txt; two inputs with the
  // same stem switch every output to numbered names; a stem too long to fit also forces numbering;
  // one UFF file with two datasets yields two outputs; ## gives two zero-padded digits; and --list
  // outside the outdir holds out/a.txt, a path that includes the folder.
  const Row rows[] = {
      {{"a.txt", "b.csv"}, {"a.txt", "b.txt"}, "out/files.in", "a.txt\nb.txt\n"},
      {{"a.txt", "dir/a.txt"},
       {"psd001.txt", "psd002.txt"},
       "out/files.in",
       "psd001.txt\npsd002.txt\n"},  // two stems alike
      {{"a.txt", "a_name_of_twenty_one_.csv"},
       {"psd001.txt", "psd002.txt"},
       "out/files.in",
       "psd001.txt\npsd002.txt\n"},  // a stem of 21 characters and .txt is over 24
      {{"two.uff"}, {"psd001.txt", "psd002.txt"}, "out/files.in", "psd001.txt\npsd002.txt\n"},
      {{"--names", "run##.txt", "a.txt", "b.csv"},
       {"run01.txt", "run02.txt"},
       "out/files.in",
       "run01.txt\nrun02.txt\n"},
      {{"--list", "set.in", "a.txt"}, {"a.txt"}, "set.in", "out/a.txt\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n");
    dir.write("b.csv", "10,1\n20,2\n");
    std::filesystem::create_directory(dir.path() / "dir");
    dir.write("dir/a.txt", "10 1\n20 2\n");
    dir.write("a_name_of_twenty_one_.csv", "10,1\n20,2\n");
    // Two datasets in one file, with amplitudes 0.5 and 0.25, each on 0 to 3 Hz.
    dir.write("two.uff", controller_uff(3, 0.5) + controller_uff(3, 0.25));
    std::vector<std::string> arguments = {"convert", "--outdir", "out"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& name : r.written) EXPECT_TRUE(dir.has("out/" + name)) << name;
    // The list must name the outputs in the order given by written.
    EXPECT_EQ(dir.read(r.list_at), r.list);
  }
}

TEST(ConvertCommand, NothingOverwrittenWithoutForceAndAnInputNever) {
  const TempDir dir;
  dir.write("a.txt", "10 1\n20 2\n");
  dir.write("b.csv", "10,3\n20,4\n");
  ASSERT_EQ(run_stats(dir.path(), {"convert", "--outdir", "out", "a.txt", "b.csv"}).status, 0);
  // b.csv changes, so a replaced out/b.txt would show 10 5 instead of 10 3.
  dir.write("b.csv", "10,5\n20,6\n");
  const StatsRun again = run_stats(dir.path(), {"convert", "--outdir", "out", "a.txt", "b.csv"});
  // Status 2 names only the first existing output, out/a.txt. out/b.txt keeps its old content, so
  // the check runs before any write.
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "tellmar-stats: out/a.txt exists; --force replaces it\n");
  EXPECT_EQ(dir.read("out/b.txt"), "10 3\n20 4\n");
  const StatsRun forced =
      run_stats(dir.path(), {"convert", "--force", "--outdir", "out", "a.txt", "b.csv"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(dir.read("out/b.txt"), "10 5\n20 6\n");

  // a.txt would be written over itself: refused, --force or not.
  for (const bool force : {false, true}) {
    // Without --outdir, a.txt converts to a.txt in the same folder, which is its own input.
    // --force does not override this refusal, and b.txt and files.in stay unwritten.
    std::vector<std::string> arguments = {"convert", "a.txt", "b.csv"};
    if (force) arguments.insert(arguments.begin() + 1, "--force");
    const StatsRun run = run_stats(dir.path(), arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tellmar-stats: a.txt is one of the input files\n");
    EXPECT_EQ(dir.read("a.txt"), "10 1\n20 2\n");
    EXPECT_FALSE(dir.has("b.txt"));
    EXPECT_FALSE(dir.has("files.in"));
  }
  // Here the list file itself would replace an input, and that is refused the same way.
  const StatsRun list = run_stats(
      dir.path(), {"convert", "--force", "--outdir", "out", "--list", "b.csv", "a.txt", "b.csv"});
  EXPECT_EQ(list.status, 2);
  EXPECT_EQ(list.err, "tellmar-stats: b.csv is one of the input files\n");
}

TEST(ConvertCommand, AllOutputsOrNone) {
  const TempDir dir;
  dir.write("a.txt", "10 1\n20 2\n");
  dir.write("b.txt", "10 3\n20 4\n");
  // A folder at out/b.txt makes that one output impossible to write while out/a.txt could still be
  // written.
  std::filesystem::create_directories(dir.path() / "out" / "b.txt");  // no file can go there
  const StatsRun run =
      run_stats(dir.path(), {"convert", "--force", "--outdir", "out", "a.txt", "b.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tellmar-stats: cannot write out/b.txt: Is a directory\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out")) {
    left.push_back(entry.path().filename().string());
  }
  // Only the blocking folder remains, with no out/a.txt, so a partial conversion leaves no outputs
  // behind.
  EXPECT_EQ(left, std::vector<std::string>{"b.txt"});
}

TEST(ConvertCommand, HostileValues) {
  struct Row {
    std::vector<std::string> arguments;
    std::string err;
    bool posix_only = false;
  };
  // One message covers every malformed range: NaN, infinity, an overflowing 1e999, a negative
  // start, a reversed pair, an empty value and a missing second part.
  const std::string range =
      "--range: takes F1:F2, two finite frequencies in Hz with 0 <= F1 < "
      "F2, as 20:2000";
  const std::string columns =
      "--columns: takes F,A: two different column numbers from 1 to 1000, as 1,2";
  const std::string skip = "--skip: takes N, a whole number of lines from 0 to 1000000";
  // 1e999 overflows to infinity and 1e-320 is a nonzero fraction, so both fail the whole-number
  // and bounds rules for --columns and --skip. An empty --names fails the one-run-of-# rule, not
  // the empty-name rule.
  const Row rows[] = {
      {{"--range", "nan:2000", "a.txt"}, range},
      {{"--range", "20:inf", "a.txt"}, range},
      {{"--range", "20:1e999", "a.txt"}, range},
      {{"--range", "-1:2000", "a.txt"}, range},
      {{"--range", "2000:20", "a.txt"}, range},
      {{"--range", "", "a.txt"}, range},
      {{"--range", "20", "a.txt"}, range},
      {{"--columns", "0,1", "a.txt"}, columns},
      {{"--columns", "1,1", "a.txt"}, columns},
      {{"--columns", "1e999,2", "a.txt"}, columns},
      {{"--columns", "-1,2", "a.txt"}, columns},
      {{"--columns", "", "a.txt"}, columns},
      {{"--skip", "-1", "a.txt"}, skip},
      {{"--skip", "nan", "a.txt"}, skip},
      {{"--skip", "1e999", "a.txt"}, skip},
      {{"--skip", "1e-320", "a.txt"}, skip},
      {{"--skip", "", "a.txt"}, skip},
      {{"--names", "run.txt", "a.txt"}, "--names: takes a name with one run of #, as run###.txt"},
      {{"--names", "a b #.txt", "a.txt"},
       "--names gives a b 1.txt, not a name tellmar takes (at most 24 characters, no white space "
       "or folder)"},
      {{"--names", "sub/#.txt", "a.txt"},
       "--names gives sub/1.txt, not a name tellmar takes (at most 24 characters, no white space "
       "or folder)"},
      {{"adir"}, "cannot read adir: Is a directory"},
      {{"missing.txt"}, "cannot read missing.txt: No such file or directory"},
      {{""}, "cannot read : No such file or directory"},
      {{"fifo"}, "cannot read fifo: not a regular file", true},
      {{"/dev/null"}, "cannot read /dev/null: not a regular file", true},
      {{"--onto", "adir", "a.txt"}, "cannot read adir: Is a directory"},
      {{"--outdir", "a.txt", "b.txt"}, "cannot make the folder a.txt: Not a directory", true},
      {{"--outdir", "", "b.txt"}, "--outdir: an empty name"},
      {{"--list", "", "b.txt"}, "--list: an empty name"},
      {{"--onto", "", "b.txt"}, "--onto: an empty name"},
      {{"--names", "", "b.txt"}, "--names: takes a name with one run of #, as run###.txt"},
      {{"--columns", "1e-320,2", "a.txt"}, columns},
      {{"--columns", "nan,2", "a.txt"}, columns},
      {{"--outdir", "out", "--list", "adir", "b.txt"}, "adir exists; --force replaces it"},
      {{"--force", "--outdir", "out", "--list", "adir", "b.txt"},
       "cannot write adir: Is a directory"},
  };
  // Every row must exit with status 2, print exactly its message and write no files.in.
  for (const Row& r : rows) {
    // Rows marked posix_only are skipped under testing::through_runner.
    if (r.posix_only && testing::through_runner()) continue;
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n");
    dir.write("b.txt", "10 1\n20 2\n");
    std::filesystem::create_directory(dir.path() / "adir");
    // A fresh FIFO in each folder gives the not-a-regular-file row something to open.
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::vector<std::string> arguments = {"convert"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    EXPECT_EQ(run.status, 2) << r.err;
    EXPECT_EQ(run.err, "tellmar-stats: " + r.err + "\n");
    EXPECT_FALSE(dir.has("files.in")) << r.err;
  }
}

// Values at the edges that are still values: a subnormal lower edge is above 0.
TEST(ConvertCommand, EdgeValuesThatAreValues) {
  struct Row {
    std::vector<std::string> arguments;
    std::string written;
  };
  // 1e-320 is subnormal but above 0, so the range is valid and keeps only the 10 Hz point. 1e308
  // is finite, so 0:1e308 keeps both points. --columns 2,1 swaps which column is read as
  // frequency.
  const Row rows[] = {
      {{"--range", "1e-320:15"}, "10 1\n"},
      {{"--range", "0:1e308"}, "10 1\n20 2\n"},
      {{"--skip", "0"}, "10 1\n20 2\n"},
      {{"--skip", "1"}, "20 2\n"},  // the first line passed over as a header
      {{"--columns", "2,1"}, "1 10\n2 20\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n");
    std::vector<std::string> arguments = {"convert", "--outdir", "out"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    arguments.push_back("a.txt");
    const StatsRun run = run_stats(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The first option names the failing row in the message.
    EXPECT_EQ(dir.read("out/a.txt"), r.written) << r.arguments[0];
  }
}

TEST(ConvertCommand, ASymlinkedInputIsReadThroughItsLink) {
  if (testing::through_runner()) GTEST_SKIP() << "POSIX links";
  const TempDir dir;
  dir.write("data.csv", "10,1\n20,2\n");
  // The link is relative, so it resolves inside dir to data.csv.
  std::filesystem::create_symlink("data.csv", dir.path() / "link.csv");
  const StatsRun run = run_stats(dir.path(), {"convert", "--outdir", "out", "link.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The output name comes from the link's stem, not the target's, so link.csv gives link.txt with
  // the target's data.
  EXPECT_EQ(dir.read("out/link.txt"), "10 1\n20 2\n");
}

}  // namespace
}  // namespace tellmar
