#pragma once

// What table and grms share: the --stats and --ntl options, the checks that the data can give
// the statistics asked for, and the text of a result table.

#include <string>
#include <string_view>
#include <vector>

#include "cli/campaign.h"
#include "stats/statistics.h"

namespace CLI {
class App;
}

namespace tellmar {

struct StatisticsOptions {
  std::string list;  // --stats; empty: the command's default
  std::string level = "0.95/0.50";
};

/// Adds --stats and --ntl to `command`, each refusing a bad value with the parser's message.
void add_statistics_options(CLI::App& command, StatisticsOptions& options,
                            const std::string& stats_help);

struct ChosenStatistics {
  std::vector<Statistic> statistics;
  ToleranceLevel level;
};

/// The statistics of `options`, or `fallback` when none were asked for.
[[nodiscard]] ChosenStatistics choose_statistics(const StatisticsOptions& options,
                                                 std::string_view fallback);

/// Fails with status 1 when the campaign cannot give a statistic: ntl with fewer than two files,
/// a log statistic where an amplitude is not positive (naming the first such file, line and
/// point).
void require_computable(const Campaign& campaign, const ChosenStatistics& chosen);

/// Fails with status 1 when a computed value is not a finite number (a sum beyond the largest
/// double), naming the statistic and the point. `columns` as `compute_statistics` gives them,
/// for a campaign that passed `require_computable`.
void require_finite_columns(const SpectrumSet& set, const ChosenStatistics& chosen,
                            const std::vector<std::vector<double>>& columns);

/// The comment lines that head a plain table: the program and version, the command line and
/// the number of files and points.
[[nodiscard]] std::string plain_heading(const Campaign& campaign);

/// One comment line per statistic saying how it is computed, with k for ntl.
[[nodiscard]] std::string statistics_comments(const ChosenStatistics& chosen, int file_count);

/// Cells as columns: separated by two spaces, each as wide as its widest cell, left-aligned,
/// no trailing space; every row as long as the first.
[[nodiscard]] std::string aligned(const std::vector<std::vector<std::string>>& rows);

/// Cells separated by commas; a cell with a comma, quote or line break in double quotes.
[[nodiscard]] std::string comma_separated(const std::vector<std::vector<std::string>>& rows);

/// The shortest text that reads back to `value`: 0.01817, 1e-05, 20.
[[nodiscard]] std::string shortest(double value);

/// Adds --digits to `command`, filling `digits` with 1 to 17; 0 (not given): the shortest text.
void add_digits_option(CLI::App& command, int& digits);

/// `value` with `digits` significant digits as "%.Ng" writes it, or `shortest` for 0:
/// 0.0123456789 with 3 -> "0.0123", 1.5e-05 with 1 -> "2e-05", 0.1 with 17 ->
/// "0.10000000000000001".
[[nodiscard]] std::string number_text(double value, int digits);

/// Keeps the command line for the heading of a plain table; argv[0] shows as "tellmar-stats".
void keep_command_line(int argc, const char* const* argv);

}  // namespace tellmar
