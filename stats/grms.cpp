#include "stats/grms.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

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
// as s nears -1 (-3 dB/octave); expm1 keeps them. With r = e^x, (e^x - 1) / x is
// (r - 1) / log1p(r - 1), and r - 1 is exact for r from 1/2 to 2, where neighbouring points of a
// measured PSD almost always are: one log1p there instead of a logarithm and an exponential
// (bench/run_bench.sh: grms at full capacity from 594 to 562 million instructions).
// `span` is ln(f2 / f1).
static double power_law_area(Point from, Point to, double span) {
  const double a = from.amplitude * from.frequency;
  const double ratio = (to.amplitude * to.frequency) / a;
  if (ratio >= 0.5 && ratio <= 2.0) {
    const double growth = ratio - 1.0;
    return growth == 0.0 ? a * span : a * span * (growth / std::log1p(growth));
  }
  const double x = std::log(ratio);
  return a * span * (std::expm1(x) / x);
}

static double line_area(Point from, Point to) {
  return (from.amplitude + to.amplitude) / 2.0 * (to.frequency - from.frequency);
}

static double area(Point from, Point to, Integration method) {
  return method == Integration::loglog
             ? power_law_area(from, to, std::log(to.frequency / from.frequency))
             : line_area(from, to);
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

std::vector<double> log_steps(std::span<const double> frequency) {
  std::vector<double> steps;
  if (frequency.size() < 2) return steps;
  steps.reserve(frequency.size() - 1);
  for (std::size_t i = 1; i < frequency.size(); ++i) {
    steps.push_back(std::log(frequency[i] / frequency[i - 1]));
  }
  return steps;
}

Grms compute_grms(std::span<const double> frequency, std::span<const double> amplitude,
                  std::span<const double> edges, Integration method) {
  return compute_grms(frequency, amplitude, edges, method, {});
}

// Within this range every product, ratio and area of the direct forms below is a normal
// double for up to `MAX_POINTS` segments: a power law's a e^x is G2 f2 <= 1e150, its ratio
// G2 f2 / (G1 f1) <= 1e300. Outside it (a curve at 1e305 g^2/Hz, or at 1e-320) the areas are
// taken in the log domain (loglog) or of exactly scaled values (trapz).
constexpr double DIRECT_LOW = 1e-75;
constexpr double DIRECT_HIGH = 1e75;

static bool direct_range(double value) {
  const double magnitude = std::fabs(value);
  return magnitude == 0.0 || (magnitude >= DIRECT_LOW && magnitude <= DIRECT_HIGH);
}

// A sum of terms given by their logarithms, ln(sum) found once all are in: the largest term
// sets the scale, so no term overflows or underflows on the way.
struct LogSum {
  std::vector<double> logs;
  void add(double log_term) { logs.push_back(log_term); }
  [[nodiscard]] double log_value() const {
    if (logs.empty()) return -std::numeric_limits<double>::infinity();
    const double largest = *std::max_element(logs.begin(), logs.end());
    if (!std::isfinite(largest)) return largest;
    double sum = 0.0;
    for (const double term : logs) sum += std::exp(term - largest);
    return largest + std::log(sum);
  }
};

// ln(expm1(x) / x), finite for every finite x, as the power law's area needs it.
static double log_growth(double x) {
  if (x == 0.0) return 0.0;
  if (x > 1.0) return x + std::log1p(-std::exp(-x)) - std::log(x);
  if (x < -1.0) return std::log1p(-std::exp(x)) - std::log(-x);
  return std::log(std::expm1(x) / x);
}

struct LogPoint {
  double log_frequency;
  double log_amplitude;
};

// ln of the power law's area between two points given by their logarithms; `span` is
// ln(f2 / f1) > 0.
static double log_power_law_area(LogPoint from, LogPoint to, double span) {
  const double log_a = from.log_amplitude + from.log_frequency;
  const double x = (to.log_amplitude + to.log_frequency) - log_a;
  return log_a + std::log(span) + log_growth(x);
}

// The loglog rms of a curve outside the direct range. Requires positive frequencies and
// amplitudes, rising or equal.
static Grms log_domain_grms(std::span<const double> frequency, std::span<const double> amplitude,
                            std::span<const double> edges) {
  const std::size_t band_count = edges.empty() ? 0 : edges.size() - 1;
  LogSum total;
  std::vector<LogSum> bands(band_count);
  for (std::size_t i = 1; i < frequency.size(); ++i) {
    if (!(frequency[i] > frequency[i - 1])) continue;  // equal neighbours add nothing
    const LogPoint from{std::log(frequency[i - 1]), std::log(amplitude[i - 1])};
    const LogPoint to{std::log(frequency[i]), std::log(amplitude[i])};
    const double ratio = frequency[i] / frequency[i - 1];
    // The ratio keeps its digits where the two logarithms are close; beyond it, their difference.
    const double span = std::isnormal(ratio) && std::isfinite(ratio)
                            ? std::log(ratio)
                            : to.log_frequency - from.log_frequency;
    total.add(log_power_law_area(from, to, span));
    const double slope =
        (to.log_amplitude - from.log_amplitude) / (to.log_frequency - from.log_frequency);
    const auto at = [&](double log_f) {
      return LogPoint{log_f, from.log_amplitude + slope * (log_f - from.log_frequency)};
    };
    for (std::size_t b = 0; b < band_count; ++b) {
      const double low = std::max(frequency[i - 1], edges[b]);
      const double high = std::min(frequency[i], edges[b + 1]);
      if (!(low < high)) continue;
      const LogPoint start = low == frequency[i - 1] ? from : at(std::log(low));
      const LogPoint end = high == frequency[i] ? to : at(std::log(high));
      bands[b].add(log_power_law_area(start, end, std::log(high / low)));
    }
  }
  Grms result;
  result.total = std::exp(total.log_value() / 2.0);
  for (const LogSum& band : bands) result.bands.push_back(std::exp(band.log_value() / 2.0));
  return result;
}

static Grms direct_grms(std::span<const double> frequency, std::span<const double> amplitude,
                        std::span<const double> edges, Integration method,
                        std::span<const double> steps) {
  const std::size_t band_count = edges.empty() ? 0 : edges.size() - 1;
  double total_area = 0.0;
  std::vector<double> band_areas(band_count, 0.0);
  for (std::size_t i = 1; i < frequency.size(); ++i) {
    Point from{frequency[i - 1], amplitude[i - 1]};
    Point to{frequency[i], amplitude[i]};
    if (from.frequency == to.frequency) continue;
    total_area += method == Integration::loglog && !steps.empty()
                      ? power_law_area(from, to, steps[i - 1])
                      : area(from, to, method);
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
  Grms result;
  result.total = std::sqrt(total_area);
  result.bands.reserve(band_count);
  for (const double band_area : band_areas) result.bands.push_back(std::sqrt(band_area));
  return result;
}

// The trapz rms outside the direct range: frequencies and amplitudes scaled by powers of two,
// which is exact, so that the largest of each is near 1; the root scaled back.
static Grms scaled_trapz_grms(std::span<const double> frequency, std::span<const double> amplitude,
                              std::span<const double> edges) {
  double largest_frequency = 0.0;
  double largest_amplitude = 0.0;
  for (std::size_t i = 0; i < frequency.size(); ++i) {
    largest_frequency = std::max(largest_frequency, std::fabs(frequency[i]));
    largest_amplitude = std::max(largest_amplitude, std::fabs(amplitude[i]));
  }
  // An even exponent in all, so the root scales back by a power of two as well.
  const int frequency_exponent = largest_frequency > 0.0 ? std::ilogb(largest_frequency) : 0;
  int amplitude_exponent = largest_amplitude > 0.0 ? std::ilogb(largest_amplitude) : 0;
  if ((frequency_exponent + amplitude_exponent) % 2 != 0) ++amplitude_exponent;
  std::vector<double> scaled_frequency(frequency.begin(), frequency.end());
  std::vector<double> scaled_amplitude(amplitude.begin(), amplitude.end());
  for (double& f : scaled_frequency) f = std::ldexp(f, -frequency_exponent);
  for (double& g : scaled_amplitude) g = std::ldexp(g, -amplitude_exponent);
  std::vector<double> scaled_edges(edges.begin(), edges.end());
  for (double& edge : scaled_edges) edge = std::ldexp(edge, -frequency_exponent);
  Grms result =
      direct_grms(scaled_frequency, scaled_amplitude, scaled_edges, Integration::trapz, {});
  const int root_exponent = (frequency_exponent + amplitude_exponent) / 2;
  result.total = std::ldexp(result.total, root_exponent);
  for (double& band : result.bands) band = std::ldexp(band, root_exponent);
  return result;
}

// A campaign's 400 curves share one axis: their spans cost one logarithm a segment, not 400
// (bench/run_bench.sh: grms at full capacity from 654 to 615 million instructions).
Grms compute_grms(std::span<const double> frequency, std::span<const double> amplitude,
                  std::span<const double> edges, Integration method,
                  std::span<const double> steps) {
  assert(frequency.size() == amplitude.size());                   // one curve: pairs
  assert(steps.empty() || steps.size() + 1 == frequency.size());  // one span a segment
  bool direct = true;
  for (std::size_t i = 0; i < frequency.size(); ++i) {
    if (method == Integration::loglog && !(frequency[i] > 0.0 && amplitude[i] > 0.0)) {
      Grms result;
      result.bad_point = static_cast<int>(i);
      return result;
    }
    direct = direct && direct_range(frequency[i]) && direct_range(amplitude[i]);
  }
  for (const double edge : edges) direct = direct && direct_range(edge);
  if (direct) return direct_grms(frequency, amplitude, edges, method, steps);
  return method == Integration::loglog ? log_domain_grms(frequency, amplitude, edges)
                                       : scaled_trapz_grms(frequency, amplitude, edges);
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
    if (!(edge > 0.0)) refuse("a frequency that is not positive");
    if (!edges.empty() && !(edge > edges.back())) refuse("edges that do not rise");
    edges.push_back(edge);
    if (end == last) break;
    if (*end != ',') refuse("not a number");
    position = end + 1;
    while (position != last && *position == ' ') ++position;  // "20, 100, 1000"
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
