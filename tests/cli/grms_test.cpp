// tellmar-stats grms, run as users run it: the built program in a fresh folder of small files.

#include <gtest/gtest.h>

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

// The cells of a csv text, row by row.
std::vector<std::vector<std::string>> csv_cells(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto& row = rows.emplace_back();
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) row.push_back(cell);
  }
  return rows;
}

// The published examples: slope -1 from 100 Hz 0.01 to 1000 Hz 0.001 (area ln 10), and a flat
// 0.04 g2/Hz from 20 to 2000 Hz (area 79.2).
TEST(GrmsCommand, DesignExamples) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> header;
    std::vector<double> values;
  };
  const Row rows[] = {
      // clang-format off
      {{"slope.txt"},                                    {"curve", "grms"},             {1.517427}},
      {{"slope.txt", "--bands", "100,316.227766,1000"},  {"curve", "grms", "100-316.228", "316.228-1000"},
                                                                                        {1.517427, 1.072983, 1.072983}},
      {{"flat.txt"},                                     {"curve", "grms"},             {8.899438}},
      {{"flat.txt", "--integrate", "trapz"},             {"curve", "grms"},             {8.899438}},
      {{"flat.txt", "--bands", "10,20,1010,3000"},       {"curve", "grms", "10-20", "20-1010", "1010-3000"},
                                                                                        {8.899438, 0.0, 6.292853, 6.292853}},
      // clang-format on
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("slope.txt", "100 0.01\n1000 0.001\n");
    dir.write("flat.txt", "20 0.04\n2000 0.04\n");
    std::vector<std::string> arguments = {"grms", "--format", "csv"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto cells = csv_cells(run.out);
    ASSERT_EQ(cells.size(), 2U) << run.out;  // one file: no statistic unless asked for
    EXPECT_EQ(cells[0], r.header);
    EXPECT_EQ(cells[1][0], r.arguments[0]);
    ASSERT_EQ(cells[1].size(), r.values.size() + 1);
    for (std::size_t c = 0; c < r.values.size(); ++c) {
      EXPECT_NEAR(std::stod(cells[1][c + 1]), r.values[c], 5e-7) << r.arguments[0] << " " << c;
    }
  }
}

// Flat curves under trapz, so that every rms is a square root by hand: a = 1 from 10 to 20 Hz
// (area 10), b = 4 (area 40), their mean 2.5 (area 25).
TEST(GrmsCommand, RowsForEachFileThenEachStatistic) {
  const TempDir dir;
  dir.write("a.txt", "10 1\n20 1\n");
  dir.write("b b.txt", "10 4\n20 4\n");
  dir.write("files.in", "a.txt\n");
  const StatsRun run = run_stats(
      dir.path(), {"grms", "--integrate", "trapz", "--stats", "mean,min", "a.txt", "b b.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "# tellmar-stats 1.0\n"
            "# tellmar-stats grms --integrate trapz --stats mean,min a.txt 'b b.txt'\n"
            "# 2 files, 2 points\n"
            "# mean: arithmetic mean, as tellmar's average\n"
            "# min: smallest value, the lower envelope\n"
            "# grms: square root of the area under the curve; trapz: a straight line between "
            "points\n"
            "curve    grms\n"
            "a.txt    3.1622776601683795\n"
            "b b.txt  6.324555320336759\n"
            "mean     5\n"
            "min      3.1622776601683795\n");
  const StatsRun csv = run_stats(dir.path(), {"grms", "--integrate", "trapz", "--format", "csv",
                                              "--bands", "5,15,100", "-o", "g.csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "");
  std::string written = dir.read("g.csv");
  if (testing::through_runner()) std::erase(written, '\r');  // a text file, CR LF on Windows
  EXPECT_EQ(written,                                         // one file from files.in: no statistic
            "curve,grms,5-15,15-100\n"
            "a.txt,3.1622776601683795,2.23606797749979,2.23606797749979\n");
}

TEST(GrmsCommand, RefusesWhatTheDataCannotGive) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {{"grms", "--bands", "100", "a.txt"},
       2,
       "tellmar-stats: --bands: bad band edges \"100\": a band needs two edges (expected rising "
       "frequencies in Hz, as in 20,100,1000)\n"},
      {{"grms", "--bands", "100,50", "a.txt"},
       2,
       "tellmar-stats: --bands: bad band edges \"100,50\": edges that do not rise (expected rising "
       "frequencies in Hz, as in 20,100,1000)\n"},
      {{"grms", "--integrate", "simpson", "a.txt"},
       2,
       "tellmar-stats: --integrate: simpson not in {loglog,trapz}\n"},
      {{"grms", "--format", "tellmar", "a.txt"},
       2,
       "tellmar-stats: --format: tellmar not in {plain,csv}\n"},
      {{"grms", "--stats", "median,median", "a.txt"},
       2,
       "tellmar-stats: --stats: statistic \"median\" asked for twice\n"},
      {{"grms", "-o", "no/such/folder/g.txt", "a.txt"},
       2,
       "tellmar-stats: cannot write no/such/folder/g.txt: No such file or directory\n"},
      {{"grms", "--stats", "ntl", "a.txt"},
       1,
       "tellmar-stats: ntl95_50 needs at least 2 files, and there is 1 file\n"},
      {{"grms", "a.txt", "zero.txt", "--stats", "mean"},
       1,
       "tellmar-stats: zero.txt:2: amplitude 0 at point 2 is not positive; loglog integration "
       "takes its logarithm (use --integrate trapz)\n"},
      {{"grms", "from0.txt"},
       1,
       "tellmar-stats: from0.txt:1: frequency 0 at point 1 is not positive; loglog integration "
       "takes its logarithm (use --integrate trapz)\n"},
      {{"grms", "--integrate", "trapz", "a.txt", "zero.txt"},
       1,  // the default statistics
       "tellmar-stats: zero.txt:2: amplitude 0 at point 2 is not positive; gmean, median, "
       "ntl95_50 take its logarithm\n"},
      {{"grms", "a.txt", "shifted.txt"},
       1,
       "tellmar-stats: the files disagree: Frequency synchronization error at point 1: a.txt:1 "
       "has 10 Hz, shifted.txt:1 has 10.5 Hz\n"
       "tellmar-stats: shifted.txt: all frequencies shifted by 0.5 Hz from a.txt\n"},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n");
    dir.write("zero.txt", "10 1\n20 0\n");
    dir.write("from0.txt", "0 1\n20 2\n");
    dir.write("shifted.txt", "10.5 1\n20.5 1\n");
    const StatsRun run = run_stats(dir.path(), r.arguments);
    EXPECT_EQ(run.status, r.status) << r.err;
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
  }
  const TempDir dir;
  dir.write("zero.txt", "10 1\n20 0\n");
  EXPECT_EQ(run_stats(dir.path(), {"grms", "--integrate", "trapz", "zero.txt"}).status, 0);
}

}  // namespace
}  // namespace tellmar
