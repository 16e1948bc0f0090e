// tellmar-stats table, run as users run it: the built program in a fresh folder of small files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// Logs -2 and 0 at 10 Hz, 0 and 2 at 20 Hz: every statistic below is exact by hand.
void write_pair(const TempDir& dir) {
  // Logs -2 and 0 at 10 Hz give mean 0.505 and gmean 10^-1 = 0.1; logs 0 and 2 at 20 Hz give mean
  // 50.5 and gmean 10.
  dir.write("a.txt", "10 0.01\n20 1\n");
  dir.write("b.txt", "10 1\n20 100\n");
}

// Copies the bundled examples into the fresh folder; std::filesystem::copy_file throws if a name
// already exists.
void copy_examples(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(TELLMAR_EXAMPLES)) {
    std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
}

// tellmar's own average_psd.txt for the files of `dir`.
std::string tellmar_average(const TempDir& dir) {
  // Runs tellmar itself in the folder and returns the average_psd.txt it writes there, for byte
  // comparison.
  const testing::ProgramRun run = testing::run_program(dir.path());
  EXPECT_EQ(run.status, 0);
  return dir.read("average_psd.txt");
}

TEST(TableCommand, FormatsByHand) {
  struct Row {
    std::vector<std::string> arguments;
    std::string out;
  };
  // Each row: arguments and the whole expected standard output.
  const Row rows[] = {
      {{"table", "--stats", "mean,gmean,min,max", "--format", "csv", "a.txt", "b.txt"},
       "freq_hz,mean,gmean,min,max\n"
       "10,0.505,0.1,0.01,1\n"
       "20,50.5,10,1,100\n"},
      {{"table", "--stats", "max,mean", "a.txt", "b.txt"},
       "# tellmar-stats 1.0\n"
       "# tellmar-stats table --stats max,mean a.txt b.txt\n"
       "# 2 files, 2 points\n"
       "# max: largest value, the upper envelope\n"
       "# mean: arithmetic mean, as tellmar's average\n"
       "freq_hz  max  mean\n"
       "10       1    0.505\n"
       "20       100  50.5\n"},
      {{"table", "--stats", "gmean", "--format", "tellmar", "a.txt", "b.txt"},
       "           10          0.1 \r\n"
       "           20           10 \r\n"},
      {{"table", "a.txt"},  // one file: the mean alone
       "# tellmar-stats 1.0\n"
       "# tellmar-stats table a.txt\n"
       "# 1 file, 2 points\n"
       "# mean: arithmetic mean, as tellmar's average\n"
       "freq_hz  mean\n"
       "10       0.01\n"
       "20       1\n"},
      {{"table", "--stats", "p50", "--format", "csv", "--list", "names", "--tol", "0.5"},  // c, a
       "freq_hz,p50\n"
       "10,0.1\n"
       "20.25,10\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    write_pair(dir);
    // c.txt differs from a.txt only by 20.25 Hz against 20; the p50 row, with --tol 0.5, prints
    // c.txt's 20.25 since c.txt is named first, and the median of logs 0 and -2 is -1, so 0.1 at
    // 10 Hz.
    dir.write("c.txt", "10 1\n20.25 100\n");
    dir.write("names", "c.txt a.txt\n");
    // tellmar's format is bytes, CR LF on every platform; the others are text.
    const bool exact =
        std::find(r.arguments.begin(), r.arguments.end(), "tellmar") != r.arguments.end();
    const StatsRun run = run_stats(dir.path(), r.arguments, "", exact);
    EXPECT_EQ(run.status, 0) << r.arguments[2];
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, r.out);
  }
}

TEST(TableCommand, WritesTheFileNamedWithOutput) {
  const TempDir dir;
  write_pair(dir);
  const StatsRun run =
      run_stats(dir.path(), {"table", "--format", "tellmar", "-o", "mean.txt", "a.txt", "b.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // With -o the table goes to mean.txt; %12.4g right-aligns 0.505 and 50.5 in 12 columns.
  EXPECT_EQ(dir.read("mean.txt"),
            "           10        0.505 \r\n"
            "           20         50.5 \r\n");
  // No leftover mean.txt.partial remains beside the written file.
  EXPECT_FALSE(dir.has("mean.txt.partial"));
}

// The 20 Hz values of the four example files: 0.01930192, 0.0216767, 0.01688558, 0.01483171.
// Reference values from Python's statistics module on the logs; k(4) = 1.829514 (published).
TEST(TableCommand, DefaultTableOfTheExamples) {
  const TempDir dir;
  copy_examples(dir);
  const StatsRun run = run_stats(dir.path(), {"table"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> heading;
  while (std::getline(lines, line) && line.starts_with("# ")) heading.push_back(line);
  // Nine: three lines of run facts, then one per each of the six default statistics, ntl95_50
  // last.
  EXPECT_EQ(heading.size(), 9U);
  EXPECT_EQ(heading[0], "# tellmar-stats 1.0");
  EXPECT_EQ(heading[1], "# tellmar-stats table");
  EXPECT_EQ(heading[2], "# 4 files, 199 points");
  EXPECT_TRUE(
      heading[8].starts_with("# ntl95_50: 10^(mean + k sd of log10 values), k = 1.829514 "
                             "for 4 files"))
      << heading[8];
  EXPECT_EQ(line,
            "freq_hz  mean                   gmean                  median                 "
            "min          max          ntl95_50");
  std::string freq;
  double mean = 0, gmean = 0, median = 0, min = 0, max = 0, ntl = 0;
  // >> reads the first data row, the 20 Hz point.
  lines >> freq >> mean >> gmean >> median >> min >> max >> ntl;
  EXPECT_EQ(freq, "20");
  // Compared exactly: the printed mean must read back as the same double as this decimal.
  EXPECT_EQ(mean, 0.0181739775);  // (0.01930192 + 0.0216767 + 0.01688558 + 0.01483171) / 4
  EXPECT_NEAR(gmean, 0.017991825139926098, 1e-17);
  EXPECT_NEAR(median, 0.018053368503235072, 1e-17);  // sqrt(0.01930192 * 0.01688558)
  EXPECT_EQ(min, 0.01483171);
  EXPECT_EQ(max, 0.0216767);
  // ntl95_50 is 10^(mean + 1.829514 sd) of the log10 values for four files.
  EXPECT_NEAR(ntl, 0.0243010026, 5e-9);
  // rows starts at 1 for the row read by >>; the next getline returns that row's empty remainder,
  // which the empty test does not count.
  int rows = 1;
  while (std::getline(lines, line)) rows += line.empty() ? 0 : 1;
  EXPECT_EQ(rows, 199);  // the rest of the first row was read by >>, then 198 more
}

TEST(TableCommand, MeanInTellmarFormatIsTellmarsAverage) {
  const TempDir dir;
  copy_examples(dir);
  const StatsRun run =
      run_stats(dir.path(), {"table", "--stats", "mean", "--format", "tellmar", "-o", "mean.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string average = tellmar_average(dir);
  // Each record is 29 bytes, " %12.4g %12.4g " plus CR LF, so 199 points give 5771 bytes.
  EXPECT_EQ(average.size(), 199U * 29U);
  // The tellmar-format mean must equal tellmar's own average byte for byte.
  EXPECT_EQ(dir.read("mean.txt"), average);
}

// 400 files of 2000 points in mixed number styles, every amplitude a different double: the
// table's mean is tellmar's average to the last byte.
TEST(TableCommand, MeanMatchesTellmarAtFullCapacity) {
  const TempDir dir;
  std::string list;
  // A linear congruential generator seeded with 2026; unsigned arithmetic wraps modulo 2^32, so
  // every run writes the same files.
  unsigned state = 2026;
  for (int f = 0; f < 400; ++f) {
    const std::string name = "r" + std::to_string(f) + ".txt";
    // File names end in CR LF in the list written as files.in below.
    list += name + "\r\n";
    std::string text;
    char line[96];
    for (int p = 0; p < 2000; ++p) {
      state = state * 1103515245U + 12345U;
      // state >> 4 is below 2^28, so amplitudes stay under about 2.7e-4.
      const double amplitude = static_cast<double>(state >> 4) * 1e-12;
      // The number style rotates with the file index; %g's six digits still print every frequency
      // 20 + 2.5 p exactly, up to 5017.5, so all files share one grid.
      const char* style = (f % 3 == 0)   ? "%.4f %.6e\n"
                          : (f % 3 == 1) ? "%g %.9g\r\n"
                                         : "%.1f %.17g\n";
      std::snprintf(line, sizeof line, style, 20.0 + 2.5 * p, amplitude);
      text += line;
    }
    dir.write(name, text);
  }
  dir.write("files.in", list);
  // The table run names no files, with files.in written beside the data.
  const StatsRun run = run_stats(dir.path(), {"table", "--format", "tellmar", "-o", "mean.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string average = tellmar_average(dir);
  // 2000 records of 29 bytes.
  EXPECT_EQ(average.size(), 2000U * 29U);
  // EXPECT_TRUE on the comparison keeps a failure from printing both 58000-byte texts.
  EXPECT_TRUE(dir.read("mean.txt") == average);
}

// --digits N: values with N significant digits, as "%.Ng" writes them; frequencies keep theirs.
TEST(TableCommand, DigitsGivesSignificantDigits) {
  struct Row {
    std::vector<std::string> arguments;
    std::string out;  // from the column names on
  };
  // The expected text is C's printf("%.Ng") of each value.
  const Row rows[] = {
      {{}, "freq_hz  mean\n10.5     0.0123456789\n20.25    1.5e-05\n30       0.1\n"},
      {{"--digits", "3"}, "freq_hz  mean\n10.5     0.0123\n20.25    1.5e-05\n30       0.1\n"},
      {{"--digits", "1"}, "freq_hz  mean\n10.5     0.01\n20.25    2e-05\n30       0.1\n"},
      {{"--digits", "17"},
       "freq_hz  mean\n10.5     0.0123456789\n20.25    1.5e-05\n30       0.10000000000000001\n"},
      {{"--digits", "2", "--format", "csv"}, "freq_hz,mean\n10.5,0.012\n20.25,1.5e-05\n30,0.1\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10.5 0.0123456789\n20.25 1.5e-05\n30 0.1\n");
    std::vector<std::string> arguments = {"table", "a.txt"};
    // Each row's options follow a.txt.
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared from the column names on, past the comment heading; 10.5 and 20.25 print unchanged
    // at every --digits.
    EXPECT_EQ(run.out.substr(run.out.find("freq_hz")), r.out);
  }
}

TEST(TableCommand, RefusesWhatTheDataCannotGive) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Each row: arguments, exit status and the exact standard error text.
  const Row rows[] = {
      {{"table", "--stats", "foo", "a.txt", "b.txt"},
       2,
       "tellmar-stats: --stats: unknown statistic \"foo\" (known: mean, gmean, median, p1 to p99, "
       "min, max, ntl)\n"},
      {{"table", "--ntl", "0.95/1e-320", "a.txt", "b.txt"},
       2,
       "tellmar-stats: --ntl: bad tolerance level \"0.95/1e-320\": expected P/C with P from 0.5 "
       "to below 1 and C from 0.01 to below 1, each with at most 6 digits as a percentage, "
       "written 0.95/0.50, 95/50 or P95/50\n"},
      {{"table", "--format", "xml", "a.txt", "b.txt"},
       2,
       "tellmar-stats: --format: xml not in {plain,csv,tellmar}\n"},
      {{"table", "--stats", "mean,max", "--format", "tellmar", "a.txt", "b.txt"},
       2,
       "tellmar-stats: --format tellmar writes one statistic, and --stats names 2\n"},
      {{"table", "--digits", "3", "--format", "tellmar", "a.txt"},
       2,
       "tellmar-stats: --digits is for --format plain and csv; --format tellmar writes 4 digits\n"},
      {{"table", "--digits", "0", "a.txt"},
       2,
       "tellmar-stats: --digits: Value 0 not in range 1 to 17\n"},
      {{"table", "--digits", "18", "a.txt"},
       2,
       "tellmar-stats: --digits: Value 18 not in range 1 to 17\n"},
      {{"table", "-o", "no/such/folder/t.txt", "a.txt", "b.txt"},
       2,
       "tellmar-stats: cannot write no/such/folder/t.txt: No such file or directory\n"},
      {{"table", "--stats", "mean,ntl", "a.txt"},
       1,
       "tellmar-stats: ntl95_50 needs at least 2 files, and there is 1 file\n"},
      {{"table", "a.txt", "zero.txt"},
       1,
       "tellmar-stats: zero.txt:2: amplitude 0 at point 2 is not positive; gmean, median, "
       "ntl95_50 take its logarithm\n"},
      {{"table", "--stats", "p90", "a.txt", "negative.txt"},
       1,
       "tellmar-stats: negative.txt:3: amplitude -1 at point 2 is not positive; p90 takes its "
       "logarithm\n"},
      {{"table", "a.txt", "shifted.txt"},
       1,
       "tellmar-stats: the files disagree: Frequency synchronization error at point 1: a.txt:1 "
       "has 10 Hz, shifted.txt:1 has 10.5 Hz\n"
       "tellmar-stats: shifted.txt: all frequencies shifted by 0.5 Hz from a.txt; re-export on "
       "the same frequencies or use tellmar-stats convert --onto a.txt\n"},
      {{"table", "a.txt", "longer.txt"},
       1,
       "tellmar-stats: the files disagree: Frequency synchronization error at point 3: a.txt has "
       "no point 3 (read as 0 Hz), longer.txt:3 has 30 Hz\n"
       "tellmar-stats: longer.txt: 3 points where a.txt has 2; it goes on past a.txt's last "
       "point, from 30 Hz (longer.txt:3); re-export on the same frequencies or use tellmar-stats "
       "convert --onto a.txt\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    write_pair(dir);
    dir.write("zero.txt", "10 1\n20 0\n");
    dir.write("negative.txt", "10 1\n\n20 -1\n");
    dir.write("shifted.txt", "10.5 1\n20.5 1\n");
    // longer.txt matches a.txt for two points and adds a third at 30 Hz.
    dir.write("longer.txt", "10 1\n20 1\n30 1\n");
    const StatsRun run = run_stats(dir.path(), r.arguments);
    EXPECT_EQ(run.status, r.status) << r.err;
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
  }
  const TempDir dir;
  write_pair(dir);
  (void)run_stats(dir.path(), {"table", "--stats", "ntl", "-o", "t.txt", "a.txt"});
  // A refused run given -o must not create the named file.
  EXPECT_FALSE(dir.has("t.txt"));
}

}  // namespace
}  // namespace tellmar
