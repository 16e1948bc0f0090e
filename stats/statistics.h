#pragma once

// Statistics of a campaign of PSD curves, point by point: what `tellmar-stats table` prints and
// `grms` and `plot` take their curves from. Plain functions from numbers to numbers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_set.h"

namespace tellmar {

/// The statistics a campaign gets when none are asked for: two or more files.
constexpr std::string_view DEFAULT_STATISTICS = "mean,gmean,median,min,max,ntl";

enum class StatisticKind { mean, gmean, percentile, min, max, ntl };

/// A one-sided normal tolerance limit: at least `proportion` of the population lies below it,
/// with confidence `confidence`. 0.95/0.50 is P95/50; 0.99/0.90 is P99/90.
struct ToleranceLevel {
  double proportion = 0.95;
  double confidence = 0.50;
};

struct Statistic {
  StatisticKind kind;
  int percent;       // percentile: N of pN, 50 for the median; 0 otherwise
  std::string name;  // the column name: "mean", "gmean", "median", "p90", "min", "max", "ntl95_50"
};

/// Whether the statistic works on log10 of the amplitudes, so needs them positive:
/// gmean, median and pN, ntl.
[[nodiscard]] bool is_log_statistic(const Statistic& statistic) noexcept;

/// "mean,p90,ntl" -> mean, p90 and ntl (named for `level`), in the order given. Names are mean,
/// gmean, median, pN with N from 1 to 99 (p50 is the median, "p05" is "p5"), min, max, ntl;
/// spaces around a name are ignored. Throws std::invalid_argument with a message for the user on
/// an empty list, an unknown name or a name given twice.
[[nodiscard]] std::vector<Statistic> parse_statistics(std::string_view list,
                                                      ToleranceLevel level = {});

/// "0.99/0.90", "99/90" and "P99/90" -> {0.99, 0.90}: 0.5 <= P < 1 and 0.01 <= C < 1, each
/// shown exactly by six digits of percent in the column name. Throws std::invalid_argument with
/// a message for the user otherwise.
[[nodiscard]] ToleranceLevel parse_tolerance_level(std::string_view text);

/// The column name of the tolerance limit: 0.95/0.50 -> "ntl95_50", 0.975/0.9 -> "ntl97.5_90".
[[nodiscard]] std::string tolerance_limit_name(ToleranceLevel level);

/// The factor k of the limit mean + k * sd for `n` values: 2 -> 2.338727 and 10 -> 1.701632 at
/// P95/50, 21 -> 3.028230 at P99/90. Not a number for n < 2, or where it cannot be found.
[[nodiscard]] double tolerance_factor(int n, ToleranceLevel level);

/// One column per statistic, in the order given, with one value per point of `set`
/// (`max_point_count` points over `file_count` files). A log statistic is not a number at a
/// point where an amplitude is not positive, and ntl is not a number everywhere for one file.
[[nodiscard]] std::vector<std::vector<double>> compute_statistics(
    const SpectrumSet& set, const std::vector<Statistic>& statistics, ToleranceLevel level);

struct PointPlace {
  int file;   // from 0, in list order
  int point;  // from 0
};

/// The first amplitude of `set` that is not positive (so has no logarithm), by file in list
/// order and then by point, over `max_point_count` points; none when every one is positive.
[[nodiscard]] std::optional<PointPlace> first_non_positive(const SpectrumSet& set) noexcept;

}  // namespace tellmar
