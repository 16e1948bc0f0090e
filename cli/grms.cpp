// grms: the root of the area under each file's curve and each statistic's, overall and by band.

#include "stats/grms.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/statistics_options.h"
#include "stats/statistics.h"

namespace tellmar {
namespace {

struct GrmsOptions {
  Inputs inputs;
  StatisticsOptions statistics;
  std::string bands;
  std::string integrate = "loglog";
  std::string format = "plain";
};

const char* const LOGLOG_TEXT =
    "loglog: a power law (a straight line on log-log axes) between points";
const char* const TRAPZ_TEXT = "trapz: a straight line between points";

std::vector<std::string> row_of(const std::string& curve, const Grms& grms) {
  std::vector<std::string> row{curve, shortest(grms.total)};
  for (const double band : grms.bands) row.push_back(shortest(band));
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
  const std::vector<double> edges =
      options.bands.empty() ? std::vector<double>{} : parse_band_edges(options.bands);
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

  std::vector<std::vector<std::string>> rows;
  rows.emplace_back() = {"curve", "grms"};
  for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
    rows.back().push_back(band_name(edges[b], edges[b + 1]));
  }
  const auto points = static_cast<std::size_t>(set.max_point_count);
  const auto axis = std::span(set.frequency[0]).first(points);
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
    rows.push_back(row_of(shown(campaign.files[file].name), grms));
  }
  const auto columns = compute_statistics(set, chosen.statistics, chosen.level);
  require_finite_columns(set, chosen, columns);
  for (std::size_t s = 0; s < columns.size(); ++s) {
    // Every amplitude is positive here for loglog, and so is every statistic of them.
    const Grms grms = compute_grms(axis, columns[s], edges, method, steps);
    require_finite(grms, chosen.statistics[s].name, method);
    rows.push_back(row_of(chosen.statistics[s].name, grms));
  }

  if (options.format == "csv") {
    write_result(options.inputs.output, comma_separated(rows), false);
    return;
  }
  std::string text = plain_heading(campaign);
  text += statistics_comments(chosen, set.file_count);
  text += "# grms: square root of the area under the curve; ";
  text += method == Integration::loglog ? LOGLOG_TEXT : TRAPZ_TEXT;
  text += '\n';
  if (!edges.empty()) {
    text += "# bands: a segment across an edge is split there on the same curve\n";
  }
  text += aligned(rows);
  write_result(options.inputs.output, text, false);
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
      "The files must have the same number of points and agree within --tol.");
  add_inputs(*grms, options->inputs, "Write the table to this file instead of standard output");
  add_statistics_options(*grms, options->statistics,
                         "Comma-separated statistics, in order: mean, gmean, median, pN, min, "
                         "max, ntl (default mean,gmean,median,min,max,ntl; none for one file)");
  grms->add_option("--bands", options->bands,
                   "Band edges in Hz, rising: F0,F1,... gives the bands F0-F1, F1-F2, ...")
      ->type_name("F0,F1,...")
      ->check([](const std::string& text) -> std::string {
        try {
          (void)parse_band_edges(text);
        } catch (const std::invalid_argument& error) {
          return error.what();
        }
        return {};
      });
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
  grms->callback([options] { run_grms(*options); });
}

}  // namespace tellmar
