// tellmar-stats spec, run as users run it: the built program in a fresh folder of small files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The published four-breakpoint specification, and a flat 0.04 g2/Hz, as PSD files.
void write_published(const TempDir& dir) {
  // With --points 4 these four lines are their own optimum, as the first PublishedOptima row
  // expects; with fewer points some level must rise above them.
  dir.write("four.txt", "20 0.01\n80 0.04\n350 0.04\n2000 0.007\n");
  // Flat at 0.04 over 1980 Hz, so the rms is sqrt(0.04 * 1980) = sqrt(79.2) = 8.899438185 grms,
  // and the specification can equal the target, as PlainComments expects.
  dir.write("flat.txt", "20 0.04\n2000 0.04\n");
}

// Copies each entry of the TELLMAR_EXAMPLES folder into the fresh folder, so later runs there see
// the bundled campaign; std::filesystem::copy_file throws if a name already exists.
void copy_examples(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(TELLMAR_EXAMPLES)) {
    std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
}

// The numbers of each line of `text` (white space or commas between them); lines that hold
// anything else (comments, column names) are skipped.
std::vector<std::vector<double>> numbers(const std::string& text) {
  // One vector per wholly numeric line, in line order; each keeps its values in column order, with
  // any "-" cell dropped.
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Commas become spaces, so csv and plain output split into the same cells.
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream cells(line);
    std::vector<double> row;
    std::string cell;
    bool all = true;
    while (cells >> cell) {
      char* end = nullptr;
      // strtod leaves end on the first character it could not read, so a cell read to its end is a
      // number.
      const double value = std::strtod(cell.c_str(), &end);
      if (*end != '\0') {
        // A lone "-" (the slope after the last breakpoint) is skipped without spoiling the line,
        // so "2000 0.04 -" gives {2000, 0.04}; any other word, such as "#" or "freq_hz", ends the
        // line and drops it.
        all = cell == "-";
        if (!all) break;
        continue;
      }
      row.push_back(value);
    }
    // Blank lines give an empty row and are left out too.
    if (all && !row.empty()) rows.push_back(row);
  }
  return rows;
}

// The value after `key` in `text`: "# specification rms: 6.13 grms" -> 6.13.
double value_after(const std::string& text, const std::string& key) {
  // Only the first occurrence of key counts.
  const auto at = text.find(key);
  // NaN when the key is absent, which makes any EXPECT_NEAR against it fail instead of matching
  // zero.
  if (at == std::string::npos) return std::nan("");
  // strtod skips the space after the key and stops at the unit, so "6.13 grms" gives 6.13.
  return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// The published optima, through the command: rms in the comments, breakpoints in csv.
TEST(SpecCommand, PublishedOptima) {
  // One row per --points value: the published rms and breakpoints of the optimum with that many
  // breakpoints.
  struct Row {
    const char* points;
    double rms;
    std::vector<std::vector<double>> breakpoints;  // frequency, level
  };
  const Row rows[] = {
      {"4", 6.058182, {{20, 0.01}, {80, 0.04}, {350, 0.04}, {2000, 0.007}}},
      {"3", 6.132012, {{20, 0.04}, {350, 0.04}, {2000, 0.007}}},
      {"2", 7.675261, {{20, 0.273346}, {2000, 0.012410}}},
  };
  const TempDir dir;
  write_published(dir);
  for (const Row& r : rows) {
    // The rms comes from the plain output's comments, the breakpoints from a second run in csv.
    const StatsRun plain = run_stats(dir.path(), {"spec", "--points", r.points, "four.txt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // A relative tolerance of 1e-6, as the published rms values carry seven significant digits.
    EXPECT_NEAR(value_after(plain.out, "# specification rms: "), r.rms, 1e-6 * r.rms);
    const StatsRun csv =
        run_stats(dir.path(), {"spec", "--points", r.points, "--format", "csv", "four.txt"});
    // The first csv line must be the column names, which numbers() then skips.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "freq_hz,level,slope_db_oct");
    const auto found = numbers(csv.out);
    // ASSERT, so the loop below never indexes past either vector.
    ASSERT_EQ(found.size(), r.breakpoints.size()) << csv.out;
    for (std::size_t i = 0; i < found.size(); ++i) {
      // Frequencies get a relative tolerance, levels on the next line an absolute one.
      EXPECT_NEAR(found[i][0], r.breakpoints[i][0], 1e-6 * r.breakpoints[i][0]) << r.points;
      EXPECT_NEAR(found[i][1], r.breakpoints[i][1], 5e-7) << r.points;  // published to 6 decimals
    }
  }
}

// The heading, and velocity and displacement by hand for a flat 0.04 g2/Hz from 20 to 2000 Hz:
// v = g 0.2 / (2 pi) sqrt(1/20 - 1/2000), d = g 0.2 / (2 pi)^2 sqrt((20^-3 - 2000^-3) / 3)
// (python3, once).
TEST(SpecCommand, PlainComments) {
  const TempDir dir;
  write_published(dir);
  // Without --points the heading reports at most 6 breakpoints; flat.txt needs only its own two.
  const StatsRun run = run_stats(dir.path(), {"spec", "flat.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole output is compared: velocity is 9.80665 * 0.2 / (2 pi) * sqrt(0.0495) = 0.06945 m/s,
  // and the slope column shows 0 for the flat segment and "-" on the last breakpoint, which starts
  // no segment.
  EXPECT_EQ(run.out,
            "# tellmar-stats 1.0\n"
            "# tellmar-stats spec flat.txt\n"
            "# 1 file, 2 points\n"
            "# target: flat.txt, 8.899438185 grms from 20 to 2000 Hz\n"
            "# constraints: at most 6 breakpoints, no slope limit, breakpoints at least 0 "
            "octaves apart\n"
            "# specification: straight lines on log-log axes of least rms with S >= target\n"
            "# specification rms: 8.899438185 grms, +0 dB over the target\n"
            "# for g^2/Hz, g = 9.80665 m/s^2: velocity 0.06945018427 m/s rms, displacement "
            "0.3206897629 mm rms\n"
            "freq_hz  level  slope_db_oct\n"
            "20       0.04   0\n"
            "2000     0.04   -\n");
}

// What one breakpoint more buys: the published optima for N = 2, 3, 4 in one table, and with a
// margin of 3 dB both rms values.
TEST(SpecCommand, TradeOffTable) {
  const TempDir dir;
  write_published(dir);
  // A range of point counts gives one csv row per count, N = 2 to 5 in order.
  const StatsRun run =
      run_stats(dir.path(), {"spec", "--points", "2..5", "--format", "csv", "four.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "points,grms,ratio_db,breakpoints");
  // N = 5 repeats N = 4: four breakpoints already reproduce four.txt, so a fifth lowers nothing.
  const double expected[] = {7.675261, 6.132012, 6.058182, 6.058182};
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  for (const double rms : expected) {
    ASSERT_TRUE(std::getline(lines, line));
    // grms is the second column, read from just after the first comma.
    EXPECT_NEAR(std::strtod(line.c_str() + line.find(',') + 1, nullptr), rms, 1e-6 * rms) << line;
  }
  // A margin adds a grms_without_margin column; 3 dB on the levels multiplies the rms by
  // 10^(3/20), so 7.675261 * 1.41254 = 10.8418.
  const StatsRun margin = run_stats(
      dir.path(), {"spec", "--points", "2..3", "--margin", "3", "--format", "csv", "four.txt"});
  EXPECT_EQ(margin.out.substr(0, margin.out.find('\n')),
            "points,grms,grms_without_margin,ratio_db,breakpoints");
  std::istringstream margin_lines(margin.out);
  std::getline(margin_lines, line);
  // The first data row is N = 2; the pointer below skips its "2,".
  std::getline(margin_lines, line);
  const double with = std::strtod(line.c_str() + 2, nullptr);
  EXPECT_NEAR(with, 7.675261 * std::pow(10.0, 3.0 / 20), 1e-6 * with) << line;
}

// tellmar's format: the published N = 2 optimum, levels rounded up (0.2733461 -> 0.2734,
// 0.0124105 -> 0.01242), in tellmar's " %12.4g %12.4g " CR LF lines (C printf, by hand).
TEST(SpecCommand, TellmarFormatRoundsLevelsUp) {
  const TempDir dir;
  write_published(dir);
  // -o sends the specification to spec.txt, whose bytes are compared.
  const StatsRun run = run_stats(
      dir.path(), {"spec", "--points", "2", "--format", "tellmar", "-o", "spec.txt", "four.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Each line is 1 + 12 + 1 + 12 + 1 = 27 characters plus CR LF.
  EXPECT_EQ(dir.read("spec.txt"),
            "           20       0.2734 \r\n"
            "         2000      0.01242 \r\n");
}

// On the bundled campaign: the written specification, read back by grms, has the rms the plain
// output gives (to its 4 digits) and still envelopes the P95/50 limit at every point, as does
// the line spectrum.
TEST(SpecCommand, WrittenSpecificationStillEnvelopes) {
  const TempDir dir;
  copy_examples(dir);
  // With no file names given, the run works on the copied campaign; --max-slope 24 caps each
  // segment at 24 dB per octave.
  const StatsRun plain = run_stats(dir.path(), {"spec", "--max-slope", "24"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const double rms = value_after(plain.out, "# specification rms: ");
  // The same specification written twice more, in tellmar format and as a line spectrum, so both
  // files describe the rms just read.
  ASSERT_EQ(
      run_stats(dir.path(), {"spec", "--max-slope", "24", "--format", "tellmar", "-o", "spec.txt"})
          .status,
      0);
  ASSERT_EQ(
      run_stats(dir.path(), {"spec", "--max-slope", "24", "--format", "lines", "-o", "lines.txt"})
          .status,
      0);
  const StatsRun grms = run_stats(dir.path(), {"grms", "spec.txt"});
  // The leading newline anchors the key to the start of a row, so the spec.txt in the echoed
  // command line is not matched.
  const double read_back = value_after(grms.out, "\nspec.txt  ");
  EXPECT_NEAR(read_back, rms, 1e-3 * rms) << grms.out;  // levels up by less than 1 in 10^3
  // Levels only rounded up can only raise the rms.
  EXPECT_GE(read_back, rms);

  // The P95/50 limit per frequency; numbers() drops the heading and column names.
  const StatsRun target = run_stats(dir.path(), {"table", "--stats", "ntl", "--format", "csv"});
  const auto limit = numbers(target.out);
  // tellmar lines parse as two numbers, since >> treats the trailing CR as white space.
  const auto spec = numbers(dir.read("spec.txt"));
  // level_at needs at least one segment.
  ASSERT_GE(spec.size(), 2u);
  // Level of the written specification at f: finds the first segment whose upper end reaches f,
  // clamped to the last one, and interpolates on log-log axes; from (20, 0.01) to (80, 0.04) at 40
  // Hz, t = 0.5 and the level is 0.01 * 4^0.5 = 0.02.
  auto level_at = [&](double f) {
    std::size_t i = 1;
    while (i + 1 < spec.size() && spec[i][0] < f) ++i;
    const double t = std::log(f / spec[i - 1][0]) / std::log(spec[i][0] / spec[i - 1][0]);
    return spec[i - 1][1] * std::pow(spec[i][1] / spec[i - 1][1], t);
  };
  const auto lines = numbers(dir.read("lines.txt"));
  // The line spectrum has one row per limit point, so p indexes both.
  ASSERT_EQ(lines.size(), limit.size());
  for (std::size_t p = 0; p < limit.size(); ++p) {
    EXPECT_GE(level_at(limit[p][0]), limit[p][1]) << limit[p][0] << " Hz";
    EXPECT_GE(lines[p][1], limit[p][1]) << limit[p][0] << " Hz";
  }
  // Every slope within the limit, as printed.
  const auto rows = numbers(plain.out);
  // Slope is the third column; the last row has "-" there and only two values, which the bound i +
  // 1 < rows.size() leaves out.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_LE(std::fabs(rows[i][2]), 24.0 + 1e-9);
}

TEST(SpecCommand, Refusals) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Each row: arguments, exit status and the exact standard error text, which may run to two
  // lines.
  const Row rows[] = {
      {{"spec", "--points", "1", "a.txt"},
       2,
       "tellmar-stats: --points: --points takes N or N1..N2, whole numbers from 2 to 32, N1 <= "
       "N2, not \"1\"\n"},
      {{"spec", "--points", "5..3", "a.txt"},
       2,
       "tellmar-stats: --points: --points takes N or N1..N2, whole numbers from 2 to 32, N1 <= "
       "N2, not \"5..3\"\n"},
      {{"spec", "zero.txt"},
       1,
       "tellmar-stats: zero.txt:3: amplitude 0 at point 3 is not a positive number; a "
       "specification on log-log axes needs a positive target in the range\n"},
      {{"spec", "--of", "min", "a.txt", "zero.txt"},
       1,
       "tellmar-stats: min at 40 Hz is 0 at point 3, not a positive number; a specification on "
       "log-log axes needs a positive target in the range\n"},
      {{"spec", "fall.txt"},
       1,
       "tellmar-stats: fall.txt:3: frequency 15 at point 3 does not rise from 20 Hz\n"},
      {{"spec", "--range", "5:20", "a.txt"},
       2,
       "tellmar-stats: --range 5:20 lies outside the target's 10 to 40 Hz\n"},
      {{"spec", "--min-spacing", "3", "a.txt"},
       1,
       "tellmar-stats: --min-spacing 3 octaves is wider than the range 10 to 40 Hz (2 octaves): "
       "no two breakpoints fit\n"},
      {{"spec", "a.txt", "shifted.txt"},
       1,
       "tellmar-stats: the files disagree: Frequency synchronization error at point 1: a.txt:1 "
       "has 10 Hz, shifted.txt:1 has 10.5 Hz\n"
       "tellmar-stats: shifted.txt: all frequencies shifted by 0.5 Hz from a.txt; re-export on "
       "the same frequencies or use tellmar-stats convert --onto a.txt\n"},
      {{"spec", "--points", "2..4", "--format", "tellmar", "a.txt"},
       2,
       "tellmar-stats: --format tellmar writes one specification, and --points 2..4 asks for "
       "3\n"},
      {{"spec", "--of", "mean,max", "a.txt"},
       2,
       "tellmar-stats: --of: --of takes one statistic, not \"mean,max\"\n"},
      {{"spec", "--of", "ntl", "a.txt"},
       1,
       "tellmar-stats: ntl95_50 needs at least 2 files, and there is 1 file\n"},
      {{"spec", "--format", "svg", "a.txt"},
       2,
       "tellmar-stats: --format: svg not in {plain,csv,tellmar,lines}\n"},
      {{"spec", "-o", "no/such/folder/s.txt", "a.txt"},
       2,
       "tellmar-stats: cannot write no/such/folder/s.txt: No such file or directory\n"},
  };
  // Each row gets a fresh folder holding all four files, whether it names them or not.
  for (const Row& r : rows) {
    const TempDir dir;
    // a.txt spans 10 to 40 Hz, two octaves, which the --range and --min-spacing rows quote.
    dir.write("a.txt", "10 1\n20 2\n40 1\n");
    dir.write("zero.txt", "10 1\n20 2\n40 0\n");
    dir.write("fall.txt", "10 1\n20 2\n15 1\n");
    // zero.txt is 0 only at 40 Hz, fall.txt drops from 20 to 15 Hz, and shifted.txt sits 0.5 Hz
    // above a.txt at every point.
    dir.write("shifted.txt", "10.5 1\n20.5 1\n40.5 1\n");
    const StatsRun run = run_stats(dir.path(), r.arguments);
    EXPECT_EQ(run.status, r.status) << r.err;
    EXPECT_EQ(run.err, r.err);
    // A refused run writes nothing to the standard output.
    EXPECT_EQ(run.out, "");
  }
  // A zero outside the range is no trouble.
  const TempDir dir;
  dir.write("zero.txt", "10 1\n20 2\n40 0\n");
  // --range 10:20 leaves out the 40 Hz point where zero.txt is 0, so the run succeeds.
  EXPECT_EQ(run_stats(dir.path(), {"spec", "--range", "10:20", "zero.txt"}).status, 0);
}

// Every number option against hostile values: refused with exit 2 and its limits, or, for a
// subnormal within the limits, taken as the tiny number it is.
TEST(SpecCommand, HostileNumbers) {
  struct Row {
    const char* option;
    const char* value;
    int status;
  };
  // Exit 2 for values that are not finite, negative, empty or out of bounds, or for --points not a
  // whole number from 2 to 32; 1e-320 passes as a tiny amount for slope, spacing and margin, but
  // lies below a.txt's 10 Hz for --range.
  const Row rows[] = {
      {"--points", "nan", 2},
      {"--points", "inf", 2},
      {"--points", "1e999", 2},
      {"--points", "1e-320", 2},
      {"--points", "-3", 2},
      {"--points", "", 2},
      {"--points", "2..1e999", 2},
      {"--points", "33", 2},
      {"--max-slope", "nan", 2},
      {"--max-slope", "inf", 2},
      {"--max-slope", "1e999", 2},
      {"--max-slope", "1e-320", 0},
      {"--max-slope", "-6", 2},
      {"--max-slope", "", 2},
      {"--max-slope", "0", 0},
      {"--min-spacing", "nan", 2},
      {"--min-spacing", "inf", 2},
      {"--min-spacing", "1e999", 2},
      {"--min-spacing", "1e-320", 0},
      {"--min-spacing", "-1", 2},
      {"--min-spacing", "", 2},
      {"--margin", "nan", 2},
      {"--margin", "inf", 2},
      {"--margin", "1e999", 2},
      {"--margin", "1e-320", 0},
      {"--margin", "-3", 2},
      {"--margin", "", 2},
      {"--range", "nan:40", 2},
      {"--range", "10:inf", 2},
      {"--range", "10:1e999", 2},
      {"--range", "1e-320:40", 2},
      {"--range", "-10:40", 2},
      {"--range", "", 2},
      {"--range", "20:10", 2},
      {"--range", "10:40", 0},
      {"--ntl", "nan", 2},
      {"--ntl", "inf/0.5", 2},
      {"--ntl", "", 2},
  };
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n40 1\n");
    const StatsRun run = run_stats(dir.path(), {"spec", r.option, r.value, "a.txt"});
    EXPECT_EQ(run.status, r.status) << r.option << " " << r.value << ": " << run.err;
    // Output appears exactly when the run succeeds.
    EXPECT_EQ(run.out.empty(), r.status != 0) << r.option << " " << r.value;
    // Even an accepted run must print no nan or inf.
    EXPECT_EQ(run.out.find("nan"), std::string::npos);
    EXPECT_EQ(run.out.find("inf"), std::string::npos);
    if (r.status == 2) {
      // 15 characters are the program name and colon-space; the error must be a single line.
      EXPECT_EQ(run.err.substr(0, 15), "tellmar-stats: ") << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

TEST(SpecCommand, OutputPathsRefused) {
  struct Row {
    const char* output;
    int status;
  };
  // The current folder, a folder, an empty name and the input file itself are refused with 2; only
  // a new file name is taken.
  const Row rows[] = {{".", 2}, {"adir", 2}, {"", 2}, {"a.txt", 2}, {"new.txt", 0}};
  for (const Row& r : rows) {
    const TempDir dir;
    dir.write("a.txt", "10 1\n20 2\n40 1\n");
    // adir exists in every folder, so its row names a directory.
    std::filesystem::create_directory(dir.path() / "adir");
    const StatsRun run = run_stats(dir.path(), {"spec", "-o", r.output, "a.txt"});
    EXPECT_EQ(run.status, r.status) << r.output << ": " << run.err;
    // The input survives every row, including the one where -o names it.
    EXPECT_EQ(dir.read("a.txt"), "10 1\n20 2\n40 1\n");
  }
}

}  // namespace
}  // namespace tellmar
