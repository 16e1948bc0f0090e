/*
 * Tests how statistic lists and tolerance levels are parsed, the one-sided normal tolerance
 * factor, and the per-point statistics computed over a SpectrumSet built in memory by set_of.
 * parse_statistics turns a comma-separated list into Statistic entries, and compute_statistics
 * returns one column per entry, in list order, holding one value per point. Table-driven cases
 * pair input text with the expected names or the exact invalid_argument message. Numeric cases are
 * worked by hand in their comments. The mean test reads average_amplitude only after
 * sum_amplitudes and then write_average have run on the same set.
 */
#include "stats/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tellmar {
namespace {

// A set of `columns.size()` points over the files given as rows of amplitudes, at 10, 20, ... Hz.
std::unique_ptr<SpectrumSet> set_of(const std::vector<std::vector<double>>& rows) {
  auto set = std::make_unique<SpectrumSet>();
  set->file_count = static_cast<int>(rows.size());
  // The row count comes from the first row, so rows must be non-empty, and every row is given the
  // same length here.
  set->max_point_count = static_cast<int>(rows[0].size());
  for (std::size_t f = 0; f < rows.size(); ++f) {
    set->point_count[f] = static_cast<int>(rows[f].size());
    for (std::size_t p = 0; p < rows[f].size(); ++p) {
      // Point p is placed at 10 (p + 1) Hz: point 0 at 10 Hz, point 2 at 30 Hz.
      set->frequency[f][p] = 10.0 * static_cast<double>(p + 1);
      set->amplitude[f][p] = rows[f][p];
    }
  }
  return set;
}

// Collects the names so that a whole parsed list can be compared with one EXPECT_EQ.
std::vector<std::string> names_of(const std::vector<Statistic>& statistics) {
  std::vector<std::string> names;
  names.reserve(statistics.size());
  for (const Statistic& statistic : statistics) names.push_back(statistic.name);
  return names;
}

TEST(ParseStatistics, NamesInTheOrderGiven) {
  struct Row {
    const char* list;
    std::vector<std::string> names;
  };
  // "ntl" takes the default level and is named ntl95_50, and "p05" is named p5. "p50" and "median"
  // are both kept because their names differ, although both are the 50th percentile.
  const Row rows[] = {
      // clang-format off
      {"mean,gmean,median,min,max,ntl", {"mean", "gmean", "median", "min", "max", "ntl95_50"}},
      {"max,p90,mean",                  {"max", "p90", "mean"}},
      {"mean,p90,ntl",                  {"mean", "p90", "ntl95_50"}},
      {"p05, p99 ,median",              {"p5", "p99", "median"}},  // spaces around names go
      {"p50,median",                    {"p50", "median"}},        // one value, two names asked
      // clang-format on
  };
  for (const Row& r : rows) {
    EXPECT_EQ(names_of(parse_statistics(r.list)), r.names) << r.list;
  }
  // The second argument is the tolerance level as {proportion, confidence}, which gives the name
  // ntl99_90. The median is read back as a percentile with percent 50.
  const auto statistics = parse_statistics("p90,median,ntl,gmean,min", {0.99, 0.90});
  EXPECT_EQ(statistics[0].kind, StatisticKind::percentile);
  EXPECT_EQ(statistics[0].percent, 90);
  EXPECT_EQ(statistics[1].percent, 50);
  EXPECT_EQ(statistics[2].name, "ntl99_90");
  // Percentiles, ntl and gmean count as log statistics and min does not; this matches where
  // compute_statistics gives NaN for non-positive amplitudes further on.
  EXPECT_TRUE(is_log_statistic(statistics[0]) && is_log_statistic(statistics[2]) &&
              is_log_statistic(statistics[3]));
  EXPECT_FALSE(is_log_statistic(statistics[4]));
}

TEST(ParseStatistics, RefusesWithAMessage) {
  struct Row {
    const char* list;
    const char* message;
  };
  // The last row fails because "p05" is named p5 before the duplicate check, so it clashes with
  // the earlier "p5".
  const Row rows[] = {
      // clang-format off
      {"",           "an empty name in the list of statistics \"\""},
      {"mean,,max",  "an empty name in the list of statistics \"mean,,max\""},
      {"mean,",      "an empty name in the list of statistics \"mean,\""},
      {"avg",        "unknown statistic \"avg\" (known: mean, gmean, median, p1 to p99, min, max, ntl)"},
      {"p0",         "unknown statistic \"p0\" (known: mean, gmean, median, p1 to p99, min, max, ntl)"},
      {"p100",       "unknown statistic \"p100\" (known: mean, gmean, median, p1 to p99, min, max, ntl)"},
      {"MEAN",       "unknown statistic \"MEAN\" (known: mean, gmean, median, p1 to p99, min, max, ntl)"},
      {"p05x",       "unknown statistic \"p05x\" (known: mean, gmean, median, p1 to p99, min, max, ntl)"},
      {"max,p5,p05", "statistic \"p5\" asked for twice"},
      // clang-format on
  };
  for (const Row& r : rows) {
    // Each row must throw invalid_argument. A list that parses records a failure naming it, and
    // any other exception type escapes the test.
    try {
      (void)parse_statistics(r.list);
      ADD_FAILURE() << r.list << " was taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), r.message);
    }
  }
}

TEST(ParseToleranceLevel, TwoFractionsBetweenZeroAndOne) {
  struct Row {
    const char* text;
    double proportion;
    double confidence;
    const char* name;
  };
  // Fractions and percentages, with or without a P prefix, give the same level. The name writes
  // both parts as percentages without trailing zeros, so .975/.9 becomes ntl97.5_90.
  const Row rows[] = {
      // clang-format off
      {"0.95/0.50", 0.95,  0.50, "ntl95_50"},
      {"0.99/0.90", 0.99,  0.90, "ntl99_90"},
      {"0.99/0.9",  0.99,  0.90, "ntl99_90"},
      {".975/.9",   0.975, 0.90, "ntl97.5_90"},
      {"95/50",     0.95,  0.50, "ntl95_50"},     // percentages
      {"P95/50",    0.95,  0.50, "ntl95_50"},
      {"p99/90",    0.99,  0.90, "ntl99_90"},
      {"P97.5/90",  0.975, 0.90, "ntl97.5_90"},
      {"0.5/0.01",  0.5,   0.01, "ntl50_1"},       // the lowest levels taken
      // clang-format on
  };
  for (const Row& r : rows) {
    const ToleranceLevel level = parse_tolerance_level(r.text);
    EXPECT_EQ(level.proportion, r.proportion) << r.text;
    EXPECT_EQ(level.confidence, r.confidence) << r.text;
    EXPECT_EQ(tolerance_limit_name(level), r.name) << r.text;
  }
  // A default ToleranceLevel is named ntl95_50, which shows that its defaults are 0.95 and 0.50.
  EXPECT_EQ(tolerance_limit_name({}), "ntl95_50");
  // Every rejected text gets the same message with the text quoted. The cases cover a missing
  // part, a third part, trailing or leading characters, values out of range, non-finite values,
  // fraction and percentage forms mixed, and more than six digits as a percentage.
  for (const char* bad : {"",
                          "0.95",
                          "0.95/",
                          "/0.5",
                          "1/0.5",
                          "0/0.5",
                          "0.95/0.50x",
                          "nan/0.5",
                          "0.95/0.5/0.1",
                          " 0.95/0.5",
                          "-0.5/0.5",
                          "0.49/0.5",  // P below a half
                          "0.95/1e-300",
                          "0.95/1e-320",  // C far below 0.01: Boost's search fails there
                          "0.95/0.009",
                          "100/50",
                          "0.95/50",        // mixed forms
                          "0.9999999/0.5",  // "ntl100_50" would not show the level
                          "0.95000001/0.5",
                          "1e999/0.5",
                          "inf/0.5",
                          "P/",
                          "P95"}) {
    try {
      (void)parse_tolerance_level(bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "bad tolerance level \"" + std::string(bad) +
                    "\": expected P/C with P from 0.5 to below 1 and C from 0.01 to below 1, each "
                    "with at most 6 digits as a percentage, written 0.95/0.50, 95/50 or P95/50");
    }
  }
}

// Published one-sided normal tolerance factors, to six decimals.
TEST(ToleranceFactor, MatchesPublishedTables) {
  struct Row {
    int n;
    double proportion;
    double confidence;
    double k;
  };
  const Row rows[] = {
      {2, 0.95, 0.50, 2.338727},  {3, 0.95, 0.50, 1.938416},  {4, 0.95, 0.50, 1.829514},
      {10, 0.95, 0.50, 1.701632}, {21, 0.99, 0.90, 3.028230},
  };
  // The tolerance of 5e-7 is half a unit in the sixth decimal of the tables.
  for (const Row& r : rows) {
    EXPECT_NEAR(tolerance_factor(r.n, {r.proportion, r.confidence}), r.k, 5e-7) << r.n;
  }
  // With a single file the factor is NaN. This is what makes ntl NaN for a one-file set further
  // on.
  EXPECT_TRUE(std::isnan(tolerance_factor(1, {})));
}

// Four files whose logs at the first point are -1, -4, -2, -3 (sorted: -4 -3 -2 -1): percentiles
// by numpy's linear rule, h = 3 N / 100, worked by hand.
TEST(ComputeStatistics, PercentilesOfLogsInterpolateBetweenOrderStatistics) {
  const auto set = set_of({{1e-1, 3}, {1e-4, 1}, {1e-2, 4}, {1e-3, 2}});
  struct Row {
    const char* name;
    double value;
  };
  const Row rows[] = {
      // clang-format off
      {"median", 0.0031622776601683794},   // h 1.5: -3 + 0.5 -> 10^-2.5
      {"p50",    0.0031622776601683794},
      {"p90",    0.05011872336272722},     // h 2.7: -2 + 0.7 -> 10^-1.3
      {"p10",    0.00019952623149688788},  // h 0.3: -4 + 0.3 -> 10^-3.7
      {"p25",    0.0005623413251903491},   // h 0.75 -> 10^-3.25
      {"p1",     0.00010715193052376059},  // h 0.03 -> 10^-3.97
      {"p99",    0.0933254300796991},      // h 2.97 -> 10^-1.03
      {"gmean",  0.0031622776601683794},   // mean of logs -2.5
      {"min",    1e-4},
      {"max",    1e-1},
      // clang-format on
  };
  // Builds "median,p50,...,max" from the rows in order, so that columns[s] lines up with rows[s].
  std::string list;
  for (const Row& r : rows) list += std::string(list.empty() ? "" : ",") + r.name;
  const auto statistics = parse_statistics(list);
  // The empty third argument is the default tolerance level.
  const auto columns = compute_statistics(*set, statistics, {});
  for (std::size_t s = 0; s < statistics.size(); ++s) {
    // The tolerance is relative (1e-14 of the expected value), because the expected values span
    // three decades.
    EXPECT_NEAR(columns[s][0], rows[s].value, rows[s].value * 1e-14) << rows[s].name;
    EXPECT_EQ(columns[s].size(), 2U);
  }
  // At the second point, 3 1 4 2: the median of an even count lies between the middle two.
  EXPECT_NEAR(columns[0][1], std::sqrt(2.0 * 3.0), 1e-14);
}

TEST(ComputeStatistics, OddCountMedianIsTheMiddleValue) {
  // With N = 3 the median's h is 0.5 (N - 1) = 1, exactly the middle of 1e-3, 2e-3 and 5e-3 once
  // sorted.
  const auto set = set_of({{1e-3}, {5e-3}, {2e-3}});
  const auto columns = compute_statistics(*set, parse_statistics("median"), {});
  EXPECT_NEAR(columns[0][0], 2e-3, 2e-3 * 1e-15);
}

// limit = 10^(ybar + k s) with ybar = log10 0.02 and s = log10 2 -> 0.02 * 2^k, k(3) = 1.938416.
TEST(ComputeStatistics, ToleranceLimitOnLogs) {
  // The logs are ybar - log10 2, ybar and ybar + log10 2. The sample standard deviation is sqrt(2
  // (log10 2)^2 / 2) = log10 2, so the limit is 0.02 * 2^1.938416, about 0.0766569.
  const auto set = set_of({{0.01}, {0.02}, {0.04}});
  const auto columns = compute_statistics(*set, parse_statistics("ntl"), {});
  EXPECT_NEAR(columns[0][0], 0.0766569328, 5e-11);
  // One file with two points: ntl is NaN at both points because k(1) is NaN, while the mean of one
  // value is that value.
  const auto one = set_of({{0.01, 0.02}});
  const auto alone = compute_statistics(*one, parse_statistics("ntl,mean"), {});
  EXPECT_TRUE(std::isnan(alone[0][0]) && std::isnan(alone[0][1]));
  EXPECT_EQ(alone[1][1], 0.02);
}

// The mean adds in list order from 0.0 and divides once: 1 vanishes into 1e16 when it comes
// first, and survives when the large values cancel before it.
TEST(ComputeStatistics, MeanAddsInListOrder) {
  // At point 0, 1 + 1e16 rounds to 1e16, then adding -1e16 gives 0, and 0 / 3 is 0. At point 1,
  // 1e16 - 1e16 gives 0, then adding 1 gives 1, and the result is 1/3.
  const auto set = set_of({{1.0, 1e16}, {1e16, -1e16}, {-1e16, 1.0}});
  const auto columns = compute_statistics(*set, parse_statistics("mean"), {});
  EXPECT_EQ(columns[0][0], 0.0);
  EXPECT_EQ(columns[0][1], 1.0 / 3.0);
}

// The mean is tellmar's average bit for bit: tellmar's own summing and division are the oracle.
TEST(ComputeStatistics, MeanIsTellmarsAverage) {
  // 37 files of 50 points with pseudo-random values, so that the sums round differently from point
  // to point.
  std::vector<std::vector<double>> rows(37, std::vector<double>(50));
  unsigned state = 12345;
  for (auto& row : rows) {
    for (double& value : row) {
      // The unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run.
      state = state * 1103515245U + 12345U;
      // state >> 8 has at most 24 bits and is exact as a double. Scaling by 2^0 down to 2^-39
      // spreads the values over about twelve decades.
      value = std::ldexp(static_cast<double>(state >> 8), -static_cast<int>(state % 40U));
    }
  }
  const auto set = set_of(rows);
  const auto columns = compute_statistics(*set, parse_statistics("mean"), {});
  sum_amplitudes(*set);
  // write_average needs a stream. Its output goes to a temporary file that is discarded, and the
  // test stops if none can be made.
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  write_average(*set, sink);
  std::fclose(sink);
  // The comparison is exact, not near: each point must match bit for bit.
  for (std::size_t p = 0; p < 50; ++p) EXPECT_EQ(columns[0][p], set->average_amplitude[p]) << p;
}

TEST(ComputeStatistics, LogStatisticsAreNotANumberWhereAnAmplitudeIsNotPositive) {
  // At point 0 every amplitude is positive, point 1 has a zero in the second file, and point 2 has
  // a negative value in the third file.
  const auto set = set_of({{0.1, 0.2, 0.3}, {0.1, 0.0, 0.3}, {0.1, 0.2, -0.3}});
  const auto statistics = parse_statistics("gmean,p90,ntl,mean,min,max");
  const auto columns = compute_statistics(*set, statistics, {});
  // The first three entries (gmean, p90, ntl) are the log statistics: finite at point 0 and NaN
  // wherever an amplitude is not positive.
  for (std::size_t s = 0; s < 3; ++s) {
    EXPECT_FALSE(std::isnan(columns[s][0])) << statistics[s].name;
    EXPECT_TRUE(std::isnan(columns[s][1])) << statistics[s].name;
    EXPECT_TRUE(std::isnan(columns[s][2])) << statistics[s].name;
  }
  // min, max and mean still work on the raw values: -0.3 is the smallest at point 2, and 0.2 the
  // largest at point 1.
  EXPECT_EQ(columns[4][2], -0.3);
  EXPECT_EQ(columns[5][1], 0.2);
  EXPECT_EQ(columns[3][1], (0.2 + 0.0 + 0.2) / 3.0);
}

TEST(FirstNonPositive, ByFileThenByPoint) {
  struct Row {
    std::vector<std::vector<double>> rows;
    int file;
    int point;
  };
  // A place of -1, -1 means no amplitude was found. -0.0 counts as not positive. Files are scanned
  // before points, so file 0 point 2 wins over file 1 point 0.
  const Row cases[] = {
      // clang-format off
      {{{1, 2, 3}, {1, 2, 3}},    -1, -1},
      {{{1, 2, 3}, {1, 2, 0}},    1,  2},
      {{{1, 2, -3}, {0, 2, 3}},   0,  2},   // the first file first, even at a later point
      {{{1, 2, 3}, {1, -0.0, 3}}, 1,  1},
      // clang-format on
  };
  for (const Row& c : cases) {
    const auto place = first_non_positive(*set_of(c.rows));
    // The result is tested for presence before its file and point are read.
    EXPECT_EQ(place ? place->file : -1, c.file);
    EXPECT_EQ(place ? place->point : -1, c.point);
  }
}

}  // namespace
}  // namespace tellmar
