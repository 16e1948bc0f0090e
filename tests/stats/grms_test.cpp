#include "stats/grms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace tellmar {
namespace {

struct Curve {
  std::vector<double> frequency;
  std::vector<double> amplitude;
};

Grms grms_of(const Curve& curve, const std::vector<double>& edges, Integration method) {
  return compute_grms(curve.frequency, curve.amplitude, edges, method);
}

// 20 Hz 0.01 rising at +3 dB/octave to 80 Hz 0.04, flat to 350 Hz, falling at -3 dB/octave to
// 2000 Hz 0.007. Areas by hand: loglog 1.5 + 10.8 + 14 ln(2000/350) = 36.70157;
// trapz 1.5 + 10.8 + 38.775 = 51.075.
const Curve THREE_SEGMENTS = {{20, 80, 350, 2000}, {0.01, 0.04, 0.04, 0.007}};
const Curve SLOPE_MINUS_ONE = {{100, 1000}, {0.01, 0.001}};

TEST(ComputeGrms, WholeCurve) {
  struct Row {
    Curve curve;
    Integration method;
    double grms;
    double tolerance;
  };
  const Row rows[] = {
      // clang-format off
      {SLOPE_MINUS_ONE,                        Integration::loglog, 1.517427,          5e-7},
      {{{20, 2000}, {0.04, 0.04}},             Integration::loglog, 8.899438,          5e-7},
      {{{20, 2000}, {0.04, 0.04}},             Integration::trapz,  8.899438,          5e-7},
      {{{20, 1000, 2000}, {0.04, 0.04, 0.04}}, Integration::loglog, 8.899438,          5e-7},
      {THREE_SEGMENTS,                         Integration::loglog, 6.058182092907139, 1e-12},
      {THREE_SEGMENTS,                         Integration::trapz,  7.146677549742957, 1e-12},
      {{{100, 200}, {1, 3}},                   Integration::trapz,  std::sqrt(200.0),  1e-12},
      {{{100, 200}, {0, 0.5}},                 Integration::trapz,  5.0,               1e-12},
      {{{100}, {1}},                           Integration::loglog, 0.0,               0.0},
      {{{}, {}},                               Integration::loglog, 0.0,               0.0},
      {{{100, 100, 200}, {1, 2, 2}},           Integration::loglog, std::sqrt(200.0),  1e-12},
      // clang-format on
  };
  for (const Row& r : rows) {
    const Grms result = grms_of(r.curve, {}, r.method);
    EXPECT_NEAR(result.total, r.grms, r.tolerance) << r.grms;
    EXPECT_EQ(result.bad_point, -1);
    EXPECT_TRUE(result.bands.empty());
  }
}

// Curves whose areas no double holds, or whose products underflow: roots within 1e-12 of the
// exact ones (square roots of the exact areas of the stored doubles, by Python's decimal at 40
// digits).
TEST(ComputeGrms, ExtremeLevelsKeepTheirDigits) {
  struct Row {
    Curve curve;
    Integration method;
    std::vector<double> edges;
    double grms;
  };
  const Row rows[] = {
      // clang-format off
      {{{20, 2000}, {1e305, 1e305}},   Integration::loglog, {},          1.407124727947028823e154},
      {{{20, 2000}, {1e305, 1e305}},   Integration::trapz,  {},          1.407124727947028823e154},
      {{{20, 2000}, {1e-320, 1e-320}}, Integration::loglog, {},          4.449694323233577300e-159},
      {{{20, 2000}, {1e-320, 1e-320}}, Integration::trapz,  {},          4.449694323233577300e-159},
      {{{100, 1000}, {1e300, 1e299}},  Integration::loglog, {},          1.517427129385146408e151},
      {{{1, 3}, {1e308, 1e308}},       Integration::trapz,  {},          1.414213562373095056e154},
      // a band edge splits a segment of the log-domain curve: each half by hand, 1e305 x 990
      {{{20, 2000}, {1e305, 1e305}},   Integration::loglog, {20, 1010, 2000}, 1.407124727947028823e154},
      // clang-format on
  };
  for (const Row& r : rows) {
    const Grms result = grms_of(r.curve, r.edges, r.method);
    EXPECT_NEAR(result.total / r.grms, 1.0, 1e-12) << r.grms;
    for (const double band : result.bands) {
      EXPECT_NEAR(band / (r.grms / std::sqrt(2.0)), 1.0, 1e-12) << r.grms;
    }
  }
  // A trapz area below zero has no root.
  EXPECT_TRUE(std::isnan(grms_of({{10, 20}, {-1, -1}}, {}, Integration::trapz).total));
}

// A slope a hair off -1: the area is ln 10 (1 + 1.15e-12) = 2.302585093 to ten digits, where the
// textbook (G2 f2 - G1 f1) / (s + 1) keeps only about five.
TEST(ComputeGrms, PowerLawNearMinusOneKeepsItsDigits) {
  const Curve curve = {{100, 1000}, {0.01, 0.001 * std::pow(10.0, 1e-12)}};
  const Grms result = grms_of(curve, {}, Integration::loglog);
  EXPECT_NEAR(result.total * result.total, 2.302585093, 5e-10);
}

TEST(ComputeGrms, BandsSplitSegmentsOnTheSameCurve) {
  struct Row {
    Curve curve;
    Integration method;
    std::vector<double> edges;
    std::vector<double> bands;
  };
  const Row rows[] = {
      // clang-format off
      // ln(316.227766 / 100) = ln(1000 / 316.227766) = ln 10 / 2 -> sqrt 1.072983 each
      {SLOPE_MINUS_ONE, Integration::loglog, {100, 316.227766, 1000}, {1.072983, 1.072983}},
      // the data's own points as edges: sqrt of 1.5, 10.8 and 14 ln(2000/350)
      {THREE_SEGMENTS,  Integration::loglog, {20, 80, 350, 2000},     {1.224744871391589, 3.286335345030997,
                                                                        4.939794557552037}},
      // 50 to 80 Hz on G = 0.0005 f: 0.975; 80 to 100 Hz flat: 0.8
      {THREE_SEGMENTS,  Integration::loglog, {50, 100},               {1.3322912594474228}},
      // 350 to 1000 Hz: power law 14 ln(1000/350); line through 0.027 at 1000 Hz: 21.775
      {THREE_SEGMENTS,  Integration::loglog, {350, 1000},             {3.8337331340328693}},
      {THREE_SEGMENTS,  Integration::trapz,  {350, 1000},             {4.666369038128039}},
      // outside the data, or touching it at one end only: no area
      {THREE_SEGMENTS,  Integration::loglog, {1, 20, 2000, 3000},     {0.0, 6.058182092907139, 0.0}},
      // clang-format on
  };
  for (const Row& r : rows) {
    const Grms result = grms_of(r.curve, r.edges, r.method);
    ASSERT_EQ(result.bands.size(), r.bands.size());
    for (std::size_t b = 0; b < r.bands.size(); ++b) {
      EXPECT_NEAR(result.bands[b], r.bands[b], 5e-7) << r.edges[b];
    }
  }
}

TEST(ComputeGrms, LogLogNamesTheFirstPointWithoutALogarithm) {
  struct Row {
    Curve curve;
    int bad_point;
  };
  const Row rows[] = {
      // clang-format off
      {{{20, 80, 350}, {0.01, 0.0, -1.0}},  1},
      {{{0, 80, 350}, {0.01, 0.02, 0.03}},  0},
      {{{20, 80, 350}, {0.01, 0.02, -0.0}}, 2},
      // clang-format on
  };
  for (const Row& r : rows) {
    EXPECT_EQ(grms_of(r.curve, {20, 100}, Integration::loglog).bad_point, r.bad_point);
    EXPECT_EQ(grms_of(r.curve, {20, 100}, Integration::trapz).bad_point, -1);
  }
}

TEST(ParseBandEdges, RisingFrequencies) {
  struct Row {
    const char* text;
    std::vector<double> edges;
  };
  const Row rows[] = {
      // clang-format off
      {"100,316.227766,1000", {100, 316.227766, 1000}},
      {"1e-3,1e3",            {0.001, 1000}},
      {"20, 100,  1000",      {20, 100, 1000}},  // spaces after commas
      // clang-format on
  };
  for (const Row& r : rows) EXPECT_EQ(parse_band_edges(r.text), r.edges) << r.text;
  struct Bad {
    const char* text;
    const char* why;
  };
  const Bad bad[] = {
      // clang-format off
      {"",         "not a number"},
      {"100",      "a band needs two edges"},
      {"100,100",  "edges that do not rise"},
      {"1000,100", "edges that do not rise"},
      {"-1,10",    "a frequency that is not positive"},
      {"0,10",     "a frequency that is not positive"},
      {"100,,200", "not a number"},
      {"100,200,", "not a number"},
      {"100;200",  "not a number"},
      {"100 ,200", "not a number"},
      {" 100,200", "not a number"},
      {"10,inf",   "not a number"},
      {"10,1e400", "not a number"},
      // clang-format on
  };
  for (const Bad& b : bad) {
    try {
      (void)parse_band_edges(b.text);
      ADD_FAILURE() << b.text << " was taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), "bad band edges \"" + std::string(b.text) +
                                               "\": " + b.why +
                                               " (expected rising frequencies in Hz, as in "
                                               "20,100,1000)");
    }
  }
}

TEST(BandName, PercentG) {
  struct Row {
    double low;
    double high;
    const char* name;
  };
  const Row rows[] = {
      // clang-format off
      {100, 316.227766, "100-316.228"},
      {20,  2000,       "20-2000"},
      {0.5, 1e6,        "0.5-1e+06"},
      // clang-format on
  };
  for (const Row& r : rows) EXPECT_EQ(band_name(r.low, r.high), r.name);
}

}  // namespace
}  // namespace tellmar
