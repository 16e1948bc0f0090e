#include "spec/specification.h"

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "stats/grms.h"

namespace tellmar {
namespace {

// 10 log10(2): dB per octave of a unit slope on log-log axes (G proportional to f).
// Targets with at most this many points in the range get a second start (2000 points: one).
constexpr std::size_t SECOND_START = 400;
const double DB_PER_OCTAVE_PER_SLOPE = 10.0 * std::log10(2.0);

struct Point {
  double u;  // ln f, less the log of F1
  double v;  // ln G, less the log of T's largest level in the range
};

// The target on [F1, F2] in shifted log coordinates: its points inside, and T at both ends.
struct Target {
  std::vector<Point> points;  // points.front().u == 0, points.back().u == span
  std::vector<double> hertz;  // each point's own frequency
  std::vector<double> own;    // and level, T interpolated at an end between points
  double span = 0.0;          // ln(F2 / F1)
  double u_shift = 0.0;       // ln F1
  double v_shift = 0.0;       // ln of T's largest level on the range

  // T at u, on the straight line of its segment; requires 0 <= u <= span.
  [[nodiscard]] double at(double u) const {
    if (u <= 0.0) return points.front().v;
    if (u >= span) return points.back().v;
    const auto after = std::upper_bound(points.begin(), points.end(), u,
                                        [](double value, const Point& p) { return value < p.u; });
    const Point& right = *after;
    const Point& left = *(after - 1);
    if (right.u == left.u) return std::max(left.v, right.v);
    return left.v + (right.v - left.v) * (u - left.u) / (right.u - left.u);
  }
};

// T on log-log axes at `f` between its points `j` and `j + 1`.
double log_target_between(std::span<const double> frequency, std::span<const double> level,
                          std::size_t j, double f) {
  const double t = std::log(f / frequency[j]) / std::log(frequency[j + 1] / frequency[j]);
  return std::log(level[j]) + t * std::log(level[j + 1] / level[j]);
}

// ln T(f) for frequency[0] <= f <= frequency.back().
double log_target_at(std::span<const double> frequency, std::span<const double> level, double f) {
  const auto after = std::upper_bound(frequency.begin(), frequency.end(), f);
  if (after == frequency.end()) return std::log(level.back());
  const auto j = static_cast<std::size_t>(after - frequency.begin());
  if (j == 0) return std::log(level.front());
  if (frequency[j - 1] == f) return std::log(level[j - 1]);
  return log_target_between(frequency, level, j - 1, f);
}

Target make_target(std::span<const double> frequency, std::span<const double> level, double low,
                   double high) {
  Target target;
  target.u_shift = std::log(low);
  target.span = std::log(high) - target.u_shift;
  target.points.push_back({0.0, log_target_at(frequency, level, low)});
  target.hertz.push_back(low);
  target.own.push_back(target_level(frequency, level, low));
  for (std::size_t j = 0; j < frequency.size(); ++j) {
    if (frequency[j] > low && frequency[j] < high) {
      target.points.push_back({std::log(frequency[j]) - target.u_shift, std::log(level[j])});
      target.hertz.push_back(frequency[j]);
      target.own.push_back(level[j]);
    }
  }
  target.points.push_back({target.span, log_target_at(frequency, level, high)});
  target.hertz.push_back(high);
  target.own.push_back(target_level(frequency, level, high));
  double top = target.points.front().v;
  for (const Point& p : target.points) top = std::max(top, p.v);
  target.v_shift = top;
  for (Point& p : target.points) p.v -= top;
  return target;
}

// phi_j(d) = integral over [0, 1] of t^j e^(d t) dt, j = 0, 1, 2: the area of a segment and its
// derivatives in its end levels. Near d = 0 the closed forms cancel, so the series
// sum_n d^n / (n! (n + j + 1)) is used there; beyond, phi_j = (e^d - j phi_j-1) / d, which
// loses at most a digit a step at |d| = 1/2.
struct Moments {
  double phi0, phi1, phi2;
};

Moments moments(double d) {
  if (std::fabs(d) < 0.5) {
    double term = 1.0;  // d^n / n!, below 1e-17 after 16 terms
    Moments m{0.0, 0.0, 0.0};
    for (int n = 0; n < 16; ++n) {
      const double dn = static_cast<double>(n);
      m.phi0 += term / (dn + 1.0);
      m.phi1 += term / (dn + 2.0);
      m.phi2 += term / (dn + 3.0);
      term *= d / (dn + 1.0);
    }
    return m;
  }
  const double e = std::exp(d);
  const double phi0 = std::expm1(d) / d;
  const double phi1 = (e - phi0) / d;
  return {phi0, phi1, (e - 2.0 * phi1) / d};
}

// Area of the line from (u0, y0) to (u0 + length, y1) in shifted coordinates: a L (e^x - 1) / x.
double segment_area(double u0, double y0, double length, double y1) {
  const double x = y1 - y0 + length;
  const double a = std::exp(y0 + u0);
  return x == 0.0 ? a * length : a * length * (std::expm1(x) / x);
}

// The upper convex hull of `points` (rising u), into `hull`.
void upper_hull(std::span<const Point> points, std::vector<Point>& hull) {
  hull.clear();
  for (const Point& p : points) {
    while (hull.size() >= 2) {
      const Point& a = hull[hull.size() - 2];
      const Point& b = hull.back();
      // b lies on or under the line from a to p: not a hull vertex.
      if ((b.u - a.u) * (p.v - a.v) - (b.v - a.v) * (p.u - a.u) >= 0.0) {
        hull.pop_back();
      } else {
        break;
      }
    }
    hull.push_back(p);
  }
}

// The least area of one straight line above `hull` over [hull.front().u, hull.back().u], with
// its slope within +-max_slope. The lowest line of slope s above the hull has intercept
// max_q (v_q - s u_q), convex in s, so its area is convex in s too; its minimum lies between the
// hull's extreme edge slopes, clamped to the limit.
double least_line_area(std::span<const Point> hull, double max_slope) {
  const double u0 = hull.front().u;
  const double length = hull.back().u - u0;
  auto area = [&](double s) {
    double intercept = -std::numeric_limits<double>::infinity();  // at u0
    for (const Point& q : hull) intercept = std::max(intercept, q.v - s * (q.u - u0));
    return segment_area(u0, intercept, length, intercept + s * length);
  };
  double steepest = -std::numeric_limits<double>::infinity();
  double flattest = std::numeric_limits<double>::infinity();
  for (std::size_t q = 1; q < hull.size(); ++q) {
    const double slope = (hull[q].v - hull[q - 1].v) / (hull[q].u - hull[q - 1].u);
    steepest = std::max(steepest, slope);
    flattest = std::min(flattest, slope);
  }
  const double low = std::clamp(flattest, -max_slope, max_slope);
  const double high = std::clamp(steepest, -max_slope, max_slope);
  if (!(low < high)) return area(low);
  std::uintmax_t iterations = 60;
  return boost::math::tools::brent_find_minima(area, low, high, 20, iterations).second;
}

// One inequality w0 y_i + w1 y_i+1 >= bound on the levels of segment i's ends.
struct Row {
  int segment;
  double w0, w1, bound;
};

// The level problem for fixed breakpoint frequencies `knots` (shifted u, rising, from 0 to
// span): the levels y of least area with S >= T, the slopes within +-max_slope.
class LevelProblem {
 public:
  LevelProblem(const Target& target, double max_slope) : target_(target), max_slope_(max_slope) {}

  // The least area (shifted coordinates) and the levels in `levels`.
  double solve(std::span<const double> knots, std::vector<double>& levels,
               double precision = 1e-11) {
    build_rows(knots);
    const std::size_t k = knots.size();
    knots_.assign(knots.begin(), knots.end());
    // Strictly inside: each breakpoint a little above T's top on its two segments, so every
    // segment lies above its part of T; where that breaks a slope limit, a flat line above T's
    // top (v <= 0 after the shift), its slope 0 strictly inside any limit above 0.
    levels.resize(k);
    bool slopes_hold = true;
    for (std::size_t i = 0; i < k; ++i) {
      const double left = i > 0 ? tops_[i - 1] : tops_[i];
      const double right = i + 1 < k ? tops_[i] : tops_[i - 1];
      levels[i] = std::max(left, right) + 0.05;
      if (i > 0 &&
          !(std::fabs(levels[i] - levels[i - 1]) < max_slope_ * (knots[i] - knots[i - 1]))) {
        slopes_hold = false;
      }
    }
    if (!slopes_hold) levels.assign(k, 0.05);
    if (primal_dual(levels, precision)) return objective(levels);
    const auto rows = static_cast<double>(rows_.size());
    double t = rows / objective(levels);
    // The last answer, a little higher, is nearer when the breakpoints moved a little: there
    // the path starts at a gap of about a thousandth.
    if (last_.size() == k) {
      for (double& y : last_) y += 1e-4;
      if (strictly_inside(last_)) {
        levels = last_;
        t = rows / (1e-3 * objective(levels));
      }
    }
    for (int outer = 0; outer < 60; ++outer) {
      center(levels, t);
      const double area = objective(levels);
      if (rows / t <= precision * area) break;
      t *= 50.0;
    }
    last_ = levels;
    return objective(levels);
  }

  // Lowers each level in turn as far as the rows of its two segments allow, the others fixed:
  // an interior point lies a gap's width inside, this one touches T where the optimum does.
  // Requires `levels` from the last `solve`.
  void tighten(std::vector<double>& y) const {
    for (std::size_t i = 0; i < y.size(); ++i) {
      double lowest = -std::numeric_limits<double>::infinity();
      for (const Row& r : rows_) {
        const auto s = static_cast<std::size_t>(r.segment);
        if (s == i && r.w0 > 0.0) lowest = std::max(lowest, (r.bound - r.w1 * y[i + 1]) / r.w0);
        if (s + 1 == i && r.w1 > 0.0) lowest = std::max(lowest, (r.bound - r.w0 * y[s]) / r.w1);
      }
      if (!(lowest < y[i])) continue;
      const double kept = y[i];
      y[i] = lowest;
      const bool holds = std::all_of(rows_.begin(), rows_.end(), [&](const Row& r) {
        const auto s = static_cast<std::size_t>(r.segment);
        return (s != i && s + 1 != i) || r.w0 * y[s] + r.w1 * y[s + 1] >= r.bound;
      });
      if (!holds) y[i] = kept;
    }
  }

 private:
  // The area's gradient and tridiagonal Hessian at y, times `scale`, into gradient_, diagonal_
  // and off_.
  void area_derivatives(std::span<const double> y, double scale = 1.0) {
    const std::size_t k = y.size();
    gradient_.assign(k, 0.0);
    diagonal_.assign(k, 0.0);
    off_.assign(k, 0.0);
    for (std::size_t i = 0; i + 1 < k; ++i) {
      const double length = knots_[i + 1] - knots_[i];
      const double c = scale * length * std::exp(y[i] + knots_[i]);
      const Moments m = moments(y[i + 1] - y[i] + length);
      gradient_[i] += c * (m.phi0 - m.phi1);
      gradient_[i + 1] += c * m.phi1;
      diagonal_[i] += c * (m.phi0 - 2.0 * m.phi1 + m.phi2);
      diagonal_[i + 1] += c * m.phi2;
      off_[i] += c * (m.phi1 - m.phi2);
    }
  }

  // The dual residual gradient - A^T lambda into `residual`; returns its squared norm.
  double dual_residual(std::span<const double> lambda, std::vector<double>& residual) const {
    residual = gradient_;
    for (std::size_t j = 0; j < rows_.size(); ++j) {
      const auto i = static_cast<std::size_t>(rows_[j].segment);
      residual[i] -= rows_[j].w0 * lambda[j];
      residual[i + 1] -= rows_[j].w1 * lambda[j];
    }
    double norm = 0.0;
    for (const double r : residual) norm += r * r;
    return norm;
  }

  // Primal-dual interior point (path following, centring 0.1, a step to 0.99 of the boundary,
  // backtracking on the residuals' norm) from the strictly feasible y. It needs no logarithm
  // and fewer steps than the barrier method (spec --points 12 on a 2000-point target: 0.45 s to
  // 0.15 s). Stops when the duality gap s.lambda is below `precision` of the area and the dual
  // residual is negligible; false when it does not get there, and the barrier method answers.
  bool primal_dual(std::vector<double>& y, double precision) {
    const std::size_t k = y.size();
    const std::size_t m = rows_.size();
    slack_.resize(m);
    lambda_.resize(m);
    trial_slack_.resize(m);
    trial_lambda_.resize(m);
    step_.resize(k);
    trial_.resize(k);
    double area = objective(y);
    for (std::size_t j = 0; j < m; ++j) {
      slack_[j] = row_value(rows_[j], y);
      lambda_[j] = area / static_cast<double>(m) / slack_[j];
    }
    area_derivatives(y);
    double dual_norm = dual_residual(lambda_, residual_);
    for (int iteration = 0; iteration < 80; ++iteration) {
      double gap = 0.0;
      for (std::size_t j = 0; j < m; ++j) gap += slack_[j] * lambda_[j];
      double scale = 0.0;
      for (const double g : gradient_) scale += g * g;
      if (gap <= precision * area && dual_norm <= 1e-20 * scale) return true;
      const double target = 0.1 * gap / static_cast<double>(m);
      // (H + A^T (lambda / s) A) dy = -r_d + A^T (target / s - lambda - lambda r_p / s).
      for (std::size_t i = 0; i < k; ++i) step_[i] = -residual_[i];
      for (std::size_t j = 0; j < m; ++j) {
        const Row& r = rows_[j];
        const auto i = static_cast<std::size_t>(r.segment);
        const double weight = lambda_[j] / slack_[j];
        const double primal = row_value(r, y) - slack_[j];
        const double push = (target - lambda_[j] * primal) / slack_[j] - lambda_[j];
        step_[i] += r.w0 * push;
        step_[i + 1] += r.w1 * push;
        diagonal_[i] += r.w0 * r.w0 * weight;
        diagonal_[i + 1] += r.w1 * r.w1 * weight;
        off_[i] += r.w0 * r.w1 * weight;
      }
      solve_tridiagonal();
      // ds = A dy + r_p, dlambda = (target - s lambda - lambda ds) / s.
      double most = 1.0;
      ds_.resize(m);
      dlambda_.resize(m);
      for (std::size_t j = 0; j < m; ++j) {
        const Row& r = rows_[j];
        const auto i = static_cast<std::size_t>(r.segment);
        ds_[j] = r.w0 * step_[i] + r.w1 * step_[i + 1] + (row_value(r, y) - slack_[j]);
        dlambda_[j] = (target - slack_[j] * lambda_[j] - lambda_[j] * ds_[j]) / slack_[j];
        if (ds_[j] < 0.0) most = std::min(most, -0.99 * slack_[j] / ds_[j]);
        if (dlambda_[j] < 0.0) most = std::min(most, -0.99 * lambda_[j] / dlambda_[j]);
      }
      const double merit = dual_norm + complementarity(slack_, lambda_, target);
      double alpha = most;
      bool accepted = false;
      for (int halving = 0; halving < 40 && !accepted; ++halving, alpha *= 0.5) {
        for (std::size_t i = 0; i < k; ++i) trial_[i] = y[i] + alpha * step_[i];
        for (std::size_t j = 0; j < m; ++j) {
          trial_slack_[j] = slack_[j] + alpha * ds_[j];
          trial_lambda_[j] = lambda_[j] + alpha * dlambda_[j];
        }
        area_derivatives(trial_);
        const double trial_dual = dual_residual(trial_lambda_, trial_residual_);
        const double trial_merit =
            trial_dual + complementarity(trial_slack_, trial_lambda_, target);
        if (std::isfinite(trial_merit) && trial_merit <= (1.0 - 0.01 * alpha) * merit) {
          accepted = true;
          y.swap(trial_);
          slack_.swap(trial_slack_);
          lambda_.swap(trial_lambda_);
          residual_.swap(trial_residual_);
          dual_norm = trial_dual;
          area = objective(y);
        }
      }
      if (!accepted) return false;
    }
    return false;
  }

  static double complementarity(std::span<const double> s, std::span<const double> lambda,
                                double target) {
    double sum = 0.0;
    for (std::size_t j = 0; j < s.size(); ++j) {
      const double miss = s[j] * lambda[j] - target;
      sum += miss * miss;
    }
    return sum;
  }

  [[nodiscard]] static double row_value(const Row& r, std::span<const double> y) {
    const auto i = static_cast<std::size_t>(r.segment);
    return r.w0 * y[i] + r.w1 * y[i + 1] - r.bound;
  }

  // diagonal_, off_ and step_ as H x = step_: x into step_ (H positive definite).
  void solve_tridiagonal() {
    const std::size_t k = step_.size();
    for (std::size_t i = 1; i < k; ++i) {
      const double factor = off_[i - 1] / diagonal_[i - 1];
      diagonal_[i] -= factor * off_[i - 1];
      step_[i] -= factor * step_[i - 1];
    }
    step_[k - 1] /= diagonal_[k - 1];
    for (std::size_t i = k - 1; i-- > 0;) {
      step_[i] = (step_[i] - off_[i] * step_[i + 1]) / diagonal_[i];
    }
  }

  void build_rows(std::span<const double> knots) {
    rows_.clear();
    tops_.clear();
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
      const double from = knots[i];
      const double to = knots[i + 1];
      const double length = to - from;
      section_.clear();
      section_.push_back({from, target_.at(from)});
      const auto first = std::upper_bound(target_.points.begin(), target_.points.end(), from,
                                          [](double value, const Point& p) { return value < p.u; });
      for (auto p = first; p != target_.points.end() && p->u < to; ++p) section_.push_back(*p);
      section_.push_back({to, target_.at(to)});
      upper_hull(section_, hull_);
      double top = hull_.front().v;
      for (const Point& q : hull_) top = std::max(top, q.v);
      tops_.push_back(top);
      const int segment = static_cast<int>(i);
      for (const Point& q : hull_) {
        const double t = std::clamp((q.u - from) / length, 0.0, 1.0);
        rows_.push_back({segment, 1.0 - t, t, q.v});
      }
      if (std::isfinite(max_slope_)) {
        rows_.push_back({segment, 1.0, -1.0, -max_slope_ * length});  // y_i+1 - y_i <= m L
        rows_.push_back({segment, -1.0, 1.0, -max_slope_ * length});  // y_i+1 - y_i >= -m L
      }
    }
  }

  [[nodiscard]] bool strictly_inside(std::span<const double> y) const {
    return std::all_of(rows_.begin(), rows_.end(), [&](const Row& r) {
      const auto i = static_cast<std::size_t>(r.segment);
      return r.w0 * y[i] + r.w1 * y[i + 1] - r.bound > 0.0;
    });
  }

  [[nodiscard]] double objective(std::span<const double> y) const {
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < y.size(); ++i) {
      area += segment_area(knots_[i], y[i], knots_[i + 1] - knots_[i], y[i + 1]);
    }
    return area;
  }

  // The barrier t A(y) - sum log(slack), or infinity outside.
  [[nodiscard]] double barrier(std::span<const double> y, double t) const {
    double value = t * objective(y);
    for (const Row& r : rows_) {
      const auto i = static_cast<std::size_t>(r.segment);
      const double slack = r.w0 * y[i] + r.w1 * y[i + 1] - r.bound;
      if (!(slack > 0.0)) return std::numeric_limits<double>::infinity();
      value -= std::log(slack);
    }
    return value;
  }

  // Newton's method on the barrier at t, from a strictly feasible y.
  void center(std::vector<double>& y, double t) {
    const std::size_t k = y.size();
    step_.resize(k);
    trial_.resize(k);
    for (int iteration = 0; iteration < 100; ++iteration) {
      area_derivatives(y, t);
      for (const Row& r : rows_) {
        const auto i = static_cast<std::size_t>(r.segment);
        const double inverse = 1.0 / (r.w0 * y[i] + r.w1 * y[i + 1] - r.bound);
        gradient_[i] -= r.w0 * inverse;
        gradient_[i + 1] -= r.w1 * inverse;
        const double square = inverse * inverse;
        diagonal_[i] += r.w0 * r.w0 * square;
        diagonal_[i + 1] += r.w1 * r.w1 * square;
        off_[i] += r.w0 * r.w1 * square;
      }
      // The tridiagonal system H step = -gradient.
      for (std::size_t i = 0; i < k; ++i) step_[i] = -gradient_[i];
      solve_tridiagonal();
      double decrement = 0.0;  // Newton's decrement squared: -gradient . step
      for (std::size_t i = 0; i < k; ++i) decrement -= gradient_[i] * step_[i];
      // Centred enough: the gap estimate rows / t holds to a small multiple of it.
      if (!(decrement > 1e-9)) return;
      const double start = barrier(y, t);
      double alpha = 1.0;
      for (int halving = 0; halving < 80; ++halving) {
        for (std::size_t i = 0; i < k; ++i) trial_[i] = y[i] + alpha * step_[i];
        if (barrier(trial_, t) <= start - 0.25 * alpha * decrement) break;
        alpha *= 0.5;
      }
      if (!(barrier(trial_, t) < start)) return;  // no progress left at this precision
      y.swap(trial_);
    }
  }

  const Target& target_;
  double max_slope_;
  std::vector<Row> rows_;
  std::vector<double> tops_;  // T's largest level on each segment
  std::vector<double> last_;  // the levels of the last solve
  std::vector<double> knots_;
  std::vector<Point> section_, hull_;
  std::vector<double> gradient_, diagonal_, off_, step_, trial_;
  std::vector<double> slack_, lambda_, ds_, dlambda_, residual_;
  std::vector<double> trial_slack_, trial_lambda_, trial_residual_;
};

// Candidate breakpoints: the target's points, each segment divided so that there are about
// CANDIDATES in all; with more points than that, the highest point of each of CANDIDATES
// cells; `even`: CANDIDATES evenly on the log axis.
std::vector<double> candidates(const Target& target, bool even) {
  std::vector<double> knots;
  const std::size_t segments = target.points.size() - 1;
  if (even) {
    for (int c = 0; c < CANDIDATES; ++c) {
      knots.push_back(target.span * static_cast<double>(c) / static_cast<double>(CANDIDATES));
    }
  } else if (segments * 2 <= static_cast<std::size_t>(CANDIDATES)) {
    const std::size_t parts = std::max<std::size_t>(1, CANDIDATES / segments);
    for (std::size_t j = 0; j < segments; ++j) {
      const double from = target.points[j].u;
      const double to = target.points[j + 1].u;
      if (!(to > from)) continue;
      for (std::size_t part = 0; part < parts; ++part) {
        knots.push_back(from +
                        (to - from) * static_cast<double>(part) / static_cast<double>(parts));
      }
    }
  } else {
    // CANDIDATES cells even on the log axis, each giving its highest target point: a
    // breakpoint that sits on a narrow peak's tip is then a candidate itself.
    knots.push_back(0.0);
    std::size_t j = 1;
    for (int c = 0; c < CANDIDATES; ++c) {
      const double end = target.span * static_cast<double>(c + 1) / static_cast<double>(CANDIDATES);
      std::size_t top = j;
      for (; j + 1 < target.points.size() && target.points[j].u < end; ++j) {
        if (target.points[j].v > target.points[top].v) top = j;
      }
      if (top < j) knots.push_back(target.points[top].u);
    }
  }
  knots.push_back(target.span);
  return knots;
}

// The least-area path from the first to the last candidate with at most `hops` hops, each at
// least `spacing` long, a hop costing the least area of one line above T over it.
std::vector<double> shortest_path(const Target& target, std::span<const double> knots, int hops,
                                  double max_slope, double spacing) {
  const std::size_t count = knots.size();
  // The candidates among the target's points, in one rising list.
  std::vector<Point> merged;
  std::vector<std::size_t> place(count);
  {
    std::size_t j = 0;
    for (std::size_t c = 0; c < count; ++c) {
      while (j < target.points.size() && target.points[j].u < knots[c]) {
        merged.push_back(target.points[j++]);
      }
      place[c] = merged.size();
      merged.push_back({knots[c], target.at(knots[c])});
    }
  }
  const double infinity = std::numeric_limits<double>::infinity();
  std::vector<double> cost(count * count, infinity);
  std::vector<Point> hull;
  const double reach = spacing * (1.0 - 1e-12);
  for (std::size_t a = 0; a + 1 < count; ++a) {
    hull.clear();
    std::size_t next = a + 1;
    for (std::size_t p = place[a]; p < merged.size() && next < count; ++p) {
      const Point& point = merged[p];
      while (hull.size() >= 2) {
        const Point& first = hull[hull.size() - 2];
        const Point& last = hull.back();
        if ((last.u - first.u) * (point.v - first.v) - (last.v - first.v) * (point.u - first.u) >=
            0.0) {
          hull.pop_back();
        } else {
          break;
        }
      }
      hull.push_back(point);
      if (p == place[next]) {
        if (knots[next] - knots[a] >= reach && hull.size() >= 2) {
          cost[a * count + next] = least_line_area(hull, max_slope);
        }
        ++next;
      }
    }
  }
  // best[h][b]: the least cost of h hops from candidate 0 to b.
  const auto steps = static_cast<std::size_t>(hops);
  std::vector<double> best((steps + 1) * count, infinity);
  std::vector<std::size_t> from((steps + 1) * count, 0);
  best[0] = 0.0;
  for (std::size_t h = 1; h <= steps; ++h) {
    for (std::size_t b = 1; b < count; ++b) {
      for (std::size_t a = 0; a < b; ++a) {
        const double total = best[(h - 1) * count + a] + cost[a * count + b];
        if (total < best[h * count + b]) {
          best[h * count + b] = total;
          from[h * count + b] = a;
        }
      }
    }
  }
  std::size_t chosen = 1;
  for (std::size_t h = 2; h <= steps; ++h) {
    // A hop more only when it gains: ties keep the fewer breakpoints.
    if (best[h * count + count - 1] < best[chosen * count + count - 1] * (1.0 - 1e-12)) {
      chosen = h;
    }
  }
  std::vector<double> path{knots[count - 1]};
  std::size_t at = count - 1;
  for (std::size_t h = chosen; h > 0; --h) {
    at = from[h * count + at];
    path.push_back(knots[at]);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// Moves each inner breakpoint in turn to the best place between its candidate neighbours (and
// the spacing from its own neighbours), until a sweep gains nothing.
double polish(const Target& target, LevelProblem& problem, std::vector<double>& path,
              std::span<const double> knots, double spacing, std::vector<double>& levels) {
  double area = problem.solve(path, levels);
  if (path.size() <= 2) return area;
  std::vector<double> trial = path;
  std::vector<double> scratch;
  // A breakpoint whose neighbours and itself stayed put in the last sweep has nothing new to
  // find (N = 12 on a 2000-point target: from 2100 level solves to 1300).
  std::vector<char> moved(path.size(), 1);
  std::vector<char> moving(path.size(), 0);
  std::vector<double> start;
  for (int sweep = 0; sweep < 40; ++sweep) {
    const double before = area;
    start = path;
    std::fill(moving.begin(), moving.end(), 0);
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
      if (moved[i - 1] == 0 && moved[i] == 0 && moved[i + 1] == 0) continue;
      const auto above = std::upper_bound(knots.begin(), knots.end(), path[i]);
      const double near_low = above - knots.begin() >= 2 ? *(above - 2) : knots.front();
      const double near_high = above != knots.end() ? *above : knots.back();
      const double low = std::max(near_low, path[i - 1] + spacing);
      const double high = std::min(near_high, path[i + 1] - spacing);
      if (!(low < high)) continue;
      trial = path;
      auto value = [&](double u) {
        trial[i] = u;
        return problem.solve(trial, scratch, 1e-10);
      };
      // The area along one breakpoint has narrow valleys where a line meets a peak: a coarse
      // look first, then Brent's method in the best place's neighbourhood.
      constexpr int LOOKS = 8;
      const double look = (high - low) / LOOKS;
      double best_u = path[i];
      double best_value = area;
      for (int l = 0; l <= LOOKS; ++l) {
        const double there = low + look * l;
        const double v = value(there);
        if (v < best_value) {
          best_value = v;
          best_u = there;
        }
      }
      std::uintmax_t iterations = 60;
      auto [u, value_there] = boost::math::tools::brent_find_minima(
          value, std::max(low, best_u - look), std::min(high, best_u + look), 22, iterations);
      if (best_value < value_there) {
        u = best_u;
        value_there = best_value;
      }
      if (value_there < area) {
        moving[i] = std::fabs(u - path[i]) > 1e-9 ? 1 : 0;
        path[i] = u;
        area = value_there;
      }
    }
    moved.swap(moving);
    if (!(area < before * (1.0 - 1e-9))) break;
    // Breakpoints that must move together (a peak's top and its flank) crawl along a valley
    // one sweep at a time; a step along the whole sweep's move, up to four times as far, takes
    // them there at once (Hooke and Jeeves' pattern move).
    double reach = 4.0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const double closing = (path[i] - start[i]) - (path[i + 1] - start[i + 1]);
      if (closing > 0.0) reach = std::min(reach, (path[i + 1] - path[i] - spacing) / closing);
    }
    if (reach > 1e-3) {
      auto along = [&](double t) {
        for (std::size_t i = 0; i < path.size(); ++i) trial[i] = path[i] + t * (path[i] - start[i]);
        return problem.solve(trial, scratch, 1e-10);
      };
      std::uintmax_t iterations = 40;
      const auto [t, value_there] =
          boost::math::tools::brent_find_minima(along, 0.0, reach, 16, iterations);
      if (value_there < area) {
        for (std::size_t i = 0; i < path.size(); ++i) path[i] += t * (path[i] - start[i]);
        area = value_there;
        std::fill(moved.begin(), moved.end(), 1);
      }
    }
  }
  // A breakpoint the minimiser left within its tolerance of a target point, where the area
  // has a kink, goes onto the point when that costs nothing.
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    const auto above = std::upper_bound(target.points.begin(), target.points.end(), path[i],
                                        [](double value, const Point& p) { return value < p.u; });
    for (const auto near : {above - 1, above}) {
      if (near < target.points.begin() || near == target.points.end()) continue;
      const double u = near->u;
      if (u == path[i] || std::fabs(u - path[i]) > 1e-5 || !(u - path[i - 1] >= spacing) ||
          !(path[i + 1] - u >= spacing)) {
        continue;
      }
      std::vector<double> snapped = path;
      snapped[i] = u;
      const double there = problem.solve(snapped, scratch);
      if (there <= area) {
        area = there;
        path = std::move(snapped);
      }
    }
  }
  return problem.solve(path, levels);
}

// One breakpoint moved anywhere: each inner breakpoint in turn is taken out and the best
// candidate put in (or, with fewer than `most`, a candidate added), the levels solved to 1e-6
// for each; the best gain is polished and the search runs again, until no exchange gains (at
// most `most` rounds: each round costs a level solve per breakpoint and candidate).
double exchange(const Target& target, LevelProblem& problem, std::vector<double>& path,
                std::span<const double> knots, std::size_t most, double spacing,
                std::vector<double>& levels, double area) {
  std::vector<double> scratch;
  std::vector<double> base;
  std::vector<double> trial;
  const double reach = spacing * (1.0 - 1e-12);
  // Every candidate up to 60, every other one beyond: the polish finds the place between.
  const std::size_t stride = knots.size() > 60 ? 2 : 1;
  // The best exchanges before their polish: a valley narrower than the candidates' spacing
  // shows only once polished, so the best two are polished even when they gain nothing yet.
  constexpr std::size_t KEPT = 2;
  std::vector<std::pair<double, std::vector<double>>> best;
  for (std::size_t round = 0; round < most; ++round) {
    best.clear();
    const std::size_t inner = path.size() - 2;
    for (std::size_t r = 0; r < inner + (path.size() < most ? 1 : 0); ++r) {
      base = path;
      if (r < inner) base.erase(base.begin() + static_cast<std::ptrdiff_t>(r + 1));
      for (std::size_t at = 0; at < knots.size(); at += stride) {
        const double c = knots[at];
        const auto after = std::upper_bound(base.begin(), base.end(), c);
        if (after == base.begin() || after == base.end()) continue;
        if (!(c - *(after - 1) >= reach && *after - c >= reach) || c == *(after - 1)) continue;
        trial = base;
        trial.insert(trial.begin() + (after - base.begin()), c);
        if (trial == path) continue;
        const double value = problem.solve(trial, scratch, 1e-6);
        if (best.size() == KEPT && !(value < best.back().first)) continue;
        if (best.size() == KEPT) best.pop_back();
        best.emplace_back(value, trial);
        std::sort(best.begin(), best.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
      }
    }
    bool gained = false;
    for (auto& [value, candidate] : best) {
      // One that loses more than a thousandth before its polish is left: a valley between two
      // candidates is not that much deeper (and each polish costs a sweep of solves).
      if (!(value < area * (1.0 + 1e-3))) continue;
      std::vector<double> candidate_levels;
      const double polished = polish(target, problem, candidate, knots, spacing, candidate_levels);
      if (polished < area * (1.0 - 1e-9)) {
        path = std::move(candidate);
        levels = std::move(candidate_levels);
        area = polished;
        gained = true;
        break;
      }
    }
    if (!gained) break;
  }
  return area;
}

}  // namespace

std::optional<int> first_unusable_point(std::span<const double> frequency,
                                        std::span<const double> level, double low, double high) {
  assert(frequency.size() == level.size());  // one curve: pairs
  for (std::size_t j = 0; j < frequency.size(); ++j) {
    const bool before = j + 1 < frequency.size() && frequency[j + 1] <= low;
    const bool after = j > 0 && frequency[j - 1] >= high;
    if (before || after) continue;  // neither inside the range nor bracketing an end
    const bool usable = frequency[j] > 0.0 && std::isfinite(frequency[j]) && level[j] > 0.0 &&
                        std::isfinite(level[j]) && (j == 0 || frequency[j] > frequency[j - 1]);
    if (!usable) return static_cast<int>(j);
  }
  return std::nullopt;
}

bool spacing_fits(double low, double high, double min_spacing) noexcept {
  return std::log2(high / low) >= min_spacing;
}

double target_level(std::span<const double> frequency, std::span<const double> level, double at) {
  const auto on = std::lower_bound(frequency.begin(), frequency.end(), at);
  if (on != frequency.end() && *on == at) {
    return level[static_cast<std::size_t>(on - frequency.begin())];
  }
  return std::exp(log_target_at(frequency, level, at));
}

double level_at(std::span<const Breakpoint> breakpoints, double frequency) {
  assert(breakpoints.size() >= 2);  // a specification has both ends
  std::size_t i = 1;
  while (i + 1 < breakpoints.size() && breakpoints[i].frequency < frequency) ++i;
  const Breakpoint& from = breakpoints[i - 1];
  const Breakpoint& to = breakpoints[i];
  const double t = std::log(frequency / from.frequency) / std::log(to.frequency / from.frequency);
  return from.level * std::exp(t * std::log(to.level / from.level));
}

double slope_db_per_octave(Breakpoint from, Breakpoint to) {
  return 10.0 * std::log10(to.level / from.level) / std::log2(to.frequency / from.frequency);
}

double envelope_shortfall(std::span<const double> frequency, std::span<const double> level,
                          std::span<const Breakpoint> breakpoints) {
  const double low = breakpoints.front().frequency;
  const double high = breakpoints.back().frequency;
  double worst = std::max(target_level(frequency, level, low) / breakpoints.front().level,
                          target_level(frequency, level, high) / breakpoints.back().level);
  for (std::size_t j = 0; j < frequency.size(); ++j) {
    if (frequency[j] < low || frequency[j] > high) continue;
    worst = std::max(worst, level[j] / level_at(breakpoints, frequency[j]));
  }
  // S's breakpoints against T between them.
  for (std::size_t i = 1; i + 1 < breakpoints.size(); ++i) {
    const double f = breakpoints[i].frequency;
    worst = std::max(worst, target_level(frequency, level, f) / breakpoints[i].level);
  }
  return worst;
}

Specification find_specification(std::span<const double> frequency, std::span<const double> level,
                                 const SpecConstraints& constraints) {
  assert(constraints.points >= MIN_BREAKPOINTS && constraints.low < constraints.high);
  assert(!first_unusable_point(frequency, level, constraints.low, constraints.high));
  assert(spacing_fits(constraints.low, constraints.high, constraints.min_spacing));
  const Target target = make_target(frequency, level, constraints.low, constraints.high);
  const double max_slope = constraints.max_slope / DB_PER_OCTAVE_PER_SLOPE;
  const double spacing = constraints.min_spacing * std::log(2.0);
  std::vector<double> path;
  std::vector<double> levels;
  // A slope limit that cannot tilt a line by 1e-9 over the range: flat, within 1e-9 of the
  // optimum (a subnormal limit would leave the barrier no room).
  if (max_slope * target.span < 1e-9) {
    // Flat: one level, T's top (0 after the shift).
    path = {0.0, target.span};
    levels = {0.0, 0.0};
  } else {
    const int hops = std::min(constraints.points, MAX_BREAKPOINTS) - 1;
    LevelProblem problem(target, max_slope);
    // A second start from candidates evenly spread, for targets up to SECOND_START points:
    // the area over the frequencies has valleys that one start may miss (the examples' P95/50
    // limit: 6.6104 grms from one start, 6.5960 from the other), and small targets afford it.
    double best = std::numeric_limits<double>::infinity();
    const bool second = target.points.size() <= SECOND_START;
    for (const bool even : {false, true}) {
      if (even && !second) break;
      const std::vector<double> knots = candidates(target, even);
      std::vector<double> tried = shortest_path(target, knots, hops, max_slope, spacing);
      std::vector<double> tried_levels;
      double area = polish(target, problem, tried, knots, spacing, tried_levels);
      area = exchange(target, problem, tried, knots, static_cast<std::size_t>(hops) + 1, spacing,
                      tried_levels, area);
      if (area < best * (1.0 - 1e-9)) {  // ties keep the first start's answer
        best = area;
        path = std::move(tried);
      }
    }
    (void)problem.solve(path, levels);  // the rows of this path, for tighten
    problem.tighten(levels);
  }

  Specification result;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A breakpoint on a target point keeps that point's frequency to the last digit.
    const auto on = std::lower_bound(target.points.begin(), target.points.end(), path[i],
                                     [](const Point& p, double value) { return p.u < value; });
    const double f = on != target.points.end() && on->u == path[i]
                         ? target.hertz[static_cast<std::size_t>(on - target.points.begin())]
                         : std::exp(path[i] + target.u_shift);
    // A level on a target point's own level keeps it to the last digit.
    const bool on_point = on != target.points.end() && on->u == path[i] && on->v == levels[i];
    const double g = on_point ? target.own[static_cast<std::size_t>(on - target.points.begin())]
                              : std::exp(levels[i] + target.v_shift);
    // A breakpoint on the straight line of its neighbours adds nothing.
    if (i > 0 && i + 1 < path.size()) {
      const double left = (levels[i] - levels[i - 1]) / (path[i] - path[i - 1]);
      const double right = (levels[i + 1] - levels[i]) / (path[i + 1] - path[i]);
      if (std::fabs(left - right) <= 1e-9 * (1.0 + std::fabs(left))) continue;
    }
    result.breakpoints.push_back({f, g});
  }
  // The levels are strictly inside the envelope conditions in exact arithmetic; rounding in the
  // logarithms may leave a point short by an ulp or two, which one common factor covers.
  const double shortfall = envelope_shortfall(frequency, level, result.breakpoints);
  if (shortfall > 1.0) {
    for (Breakpoint& b : result.breakpoints) b.level *= shortfall * (1.0 + 4e-16);
  }
  std::vector<double> f;
  std::vector<double> g;
  for (const Breakpoint& b : result.breakpoints) {
    f.push_back(b.frequency);
    g.push_back(b.level);
  }
  const double rms = compute_grms(f, g, {}, Integration::loglog).total;
  result.area = rms * rms;
  return result;
}

}  // namespace tellmar
