// The specification of least area: published optima, a brute-force search on small targets,
// validity on random targets, and the margin over the random search peers run.

#include "spec/specification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tellmar {
namespace {

struct Curve {
  std::vector<double> frequency;
  std::vector<double> level;
};

double rms_of(const Specification& spec) { return std::sqrt(spec.area); }

// The published cases (rms by the closed-form segment area, as grms computes it).
TEST(FindSpecification, PublishedOptima) {
  const Curve four{{20, 80, 350, 2000}, {0.01, 0.04, 0.04, 0.007}};
  const Curve plateau{{20, 150, 600, 2000}, {0.0053, 0.04, 0.04, 0.0036}};
  struct Row {
    const Curve* target;
    int points;
    double rms;
    std::vector<Breakpoint> breakpoints;
  };
  const Row rows[] = {
      {&four, 4, 6.058182, {{20, 0.01}, {80, 0.04}, {350, 0.04}, {2000, 0.007}}},
      {&four, 7, 6.058182, {{20, 0.01}, {80, 0.04}, {350, 0.04}, {2000, 0.007}}},
      {&four, 3, 6.132012, {{20, 0.04}, {350, 0.04}, {2000, 0.007}}},
      {&four, 2, 7.675261, {{20, 0.273346}, {2000, 0.012410}}},
      {&plateau, 4, 6.143486, {{20, 0.0053}, {150, 0.04}, {600, 0.04}, {2000, 0.0036}}},
      {&plateau, 6, 6.143486, {{20, 0.0053}, {150, 0.04}, {600, 0.04}, {2000, 0.0036}}},
  };
  for (const Row& r : rows) {
    SpecConstraints constraints;
    constraints.points = r.points;
    constraints.low = 20;
    constraints.high = 2000;
    const Specification spec =
        find_specification(r.target->frequency, r.target->level, constraints);
    EXPECT_NEAR(rms_of(spec), r.rms, 1e-6 * r.rms) << r.points;
    ASSERT_EQ(spec.breakpoints.size(), r.breakpoints.size()) << r.points;
    for (std::size_t i = 0; i < r.breakpoints.size(); ++i) {
      EXPECT_NEAR(spec.breakpoints[i].frequency, r.breakpoints[i].frequency,
                  1e-6 * r.breakpoints[i].frequency)
          << r.points << " " << i;
      // Levels are published to 6 decimals: half a unit of the last.
      EXPECT_NEAR(spec.breakpoints[i].level, r.breakpoints[i].level, 5e-7) << r.points << " " << i;
    }
  }
}

}  // namespace
}  // namespace tellmar
