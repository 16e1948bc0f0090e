// plot: every curve of the campaign with its statistics on log-log axes, as one SVG file.

#include "plot/plot.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/statistics_options.h"
#include "stats/grms.h"
#include "stats/statistics.h"

namespace tellmar {
namespace {

constexpr const char* PLOT_STATISTICS = "mean,min,max,ntl";
constexpr const char* PLOT_FILE = "psd_plot.svg";

struct PlotOptions {
  PlotOptions() { inputs.output = PLOT_FILE; }
  Inputs inputs;
  StatisticsOptions statistics;
  std::string units = "g\u00b2/Hz";
  std::string title;
};

// How many points of `values` cannot be drawn, and the first of them.
struct Gaps {
  int count = 0;
  int first = -1;
};

Gaps gaps_of(std::span<const double> frequency, std::span<const double> values) {
  Gaps gaps;
  for (std::size_t p = 0; p < values.size(); ++p) {
    if (drawable(frequency[p]) && drawable(values[p])) continue;
    if (gaps.count++ == 0) gaps.first = static_cast<int>(p);
  }
  return gaps;
}

std::string in_all(const Gaps& gaps) {
  return gaps.count > 1 ? ", " + std::to_string(gaps.count) + " points in all" : "";
}

// run02.txt:57: amplitude 0 at point 57 is not positive; the curve breaks there
void say_where_curve_breaks(const Campaign& campaign, int f, std::span<const double> frequency,
                            std::span<const double> amplitude) {
  const Gaps gaps = gaps_of(frequency, amplitude);
  if (gaps.count == 0) return;
  const auto p = static_cast<std::size_t>(gaps.first);
  const bool frequency_bad = !drawable(frequency[p]);
  tell(point_place(campaign, f, gaps.first) + ": " +
       (frequency_bad ? "frequency " + shortest(frequency[p])
                      : "amplitude " + shortest(amplitude[p])) +
       " at point " + std::to_string(gaps.first + 1) + " is not positive; the curve breaks there" +
       in_all(gaps));
}

// median: left out where an amplitude is not positive, from point 57 (580 Hz), 3 points in all
void say_where_statistic_breaks(const Statistic& statistic, int file_count,
                                std::span<const double> frequency, std::span<const double> values) {
  const Gaps gaps = gaps_of(frequency, values);
  if (gaps.count == 0) return;
  if (statistic.kind == StatisticKind::ntl && file_count < 2) {
    tell(statistic.name + ": left out; it needs at least 2 files");
    return;
  }
  const auto p = static_cast<std::size_t>(gaps.first);
  const std::string point = "point " + std::to_string(gaps.first + 1);
  if (!drawable(frequency[p])) {
    tell(statistic.name + ": " + point + " is at " + human(frequency[p]) +
         " Hz, not a positive frequency; the line breaks there" + in_all(gaps));
  } else if (is_log_statistic(statistic)) {
    tell(statistic.name + ": left out where an amplitude is not positive, from " + point + " (" +
         human(frequency[p]) + " Hz)" + in_all(gaps));
  } else {
    tell(statistic.name + ": " + shortest(values[p]) + " at " + point + " (" + human(frequency[p]) +
         " Hz) is not positive; the line breaks there" + in_all(gaps));
  }
}

StatisticRole role_of(StatisticKind kind) {
  switch (kind) {
    case StatisticKind::mean:
      return StatisticRole::mean;
    case StatisticKind::min:
      return StatisticRole::envelope_min;
    case StatisticKind::max:
      return StatisticRole::envelope_max;
    case StatisticKind::ntl:
      return StatisticRole::tolerance_limit;
    case StatisticKind::gmean:
    case StatisticKind::percentile:
      break;
  }
  return StatisticRole::other;
}

void run_plot(const PlotOptions& options) {
  const Campaign campaign = read_campaign(options.inputs, false);
  require_loaded(campaign);
  require_agreement(campaign, options.inputs.tolerance);
  const SpectrumSet& set = *campaign.set;
  const ChosenStatistics chosen = choose_statistics(options.statistics, PLOT_STATISTICS);

  const auto points = static_cast<std::size_t>(set.max_point_count);
  PlotData data;
  data.units = options.units;
  data.title = options.title;
  for (int f = 0; f < set.file_count; ++f) {
    const auto file = static_cast<std::size_t>(f);
    const auto frequency = std::span(set.frequency[file]).first(points);
    const auto amplitude = std::span(set.amplitude[file]).first(points);
    say_where_curve_breaks(campaign, f, frequency, amplitude);
    data.curves.push_back({campaign.files[file].name, frequency, amplitude});
  }
  const auto frequency = std::span(set.frequency[0]).first(points);
  const auto columns = compute_statistics(set, chosen.statistics, chosen.level);
  for (std::size_t s = 0; s < columns.size(); ++s) {
    const Statistic& statistic = chosen.statistics[s];
    say_where_statistic_breaks(statistic, set.file_count, frequency, columns[s]);
    // The legend's grms as the grms command gives it; none where it cannot be taken.
    const Grms grms = compute_grms(frequency, columns[s], {}, Integration::loglog);
    const bool complete = grms.bad_point < 0 && gaps_of(frequency, columns[s]).count == 0;
    data.statistics.push_back({statistic.name, role_of(statistic.kind), frequency, columns[s],
                               complete ? grms.total : std::nan("")});
  }
  // Exact bytes: the same picture on every system.
  write_result(options.inputs.output, plot_svg(data), true);
}

}  // namespace

void add_plot_command(CLI::App& app) {
  const auto options = std::make_shared<PlotOptions>();
  CLI::App* const plot = app.add_subcommand(
      "plot", "Draw every curve and the statistics on log-log axes as one SVG picture");
  plot->footer(
      "The picture (psd_plot.svg unless -o says otherwise) opens in any browser: every file's\n"
      "curve (named in the legend up to 10 files), the min-max envelope as a shaded band, the\n"
      "mean bold, the tolerance limit dashed, each statistic's grms in the legend. A value that\n"
      "is not positive has no place on log axes: its line breaks there, with a message.\n"
      "Examples:\n"
      "  tellmar-stats plot                       (the files of files.in -> psd_plot.svg)\n"
      "  tellmar-stats plot --stats mean,max,p95 --title \"Lift-off, Z\" -o z.svg run*.txt\n"
      "  tellmar-stats plot --units \"(m/s\u00b2)\u00b2/Hz\" -o - | rsvg-convert -o psd.png\n"
      "The files must have the same number of points and agree within --tol.");
  add_inputs(*plot, options->inputs,
             "Write the picture to this file (default psd_plot.svg; - for standard output)");
  add_statistics_options(*plot, options->statistics,
                         "Comma-separated statistics to draw, in order: mean, gmean, median, pN, "
                         "min, max, ntl (default mean,min,max,ntl)");
  plot->add_option("--units", options->units,
                   "Units of the PSD for the axis title (default g\u00b2/Hz)")
      ->type_name("TEXT");
  plot->add_option("--title", options->title,
                   "Title of the picture (default: the number of curves and the mean's grms)")
      ->type_name("TEXT");
  plot->callback([options] { run_plot(*options); });
}

}  // namespace tellmar
