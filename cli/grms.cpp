// grms: the root of the area under each file's curve and each statistic's, overall and by band.

#include "stats/grms.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/number_options.h"
#include "cli/output.h"
#include "cli/statistics_options.h"
#include "stats/statistics.h"

namespace tellmar {
namespace {

const char* const G_UNITS = "g\u00b2/Hz";
const char* const OCTAVE = "octave";
const char* const THIRD_OCTAVE = "third-octave";

// The unit of the rms of a PSD in `units`: "m/s\u00b2" for "(m/s\u00b2)\u00b2/Hz" or
// "m/s\u00b2\u00b2/Hz", "g" for "g\u00b2/Hz" or "g^2/Hz"; empty for a unit of another form. A
// lone byte 0xb2 is the superscript two as Windows passes it in an argument (its Western code
// page).
std::string rms_unit(std::string_view units) {
  for (const std::string_view squared_per_hz : {"\u00b2/Hz", "^2/Hz", "\xb2/Hz"}) {
    if (!units.ends_with(squared_per_hz)) continue;
    std::string_view unit = units.substr(0, units.size() - squared_per_hz.size());
    if (unit.size() >= 2 && unit.front() == '(' && unit.back() == ')') {
      unit = unit.substr(1, unit.size() - 2);
    }
    return std::string(unit);
  }
  return {};
}

// The preset bands of ISO 266 (base 10) that overlap `low` to `high` Hz, as rising edges: centres
// 10^(n/10), n a multiple of 3 for octaves, edges at the centre times 10^(+-3/20) (octaves) or
// 10^(+-1/20) (third-octaves). Every edge is 10^(j/20) for an odd j, and neighbouring bands
// share their edge: j = 6m + 3 for octaves, every odd j for third-octaves.
std::vector<double> preset_edges(bool octaves, double low, double high) {
  const int step = octaves ? 6 : 2;
  const auto edge = [](int j) { return std::pow(10.0, j / 20.0); };
  // The lowest j of the form that is at or below `low`: floor, then down to the form.
  int j = static_cast<int>(std::floor(20.0 * std::log10(low)));
  while ((j % step + step) % step != (octaves ? 3 : 1)) --j;
  while (edge(j + step) <= low) j += step;  // the first band that reaches past `low`
  std::vector<double> edges{edge(j)};
  while (edges.back() < high) {
    j += step;
    edges.push_back(edge(j));
  }
  return edges;
}

// The band edges of --bands: a preset over the data's range, or the edges given.
std::vector<double> band_edges(const std::string& bands, std::span<const double> axis) {
  if (bands.empty()) return {};
  if (bands != OCTAVE && bands != THIRD_OCTAVE) return parse_band_edges(bands);
  double low = std::numeric_limits<double>::infinity();
  double high = 0.0;
  for (const double frequency : axis) {
    if (frequency > 0.0) low = std::min(low, frequency);
    high = std::max(high, frequency);
  }
  if (!(low < high)) return {};  // no stretch of curve for any band to hold
  return preset_edges(bands == OCTAVE, low, high);
}

struct GrmsOptions {
  Inputs inputs;
  StatisticsOptions statistics;
  std::string bands;
  std::string integrate = "loglog";
  std::string format = "plain";
  std::string units = G_UNITS;
  int digits = 0;  // 0: the shortest text
};

const char* const LOGLOG_TEXT =
    "loglog: a power law (a straight line on log-log axes) between points";
const char* const TRAPZ_TEXT = "trapz: a straight line between points";

// A band with no data has no value: "-" in plain, an empty field in csv.
std::vector<std::string> row_of(const std::string& curve, const Grms& grms,
                                const std::vector<bool>& empty_band, const GrmsOptions& options) {
  std::vector<std::string> row{curve, number_text(grms.total, options.digits)};
  for (std::size_t b = 0; b < grms.bands.size(); ++b) {
    if (empty_band[b]) {
      row.emplace_back(options.format == "csv" ? "" : "-");
    } else {
      row.push_back(number_text(grms.bands[b], options.digits));
    }
  }
  return row;
}

// Fails at a point of file `f` that has no logarithm, for loglog integration.
[[noreturn]] void fail_at_point(const Campaign& campaign, int f, int p) {
  const SpectrumSet& set = *campaign.set;
  const auto file = static_cast<std::size_t>(f);
  const auto point = static_cast<std::size_t>(p);
  const bool frequency_bad = !(set.frequency[file][point] > 0.0);
  fail(STATUS_DATA, point_place(campaign, f, p) + ": " +
                        (frequency_bad ? "frequency " + shortest(set.frequency[file][point])
                                       : "amplitude " + shortest(set.amplitude[file][point])) +
                        " at point " + std::to_string(p + 1) +
                        " is not positive; loglog integration takes its logarithm (use "
                        "--integrate trapz)");
}

// A root that is not a finite number: a trapz area below zero, or one beyond the largest double.
void require_finite(const Grms& grms, const std::string& curve, Integration method) {
  const auto not_finite = [](double value) { return !std::isfinite(value); };
  if (!not_finite(grms.total) && std::none_of(grms.bands.begin(), grms.bands.end(), not_finite)) {
    return;
  }
  if (method == Integration::trapz) {  // its scaled sums never overflow
    fail(STATUS_DATA, curve +
                          ": the area under the curve is negative, so it has no rms (trapz "
                          "over negative amplitudes)");
  }
  fail(STATUS_DATA, curve + ": the rms is not a finite number");
}

void run_grms(const GrmsOptions& options) {
  const std::string unit = rms_unit(options.units);
  if (unit.empty()) {
    fail(STATUS_USAGE, "--units " + shown(options.units) +
                           ": a PSD's unit is X\u00b2/Hz or (X)\u00b2/Hz, as g\u00b2/Hz or "
                           "(m/s\u00b2)\u00b2/Hz");
  }
  const Integration method =
      options.integrate == "trapz" ? Integration::trapz : Integration::loglog;
  const Campaign campaign = read_campaign(options.inputs, false);
  require_loaded(campaign);
  require_finite_values(campaign);
  require_rising(campaign);
  require_agreement(campaign, options.inputs.tolerance);
  const SpectrumSet& set = *campaign.set;
  const ChosenStatistics chosen =
      choose_statistics(options.statistics, set.file_count >= 2 ? DEFAULT_STATISTICS : "");
  require_computable(campaign, chosen);

  const auto points = static_cast<std::size_t>(set.max_point_count);
  const auto axis = std::span(set.frequency[0]).first(points);
  const std::vector<double> edges = band_edges(options.bands, axis);
  // A band with no stretch of the curves in it: no value, and one message naming it.
  std::vector<bool> empty_band;
  std::vector<std::string> notes;
  const auto [lowest, highest] = std::minmax_element(axis.begin(), axis.end());
  std::vector<std::vector<std::string>> rows;
  rows.emplace_back() = {"curve", unit == "g" ? "grms" : "rms"};
  for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
    rows.back().push_back(band_name(edges[b], edges[b + 1]));
    empty_band.push_back(points < 2 ||
                         !(std::min(edges[b + 1], *highest) > std::max(edges[b], *lowest)));
    if (empty_band.back()) {
      notes.push_back("band " + rows.back().back() + " Hz has no data" +
                      (points == 0 ? ""
                                   : ": the curves run from " + human(*lowest) + " to " +
                                         human(*highest) + " Hz"));
    }
  }
  // Curves on the first file's very frequencies share its logarithms.
  std::vector<double> steps;
  if (method == Integration::loglog &&
      std::all_of(axis.begin(), axis.end(), [](double f) { return f > 0.0; })) {
    steps = log_steps(axis);
  }
  for (int f = 0; f < set.file_count; ++f) {
    const auto file = static_cast<std::size_t>(f);
    const auto frequency = std::span(set.frequency[file]).first(points);
    const bool shared = std::equal(frequency.begin(), frequency.end(), axis.begin());
    const Grms grms =
        compute_grms(frequency, std::span(set.amplitude[file]).first(points), edges, method,
                     shared ? std::span<const double>(steps) : std::span<const double>());
    if (grms.bad_point >= 0) fail_at_point(campaign, f, grms.bad_point);
    require_finite(grms, shown(campaign.files[file].name), method);
    rows.push_back(row_of(shown(campaign.files[file].name), grms, empty_band, options));
  }
  const auto columns = compute_statistics(set, chosen.statistics, chosen.level);
  require_finite_columns(set, chosen, columns);
  for (std::size_t s = 0; s < columns.size(); ++s) {
    // Every amplitude is positive here for loglog, and so is every statistic of them.
    const Grms grms = compute_grms(axis, columns[s], edges, method, steps);
    require_finite(grms, chosen.statistics[s].name, method);
    rows.push_back(row_of(chosen.statistics[s].name, grms, empty_band, options));
  }

  if (options.format == "csv") {
    write_result(options.inputs.output, comma_separated(rows), false);
    for (const std::string& note : notes) tell(note);
    return;
  }
  std::string text = plain_heading(campaign);
  text += statistics_comments(chosen, set.file_count);
  if (unit != "g")
    text += "# rms in " + shown(unit) + ": the PSD is in " + shown(options.units) + "\n";
  text += unit == "g" ? "# grms: " : "# rms: ";
  text += "square root of the area under the curve; ";
  text += method == Integration::loglog ? LOGLOG_TEXT : TRAPZ_TEXT;
  text += '\n';
  if (!edges.empty()) {
    text += "# bands: a segment across an edge is split there on the same curve\n";
  }
  text += aligned(rows);
  write_result(options.inputs.output, text, false);
  for (const std::string& note : notes) tell(note);
}

}  // namespace

void add_grms_command(CLI::App& app) {
  const auto options = std::make_shared<GrmsOptions>();
  CLI::App* const grms = app.add_subcommand(
      "grms", "Print the rms (grms) of each file and each statistic, overall and by band");
  grms->footer(
      "Rows: each file, then each statistic (see tellmar-stats table --help); columns: curve,\n"
      "grms, then one per band. The rms is the square root of the area under the PSD.\n"
      "Examples:\n"
      "  tellmar-stats grms                       (the files of files.in)\n"
      "  tellmar-stats grms --bands 20,100,500,2000 --format csv run*.txt\n"
      "  tellmar-stats grms --integrate trapz --stats mean,max\n"
      "  tellmar-stats grms --bands third-octave --digits 4 --units \"(m/s\u00b2)\u00b2/Hz\"\n"
      "The files must have the same number of points and agree within --tol.\n"
      "Exit status: 0 done; 1 the files disagree, or cannot give a statistic or an rms asked\n"
      "for; 2 a usage error, or a file that cannot be read or written.");
  add_inputs(*grms, options->inputs, "Write the table to this file instead of standard output");
  add_statistics_options(*grms, options->statistics,
                         "Comma-separated statistics, in order: mean, gmean, median, pN, min, "
                         "max, ntl (default mean,gmean,median,min,max,ntl; none for one file)");
  grms->add_option("--bands", options->bands,
                   "Band edges in Hz, rising: F0,F1,... gives the bands F0-F1, F1-F2, ...; or "
                   "octave, third-octave: the bands of ISO 266 that overlap the data")
      ->type_name("F0,F1,...")
      ->check(refusal_of([](const std::string& text) {
        return text == OCTAVE || text == THIRD_OCTAVE || !parse_band_edges(text).empty();
      }));
  grms->add_option("--integrate", options->integrate,
                   "loglog: a power law between points, needs positive values (default); "
                   "trapz: straight lines")
      ->type_name("METHOD")
      ->check(CLI::IsMember({"loglog", "trapz"}));
  grms->add_option("--format", options->format,
                   "plain: aligned columns under # comments "
                   "(default); csv")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"plain", "csv"}));
  grms->add_option("--units", options->units,
                   "Units of the PSD (default g\u00b2/Hz, whose rms is grms): X\u00b2/Hz, "
                   "(X)\u00b2/Hz or X^2/Hz gives the rms in X")
      ->type_name("TEXT");
  add_digits_option(*grms, options->digits);
  grms->callback([options] { run_grms(*options); });
}

}  // namespace tellmar
