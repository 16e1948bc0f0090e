// plot: every curve of the campaign with its statistics on log-log axes, as one SVG file.

#include "plot/plot.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/number_options.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "cli/statistics_options.h"
#include "spectra/spectrum_set.h"
#include "spectra/text_reader.h"
#include "stats/grms.h"
#include "stats/statistics.h"

namespace tellmar {
namespace {

// The statistics drawn when --stats is not given; choose_statistics receives them as its default.
constexpr const char* PLOT_STATISTICS = "mean,min,max,ntl";
constexpr const char* PLOT_FILE = "psd_plot.svg";

struct PlotOptions {
  PlotOptions() { inputs.output = PLOT_FILE; }
  Inputs inputs;
  StatisticsOptions statistics;
  // Defaults to g²/Hz, with the superscript written as a UTF-8 escape.
  std::string units = "g\u00b2/Hz";
  std::string title;
  std::string x_limits;  // F1:F2
  std::string y_limits;  // A1:A2
  std::string size;      // WxH
  // One of auto, all or none, as the --curves check allows.
  std::string curves = "auto";
  std::string specification;  // a PSD file, when `specification_given`
  std::string tolerance;      // DB[,DB], when `tolerance_given`; else 3,6 with a specification
  // Both flags are set in the subcommand's callback from each option's count, once parsing is
  // done.
  bool specification_given = false;
  bool tolerance_given = false;
};

// A finite number that all of an option's text is, as every number option reads it.
bool read_number(std::string_view text, double& value) {
  const std::optional<double> number = finite_number(text);
  if (number) value = *number;
  return number.has_value();
}

// A value a log axis can hold from an option: finite, at least the smallest normal double.
bool axis_value(double value) {
  // numeric_limits<double>::min is the smallest positive normal double, so 0, negatives and
  // subnormals are refused; NaN fails both comparisons, and infinity fails the upper one.
  return value >= std::numeric_limits<double>::min() && value <= std::numeric_limits<double>::max();
}

/// "20:2000" -> {20, 2000}: two positive finite numbers, the first the smaller. Throws
/// std::invalid_argument with a message for the user otherwise.
PlotLimits parse_limits(std::string_view text, const char* example) {
  const auto pair = finite_pair(text);
  PlotLimits limits;
  if (pair) limits = {pair->first, pair->second};
  // The test !(low < high) also refuses equal limits: "5:5" fails, and so does "2000:20".
  if (!pair || !axis_value(limits.low) || !axis_value(limits.high) || !(limits.low < limits.high)) {
    throw std::invalid_argument("bad limits \"" + shown(text) +
                                "\": expected two positive numbers, the lower first, as in " +
                                example);
  }
  return limits;
}

struct PictureSize {
  int width = PLOT_WIDTH;
  int height = PLOT_HEIGHT;
};

/// "1000x560" -> 1000 by 560 px, each side within its limits.
PictureSize parse_size(std::string_view text) {
  PictureSize size;
  // The first 'x' splits the text, so "1000x560" gives "1000" and "560"; "x560" leaves an empty
  // width, which whole refuses.
  const std::size_t x = text.find('x');
  const auto whole = [](std::string_view digits, int& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The part must be all digits that fit in an int. from_chars refuses a plus sign, spaces and
    // overflow, and this check also refuses a minus sign.
    return error == std::errc{} && end == digits.data() + digits.size() && !digits.empty() &&
           digits.front() != '-';
  };
  const bool read = x != std::string_view::npos && whole(text.substr(0, x), size.width) &&
                    whole(text.substr(x + 1), size.height);
  // Each side must lie within its own limits, both included; anything else gets one message that
  // names all four limits.
  if (!read || size.width < PLOT_MIN_WIDTH || size.width > PLOT_MAX_SIDE ||
      size.height < PLOT_MIN_HEIGHT || size.height > PLOT_MAX_SIDE) {
    throw std::invalid_argument(
        "bad size \"" + shown(text) + "\": expected WIDTHxHEIGHT in pixels, width " +
        std::to_string(PLOT_MIN_WIDTH) + " to " + std::to_string(PLOT_MAX_SIDE) + ", height " +
        std::to_string(PLOT_MIN_HEIGHT) + " to " + std::to_string(PLOT_MAX_SIDE) +
        ", as in 1000x560");
  }
  return size;
}

constexpr double MIN_TOLERANCE_DB = 0.1;
constexpr double MAX_TOLERANCE_DB = 20;

/// "3,6" -> {3, 6}; "0" -> none: one or two numbers from 0.1 to 20 dB, or 0 alone.
std::vector<double> parse_tolerance(std::string_view text) {
  std::vector<double> decibels;
  // Empty text is refused at once. Each pass reads up to the next comma: "3,6" gives 3 and then 6,
  // while "3," ends with an empty part that fails.
  bool good = !text.empty();
  while (good) {
    const std::size_t comma = text.find(',');
    double value = 0;
    good = read_number(text.substr(0, comma), value) &&
           ((value >= MIN_TOLERANCE_DB && value <= MAX_TOLERANCE_DB) || value == 0);
    decibels.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // none means exactly one value, 0: "0" gives an empty list, "0,3" and "3,0" are refused, and
  // "1,2,3" is refused for having three values.
  const bool none = decibels.size() == 1 && decibels[0] == 0;
  if (!good || decibels.size() > 2 ||
      (!none && std::find(decibels.begin(), decibels.end(), 0.0) != decibels.end())) {
    throw std::invalid_argument(
        "bad tolerance: expected one or two numbers of dB from 0.1 to 20, as in 3,6, or 0 for "
        "none");
  }
  if (none) decibels.clear();
  return decibels;
}

// How many points of `values` cannot be drawn, and the first of them.
struct Gaps {
  int count = 0;
  int first = -1;
};

Gaps gaps_of(std::span<const double> frequency, std::span<const double> values) {
  Gaps gaps;
  for (std::size_t p = 0; p < values.size(); ++p) {
    // A point is a gap when either its frequency or its value is not drawable.
    if (drawable(frequency[p]) && drawable(values[p])) continue;
    // Post-increment: the gap found while count is still 0 records its index as the first.
    if (gaps.count++ == 0) gaps.first = static_cast<int>(p);
  }
  return gaps;
}

std::string in_all(const Gaps& gaps) {
  // Only more than one gap adds a total: 3 gaps give ", 3 points in all", and a single gap adds
  // nothing.
  return gaps.count > 1 ? ", " + std::to_string(gaps.count) + " points in all" : "";
}

// run02.txt:57: amplitude 0 at point 57 is not positive; the curve breaks there
void say_where_curve_breaks(const Campaign& campaign, int f, std::span<const double> frequency,
                            std::span<const double> amplitude) {
  const Gaps gaps = gaps_of(frequency, amplitude);
  if (gaps.count == 0) return;
  const auto p = static_cast<std::size_t>(gaps.first);
  // The first gap is put down to the frequency when that is not drawable, otherwise to the
  // amplitude.
  const bool frequency_bad = !drawable(frequency[p]);
  const double value = frequency_bad ? frequency[p] : amplitude[p];
  const std::string what = frequency_bad ? "frequency" : "amplitude";
  // Points are numbered from 1 for the user, so index 56 reads as point 57.
  const std::string point = " at point " + std::to_string(gaps.first + 1);
  // A number beyond the largest double is not finite, which says more than "not positive".
  tell(point_place(campaign, f, gaps.first) + ": " +
       (std::isfinite(value) ? what + " " + shortest(value) + point + " is not positive"
                             : what + point + " is not finite") +
       "; the curve breaks there" + in_all(gaps));
}

// median: left out where an amplitude is not positive, from point 57 (580 Hz), 3 points in all
void say_where_statistic_breaks(const Statistic& statistic, int file_count,
                                std::span<const double> frequency, std::span<const double> values) {
  const Gaps gaps = gaps_of(frequency, values);
  if (gaps.count == 0) return;
  // With fewer than 2 files, an ntl line with any gap gets one message about the file count
  // instead of a point.
  if (statistic.kind == StatisticKind::ntl && file_count < 2) {
    tell(statistic.name + ": left out; it needs at least 2 files");
    return;
  }
  const auto p = static_cast<std::size_t>(gaps.first);
  const std::string point = "point " + std::to_string(gaps.first + 1);
  if (!drawable(frequency[p])) {
    tell(statistic.name + ": " + point + " is at " + human(frequency[p]) +
         " Hz, not a positive frequency; the line breaks there" + in_all(gaps));
  } else if (is_log_statistic(statistic) && !std::isinf(values[p])) {
    tell(statistic.name + ": left out where an amplitude is not positive, from " + point + " (" +
         human(frequency[p]) + " Hz)" + in_all(gaps));
  } else if (!std::isfinite(values[p])) {
    tell(statistic.name + " at " + point + " (" + human(frequency[p]) +
         " Hz) is not finite; the line breaks there" + in_all(gaps));
  } else {
    tell(statistic.name + ": " + shortest(values[p]) + " at " + point + " (" + human(frequency[p]) +
         " Hz) is not positive; the line breaks there" + in_all(gaps));
  }
}

// Maps each kind to its drawing role; a percentile of 50 is drawn as the median.
StatisticRole role_of(const Statistic& statistic) {
  switch (statistic.kind) {
    case StatisticKind::mean:
      return StatisticRole::mean;
    case StatisticKind::min:
      return StatisticRole::envelope_min;
    case StatisticKind::max:
      return StatisticRole::envelope_max;
    case StatisticKind::ntl:
      return StatisticRole::tolerance_limit;
    case StatisticKind::gmean:
      return StatisticRole::log_mean;
    case StatisticKind::percentile:
      // A percentile leaves the switch, and the percent decides its role below.
      break;
  }
  return statistic.percent == 50 ? StatisticRole::median : StatisticRole::percentile;
}

// The name an engineer reads in the legend: gmean -> "dB mean", p95 -> "P95",
// ntl95_50 -> "P95/50", ntl97.5_90 -> "P97.5/90".
std::string legend_name(const Statistic& statistic) {
  switch (statistic.kind) {
    case StatisticKind::gmean:
      return "dB mean";
    case StatisticKind::percentile:
      return statistic.percent == 50 ? "median" : "P" + std::to_string(statistic.percent);
    case StatisticKind::ntl: {
      // substr(3) drops the "ntl": "ntl97.5_90" -> "P97.5_90", then the first underscore becomes a
      // slash: "P97.5/90".
      std::string name = "P" + statistic.name.substr(3);  // after "ntl"
      const std::size_t underscore = name.find('_');
      if (underscore != std::string::npos) name[underscore] = '/';
      return name;
    }
    case StatisticKind::mean:
    case StatisticKind::min:
    case StatisticKind::max:
      break;
  }
  return statistic.name;
}

// The rms of a line as the grms command gives it; not a number where it cannot be taken.
double rms_of(std::span<const double> frequency, std::span<const double> values) {
  // The rms counts only when compute_grms reports no bad point and no point of the line is a gap;
  // otherwise it is NaN, so no incomplete line gives an rms.
  const Grms grms = compute_grms(frequency, values, {}, Integration::loglog);
  const bool complete = grms.bad_point < 0 && gaps_of(frequency, values).count == 0;
  return complete ? grms.total : std::nan("");
}

// The test specification of --spec, read as tellmar reads a PSD file.
struct Specification {
  SetPointer set;
  int points = 0;
};

Specification read_specification(const std::string& name) {
  int error = 0;
  // open_input refuses the same things for the specification as for any input: a folder, a named
  // FIFO or a device.
  std::FILE* const opened = open_input(name, error);
  if (opened == nullptr)
    fail(STATUS_USAGE, "cannot read " + shown(name) + ": " + reason_text(error));
  // From here, FilePointer owns the opened stream.
  const FilePointer closing(opened);
  Specification specification{make_zero_set()};
  // The specification is read as file 0 of a new empty set; only loaded goes on.
  switch (read_psd_file(opened, 0, *specification.set)) {
    case LoadOutcome::loaded:
      break;
    case LoadOutcome::cannot_open:
    case LoadOutcome::cannot_read:
      // The outcome carries no errno, so EIO supplies the reason text.
      fail(STATUS_USAGE, "cannot read " + shown(name) + ": " + reason_text(EIO));
    case LoadOutcome::too_many_points:
      fail(STATUS_DATA, shown(name) + ": more than " + std::to_string(MAX_POINTS) +
                            " points; a specification is its breakpoints");
  }
  specification.points = specification.set->point_count[0];
  // A file with no points, or with only gaps, has nothing to draw and fails with STATUS_DATA.
  if (specification.points == 0) fail(STATUS_DATA, shown(name) + ": no points");
  const auto count = static_cast<std::size_t>(specification.points);
  // A gap count equal to the point count means that every point is a gap.
  if (gaps_of(std::span(specification.set->frequency[0]).first(count),
              std::span(specification.set->amplitude[0]).first(count))
          .count == specification.points) {
    fail(STATUS_DATA, shown(name) + ": no point with a positive frequency and level to draw");
  }
  return specification;
}

void run_plot(const PlotOptions& options) {
  // --tolerance without --spec is refused before any file is read.
  if (options.tolerance_given && !options.specification_given) {
    fail(STATUS_USAGE, "--tolerance draws lines around a --spec; give one");
  }
  // The specification is an input too: -o may not name it.
  Inputs inputs = options.inputs;
  if (options.specification_given) inputs.also_read.push_back(options.specification);
  // The campaign must load, have rising frequencies and agree within --tol before the
  // specification is read.
  const Campaign campaign = read_campaign(inputs, false);
  require_loaded(campaign);
  require_rising(campaign);
  require_agreement(campaign, options.inputs.tolerance);
  Specification specification;
  if (options.specification_given) specification = read_specification(options.specification);
  const SpectrumSet& set = *campaign.set;
  const ChosenStatistics chosen = choose_statistics(options.statistics, PLOT_STATISTICS);

  // Each file's spans are cut to max_point_count points.
  const auto points = static_cast<std::size_t>(set.max_point_count);
  // auto draws curves up to PLOT_BAND_CURVES files and a band beyond that; all always draws curves
  // and never a band; none draws neither.
  const bool band = options.curves == "auto" && set.file_count > PLOT_BAND_CURVES;
  const bool curves = options.curves == "all" || (options.curves == "auto" && !band);
  PlotData data;
  data.units = options.units;
  // parse_limits and parse_size throw std::invalid_argument on bad text, just as they do in the
  // option checks.
  if (!options.x_limits.empty()) data.x_limits = parse_limits(options.x_limits, "20:2000");
  if (!options.y_limits.empty()) data.y_limits = parse_limits(options.y_limits, "1e-4:0.1");
  if (!options.size.empty()) {
    const PictureSize size = parse_size(options.size);
    data.width = size.width;
    data.height = size.height;
  }
  // curves is part of the loop condition, so no curve is added when it is false.
  for (int f = 0; curves && f < set.file_count; ++f) {
    const auto file = static_cast<std::size_t>(f);
    const auto frequency = std::span(set.frequency[file]).first(points);
    const auto amplitude = std::span(set.amplitude[file]).first(points);
    say_where_curve_breaks(campaign, f, frequency, amplitude);
    // The curve's spans point into the campaign's set, which lives until plot_svg has run at the
    // end of this function.
    data.curves.push_back({campaign.files[file].name, frequency, amplitude});
  }
  // The band's edges come with the statistics, in the same pass over the set.
  std::vector<Statistic> computed = chosen.statistics;
  if (band) {
    computed.push_back({StatisticKind::percentile, 5, "p5"});
    computed.push_back({StatisticKind::percentile, 95, "p95"});
  }
  // The first file's frequencies serve every statistic and the band.
  const auto frequency = std::span(set.frequency[0]).first(points);
  const auto columns = compute_statistics(set, computed, chosen.level);
  double mean_rms = std::nan("");
  // Only the chosen statistics get legend entries; the band's columns after them are handled
  // below.
  for (std::size_t s = 0; s < chosen.statistics.size(); ++s) {
    const Statistic& statistic = chosen.statistics[s];
    say_where_statistic_breaks(statistic, set.file_count, frequency, columns[s]);
    const double rms = rms_of(frequency, columns[s]);
    // When several means are chosen, the rms of the last one goes into the title.
    if (statistic.kind == StatisticKind::mean) mean_rms = rms;
    data.statistics.push_back(
        {legend_name(statistic), role_of(statistic), frequency, columns[s], rms});
  }
  if (band) {
    const std::vector<double>& lower = columns[chosen.statistics.size()];
    // The band's gaps are reported from its lower edge only, under the name "P5-P95 band".
    say_where_statistic_breaks({StatisticKind::percentile, 5, "P5-P95 band"}, set.file_count,
                               frequency, lower);
    data.bands.push_back({"P5-P95 of " + std::to_string(set.file_count) + " curves", frequency,
                          lower, columns[chosen.statistics.size() + 1]});
  }

  if (options.specification_given) {
    const auto count = static_cast<std::size_t>(specification.points);
    const auto spec_frequency = std::span(specification.set->frequency[0]).first(count);
    const auto spec_amplitude = std::span(specification.set->amplitude[0]).first(count);
    const Gaps gaps = gaps_of(spec_frequency, spec_amplitude);
    if (gaps.count > 0) {
      tell(shown(options.specification) + ": point " + std::to_string(gaps.first + 1) +
           " is not positive; the specification's line breaks there" + in_all(gaps));
    }
    data.specifications.push_back(
        {spec_frequency, spec_amplitude, rms_of(spec_frequency, spec_amplitude),
         options.tolerance_given ? parse_tolerance(options.tolerance) : std::vector<double>{3, 6}});
  }

  // Title and subtitle: what the picture shows, and of how much.
  const std::string unit = rms_unit(options.units);
  if (options.title.empty()) {
    data.title = plural(set.file_count, "curve", "curves");
    // A mean rms that is NaN, because no mean was chosen or its line is incomplete, leaves the
    // title as the curve count alone.
    if (std::isfinite(mean_rms)) data.title += ", mean " + rms_text(mean_rms, unit);
  } else {
    data.title = options.title;
  }
  data.subtitle = plural(set.file_count, "file", "files") + ", " +
                  plural(set.max_point_count, "point", "points");
  const double step = set.frequency_step[0];
  // The step is shown only when it is finite and positive.
  if (std::isfinite(step) && step > 0) data.subtitle += ", step " + human(step) + " Hz";
  // One k comes from the file count and level; each ntl statistic adds it to the subtitle rounded
  // to 4 decimals: 2.91157 -> 2.9116.
  const double k = tolerance_factor(set.file_count, chosen.level);
  for (const Statistic& statistic : chosen.statistics) {
    if (statistic.kind == StatisticKind::ntl && std::isfinite(k)) {
      data.subtitle +=
          ", k = " + human(std::round(k * 1e4) / 1e4) + " for " + legend_name(statistic);
    }
  }
  // Exact bytes: the same picture on every system.
  write_result(options.inputs.output, plot_svg(data), true);
  // Only a file target is announced; on standard output the picture itself is the output.
  if (options.inputs.output != "-" && !options.inputs.output.empty()) {
    tell("wrote " + shown(options.inputs.output));
  }
}

}  // namespace

void add_plot_command(CLI::App& app) {
  // options is shared so that the callback, which CLI11 keeps after this function returns, still
  // owns it.
  const auto options = std::make_shared<PlotOptions>();
  CLI::App* const plot = app.add_subcommand(
      "plot", "Draw every curve and the statistics on log-log axes as one SVG picture");
  plot->footer(
      "The picture (psd_plot.svg unless -o says otherwise) opens in any browser: every file's\n"
      "curve (named in the legend up to 10 files; over 50, a P5-P95 band instead), the min-max\n"
      "envelope as a light band, each statistic in its own colour with markers and its rms in\n"
      "the legend, and with --spec the test specification bold with its tolerance lines.\n"
      "A value that is not positive has no place on log axes: its line breaks there, with a\n"
      "message.\n"
      "Examples:\n"
      "  tellmar-stats plot                       (the files of files.in -> psd_plot.svg)\n"
      "  tellmar-stats plot --stats mean,max,p95 --title \"Lift-off, Z\" -o z.svg run*.txt\n"
      "  tellmar-stats plot --stats ntl --spec spec.txt --tolerance 3 --xlim 20:2000\n"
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
                   "Title of the picture (default: the number of curves and the mean's rms); a "
                   "long one wraps")
      ->type_name("TEXT");
  plot->add_option("--xlim", options->x_limits,
                   "Frequency axis from F1 to F2 Hz, as given (default: fitted to the data)")
      ->type_name("F1:F2")
      ->check(refusal_of([](const std::string& text) { return parse_limits(text, "20:2000"); }));
  plot->add_option("--ylim", options->y_limits,
                   "PSD axis from A1 to A2, as given (default: fitted, at least a decade)")
      ->type_name("A1:A2")
      ->check(refusal_of([](const std::string& text) { return parse_limits(text, "1e-4:0.1"); }));
  plot->add_option("--size", options->size,
                   "Picture size in pixels (default 1000x560); text keeps its size")
      ->type_name("WxH")
      ->check(refusal_of([](const std::string& text) { return parse_size(text); }));
  plot->add_option("--curves", options->curves,
                   "auto: each file's curve up to 50 files, else a P5-P95 band; all: every "
                   "curve; none: only the statistics (default auto)")
      ->type_name("MODE")
      ->check(CLI::IsMember({"auto", "all", "none"}));
  CLI::Option* const specification =
      plot->add_option("--spec", options->specification,
                       "A test specification to draw, a PSD file as tellmar reads it (its points "
                       "joined by straight lines on the log-log axes)")
          ->type_name("FILE")
          ->check(non_empty_name());
  CLI::Option* const tolerance =
      plot->add_option("--tolerance", options->tolerance,
                       "Tolerance lines in dB around the --spec (default 3,6; 0 for none)")
          ->type_name("DB[,DB]")
          ->check(refusal_of([](const std::string& text) { return parse_tolerance(text); }));
  // The given flags are read from each option's count when the subcommand runs, after parsing is
  // complete.
  plot->callback([options, specification, tolerance] {
    options->specification_given = specification->count() > 0;
    options->tolerance_given = tolerance->count() > 0;
    run_plot(*options);
  });
}

}  // namespace tellmar
