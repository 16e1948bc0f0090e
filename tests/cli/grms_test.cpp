// tellmar-stats grms, run as users run it: the built program in a fresh folder of small files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
  // Each input line becomes one row, split on commas with no quoting. An empty line gives an empty
  // row. A line ending in a comma loses its empty last field, because getline fails once nothing
  // is left, so checks that expect a trailing empty cell compare the raw text instead.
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

// Whether `arguments` reach the program as written: Windows hands a program its arguments in
// its code page, not UTF-8 ("\u00b2" as one byte), so under a runner only ASCII ones do.
bool runner_passes(const std::vector<std::string>& arguments) {
  // Off a runner, every argument passes. Under one, an argument passes only if none of its bytes
  // has the high bit set, so UTF-8 text such as the superscript two makes the whole row be
  // skipped. The mask works whether char is signed or not.
  return !testing::through_runner() ||
         std::all_of(arguments.begin(), arguments.end(), [](const std::string& a) {
           return std::all_of(a.begin(), a.end(), [](char c) { return (c & 0x80) == 0; });
         });
}

// NaN marks an expected value as absent, since no number compares equal to it; the loop below
// turns it into a check for an empty cell.
constexpr double NO_DATA = std::numeric_limits<double>::quiet_NaN();  // an empty csv field

// The published examples: slope -1 from 100 Hz 0.01 to 1000 Hz 0.001 (area ln 10), and a flat
// 0.04 g2/Hz from 20 to 2000 Hz (area 79.2).
TEST(GrmsCommand, DesignExamples) {
  // One case: the arguments after grms --format csv (the first is always the file, echoed in the
  // first cell of the data row), the expected header, and one value per column after curve.
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> header;
    std::vector<double> values;
  };
  // Worked: the slope's area is 0.01 x 100 x ln 10 = 2.302585, root 1.517427. The edge 316.227766
  // is sqrt(100 x 1000), which splits that area into halves of 1.151293, each with root 1.072983.
  // Flat: 0.04 x 1980 = 79.2, root 8.899438. With edges 10,20,1010,3000, the band 10-20 lies below
  // the data, while 20-1010 and 1010-2000 each hold 0.04 x 990 = 39.6, root 6.292853.
  const Row rows[] = {
      // clang-format off
      {{"slope.txt"},                                    {"curve", "grms"},             {1.517427}},
      {{"slope.txt", "--bands", "100,316.227766,1000"},  {"curve", "grms", "100-316.228", "316.228-1000"},
                                                                                        {1.517427, 1.072983, 1.072983}},
      {{"flat.txt"},                                     {"curve", "grms"},             {8.899438}},
      {{"flat.txt", "--integrate", "trapz"},             {"curve", "grms"},             {8.899438}},
      {{"flat.txt", "--bands", "10,20,1010,3000"},       {"curve", "grms", "10-20", "20-1010", "1010-3000"},
                                                                                        {8.899438, NO_DATA, 6.292853, 6.292853}},
      // clang-format on
  };
  for (const Row& r : rows) {
    // Rows whose arguments the runner's code page would mangle are skipped rather than failed.
    if (!runner_passes(r.arguments)) continue;
    // A fresh folder per row, so no output or leftover of one case reaches the next.
    const TempDir dir;
    dir.write("slope.txt", "100 0.01\n1000 0.001\n");
    dir.write("flat.txt", "20 0.04\n2000 0.04\n");
    std::vector<std::string> arguments = {"grms", "--format", "csv"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    // ASSERT ends the row at a failed run, before csv_cells and the indexing below read output
    // that may not be there.
    ASSERT_EQ(run.status, 0) << run.err;
    const auto cells = csv_cells(run.out);
    ASSERT_EQ(cells.size(), 2U) << run.out;  // one file: no statistic unless asked for
    EXPECT_EQ(cells[0], r.header);
    EXPECT_EQ(cells[1][0], r.arguments[0]);
    // Checked before the loop so that cells[1][c + 1] stays in range.
    ASSERT_EQ(cells[1].size(), r.values.size() + 1);
    for (std::size_t c = 0; c < r.values.size(); ++c) {
      if (std::isnan(r.values[c])) {
        EXPECT_EQ(cells[1][c + 1], "") << r.arguments[0] << " " << c;
        continue;
      }
      // 5e-7 matches the six decimals the expected values are given to.
      EXPECT_NEAR(std::stod(cells[1][c + 1]), r.values[c], 5e-7) << r.arguments[0] << " " << c;
    }
  }
}

// Flat curves under trapz, so that every rms is a square root by hand: a = 1 from 10 to 20 Hz
// (area 10), b = 4 (area 40), their mean 2.5 (area 25).
TEST(GrmsCommand, RowsForEachFileThenEachStatistic) {
  const TempDir dir;
  dir.write("a.txt", "10 1\n20 1\n");
  // A name with a space is echoed quoted in the command line of the header and appears as it is in
  // the table.
  dir.write("b b.txt", "10 4\n20 4\n");
  // files.in lists only a.txt. The first run names its files and does not use it; the second names
  // none and so reads this list.
  dir.write("files.in", "a.txt\n");
  const StatsRun run = run_stats(
      dir.path(), {"grms", "--integrate", "trapz", "--stats", "mean,min", "a.txt", "b b.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Statistic rows are the grms of the statistic's curve, not statistics of the grms column. The
  // mean curve is 2.5 over 10 Hz, so its area is 25 and its grms is 5, whereas averaging 3.162 and
  // 6.325 would give 4.743. The min curve is curve a, so min repeats a's value.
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
  // With -o the result goes to g.csv and stdout stays empty. Bands 5-15 and 15-100 each hold 5 Hz
  // of a's curve at 1, an area of 5 and a root of 2.236. The 5 Hz edge lies below the data, yet
  // the band still has a value because part of it overlaps.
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

// Status 2 marks an option refused before data is used; status 1 marks a refusal the data itself
// causes. In every case stdout stays empty and stderr holds exactly the expected text.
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
       "tellmar-stats: shifted.txt: all frequencies shifted by 0.5 Hz from a.txt; re-export on "
       "the same frequencies or use tellmar-stats convert --onto a.txt\n"},
  };
  for (const Row& r : rows) {
    // Every row gets all four files, whichever it names: a.txt is a valid curve, zero.txt has
    // amplitude 0 at point 2, from0.txt starts at 0 Hz, and shifted.txt is offset by 0.5 Hz from
    // a.txt.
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
  // A zero amplitude alone is no error here. One file under trapz asks for no statistic, so
  // nothing takes a logarithm and the run succeeds.
  const TempDir dir;
  dir.write("zero.txt", "10 1\n20 0\n");
  EXPECT_EQ(run_stats(dir.path(), {"grms", "--integrate", "trapz", "zero.txt"}).status, 0);
}

// ISO 266 octaves over flat 0.04 g2/Hz from 20 to 2000 Hz: the bands centred on 10^(n/10) Hz, n a
// multiple of 3, that overlap the data, each with sqrt(0.04 x the width of data in it) (the
// edges and values computed once with python3 from those formulas).
TEST(GrmsCommand, PresetBandsOfIso266) {
  // Worked: the edges are the centres times 10^(±0.15), so the first band runs from 10^1.05 =
  // 11.2202 to 10^1.35 = 22.3872. The data covers 20 to 22.3872 of it: 0.04 x 2.3872 = 0.0955,
  // root 0.3090. The last band holds 1412.54 to 2000: 0.04 x 587.46 = 23.50, root 4.8475.
  const TempDir dir;
  dir.write("flat.txt", "20 0.04\n2000 0.04\n");
  const StatsRun octave =
      run_stats(dir.path(), {"grms", "--format", "csv", "--bands", "octave", "flat.txt"});
  ASSERT_EQ(octave.status, 0) << octave.err;
  // Preset bands that stick out past the data still have values, so no no-data message is written.
  EXPECT_EQ(octave.err, "");
  const auto cells = csv_cells(octave.out);
  ASSERT_EQ(cells.size(), 2U) << octave.out;
  const std::vector<std::string> names = {"curve",           "grms",
                                          "11.2202-22.3872", "22.3872-44.6684",
                                          "44.6684-89.1251", "89.1251-177.828",
                                          "177.828-354.813", "354.813-707.946",
                                          "707.946-1412.54", "1412.54-2818.38"};
  EXPECT_EQ(cells[0], names);
  const double values[] = {8.899438, 0.3090121, 0.9440582, 1.333518, 1.883644,
                           2.660718, 3.758363,  5.308829,  4.847525};
  ASSERT_EQ(cells[1].size(), std::size(values) + 1);
  for (std::size_t c = 0; c < std::size(values); ++c) {
    EXPECT_NEAR(std::stod(cells[1][c + 1]), values[c], 5e-7) << names[c + 1];
  }

  // Third-octaves tile the same range: 21 bands from 17.7828-22.3872 to 1778.28-2238.72, whose
  // squares add up to the whole.
  const StatsRun third =
      run_stats(dir.path(), {"grms", "--format", "csv", "--bands", "third-octave", "flat.txt"});
  ASSERT_EQ(third.status, 0) << third.err;
  const auto third_cells = csv_cells(third.out);
  // 23 columns: curve, grms and 21 bands, so the bands sit at indexes 2 to 22.
  ASSERT_EQ(third_cells[0].size(), 23U) << third.out;
  EXPECT_EQ(third_cells[0][2], "17.7828-22.3872");
  EXPECT_EQ(third_cells[0][22], "1778.28-2238.72");
  // The bands tile 17.78 to 2238.72 Hz, which covers 20 to 2000 Hz. Their areas (the squared
  // values) therefore add up to the whole area of 79.2, and the root of the sum must give back the
  // grms.
  double squares = 0.0;
  for (std::size_t c = 2; c < third_cells[1].size(); ++c) {
    squares += std::stod(third_cells[1][c]) * std::stod(third_cells[1][c]);
  }
  EXPECT_NEAR(std::sqrt(squares), 8.899438, 5e-7);
}

// A band with no stretch of curve in it has no value, never a 0 that reads like a result; a
// message names it, and the run still succeeds.
TEST(GrmsCommand, ABandWithNoDataHasNoValue) {
  const TempDir dir;
  dir.write("flat.txt", "20 0.04\n2000 0.04\n");
  const StatsRun plain =
      run_stats(dir.path(), {"grms", "--bands", "10,20,2000,3000,4000", "flat.txt"});
  EXPECT_EQ(plain.status, 0);
  // rfind skips the comment header. Plain output shows a band with no data as a dash, and 20-2000
  // holds the whole curve, so it repeats the grms.
  EXPECT_EQ(plain.out.substr(plain.out.rfind("curve")),
            "curve     grms               10-20  20-2000            2000-3000  3000-4000\n"
            "flat.txt  8.899438184514798  -      8.899438184514798  -          -\n");
  // One stderr line per empty band, in band order, while the status stays 0.
  EXPECT_EQ(plain.err,
            "tellmar-stats: band 10-20 Hz has no data: the curves run from 20 to 2000 Hz\n"
            "tellmar-stats: band 2000-3000 Hz has no data: the curves run from 20 to 2000 Hz\n"
            "tellmar-stats: band 3000-4000 Hz has no data: the curves run from 20 to 2000 Hz\n");
  const StatsRun csv =
      run_stats(dir.path(), {"grms", "--format", "csv", "--bands", "10,20,2000,3000", "flat.txt"});
  EXPECT_EQ(csv.status, 0);
  // The raw text is compared because csv_cells would drop the empty last field under 2000-3000.
  EXPECT_EQ(csv.out,
            "curve,grms,10-20,20-2000,2000-3000\n"
            "flat.txt,8.899438184514798,,8.899438184514798,\n");
}

// --units: g2/Hz (the default) gives grms; any other X2/Hz or (X)2/Hz gives rms in X; --digits:
// N significant digits (1.517427129... of the slope example).
TEST(GrmsCommand, UnitsAndDigits) {
  struct Row {
    std::vector<std::string> arguments;
    std::string out;  // from the column names on
    std::string unit_comment;
  };
  // The unit g²/Hz, written or by default, keeps the name grms and adds no unit comment; any other
  // unit renames the column rms. Digits are significant: 1.5174271... shown with 4 is 1.517, with
  // 1 it is 2, and 17 prints the same digits as the default.
  const Row rows[] = {
      {{}, "curve      grms\nslope.txt  1.5174271293851465\n", ""},
      {{"--units", "g\u00b2/Hz"}, "curve      grms\nslope.txt  1.5174271293851465\n", ""},
      {{"--units", "(m/s\u00b2)\u00b2/Hz", "--digits", "4"},
       "curve      rms\nslope.txt  1.517\n",
       "# rms in m/s\u00b2: the PSD is in (m/s\u00b2)\u00b2/Hz\n"},
      {{"--units", "V\u00b2/Hz", "--digits", "1"},
       "curve      rms\nslope.txt  2\n",
       "# rms in V: the PSD is in V\u00b2/Hz\n"},
      {{"--units", "mm^2/Hz"},
       "curve      rms\nslope.txt  1.5174271293851465\n",
       "# rms in mm: the PSD is in mm^2/Hz\n"},
      {{"--digits", "17"}, "curve      grms\nslope.txt  1.5174271293851465\n", ""},
      {{"--digits", "9", "--bands", "100,316.227766,1000"},
       "curve      grms        100-316.228  316.228-1000\nslope.txt  1.51742713  1.07298301   "
       "1.07298301\n",
       ""},
  };
  for (const Row& r : rows) {
    if (!runner_passes(r.arguments)) continue;
    const TempDir dir;
    dir.write("slope.txt", "100 0.01\n1000 0.001\n");
    std::vector<std::string> arguments = {"grms", "slope.txt"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // find("\ncurve") + 1 starts the comparison at the column names, past the comment header,
    // which varies with the arguments.
    EXPECT_EQ(run.out.substr(run.out.find("\ncurve") + 1), r.out) << run.out;
    // The unit comment must appear exactly when the row expects one, and then hold the expected
    // text.
    EXPECT_EQ(run.out.find("# rms in") == std::string::npos, r.unit_comment.empty()) << run.out;
    if (!r.unit_comment.empty()) {
      EXPECT_NE(run.out.find(r.unit_comment), std::string::npos) << run.out;
    }
  }
}

// Values --digits and --units refuse, before any file is read.
TEST(GrmsCommand, RefusesHostileDigitsAndUnits) {
  struct Row {
    std::vector<std::string> arguments;
    const char* err;  // empty: any one-line message
  };
  // Each rejected --digits value is either outside the whole numbers 1 to 17 accepted in
  // UnitsAndDigits, or not a whole number at all.
  const Row rows[] = {
      {{"--digits", "0"}, ""},
      {{"--digits", "18"}, ""},
      {{"--digits", "-1"}, ""},
      {{"--digits", "1.5"}, ""},
      {{"--digits", "nan"}, ""},
      {{"--digits", "inf"}, ""},
      {{"--digits", "1e999"}, ""},
      {{"--digits", "1e-320"}, ""},
      {{"--digits", ""}, ""},
      {{"--units", ""},
       "tellmar-stats: --units : a PSD's unit is X\u00b2/Hz or (X)\u00b2/Hz, as "
       "g\u00b2/Hz or (m/s\u00b2)\u00b2/Hz\n"},
      {{"--units", "V/Hz"},
       "tellmar-stats: --units V/Hz: a PSD's unit is X\u00b2/Hz or "
       "(X)\u00b2/Hz, as g\u00b2/Hz or (m/s\u00b2)\u00b2/Hz\n"},
      {{"--units", "()\u00b2/Hz"}, ""},
      {{"--units", "\x1b[2J\u00b2"}, ""},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n");
    std::vector<std::string> arguments = {"grms", "a.txt"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const StatsRun run = run_stats(dir.path(), arguments);
    // r.arguments[1] is the refused value, the second of the two arguments every row has.
    EXPECT_EQ(run.status, 2) << r.arguments[1];
    EXPECT_EQ(run.out, "") << r.arguments[1];
    // An empty expected message leaves only the checks below: the prefix, a single line, and no
    // escape byte passed from the value through to the terminal.
    if (*r.err != '\0') {
      EXPECT_EQ(run.err, r.err);
    }
    EXPECT_TRUE(run.err.starts_with("tellmar-stats: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tellmar
