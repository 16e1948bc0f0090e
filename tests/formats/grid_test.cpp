// Curves cut to a band and put on other frequencies by straight lines on log-log axes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "formats/formats.h"

namespace tellmar {
namespace {

Curve curve_of(std::vector<double> frequency, std::vector<double> amplitude) {
  Curve curve;
  curve.frequency = std::move(frequency);
  curve.amplitude = std::move(amplitude);
  return curve;
}

// By hand: on the line through (10, 1) and (1000, 100) a is f / 10; through (20, 0.04) and
// (80, 0.01) a is 0.8 / f; from (40, 1) to (80, 4) a is (f / 40)^2, 2 at 40 sqrt(2).
TEST(InterpolateLogLog, HandValues) {
  struct Row {
    Curve curve;
    std::vector<double> at;
    std::vector<double> expected;
  };
  const Row rows[] = {
      // clang-format off
      {curve_of({10, 1000}, {1, 100}),          {10, 100, 316.2277660168379, 1000}, {1, 10, 31.62277660168379, 100}},
      {curve_of({20, 80}, {0.04, 0.01}),        {20, 40, 50, 80},                   {0.04, 0.02, 0.016, 0.01}},
      {curve_of({20, 40, 80}, {1, 1, 4}),       {30, 40, 56.568542494923804},      {1, 1, 2}},
      // clang-format on
  };
  for (const Row& r : rows) {
    const Interpolated result = interpolate_log_log(r.curve, r.at);
    ASSERT_FALSE(result.outside.has_value());
    ASSERT_EQ(result.amplitude.size(), r.expected.size());
    for (std::size_t i = 0; i < r.expected.size(); ++i) {
      EXPECT_NEAR(result.amplitude[i], r.expected[i], 1e-13 * r.expected[i]) << r.at[i];
    }
  }
}

TEST(InterpolateLogLog, NeverBeyondTheCurvesOwnPoints) {
  struct Row {
    Curve curve;
    std::vector<double> at;
    std::size_t outside;
  };
  const Row rows[] = {
      {curve_of({20, 2000}, {1, 1}), {19.999, 100}, 0},
      {curve_of({20, 2000}, {1, 1}), {100, 2000, 2000.5}, 2},
      {curve_of({20, 2000}, {1, 0}), {20, 100}, 1},  // no logarithm of 0
      {curve_of({0, 2000}, {1, 1}), {10}, 0},
  };
  for (const Row& r : rows) {
    const Interpolated result = interpolate_log_log(r.curve, r.at);
    ASSERT_TRUE(result.outside.has_value());
    EXPECT_EQ(*result.outside, r.outside);
  }
}

TEST(CommonFrequencies, FirstCurvesPointsThatAllCover) {
  const Curve curves[] = {curve_of({10, 20, 40, 80, 160}, {1, 1, 1, 1, 1}),
                          curve_of({15, 100}, {1, 1}), curve_of({5, 30, 90}, {1, 1, 1})};
  EXPECT_EQ(common_frequencies(curves), (std::vector<double>{20, 40, 80}));
}

TEST(KeepRange, PointsInsideBothEnds) {
  Curve curve = curve_of({0, 10, 20, 30, 2000, 2001}, {1, 2, 3, 4, 5, 6});
  keep_range(curve, 10, 2000);
  EXPECT_EQ(curve.frequency, (std::vector<double>{10, 20, 30, 2000}));
  EXPECT_EQ(curve.amplitude, (std::vector<double>{2, 3, 4, 5}));
}

}  // namespace
}  // namespace tellmar
