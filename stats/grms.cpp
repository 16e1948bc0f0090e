#include "stats/grms.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

namespace tellmar {

namespace {

struct Point {
  double frequency;
  double amplitude;
};

}  // namespace

// Area under the power law G(f) = G1 (f / f1)^s through both points, s the log-log slope:
// A = a L (e^x - 1) / x with a = G1 f1, L = ln(f2 / f1), x = ln(G2 f2 / (G1 f1)), and A = a L
// at x = 0. It equals the textbook (G2 f2 - G1 f1) / (s + 1), whose difference loses its digits
// as s nears -1 (-3 dB/octave); expm1 keeps them.
static double power_law_area(Point from, Point to) {
  const double a = from.amplitude * from.frequency;
  const double span = std::log(to.frequency / from.frequency);
  const double x = std::log((to.amplitude * to.frequency) / a);
  return x == 0.0 ? a * span : a * span * (std::expm1(x) / x);
}

static double line_area(Point from, Point to) {
  return (from.amplitude + to.amplitude) / 2.0 * (to.frequency - from.frequency);
}

static double area(Point from, Point to, Integration method) {
  return method == Integration::loglog ? power_law_area(from, to) : line_area(from, to);
}

// The curve of the segment at `frequency`, on the same power law or line.
// Requires from.frequency < to.frequency.
static Point point_at(Point from, Point to, double frequency, Integration method) {
  if (frequency == from.frequency) return from;
  if (frequency == to.frequency) return to;
  if (method == Integration::trapz) {
    const double t = (frequency - from.frequency) / (to.frequency - from.frequency);
    return {frequency, from.amplitude + t * (to.amplitude - from.amplitude)};
  }
  const double t = std::log(frequency / from.frequency) / std::log(to.frequency / from.frequency);
  return {frequency, from.amplitude * std::pow(to.amplitude / from.amplitude, t)};
}

Grms compute_grms(std::span<const double> frequency, std::span<const double> amplitude,
                  std::span<const double> edges, Integration method) {
  assert(frequency.size() == amplitude.size());  // one curve: pairs
  const std::size_t band_count = edges.empty() ? 0 : edges.size() - 1;
  Grms result;
  if (method == Integration::loglog) {
    for (std::size_t i = 0; i < frequency.size(); ++i) {
      if (!(frequency[i] > 0.0 && amplitude[i] > 0.0)) {
        result.bad_point = static_cast<int>(i);
        return result;
      }
    }
  }
  double total_area = 0.0;
  std::vector<double> band_areas(band_count, 0.0);
  for (std::size_t i = 1; i < frequency.size(); ++i) {
    Point from{frequency[i - 1], amplitude[i - 1]};
    Point to{frequency[i], amplitude[i]};
    total_area += area(from, to, method);
    if (from.frequency == to.frequency) continue;
    // A segment run backwards (falling frequencies) counts negative in its bands as in the total.
    double sign = 1.0;
    if (to.frequency < from.frequency) {
      std::swap(from, to);
      sign = -1.0;
    }
    for (std::size_t b = 0; b < band_count; ++b) {
      const double low = std::max(from.frequency, edges[b]);
      const double high = std::min(to.frequency, edges[b + 1]);
      if (!(low < high)) continue;
      const Point start = point_at(from, to, low, method);
      const Point end = point_at(from, to, high, method);
      band_areas[b] += sign * area(start, end, method);
    }
  }
  result.total = std::sqrt(total_area);
  result.bands.reserve(band_count);
  for (const double band_area : band_areas) result.bands.push_back(std::sqrt(band_area));
  return result;
}

std::vector<double> parse_band_edges(std::string_view text) {
  std::vector<double> edges;
  const char* position = text.data();
  const char* last = text.data() + text.size();
  auto refuse = [&](const std::string& why) {
    throw std::invalid_argument("bad band edges \"" + std::string(text) + "\": " + why +
                                " (expected rising frequencies in Hz, as in 20,100,1000)");
  };
  while (true) {
    double edge = 0.0;
    const auto [end, error] = std::from_chars(position, last, edge);
    if (error != std::errc{} || !std::isfinite(edge)) refuse("not a number");
    if (edge < 0.0) refuse("a negative frequency");
    if (!edges.empty() && !(edge > edges.back())) refuse("edges that do not rise");
    edges.push_back(edge);
    if (end == last) break;
    if (*end != ',') refuse("not a number");
    position = end + 1;
  }
  if (edges.size() < 2) refuse("a band needs two edges");
  return edges;
}

std::string band_name(double low, double high) {
  std::array<char, 64> text{};
  const int length = std::snprintf(text.data(), text.size(), "%g-%g", low, high);
  assert(length > 0 && static_cast<std::size_t>(length) < text.size());  // two "%g" fit
  return {text.data(), static_cast<std::size_t>(length)};
}

}  // namespace tellmar
