/*
 * Turns the --stats, --ntl and --digits options into checked choices and renders the result tables
 * of the statistics commands. choose_statistics parses the level first and then the list, because
 * the list is parsed against that level. require_computable checks the campaign before any
 * statistic is computed, and require_finite_columns checks the computed columns afterwards. The
 * text side builds a plain heading, one comment line per statistic, and either aligned columns or
 * comma-separated cells, with numbers from shortest or number_text. keep_command_line must run
 * before a command writes a plain table, because plain_heading reads the command line it stored.
 */
#include "cli/statistics_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "cli/failure.h"
#include "cli/number_options.h"

namespace tellmar {
namespace {

// Shared by keep_command_line and plain_heading; it holds only the program name until
// keep_command_line appends the quoted arguments.
std::string command_line_text = "tellmar-stats";

// An argument as a POSIX shell reads it back: bare when it holds no special character, else in
// single quotes; control bytes as \xHH either way.
std::string quoted(std::string_view argument) {
  // An empty argument is never bare, so it shows as '' and stays visible as an argument.
  const bool bare = !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-+=.,/:@%").find(c) != std::string_view::npos;
  });
  if (bare) return shown(argument);
  std::string text = "'";
  for (const char c : argument) {
    // A single quote cannot appear inside single quotes, so the quoting is closed, an escaped
    // quote is written, and the quoting is reopened.
    if (c == '\'') {
      text += "'\\''";  // it's -> 'it'\''s'
    } else {
      text += shown(std::string_view(&c, 1));
    }
  }
  text += '\'';
  return text;
}

// Fixed notation with six decimals, used for the factor k: 2.5 gives "2.500000".
std::string fixed6(double value) {
  std::array<char, 64> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
  assert(error == std::errc{});  // a factor k below 10^50
  return {text.data(), end};
}

}  // namespace

void add_statistics_options(CLI::App& command, StatisticsOptions& options,
                            const std::string& stats_help) {
  // The check runs parse_statistics while the command line is parsed, so a bad list is refused
  // before any file is read; choose_statistics parses the list again later with the chosen level.
  command.add_option("--stats", options.list, stats_help)
      ->type_name("LIST")
      ->check(refusal_of([](const std::string& list) { return parse_statistics(list); }));
  command
      .add_option("--ntl", options.level,
                  "Proportion/confidence of the tolerance limit ntl (default 0.95/0.50, P95/50; "
                  "0.99/0.90 for P99/90)")
      ->type_name("P/C")
      ->check(refusal_of([](const std::string& level) { return parse_tolerance_level(level); }));
}

ChosenStatistics choose_statistics(const StatisticsOptions& options, std::string_view fallback) {
  ChosenStatistics chosen;
  // The level is parsed first because parse_statistics takes it when it reads the list.
  chosen.level = parse_tolerance_level(options.level);
  // An empty --stats means the command's fallback; when that is empty too, no statistic is chosen
  // and statistics stays empty.
  const std::string_view list = options.list.empty() ? fallback : std::string_view(options.list);
  if (!list.empty()) chosen.statistics = parse_statistics(list, chosen.level);
  return chosen;
}

void require_computable(const Campaign& campaign, const ChosenStatistics& chosen) {
  const SpectrumSet& set = *campaign.set;
  std::string log_names;
  for (const Statistic& statistic : chosen.statistics) {
    // ntl combines a mean and a standard deviation over the files, so a single file cannot give
    // it.
    if (statistic.kind == StatisticKind::ntl && set.file_count < 2) {
      fail(STATUS_DATA, statistic.name + " needs at least 2 files, and there is " +
                            plural(set.file_count, "file", "files"));
    }
    // Even with two or more files, the factor k may not be computable for this level; a non-finite
    // k is refused here rather than carried into a column.
    if (statistic.kind == StatisticKind::ntl &&
        !std::isfinite(tolerance_factor(set.file_count, chosen.level))) {
      fail(STATUS_DATA, statistic.name + ": the factor k for " +
                            plural(set.file_count, "file", "files") + " cannot be computed");
    }
    // Log statistics are gathered as one comma-separated list, such as "gmean, median", so a
    // single message can name them all.
    if (is_log_statistic(statistic)) log_names += (log_names.empty() ? "" : ", ") + statistic.name;
  }
  if (log_names.empty()) return;
  // This check runs only when some log statistic was asked for; the message names the first
  // non-positive amplitude and counts its point from 1.
  if (const auto place = first_non_positive(set)) {
    const double amplitude = set.amplitude[static_cast<std::size_t>(place->file)]
                                          [static_cast<std::size_t>(place->point)];
    // The verb agrees with the list: "gmean takes" for one name, and "gmean, median take" when a
    // comma shows there are several.
    fail(STATUS_DATA, point_place(campaign, place->file, place->point) + ": amplitude " +
                          shortest(amplitude) + " at point " + std::to_string(place->point + 1) +
                          " is not positive; " + log_names + " take" +
                          (log_names.find(',') == std::string::npos ? "s" : "") + " its logarithm");
  }
}

void require_finite_columns(const SpectrumSet& set, const ChosenStatistics& chosen,
                            const std::vector<std::vector<double>>& columns) {
  // Column s belongs to chosen.statistics[s]; the first column holding a non-finite value stops
  // the command, and only its first such point is named.
  for (std::size_t s = 0; s < columns.size(); ++s) {
    const auto bad = std::find_if(columns[s].begin(), columns[s].end(),
                                  [](double value) { return !std::isfinite(value); });
    if (bad == columns[s].end()) continue;
    const auto point = static_cast<std::size_t>(bad - columns[s].begin());
    // The frequency shown is the first file's, the same one the table rows use.
    fail(STATUS_DATA, chosen.statistics[s].name + " at point " + std::to_string(point + 1) + " (" +
                          human(set.frequency[0][point]) +
                          " Hz) is not a finite number: it is beyond the largest double");
  }
}

std::string plain_heading(const Campaign& campaign) {
  const SpectrumSet& set = *campaign.set;
  // TELLMAR_VERSION is joined to the string literals at compile time, so the first line reads "#
  // tellmar-stats " followed by the version.
  std::string text = "# tellmar-stats " TELLMAR_VERSION "\n";
  text += "# " + command_line_text + "\n";
  text += "# " + plural(set.file_count, "file", "files") + ", " +
          plural(set.max_point_count, "point", "points") + "\n";
  return text;
}

std::string statistics_comments(const ChosenStatistics& chosen, int file_count) {
  std::string text;
  for (const Statistic& statistic : chosen.statistics) {
    // Each statistic gets one line "# name: how"; for ntl the factor k is computed from file_count
    // and chosen.level, so the text matches the values in the columns.
    text += "# " + statistic.name + ": ";
    switch (statistic.kind) {
      case StatisticKind::mean:
        text += "arithmetic mean, as tellmar's average";
        break;
      case StatisticKind::gmean:
        text += "dB (geometric) mean, 10^(mean of log10 values)";
        break;
      case StatisticKind::percentile:
        text += "10^(percentile " + std::to_string(statistic.percent) +
                " of log10 values), linear between order statistics";
        break;
      case StatisticKind::min:
        text += "smallest value, the lower envelope";
        break;
      case StatisticKind::max:
        text += "largest value, the upper envelope";
        break;
      case StatisticKind::ntl:
        // "ntl95_50" -> "P95/50"
        text += "10^(mean + k sd of log10 values), k = " +
                fixed6(tolerance_factor(file_count, chosen.level)) + " for " +
                plural(file_count, "file", "files") + ": one-sided normal tolerance limit P" +
                statistic.name.substr(3, statistic.name.find('_') - 3) + "/" +
                statistic.name.substr(statistic.name.find('_') + 1) + ", levels log-normal";
        break;
    }
    text += '\n';
  }
  return text;
}

std::string aligned(const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return {};
  // The column count comes from the first row, and each width is the length of the longest cell in
  // that column.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      text += row[c];
      // The last cell gets no padding, so no line ends in spaces; every other cell is padded to
      // its column's width plus two. With width 7 and the cell "20", that is 7 - 2 + 2 = 7 spaces.
      if (c + 1 < row.size()) text.append(widths[c] - row[c].size() + 2, ' ');
    }
    text += '\n';
  }
  return text;
}

std::string comma_separated(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += ',';
      const std::string& cell = row[c];
      // A cell with no comma, quote, CR or LF is written as it is.
      if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        text += cell;
        continue;
      }
      text += '"';
      // Quotes inside a quoted cell are doubled: a"b becomes "a""b".
      for (const char byte : cell) text += byte == '"' ? std::string("\"\"") : std::string(1, byte);
      text += '"';
    }
    text += '\n';
  }
  return text;
}

std::string shortest(double value) {
  std::array<char, 32> text{};
  // Without a format argument, to_chars writes the shortest text that reads back to the same
  // double.
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  assert(error == std::errc{});  // 32 bytes hold every double's shortest form
  return {text.data(), end};
}

void add_digits_option(CLI::App& command, int& digits) {
  command
      .add_option("--digits", digits,
                  "Write values with N significant digits, 1 to 17 (default: the shortest text "
                  "that reads back exactly); frequencies keep all theirs")
      ->type_name("N")
      ->check(CLI::Range(1, 17).description(""));
}

std::string number_text(double value, int digits) {
  // 0 is the value left when --digits was not given, because the option's check accepts only 1 to
  // 17.
  if (digits == 0) return shortest(value);
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                          std::chars_format::general, digits);
  assert(error == std::errc{});  // 17 digits and an exponent fit in 64 bytes
  return {text.data(), end};
}

void keep_command_line(int argc, const char* const* argv) {
  // The text is reset first, so a second call does not append to the first.
  command_line_text = "tellmar-stats";
  for (int i = 1; i < argc; ++i) {
    command_line_text += ' ';
    command_line_text += quoted(argv[i]);
  }
}

}  // namespace tellmar
