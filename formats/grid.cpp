// Curves cut to a band and put on other frequencies, on log-log axes.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/formats.h"

namespace tellmar {

// Compacts the curve in place in one pass, moving each kept point down to index `kept`, so the
// order stays; frequencies 10, 50, 200 with low 20 and high 100 leave only 50.
void keep_range(Curve& curve, double low, double high) {
  assert(curve.frequency.size() == curve.amplitude.size());
  // Written numbers follow the points only when both lists have one place a point; otherwise they
  // are cleared, so no digits stay at a wrong index.
  const bool written = curve.frequency_written.size() == curve.frequency.size() &&
                       curve.amplitude_written.size() == curve.frequency.size();
  if (!written) {
    curve.frequency_written.clear();
    curve.amplitude_written.clear();
  }
  std::size_t kept = 0;
  for (std::size_t p = 0; p < curve.frequency.size(); ++p) {
    if (curve.frequency[p] >= low && curve.frequency[p] <= high) {
      curve.frequency[kept] = curve.frequency[p];
      curve.amplitude[kept] = curve.amplitude[p];
      if (written) {
        curve.frequency_written[kept] = curve.frequency_written[p];
        curve.amplitude_written[kept] = curve.amplitude_written[p];
      }
      ++kept;
    }
  }
  curve.frequency.resize(kept);
  curve.amplitude.resize(kept);
  if (written) {
    curve.frequency_written.resize(kept);
    curve.amplitude_written.resize(kept);
  }
}

Interpolated interpolate_log_log(const Curve& curve, std::span<const double> frequencies) {
  Interpolated result;
  result.amplitude.reserve(frequencies.size());
  const std::vector<double>& own = curve.frequency;
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    const double f = frequencies[i];
    // The first of the curve's points at or above f; the curve's frequencies rise.
    const auto above = std::lower_bound(own.begin(), own.end(), f);
    // A frequency past the last point, or not above 0 (NaN included), stops the whole answer:
    // `outside` is its index and `amplitude` holds only the values before it.
    if (above == own.end() || !(f > 0.0)) {
      result.outside = i;
      return result;
    }
    const auto p = static_cast<std::size_t>(above - own.begin());
    // An exact match takes the amplitude with no logarithm, so an amplitude of 0 there still
    // passes.
    if (*above == f) {
      result.amplitude.push_back(curve.amplitude[p]);
      continue;
    }
    // The frequency lies below the curve's first point.
    if (p == 0) {
      result.outside = i;
      return result;
    }
    const double f0 = own[p - 1];
    const double f1 = own[p];
    const double a0 = curve.amplitude[p - 1];
    const double a1 = curve.amplitude[p];
    // Only f0, a0 and a1 are checked, since f1 > f > f0 follows from the rising order.
    if (!(f0 > 0.0) || !(a0 > 0.0) || !(a1 > 0.0)) {
      result.outside = i;
      return result;
    }
    // A power law through both points: a = a0 (a1/a0)^t, t = ln(f/f0) / ln(f1/f0).
    const double t = std::log(f / f0) / std::log(f1 / f0);
    // (10, 1) and (1000, 100) at 100: t = ln 10 / ln 100 = 0.5, a = 1 × 100^0.5 = 10.
    result.amplitude.push_back(a0 * std::pow(a1 / a0, t));
  }
  return result;
}

// The shared range runs from the highest first frequency to the lowest last one, read from front
// and back; curves 10..1000 and 20..500 give the first curve's points from 20 to 500, and disjoint
// ranges give none.
std::vector<double> common_frequencies(std::span<const Curve> curves) {
  if (curves.empty()) return {};
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  for (const Curve& curve : curves) {
    if (curve.frequency.empty()) return {};
    low = std::max(low, curve.frequency.front());
    high = std::min(high, curve.frequency.back());
  }
  std::vector<double> frequencies;
  for (const double f : curves.front().frequency) {
    if (f >= low && f <= high) frequencies.push_back(f);
  }
  return frequencies;
}

}  // namespace tellmar
