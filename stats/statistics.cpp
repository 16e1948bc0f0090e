#include "stats/statistics.h"

#include <algorithm>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace tellmar {

static constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Boost.Math in double throughout: Boost promotes double to long double by default, whose width
// differs by platform (and under valgrind, which emulates it in 64 bits, the quantile search
// fails). In double the factors agree with the long double ones to 12 digits.
using DoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

static std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "p90" -> 90, "p5" and "p05" -> 5; 0 when `name` is no percentile from p1 to p99.
static int percentile_number(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'p') return 0;
  int number = 0;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(name.data() + 1, last, number);
  if (error != std::errc{} || end != last || number < 1 || number > 99) return 0;
  return number;
}

bool is_log_statistic(const Statistic& statistic) noexcept {
  switch (statistic.kind) {
    case StatisticKind::gmean:
    case StatisticKind::percentile:
    case StatisticKind::ntl:
      return true;
    case StatisticKind::mean:
    case StatisticKind::min:
    case StatisticKind::max:
      return false;
  }
  return false;
}

std::vector<Statistic> parse_statistics(std::string_view list, ToleranceLevel level) {
  std::vector<Statistic> statistics;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view name = trimmed(list.substr(start, comma - start));
    start = comma + 1;
    Statistic statistic{StatisticKind::mean, 0, std::string(name)};
    if (name == "mean") {
    } else if (name == "gmean") {
      statistic.kind = StatisticKind::gmean;
    } else if (name == "median") {
      statistic = {StatisticKind::percentile, 50, "median"};
    } else if (const int number = percentile_number(name); number != 0) {
      statistic = {StatisticKind::percentile, number, std::string(1, 'p')};
      statistic.name += std::to_string(number);
    } else if (name == "min") {
      statistic.kind = StatisticKind::min;
    } else if (name == "max") {
      statistic.kind = StatisticKind::max;
    } else if (name == "ntl") {
      statistic = {StatisticKind::ntl, 0, tolerance_limit_name(level)};
    } else if (name.empty()) {
      throw std::invalid_argument("an empty name in the list of statistics \"" + std::string(list) +
                                  "\"");
    } else {
      throw std::invalid_argument("unknown statistic \"" + std::string(name) +
                                  "\" (known: mean, gmean, median, p1 to p99, min, max, ntl)");
    }
    for (const Statistic& earlier : statistics) {
      if (earlier.name == statistic.name) {
        throw std::invalid_argument("statistic \"" + statistic.name + "\" asked for twice");
      }
    }
    statistics.push_back(std::move(statistic));
  }
  return statistics;
}

// A fraction strictly between 0 and 1, all of `text`; none otherwise.
static std::optional<double> fraction(std::string_view text) {
  double value = 0.0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (error != std::errc{} || end != last || !(value > 0.0 && value < 1.0)) return std::nullopt;
  return value;
}

ToleranceLevel parse_tolerance_level(std::string_view text) {
  const auto slash = text.find('/');
  if (slash != std::string_view::npos) {
    const auto proportion = fraction(text.substr(0, slash));
    const auto confidence = fraction(text.substr(slash + 1));
    if (proportion && confidence) return {*proportion, *confidence};
  }
  throw std::invalid_argument("bad tolerance level \"" + std::string(text) +
                              "\": expected P/C, two fractions between 0 and 1, as in 0.95/0.50");
}

// 0.95 -> "95", 0.975 -> "97.5": the percentage to six significant digits.
static std::string percentage(double fraction) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.6g", 100.0 * fraction);
  assert(length > 0 && static_cast<std::size_t>(length) < text.size());  // "%.6g" of 0..100
  return {text.data(), static_cast<std::size_t>(length)};
}

std::string tolerance_limit_name(ToleranceLevel level) {
  std::string name = "ntl";
  name += percentage(level.proportion);
  name += '_';
  name += percentage(level.confidence);
  return name;
}

// The exact one-sided factor for a normal sample of n (Owen 1963; ISO 16269-6):
// k = t'^-1(C; nu = n - 1, delta = z_P sqrt(n)) / sqrt(n), with t' the noncentral t distribution.
double tolerance_factor(int n, ToleranceLevel level) {
  if (n < 2) return NOT_A_NUMBER;
  const double root_n = std::sqrt(static_cast<double>(n));
  const double z = boost::math::quantile(boost::math::normal_distribution<double, DoublePolicy>(),
                                         level.proportion);
  const boost::math::non_central_t_distribution<double, DoublePolicy> noncentral_t(
      static_cast<double>(n - 1), z * root_n);
  return boost::math::quantile(noncentral_t, level.confidence) / root_n;
}

// numpy's default ("linear") percentile of sorted values: position h = (n - 1) q, then the
// straight line between the order statistics at floor(h) and floor(h) + 1, evaluated from the
// nearer end as numpy's _lerp does.
static double percentile_of_sorted(const std::vector<double>& sorted, int percent) {
  const double position = static_cast<double>(sorted.size() - 1) * (percent / 100.0);
  const double below = std::floor(position);
  const auto low = static_cast<std::size_t>(below);
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  const double t = position - below;
  const double difference = sorted[high] - sorted[low];
  return t >= 0.5 ? sorted[high] - difference * (1.0 - t) : sorted[low] + difference * t;
}

std::vector<std::vector<double>> compute_statistics(const SpectrumSet& set,
                                                    const std::vector<Statistic>& statistics,
                                                    ToleranceLevel level) {
  const auto files = static_cast<std::size_t>(set.file_count);
  const auto points = static_cast<std::size_t>(set.max_point_count);
  const double file_count = static_cast<double>(set.file_count);
  const bool any_log = std::any_of(statistics.begin(), statistics.end(), is_log_statistic);
  const bool any_percentile =
      std::any_of(statistics.begin(), statistics.end(),
                  [](const Statistic& s) { return s.kind == StatisticKind::percentile; });
  const bool any_ntl = std::any_of(statistics.begin(), statistics.end(),
                                   [](const Statistic& s) { return s.kind == StatisticKind::ntl; });
  const double k = any_ntl ? tolerance_factor(set.file_count, level) : NOT_A_NUMBER;

  std::vector<std::vector<double>> columns(statistics.size(), std::vector<double>(points));
  std::vector<double> logs(files);
  std::vector<double> sorted_logs;
  // Point by point, so that only one point's values are held beside the set.
  for (std::size_t p = 0; p < points; ++p) {
    double sum = 0.0;  // tellmar's average: from 0.0, in list order, then one division
    double log_sum = 0.0;
    double smallest = set.amplitude[0][p];
    double largest = smallest;
    bool logs_exist = true;
    for (std::size_t f = 0; f < files; ++f) {
      const double amplitude = set.amplitude[f][p];
      sum += amplitude;
      smallest = std::min(smallest, amplitude);
      largest = std::max(largest, amplitude);
      if (any_log) {
        logs_exist = logs_exist && amplitude > 0.0;
        logs[f] = std::log10(amplitude);
        log_sum += logs[f];
      }
    }
    const double log_mean = log_sum / file_count;
    if (any_percentile && logs_exist) {
      sorted_logs = logs;
      std::sort(sorted_logs.begin(), sorted_logs.end());
    }
    for (std::size_t s = 0; s < statistics.size(); ++s) {
      const Statistic& statistic = statistics[s];
      double value = NOT_A_NUMBER;
      switch (statistic.kind) {
        case StatisticKind::mean:
          value = sum / file_count;
          break;
        case StatisticKind::min:
          value = smallest;
          break;
        case StatisticKind::max:
          value = largest;
          break;
        case StatisticKind::gmean:
          if (logs_exist) value = std::pow(10.0, log_mean);
          break;
        case StatisticKind::percentile:
          if (logs_exist)
            value = std::pow(10.0, percentile_of_sorted(sorted_logs, statistic.percent));
          break;
        case StatisticKind::ntl:
          if (logs_exist && files >= 2) {
            double squares = 0.0;
            for (const double y : logs) squares += (y - log_mean) * (y - log_mean);
            const double deviation = std::sqrt(squares / (file_count - 1.0));
            value = std::pow(10.0, log_mean + k * deviation);
          }
          break;
      }
      columns[s][p] = value;
    }
  }
  return columns;
}

std::optional<PointPlace> first_non_positive(const SpectrumSet& set) noexcept {
  for (int f = 0; f < set.file_count; ++f) {
    const auto& row = set.amplitude[static_cast<std::size_t>(f)];
    for (int p = 0; p < set.max_point_count; ++p) {
      if (!(row[static_cast<std::size_t>(p)] > 0.0)) return PointPlace{f, p};
    }
  }
  return std::nullopt;
}

}  // namespace tellmar
