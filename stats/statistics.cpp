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

// The number that all of `text` is, when it is a finite one.
static std::optional<double> number_of(std::string_view text) {
  double value = 0.0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// 0.95 -> "95", 0.975 -> "97.5": the percentage to six significant digits.
static std::string percentage(double fraction) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.6g", 100.0 * fraction);
  assert(length > 0 && static_cast<std::size_t>(length) < text.size());  // "%.6g" of 0..100
  return {text.data(), static_cast<std::size_t>(length)};
}

// Whether the column name's percentage reads back as `fraction` itself.
static bool shown_exactly(double fraction) {
  const std::string text = percentage(fraction);
  const auto shown = number_of(text);
  return shown && *shown < 100.0 && *shown / 100.0 == fraction;
}

ToleranceLevel parse_tolerance_level(std::string_view text) {
  const auto refuse = [&] {
    throw std::invalid_argument(
        "bad tolerance level \"" + std::string(text) +
        "\": expected P/C with P from 0.5 to below 1 and C from 0.01 to below 1, each with at most "
        "6 digits as a percentage, written 0.95/0.50, 95/50 or P95/50");
  };
  std::string_view body = text;
  bool percent = !body.empty() && (body.front() == 'P' || body.front() == 'p');  // "P95/50"
  if (percent) body.remove_prefix(1);
  const auto slash = body.find('/');
  if (slash == std::string_view::npos) refuse();
  auto proportion = number_of(body.substr(0, slash));
  auto confidence = number_of(body.substr(slash + 1));
  if (!proportion || !confidence) refuse();
  percent = percent || (*proportion >= 1.0 && *confidence >= 1.0);  // "95/50"
  if (percent) {
    *proportion /= 100.0;
    *confidence /= 100.0;
  }
  // Within these the factor k is a moderate number for every n from 2 up, and Boost's
  // quantile search converges; the column name shows the level it was computed for.
  if (!(*proportion >= 0.5 && *proportion < 1.0 && *confidence >= 0.01 && *confidence < 1.0) ||
      !shown_exactly(*proportion) || !shown_exactly(*confidence)) {
    refuse();
  }
  return {*proportion, *confidence};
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
// Boost reports a quantile it cannot find by throwing; that is a factor that cannot be had.
double tolerance_factor(int n, ToleranceLevel level) {
  if (n < 2) return NOT_A_NUMBER;
  try {
    const double root_n = std::sqrt(static_cast<double>(n));
    const double z = boost::math::quantile(boost::math::normal_distribution<double, DoublePolicy>(),
                                           level.proportion);
    const boost::math::non_central_t_distribution<double, DoublePolicy> noncentral_t(
        static_cast<double>(n - 1), z * root_n);
    const double k = boost::math::quantile(noncentral_t, level.confidence) / root_n;
    return std::isfinite(k) ? k : NOT_A_NUMBER;
  } catch (const std::exception&) {
    return NOT_A_NUMBER;
  }
}

// numpy's default ("linear") percentile: position h = (n - 1) q, then the straight line between
// the order statistics at floor(h) and floor(h) + 1, evaluated from the nearer end as numpy's
// _lerp does. Only those two order statistics are found, not the whole order: at full capacity
// that took grms from 603 to 568 million instructions (bench/run_bench.sh). Reorders
// `values`.
static double percentile_of(std::vector<double>& values, int percent) {
  const double position = static_cast<double>(values.size() - 1) * (percent / 100.0);
  const double below = std::floor(position);
  const auto low = static_cast<std::size_t>(below);
  const auto at_low = values.begin() + static_cast<std::ptrdiff_t>(low);
  std::nth_element(values.begin(), at_low, values.end());
  // Everything after the low one is at least as large: the next order statistic is their least.
  const double low_value = *at_low;
  const double high_value =
      low + 1 < values.size() ? *std::min_element(at_low + 1, values.end()) : low_value;
  const double t = position - below;
  const double difference = high_value - low_value;
  return t >= 0.5 ? high_value - difference * (1.0 - t) : low_value + difference * t;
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
  std::vector<double> ranked_logs;  // reordered by each percentile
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
    if (any_percentile && logs_exist) ranked_logs = logs;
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
          if (logs_exist) value = std::pow(10.0, percentile_of(ranked_logs, statistic.percent));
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
