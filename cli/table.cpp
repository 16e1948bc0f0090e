// table: one row per point, the first file's frequency and the statistics over the files there.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/statistics_options.h"
#include "stats/statistics.h"
#include "text/formatted_numbers.h"

namespace tellmar {
namespace {

// CLI11 fills these fields while parsing, and run_table reads them from the command's callback.
struct TableOptions {
  Inputs inputs;
  StatisticsOptions statistics;
  // One of plain, csv or tellmar, as the --format check allows.
  std::string format = "plain";
  int digits = 0;  // 0: the shortest text
};

using Columns = std::vector<std::vector<double>>;

// Header row "freq_hz mean ...", then a row per point; frequencies in their shortest text,
// values with `digits` significant digits (0: the shortest text too).
std::vector<std::vector<std::string>> cells(const SpectrumSet& set,
                                            const std::vector<Statistic>& statistics,
                                            const Columns& columns, int digits) {
  std::vector<std::vector<std::string>> rows;
  // One header row plus one row per point.
  rows.reserve(static_cast<std::size_t>(set.max_point_count) + 1);
  rows.emplace_back().emplace_back("freq_hz");
  for (const Statistic& statistic : statistics) rows.back().push_back(statistic.name);
  // The rows cover max_point_count points, and each row reads the first file's frequency and every
  // column at the same index p.
  for (std::size_t p = 0; p < static_cast<std::size_t>(set.max_point_count); ++p) {
    auto& row = rows.emplace_back();
    row.reserve(columns.size() + 1);
    // Frequencies are always in their shortest text; --digits applies only to the statistic
    // values.
    row.push_back(shortest(set.frequency[0][p]));
    for (const auto& column : columns) row.push_back(number_text(column[p], digits));
  }
  return rows;
}

// tellmar's result lines: " %12.4g %12.4g " and CR LF, tellmar's own number text.
std::string tellmar_lines(const SpectrumSet& set, const std::vector<double>& column) {
  // Each pair is written with format_general at width 12 and 4 significant digits, and each line
  // ends in a space before CR LF.
  std::string text;
  for (std::size_t p = 0; p < column.size(); ++p) {
    text += ' ';
    text += format_general(set.frequency[0][p], 12, 4);
    text += ' ';
    text += format_general(column[p], 12, 4);
    text += " \r\n";
  }
  return text;
}

void run_table(const TableOptions& options) {
  const bool tellmar_format = options.format == "tellmar";
  // These usage checks come before any file is read, so a wrong combination fails without reading
  // the data.
  if (tellmar_format && options.digits != 0) {
    fail(STATUS_USAGE, "--digits is for --format plain and csv; --format tellmar writes 4 digits");
  }
  if (tellmar_format && !options.statistics.list.empty()) {
    // The list is parsed here without a level, only to count it; choose_statistics parses it again
    // with the chosen level.
    const auto asked = parse_statistics(options.statistics.list).size();
    if (asked != 1) {
      fail(STATUS_USAGE,
           "--format tellmar writes one statistic, and --stats names " + std::to_string(asked));
    }
  }
  // The checks run in this order: files loaded, values finite, files agreeing within --tol. Only
  // after them is the set dereferenced.
  const Campaign campaign = read_campaign(options.inputs, false);
  require_loaded(campaign);
  require_finite_values(campaign);
  require_agreement(campaign, options.inputs.tolerance);
  const SpectrumSet& set = *campaign.set;
  // The full default list applies only with two or more files and plain or csv output. One file,
  // or --format tellmar, falls back to "mean", which needs no spread and no second file.
  const bool many = set.file_count >= 2 && !tellmar_format;
  const ChosenStatistics chosen =
      choose_statistics(options.statistics, many ? DEFAULT_STATISTICS : "mean");
  // ntl or log statistics that the data cannot give are refused here, before any column is
  // computed.
  require_computable(campaign, chosen);

  const Columns columns = compute_statistics(set, chosen.statistics, chosen.level);
  // Columns that overflowed are refused before anything is written, so no partial table comes out.
  require_finite_columns(set, chosen, columns);
  if (tellmar_format) {
    // The tellmar format writes the first column, which is the single statistic checked above or
    // the "mean" fallback.
    write_result(options.inputs.output, tellmar_lines(set, columns.front()), true);
  } else if (options.format == "csv") {
    write_result(options.inputs.output,
                 comma_separated(cells(set, chosen.statistics, columns, options.digits)), false);
  } else {
    write_result(options.inputs.output,
                 plain_heading(campaign) + statistics_comments(chosen, set.file_count) +
                     aligned(cells(set, chosen.statistics, columns, options.digits)),
                 false);
  }
}

}  // namespace

void add_table_command(CLI::App& app) {
  // The shared_ptr is captured by the callback, so the options outlive this function and stay
  // where CLI11 writes them.
  const auto options = std::make_shared<TableOptions>();
  CLI::App* const table = app.add_subcommand(
      "table", "Print the statistics of the files point by point, at the first file's frequencies");
  table->footer(
      "Statistics (log ones on log10 of the amplitudes, which must be positive):\n"
      "  mean     the arithmetic mean, bit for bit tellmar's average\n"
      "  gmean    the dB (geometric) mean (log)\n"
      "  median   the median, pN the N-th percentile, N from 1 to 99 (log)\n"
      "  min,max  the envelope\n"
      "  ntl      the one-sided normal tolerance limit of --ntl, levels taken as log-normal (log)\n"
      "Examples:\n"
      "  tellmar-stats table                      (the files of files.in)\n"
      "  tellmar-stats table --stats max,ntl --ntl 0.99/0.90 run*.txt\n"
      "  tellmar-stats table --stats median --format tellmar -o median_psd.txt\n"
      "  tellmar-stats table --digits 4 --format csv -o table.csv\n"
      "The files must have the same number of points and agree within --tol.\n"
      "Exit status: 0 done; 1 the files disagree, or cannot give a statistic asked for; 2 a\n"
      "usage error, or a file that cannot be read or written.");
  add_inputs(*table, options->inputs, "Write the table to this file instead of standard output");
  add_statistics_options(
      *table, options->statistics,
      "Comma-separated statistics, in order: mean, gmean, median, pN, min, max, ntl (default "
      "mean,gmean,median,min,max,ntl; mean for one file or --format tellmar)");
  table
      ->add_option("--format", options->format,
                   "plain: aligned columns under # comments (default); csv; tellmar: tellmar's "
                   "average_psd.txt format, one statistic")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"plain", "csv", "tellmar"}));
  add_digits_option(*table, options->digits);
  // The whole command runs from this callback once CLI11 has parsed its options.
  table->callback([options] { run_table(*options); });
}

}  // namespace tellmar
