// The specification of least area: published optima, a brute-force search on small targets,
// validity on random targets, and the margin over the random search peers run.

#include "spec/specification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace tellmar {
namespace {

struct Curve {
  std::vector<double> frequency;
  std::vector<double> level;
};

double rms_of(const Specification& spec) { return std::sqrt(spec.area); }

// ln T at ln f = x, on the straight line between the target's points (logs).
double log_target(const Curve& target, double x) {
  const auto& f = target.frequency;
  std::size_t j = 1;
  while (j + 1 < f.size() && std::log(f[j]) < x) ++j;
  const double x0 = std::log(f[j - 1]);
  const double x1 = std::log(f[j]);
  const double t = std::clamp((x - x0) / (x1 - x0), 0.0, 1.0);
  return std::log(target.level[j - 1]) +
         t * (std::log(target.level[j]) - std::log(target.level[j - 1]));
}

// The area of the power law between two breakpoints, by its closed form.
double closed_area(Breakpoint a, Breakpoint b) {
  const double s = std::log(b.level / a.level) / std::log(b.frequency / a.frequency);
  if (std::fabs(s + 1.0) < 1e-9) return a.level * a.frequency * std::log(b.frequency / a.frequency);
  return (b.level * b.frequency - a.level * a.frequency) / (s + 1.0);
}

double closed_area(const std::vector<Breakpoint>& spec) {
  double area = 0.0;
  for (std::size_t i = 1; i < spec.size(); ++i) area += closed_area(spec[i - 1], spec[i]);
  return area;
}

// The oracle: the least area for breakpoints at the fixed log frequencies `knots`, with S >= T
// at every target point between them and at the knots, slopes within +-slope (per unit of ln f).
// A log barrier with dense Newton steps; the segment integrals and their derivatives by
// 30-point Gauss-Legendre quadrature. Written apart from the library, which solves the same
// problem on T's hull with closed forms.
class Oracle {
 public:
  Oracle(const Curve& target, double slope) : target_(target), slope_(slope) {}

  double solve(const std::vector<double>& knots, std::vector<double>* levels = nullptr) {
    const std::size_t k = knots.size();
    rows_.clear();
    auto add = [&](std::size_t i, double a, double b, double bound) {
      rows_.push_back({i, a, b, bound});
    };
    for (std::size_t i = 0; i + 1 < k; ++i) {
      const double length = knots[i + 1] - knots[i];
      add(i, 1.0, 0.0, log_target(target_, knots[i]));
      for (std::size_t j = 0; j < target_.frequency.size(); ++j) {
        const double x = std::log(target_.frequency[j]);
        if (x <= knots[i] || x >= knots[i + 1]) continue;
        const double t = (x - knots[i]) / length;
        add(i, 1.0 - t, t, std::log(target_.level[j]));
      }
      if (std::isfinite(slope_)) {
        add(i, 1.0, -1.0, -slope_ * length);
        add(i, -1.0, 1.0, -slope_ * length);
      }
    }
    add(k - 2, 0.0, 1.0, log_target(target_, knots[k - 1]));
    double top = -1e300;
    for (const Row& r : rows_) top = std::max(top, r.bound);
    std::vector<double> y(k, top + 1.0);
    const double m = static_cast<double>(rows_.size());
    double t = m / area(knots, y);
    while (true) {
      center(knots, y, t);
      if (m / t < 1e-13 * area(knots, y)) break;
      t *= 10.0;
    }
    if (levels != nullptr) *levels = y;
    return area(knots, y);
  }

 private:
  struct Row {
    std::size_t segment;
    double a, b, bound;  // a y_i + b y_i+1 >= bound
  };

  template <typename Weight>
  static double integral(double x0, double length, double y0, double y1, Weight weight) {
    return boost::math::quadrature::gauss<double, 30>::integrate(
        [&](double t) {
          return weight(t) * length * std::exp((1 - t) * y0 + t * y1 + x0 + t * length);
        },
        0.0, 1.0);
  }

  static double area(const std::vector<double>& knots, const std::vector<double>& y) {
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
      total +=
          integral(knots[i], knots[i + 1] - knots[i], y[i], y[i + 1], [](double) { return 1.0; });
    }
    return total;
  }

  double barrier(const std::vector<double>& knots, const std::vector<double>& y, double t) const {
    double value = t * area(knots, y);
    for (const Row& r : rows_) {
      const double slack = r.a * y[r.segment] + r.b * y[r.segment + 1] - r.bound;
      if (!(slack > 0)) return std::numeric_limits<double>::infinity();
      value -= std::log(slack);
    }
    return value;
  }

  void center(const std::vector<double>& knots, std::vector<double>& y, double t) const {
    const std::size_t k = y.size();
    for (int iteration = 0; iteration < 200; ++iteration) {
      std::vector<double> g(k, 0.0);
      std::vector<std::vector<double>> h(k, std::vector<double>(k + 1, 0.0));
      for (std::size_t i = 0; i + 1 < k; ++i) {
        const double x0 = knots[i];
        const double length = knots[i + 1] - knots[i];
        auto moment = [&](auto w) { return t * integral(x0, length, y[i], y[i + 1], w); };
        g[i] += moment([](double s) { return 1 - s; });
        g[i + 1] += moment([](double s) { return s; });
        h[i][i] += moment([](double s) { return (1 - s) * (1 - s); });
        h[i + 1][i + 1] += moment([](double s) { return s * s; });
        const double cross = moment([](double s) { return s * (1 - s); });
        h[i][i + 1] += cross;
        h[i + 1][i] += cross;
      }
      for (const Row& r : rows_) {
        const std::size_t i = r.segment;
        const double inverse = 1.0 / (r.a * y[i] + r.b * y[i + 1] - r.bound);
        const double a[2] = {r.a, r.b};
        for (std::size_t p = 0; p < 2; ++p) {
          g[i + p] -= a[p] * inverse;
          for (std::size_t q = 0; q < 2; ++q) h[i + p][i + q] += a[p] * a[q] * inverse * inverse;
        }
      }
      // Gaussian elimination on [H | -g].
      for (std::size_t i = 0; i < k; ++i) h[i][k] = -g[i];
      for (std::size_t c = 0; c < k; ++c) {
        for (std::size_t r = c + 1; r < k; ++r) {
          const double factor = h[r][c] / h[c][c];
          for (std::size_t q = c; q <= k; ++q) h[r][q] -= factor * h[c][q];
        }
      }
      std::vector<double> step(k);
      for (std::size_t c = k; c-- > 0;) {
        double sum = h[c][k];
        for (std::size_t q = c + 1; q < k; ++q) sum -= h[c][q] * step[q];
        step[c] = sum / h[c][c];
      }
      double decrement = 0.0;
      for (std::size_t i = 0; i < k; ++i) decrement -= g[i] * step[i];
      if (!(decrement > 1e-15)) return;
      const double start = barrier(knots, y, t);
      std::vector<double> trial(k);
      double alpha = 1.0;
      for (int halving = 0; halving < 80; ++halving, alpha /= 2) {
        for (std::size_t i = 0; i < k; ++i) trial[i] = y[i] + alpha * step[i];
        if (barrier(knots, trial, t) <= start - 0.3 * alpha * decrement) break;
      }
      if (!(barrier(knots, trial, t) < start)) return;
      y = trial;
    }
  }

  const Curve& target_;
  double slope_;
  std::vector<Row> rows_;
};

// Slope limit in dB/octave -> per unit of ln f.
double natural_slope(double db) { return db / (10.0 * std::log10(2.0)); }

// A jagged target of `count` points from 20 to 2000 Hz: resonances on a gentle base.
Curve random_target(std::mt19937& random, int count, bool log_spaced) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Curve target;
  const int peaks = 1 + static_cast<int>(unit(random) * 4);
  std::vector<double> centre(static_cast<std::size_t>(peaks));
  std::vector<double> height(centre.size());
  for (std::size_t p = 0; p < centre.size(); ++p) {
    centre[p] = std::log(20.0) + unit(random) * std::log(100.0);
    height[p] = 0.5 + 3.0 * unit(random);
  }
  const double tilt = unit(random) - 0.5;
  for (int j = 0; j < count; ++j) {
    const double share = static_cast<double>(j) / (count - 1);
    const double f = log_spaced ? 20.0 * std::pow(100.0, share) : 20.0 + 1980.0 * share;
    double v = std::log(0.01) + tilt * std::log(f / 20.0) + 0.3 * (unit(random) - 0.5);
    for (std::size_t p = 0; p < centre.size(); ++p) {
      const double d = (std::log(f) - centre[p]) / 0.15;
      v += height[p] * std::exp(-d * d);
    }
    target.frequency.push_back(f);
    target.level.push_back(std::exp(v));
  }
  return target;
}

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

// Slopes by hand: a doubling per octave is 10 log10(2) dB/octave; the published N = 2 line.
TEST(SlopeDbPerOctave, ByHand) {
  struct Row {
    Breakpoint from, to;
    double slope;
  };
  const Row rows[] = {
      {{100, 0.01}, {200, 0.02}, 3.0103},
      {{20, 0.273346}, {2000, 0.012410}, -2.0213},
      {{20, 0.04}, {2000, 0.04}, 0.0},
  };
  for (const Row& r : rows) EXPECT_NEAR(slope_db_per_octave(r.from, r.to), r.slope, 1e-4);
}

// Every choice of at most N - 2 inner breakpoints on a grid (the target's points and the thirds
// between them), levels by the oracle: the optimiser matches or beats the best of them.
TEST(FindSpecification, MatchesBruteForceOnSmallTargets) {
  struct Row {
    int points_in_target;
    int most_points;
    double max_slope_db;  // infinity: none
    unsigned seed;
  };
  const double none = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {10, 5, none, 1}, {12, 4, 6.0, 2}, {10, 5, 12.0, 3}, {30, 3, none, 4}, {20, 4, none, 5},
  };
  for (const Row& r : rows) {
    std::mt19937 random(r.seed);
    const Curve target = random_target(random, r.points_in_target, true);
    Oracle oracle(target, natural_slope(r.max_slope_db));
    std::vector<double> grid;
    const double first = std::log(target.frequency.front());
    const double last = std::log(target.frequency.back());
    const int parts = r.points_in_target > 20 ? 1 : 3;
    for (std::size_t j = 0; j + 1 < target.frequency.size(); ++j) {
      const double a = std::log(target.frequency[j]);
      const double b = std::log(target.frequency[j + 1]);
      for (int p = j == 0 ? 1 : 0; p < parts; ++p) grid.push_back(a + (b - a) * p / parts);
    }
    double best = oracle.solve({first, last});
    std::vector<double> knots;
    // Inner breakpoints as rising grid indices, every count from 1 to N - 2.
    std::function<void(std::size_t, int)> choose = [&](std::size_t from, int left) {
      if (left == 0) return;
      for (std::size_t g = from; g < grid.size(); ++g) {
        knots.push_back(grid[g]);
        std::vector<double> all{first};
        all.insert(all.end(), knots.begin(), knots.end());
        all.push_back(last);
        best = std::min(best, oracle.solve(all));
        choose(g + 1, left - 1);
        knots.pop_back();
      }
    };
    choose(0, r.most_points - 2);
    SpecConstraints constraints;
    constraints.points = r.most_points;
    constraints.low = target.frequency.front();
    constraints.high = target.frequency.back();
    constraints.max_slope = r.max_slope_db;
    const Specification spec = find_specification(target.frequency, target.level, constraints);
    EXPECT_LE(spec.area, best * (1 + 1e-6)) << "seed " << r.seed;
    std::printf("brute force seed %u, N = %d: optimiser %.9g, grid %.9g\n", r.seed, r.most_points,
                spec.area, best);
  }
}

// S at f from the breakpoints, on the power law of its segment.
double spec_level(const std::vector<Breakpoint>& spec, double f) {
  std::size_t i = 1;
  while (i + 1 < spec.size() && spec[i].frequency < f) ++i;
  const double t =
      std::log(f / spec[i - 1].frequency) / std::log(spec[i].frequency / spec[i - 1].frequency);
  return spec[i - 1].level * std::pow(spec[i].level / spec[i - 1].level, t);
}

// The largest T / S at the target's points in [F1, F2] and at S's breakpoints.
double shortfall(const Curve& target, const std::vector<Breakpoint>& spec) {
  double worst = 0.0;
  for (std::size_t j = 0; j < target.frequency.size(); ++j) {
    const double f = target.frequency[j];
    if (f < spec.front().frequency || f > spec.back().frequency) continue;
    worst = std::max(worst, target.level[j] / spec_level(spec, f));
  }
  for (const Breakpoint& b : spec) {
    worst = std::max(worst, std::exp(log_target(target, std::log(b.frequency))) / b.level);
  }
  return worst;
}

// Random targets and constraints: every answer is a valid specification whose area is the
// closed-form area of its printed breakpoints.
TEST(FindSpecification, ValidOnRandomTargets) {
  struct Row {
    unsigned seed;
    int count;
    bool log_spaced;
    int points;
    double max_slope;
    double min_spacing;
    double low, high;
  };
  const double none = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {11, 15, true, 4, none, 0.0, 20, 2000},   {12, 60, false, 8, 6.0, 0.0, 20, 2000},
      {13, 300, false, 6, 12.0, 0.5, 30, 1500}, {14, 2000, false, 12, none, 0.0, 20, 2000},
      {15, 2000, false, 5, 3.0, 1.0, 25, 1999}, {16, 40, true, 12, 24.0, 0.25, 20, 2000},
      {17, 200, true, 3, 0.0, 0.0, 20, 2000},   {18, 120, false, 32, none, 0.1, 21.5, 1000},
      {19, 30, true, 2, 1.0, 6.0, 20, 2000},
  };
  for (const Row& r : rows) {
    std::mt19937 random(r.seed);
    const Curve target = random_target(random, r.count, r.log_spaced);
    SpecConstraints constraints{r.points, r.low, r.high, r.max_slope, r.min_spacing};
    const Specification spec = find_specification(target.frequency, target.level, constraints);
    const auto& b = spec.breakpoints;
    ASSERT_GE(b.size(), 2u) << r.seed;
    EXPECT_LE(b.size(), static_cast<std::size_t>(r.points)) << r.seed;
    EXPECT_EQ(b.front().frequency, r.low) << r.seed;
    EXPECT_EQ(b.back().frequency, r.high) << r.seed;
    for (std::size_t i = 1; i < b.size(); ++i) {
      EXPECT_GE(std::log2(b[i].frequency / b[i - 1].frequency), r.min_spacing * (1 - 1e-9));
      const double slope = 10 * std::log10(b[i].level / b[i - 1].level) /
                           std::log2(b[i].frequency / b[i - 1].frequency);
      EXPECT_LE(std::fabs(slope), r.max_slope * (1 + 1e-9) + 1e-12) << r.seed << " " << i;
    }
    EXPECT_LE(shortfall(target, b), 1.0 + 1e-12) << r.seed;
    EXPECT_NEAR(spec.area, closed_area(b), 1e-12 * spec.area) << r.seed;
  }
}

// Peers search so: 1000 trials of random breakpoint frequencies and levels up to 6 dB over the
// target, each raised until it envelopes. The optimiser is never worse; the margin is printed.
TEST(FindSpecification, BeatsRandomSearch) {
  for (const unsigned seed : {21u, 22u, 23u}) {
    std::mt19937 random(seed);
    const Curve target = random_target(random, 2000, false);
    for (const int points : {4, 6, 8}) {
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      double best = std::numeric_limits<double>::infinity();
      for (int trial = 0; trial < 1000; ++trial) {
        std::vector<double> inner;
        for (int i = 0; i + 2 < points; ++i) inner.push_back(20.0 * std::pow(100.0, unit(random)));
        std::sort(inner.begin(), inner.end());
        std::vector<Breakpoint> spec{{20.0, 0.0}};
        for (const double f : inner) spec.push_back({f, 0.0});
        spec.push_back({2000.0, 0.0});
        for (Breakpoint& b : spec) {
          b.level = std::exp(log_target(target, std::log(b.frequency))) *
                    std::pow(10.0, 0.6 * unit(random));
        }
        const double raise = std::max(1.0, shortfall(target, spec));
        for (Breakpoint& b : spec) b.level *= raise;
        best = std::min(best, closed_area(spec));
      }
      const Specification spec =
          find_specification(target.frequency, target.level, {points, 20, 2000});
      EXPECT_LE(spec.area, best) << seed << " " << points;
      std::printf(
          "seed %u, N = %d: optimum %.6g grms, best of 1000 random trials %.6g grms "
          "(+%.2f dB)\n",
          seed, points, std::sqrt(spec.area), std::sqrt(best), 10 * std::log10(best / spec.area));
    }
  }
}

// No local move finds a smaller area by more than 1e-4: one breakpoint moved in frequency (the
// levels solved again), or removed and put back at any point of the target.
TEST(FindSpecification, NoLocalMoveGains) {
  struct Row {
    unsigned seed;
    int count;
    int points;
    double max_slope;
  };
  const double none = std::numeric_limits<double>::infinity();
  const Row rows[] = {{31, 150, 6, none}, {32, 120, 5, 12.0}, {33, 80, 7, none}};
  for (const Row& r : rows) {
    std::mt19937 random(r.seed);
    const Curve target = random_target(random, r.count, false);
    SpecConstraints constraints{r.points, 20, 2000, r.max_slope, 0.0};
    const Specification spec = find_specification(target.frequency, target.level, constraints);
    Oracle oracle(target, natural_slope(r.max_slope));
    std::vector<double> knots;
    for (const Breakpoint& b : spec.breakpoints) knots.push_back(std::log(b.frequency));
    const double floor = spec.area * (1 - 1e-4);
    EXPECT_NEAR(oracle.solve(knots), spec.area, 1e-7 * spec.area) << r.seed;
    for (std::size_t i = 1; i + 1 < knots.size(); ++i) {
      for (const double shift : {-0.2, -0.05, -0.01, -0.001, 0.001, 0.01, 0.05, 0.2}) {
        std::vector<double> moved = knots;
        moved[i] += shift;
        if (!(moved[i] > moved[i - 1] && moved[i] < moved[i + 1])) continue;
        EXPECT_GE(oracle.solve(moved), floor) << r.seed << " " << i << " " << shift;
      }
      std::vector<double> removed = knots;
      removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(i));
      for (std::size_t j = 1; j + 1 < target.frequency.size(); j += 3) {
        std::vector<double> again = removed;
        const double x = std::log(target.frequency[j]);
        if (std::find(again.begin(), again.end(), x) != again.end()) continue;
        again.insert(std::upper_bound(again.begin(), again.end(), x), x);
        EXPECT_GE(oracle.solve(again), floor) << r.seed << " " << i << " at " << j;
      }
    }
  }
}

}  // namespace
}  // namespace tellmar
