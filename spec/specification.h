#pragma once

// The test specification: the straight-line envelope on log-log axes of a target PSD with the
// least rms.
//
// Problem. The target T is its points (f_j, G_j), G_j > 0, joined by straight lines on log-log
// axes. A specification S is k <= N breakpoints (F_1, S_1) ... (F_k, S_k) with F_1 = F1 and
// F_k = F2, joined the same way. Among those with S(f) >= T(f) on [F1, F2], every slope
// 10 log10(S_i+1 / S_i) / log2(F_i+1 / F_i) within +-DB dB/octave and F_i+1 / F_i >= 2^OCT,
// find the least area  A = sum_i a L (e^x - 1) / x,  a = S_i F_i, L = ln(F_i+1 / F_i),
// x = ln(S_i+1 F_i+1 / (S_i F_i))  (the integral of S df, segment by segment as `grms` computes it;
// the rms is sqrt(A)).
//
// Method. In u = ln f and y = ln S, S is piecewise linear and the area is the sum over segments
// of the integral of e^(y(u) + u) du.
//  1. Levels for fixed frequencies: the area is a convex function of the levels y_i (an integral
//     of exponentials of affine functions of them), and S >= T is a set of linear inequalities
//     in them: S - T is piecewise linear, so it is >= 0 everywhere once it is at T's points and
//     at S's breakpoints, and on a segment only T's upper convex hull there matters. The slope
//     limits are linear too. This convex problem of at most N variables (a tridiagonal Hessian)
//     is solved by a primal-dual interior-point method, a log-barrier method behind it, to a
//     duality gap of 1e-11 of the area; each level is then lowered onto the constraint that
//     holds it, so S touches T where the optimum does.
//  2. Structure: a shortest path with at most N - 1 hops over candidate breakpoints (T's points
//     and a grid between them, about CANDIDATES in all), a hop costing the least area of one
//     straight line above T between its ends (convex in the line's slope). Its segments need
//     not meet, so it is a relaxation that says which segment covers which peaks.
//  3. Frequencies: each inner breakpoint moved alone to its best place near its candidate (a
//     one-dimensional minimisation of step 1's area), sweep after sweep; then exchanges: each
//     breakpoint taken out and put back at the best candidate anywhere (every other one beyond
//     60 candidates), or one added while fewer than N are used, each exchange that gains
//     polished again, until none gains (at most N rounds). Between sweeps, a step along the
//     whole sweep's move carries breakpoints that must move together. Candidates past 240
//     target points are each cell's highest point, so a peak's tip is one; targets of up to
//     400 points get a second start from candidates evenly spread, the better answer kept.
//
// Why the answer is the optimum. For its frequencies the levels are the optimum to 1e-11: the
// problem is convex, so the point that meets the optimality conditions is the global minimum,
// and the duality gap bounds what is left. Over the frequencies the area is not convex; the
// answer is a point where no breakpoint moved alone, and no breakpoint taken out and put back
// anywhere on the candidates, gains 1e-9 of the area, reached from the structure the relaxed
// shortest path finds globally. The tests hold it to 1e-6 on the published cases and against a
// brute-force search over every choice of frequencies on a fine grid (the optimiser matches or
// beats it), and show that no random search, local move or exchange gains 1e-4.

#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace tellmar {

/// The most candidate breakpoints the shortest path runs over.
constexpr int CANDIDATES = 240;

/// The least and the most breakpoints a specification may have.
constexpr int MIN_BREAKPOINTS = 2;
constexpr int MAX_BREAKPOINTS = 32;  // N = 32 on 2000 points: 2.6 s; 64: 15 s

struct SpecConstraints {
  int points = 6;     // N: at most this many breakpoints, >= MIN_BREAKPOINTS
  double low = 0.0;   // F1 in Hz, inside the target's frequencies
  double high = 0.0;  // F2 > F1, inside the target's frequencies
  double max_slope = std::numeric_limits<double>::infinity();  // DB, dB/octave, >= 0
  double min_spacing = 0.0;                                    // OCT, octaves, >= 0
};

struct Breakpoint {
  double frequency;
  double level;
};

struct Specification {
  std::vector<Breakpoint> breakpoints;  // rising frequencies, from F1 to F2
  double area = 0.0;                    // the integral of S df, as grms computes it
};

/// The first point (from 0) of the target that makes it unusable on [low, high]: a frequency
/// that is not positive or does not rise, or a level that is not positive and finite, among
/// the points inside the range and the two that bracket its ends; none when it is usable.
[[nodiscard]] std::optional<int> first_unusable_point(std::span<const double> frequency,
                                                      std::span<const double> level, double low,
                                                      double high);

/// Whether two breakpoints at F1 and F2 can be `min_spacing` octaves apart (what every
/// specification needs).
[[nodiscard]] bool spacing_fits(double low, double high, double min_spacing) noexcept;

/// The specification of least area for the target (frequency[j], level[j]) under `constraints`.
/// (20, 0.01), (80, 0.04), (350, 0.04), (2000, 0.007) at N = 2 -> (20, 0.273346),
/// (2000, 0.012410), 7.675261 grms; at N = 3 -> (20, 0.04), (350, 0.04), (2000, 0.007).
/// Requires no `first_unusable_point`, low < high inside the target, points >= 2, max_slope >= 0
/// and `spacing_fits`.
[[nodiscard]] Specification find_specification(std::span<const double> frequency,
                                               std::span<const double> level,
                                               const SpecConstraints& constraints);

/// T at `frequency`, on the straight line on log-log axes between its points; requires
/// frequency[0] <= frequency <= frequency.back() and a usable target there.
[[nodiscard]] double target_level(std::span<const double> frequency, std::span<const double> level,
                                  double at);

/// S at `frequency`, on the power law of its segment; requires F1 <= frequency <= F2.
[[nodiscard]] double level_at(std::span<const Breakpoint> breakpoints, double frequency);

/// The slope from `from` to `to` in dB/octave: 10 log10(G2/G1) / log2(f2/f1).
/// (20, 0.273346) to (2000, 0.012410) -> -2.0213.
[[nodiscard]] double slope_db_per_octave(Breakpoint from, Breakpoint to);

/// The largest T / S over the target's points in [F1, F2] and T at F1 and F2: at most 1 when S
/// envelopes T. Requires breakpoints from F1 to F2.
[[nodiscard]] double envelope_shortfall(std::span<const double> frequency,
                                        std::span<const double> level,
                                        std::span<const Breakpoint> breakpoints);

}  // namespace tellmar
