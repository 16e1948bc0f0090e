// spec: the straight-line test specification of least rms that envelopes a statistic of the
// files (or the one file), with its breakpoints, its rms and what the shaker must do.

#include <CLI/CLI.hpp>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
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
#include "spec/specification.h"
#include "stats/grms.h"
#include "stats/statistics.h"
#include "text/formatted_numbers.h"

namespace tellmar {
namespace {

// Used only in the plain output: multiplying a g^2/Hz level by its square gives (m/s^2)^2/Hz, so
// the integrated velocity comes out in m/s and the displacement in m.
constexpr double STANDARD_GRAVITY = 9.80665;  // m/s^2 in one g
// Upper bounds given to number_within in add_spec_command; the refusal texts there repeat these
// numbers, so a change here needs the matching text changed too.
constexpr double MAX_SLOPE_LIMIT = 1000.0;    // dB/octave
constexpr double MAX_SPACING = 100.0;         // octaves
constexpr double MAX_MARGIN = 60.0;           // dB

// The option texts as CLI11 stores them, parsed again in run_spec after the checks have passed; an
// empty max_slope means no --max-slope, and an empty of means no --of.
struct SpecOptions {
  Inputs inputs;
  std::string of;
  std::string level = "0.95/0.50";
  std::string points = "6";
  std::string range;
  std::string max_slope;
  std::string min_spacing = "0";
  std::string margin = "0";
  std::string format = "plain";
};

// A whole number option text: the value or -1.
int whole_number(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A sign, empty text, trailing characters such as "6x", or a value beyond int all give -1, which
  // parse_points then refuses through its range test.
  if (error != std::errc{} || end != text.data() + text.size()) return -1;
  return value;
}

struct PointRange {
  int first;
  int last;
};

// "6" -> 6..6, "2..12" -> 2..12; each from MIN_BREAKPOINTS to MAX_BREAKPOINTS.
PointRange parse_points(std::string_view text) {
  // With no "..", dots is npos and substr(0, npos) is the whole text, so "6" gives first = last =
  // 6; "2..12" splits into "2" and "12".
  const auto dots = text.find("..");
  const int first = whole_number(text.substr(0, dots));
  const int last = dots == std::string_view::npos ? first : whole_number(text.substr(dots + 2));
  // A -1 from either side fails here: "..5" makes first -1, and "3.." makes last -1, which is
  // below first.
  if (first < MIN_BREAKPOINTS || last > MAX_BREAKPOINTS || last < first) {
    throw std::invalid_argument(
        "--points takes N or N1..N2, whole numbers from " + std::to_string(MIN_BREAKPOINTS) +
        " to " + std::to_string(MAX_BREAKPOINTS) + ", N1 <= N2, not \"" + std::string(text) + "\"");
  }
  return {first, last};
}

// The value of a number option that its check has passed.
double checked_number(const std::string& text) {
  // Only called on texts that number_within accepted, or on the defaults "0" and the like, so the
  // optional is always filled.
  const auto value = finite_number(text);
  assert(value);  // number_within refused every other text
  return *value;
}

struct FrequencyRange {
  double low;
  double high;
};

// "20:2000": two positive finite frequencies, rising.
FrequencyRange parse_range(std::string_view text) {
  const auto pair = finite_pair(text);
  // The negated test also refuses NaN; "2000:20" and "0:100" both fail here.
  if (!pair || !(pair->first > 0.0 && pair->first < pair->second)) {
    throw std::invalid_argument("\"" + std::string(text) +
                                "\" is not F1:F2, two positive frequencies in Hz with F1 < F2");
  }
  return {pair->first, pair->second};
}

// parse_statistics can return a list, so a text naming two statistics is refused. The CLI check
// calls it with the default level, and read_target with the parsed --ntl level.
std::vector<Statistic> parse_target_statistic(std::string_view text, ToleranceLevel level = {}) {
  std::vector<Statistic> statistics = parse_statistics(text, level);
  if (statistics.size() != 1) {
    throw std::invalid_argument("--of takes one statistic, not \"" + std::string(text) + "\"");
  }
  return statistics;
}

// The area of the curve through `breakpoints` scaled by factor / (2 pi f)^power: the velocity
// (power 2) or displacement (4) PSD of an acceleration PSD, a power law again on each segment.
double integrated_rms(std::span<const Breakpoint> breakpoints, double factor, int power) {
  std::vector<double> f;
  std::vector<double> g;
  for (const Breakpoint& b : breakpoints) {
    f.push_back(b.frequency);
    // Each level becomes level * factor / (2 pi f)^power; with power 0 the divisor is 1, so the
    // curve is the breakpoints themselves, scaled.
    g.push_back(b.level * factor / std::pow(2.0 * std::numbers::pi * b.frequency, power));
  }
  // The log-log integration treats each segment as a power law, which holds after the (2 pi
  // f)^power division because that is a power law too.
  return compute_grms(f, g, {}, Integration::loglog).total;
}

// The plain rms of the curve, in the units of the levels (grms for g^2/Hz).
double rms_of(std::span<const Breakpoint> breakpoints) { return integrated_rms(breakpoints, 1, 0); }

// Takes its own copy, so the unscaled breakpoints stay in found for the rms without margin.
std::vector<Breakpoint> with_margin(std::vector<Breakpoint> breakpoints, double factor) {
  for (Breakpoint& b : breakpoints) b.level *= factor;
  return breakpoints;
}

// Parsing the formatted text back gives the exact value that tellmar would read from the written
// digits.
double read_back(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// tellmar's 4 significant digits of `value`, rounded to nearest (0), up (1) or down (-1).
double four_digits(double value, int direction) {
  // The nearest 4-digit value, taken as a start for any step up or down.
  double shown = read_back(format_general(value, 12, 4));
  for (int step = 0; step < 4; ++step) {
    // Direction 0 always breaks at once, and so does a rounding that already lies on the asked
    // side.
    if (direction > 0 ? shown >= value : direction < 0 ? shown <= value : true) break;
    // One unit in the fourth significant digit. Example: value 1.23441 up: shown 1.234 is below
    // it, unit is 10^(0-3) = 0.001, and shown becomes 1.235.
    const double unit = std::pow(10.0, std::floor(std::log10(shown)) - 3.0);
    shown = read_back(format_general(shown + direction * unit, 12, 4));
  }
  return shown;
}

// Each line holds a space, the frequency, a space, the level, a space and CRLF, both numbers with
// 4 significant digits.
std::string tellmar_line(double frequency, double level) {
  return ' ' + format_general(frequency, 12, 4) + ' ' + format_general(level, 12, 4) + " \r\n";
}

// The breakpoints as tellmar writes numbers: frequencies to nearest, the ends outwards so the
// range stays covered, levels up. A breakpoint moved by the rounding can leave T above S near
// it by a few parts in 10^4: then every level is raised by the shortfall, and rounded again.
std::vector<Breakpoint> rounded_for_tellmar(std::span<const double> frequency,
                                            std::span<const double> level,
                                            std::span<const Breakpoint> breakpoints) {
  const double low = breakpoints.front().frequency;
  const double high = breakpoints.back().frequency;
  std::vector<Breakpoint> shown;
  for (std::size_t i = 0; i < breakpoints.size(); ++i) {
    // The first frequency rounds down and the last rounds up, so the written range still reaches
    // low and high; interior ones round to nearest.
    const int direction = i == 0 ? -1 : i + 1 == breakpoints.size() ? 1 : 0;
    const Breakpoint b{four_digits(breakpoints[i].frequency, direction),
                       four_digits(breakpoints[i].level, 1)};
    // An interior breakpoint that rounds onto or below the previous frequency is dropped. The last
    // one replaces the previous instead, so the upper end is kept.
    if (!shown.empty() && !(b.frequency > shown.back().frequency)) {
      if (i + 1 != breakpoints.size()) continue;  // two breakpoints on one 4-digit frequency
      shown.pop_back();
    }
    shown.push_back(b);
  }
  // Where S must hold: T's points in [F1, F2], both ends, and T at S's breakpoints.
  std::vector<double> at{low};
  for (const double x : frequency) {
    if (x > low && x < high) at.push_back(x);
  }
  at.push_back(high);
  for (const Breakpoint& b : shown) {
    if (b.frequency > low && b.frequency < high) at.push_back(b.frequency);
  }
  // Each raise goes past the digits shown, so the next rounding up cannot take it back.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // worst starts at 0, so if S already lies at or above T everywhere, the levels stay as first
    // rounded.
    double worst = 0.0;
    for (const double x : at) {
      worst = std::max(worst, target_level(frequency, level, x) / level_at(shown, x));
    }
    if (worst <= 1.0) break;
    // Example: worst 1.0003 scales every level by 1.0003 and then rounds up, and the next pass
    // measures again.
    for (Breakpoint& b : shown) b.level = four_digits(b.level * worst, 1);
  }
  return shown;
}

// The target: the statistic of --of over the files, or the one file itself.
struct Target {
  // Used in messages and in the plain heading.
  std::string name;
  std::vector<double> frequency;
  std::vector<double> level;
  ChosenStatistics chosen;  // empty for the file itself
};

Target read_target(const SpecOptions& options, const Campaign& campaign) {
  const SpectrumSet& set = *campaign.set;
  // Only the first max_point_count points are taken from file 0's frequencies; require_agreement
  // has already been run on the files.
  const auto points = static_cast<std::size_t>(set.max_point_count);
  Target target;
  target.frequency.assign(set.frequency[0].begin(), set.frequency[0].begin() + points);
  // One file with no --of is the only case that leaves chosen empty, and the messages and
  // statistics_comments test for that.
  if (set.file_count == 1 && options.of.empty()) {
    target.name = shown(campaign.files[0].name);
    target.level.assign(set.amplitude[0].begin(), set.amplitude[0].begin() + points);
    return target;
  }
  target.chosen.level = parse_tolerance_level(options.level);
  // With several files and no --of the target is ntl at the --ntl level. With --of on one file,
  // require_computable decides whether the statistic can be formed.
  target.chosen.statistics =
      parse_target_statistic(options.of.empty() ? "ntl" : options.of, target.chosen.level);
  require_computable(campaign, target.chosen);
  target.name = target.chosen.statistics.front().name;
  // compute_statistics gives one level vector per statistic, and parse_target_statistic has made
  // that exactly one.
  target.level = compute_statistics(set, target.chosen.statistics, target.chosen.level).front();
  return target;
}

// Fails unless the target is usable on the range: rising frequencies, positive finite levels.
void require_usable(const Campaign& campaign, const Target& target, FrequencyRange range) {
  const auto bad = first_unusable_point(target.frequency, target.level, range.low, range.high);
  if (!bad) return;
  const auto p = static_cast<std::size_t>(*bad);
  const std::string place = point_place(campaign, 0, *bad);
  const std::string point = " at point " + std::to_string(*bad + 1);
  // The tests run in this order: a bad frequency first, then one that does not rise, and otherwise
  // the level is the fault.
  if (!(target.frequency[p] > 0.0) || !std::isfinite(target.frequency[p])) {
    fail(STATUS_DATA, place + ": frequency " + shortest(target.frequency[p]) + point +
                          " is not positive; a specification on log-log axes needs it");
  }
  if (p > 0 && !(target.frequency[p] > target.frequency[p - 1])) {
    fail(STATUS_DATA, place + ": frequency " + shortest(target.frequency[p]) + point +
                          " does not rise from " + shortest(target.frequency[p - 1]) + " Hz");
  }
  // A file's own level is reported as its amplitude at the file's place; a statistic's level is
  // reported by its name and frequency.
  const std::string where = target.chosen.statistics.empty()
                                ? place + ": amplitude "
                                : target.name + " at " + human(target.frequency[p]) + " Hz is ";
  fail(STATUS_DATA, where + shortest(target.level[p]) + point +
                        (target.chosen.statistics.empty() ? " is" : ",") +
                        " not a positive number; a specification on log-log axes needs a "
                        "positive target in the range");
}

std::string signed_db(double db) {
  // Rounded to 4 decimals, with a "+" added for zero and above: 1.23456 becomes "+1.2346", and a
  // negative value keeps its own "-".
  return (db >= 0.0 ? "+" : "") + human(std::round(db * 1e4) / 1e4);
}

// Pairs FREQ:LEVEL separated by spaces, so a whole specification fits into one table cell.
std::string breakpoints_cell(std::span<const Breakpoint> breakpoints) {
  std::string text;
  for (const Breakpoint& b : breakpoints) {
    text += (text.empty() ? "" : " ") + shortest(b.frequency) + ":" + shortest(b.level);
  }
  return text;
}

void run_spec(const SpecOptions& options) {
  const PointRange points = parse_points(options.points);
  // Only N1..N2 with N1 < N2 is a trade-off; "4..4" is treated like "4".
  const bool trade_off = points.first != points.last;
  // tellmar and lines write a single curve, so they cannot hold several N.
  if (trade_off && (options.format == "tellmar" || options.format == "lines")) {
    fail(STATUS_USAGE, "--format " + options.format + " writes one specification, and --points " +
                           options.points + " asks for " +
                           std::to_string(points.last - points.first + 1));
  }
  const double margin_db = checked_number(options.margin);
  // The margin applies to PSD levels, so dB/10: 3 dB gives a factor of 10^0.3, about 1.995, and
  // the rms grows by its square root, about 1.41.
  const double margin = std::pow(10.0, margin_db / 10.0);
  SpecConstraints constraints;
  if (!options.max_slope.empty()) constraints.max_slope = checked_number(options.max_slope);
  constraints.min_spacing = checked_number(options.min_spacing);

  const Campaign campaign = read_campaign(options.inputs, false);
  require_loaded(campaign);
  require_finite_values(campaign);
  require_agreement(campaign, options.inputs.tolerance);
  const Target target = read_target(options, campaign);
  // An empty target leaves no front or back frequency for the code below to read.
  if (target.frequency.empty()) {
    fail(STATUS_DATA, "the target has no point: tellmar reads none in " +
                          shown(campaign.files.front().name) + " (see tellmar-stats check)");
  }
  // Tests every point, not only those in the range, since T is interpolated from the whole target.
  for (std::size_t p = 1; p < target.frequency.size(); ++p) {
    if (!(target.frequency[p] > target.frequency[p - 1])) {
      fail(STATUS_DATA, point_place(campaign, 0, static_cast<int>(p)) + ": frequency " +
                            shortest(target.frequency[p]) + " at point " + std::to_string(p + 1) +
                            " does not rise from " + shortest(target.frequency[p - 1]) + " Hz");
    }
  }
  const double first = target.frequency.front();
  const double last = target.frequency.back();
  FrequencyRange range{first, last};
  if (!options.range.empty()) {
    range = parse_range(options.range);
    if (range.low < first || range.high > last) {
      fail(STATUS_USAGE, "--range " + human(range.low) + ":" + human(range.high) +
                             " lies outside the target's " + human(first) + " to " + human(last) +
                             " Hz");
    }
  }
  // Can only fail on the default range, since parse_range already requires F1 < F2; so the target
  // has a single frequency.
  if (!(range.low < range.high)) {
    fail(STATUS_DATA,
         "the target has one frequency, " + human(first) + " Hz; a specification needs a range");
  }
  require_usable(campaign, target, range);
  // Refused when not even two breakpoints can be placed at least min_spacing octaves apart within
  // the range.
  if (!spacing_fits(range.low, range.high, constraints.min_spacing)) {
    fail(STATUS_DATA, "--min-spacing " + human(constraints.min_spacing) +
                          " octaves is wider than the range " + human(range.low) + " to " +
                          human(range.high) + " Hz (" + human(std::log2(range.high / range.low)) +
                          " octaves): no two breakpoints fit");
  }
  constraints.low = range.low;
  constraints.high = range.high;

  // The target's rms over the range: its points inside and T at both ends.
  std::vector<Breakpoint> inside{
      {range.low, target_level(target.frequency, target.level, range.low)}};
  for (std::size_t p = 0; p < target.frequency.size(); ++p) {
    if (target.frequency[p] > range.low && target.frequency[p] < range.high) {
      inside.push_back({target.frequency[p], target.level[p]});
    }
  }
  inside.push_back({range.high, target_level(target.frequency, target.level, range.high)});
  const double target_rms = rms_of(inside);
  std::vector<Specification> found;
  // One optimum per N, found independently; found[i] belongs to N = points.first + i.
  for (int n = points.first; n <= points.last; ++n) {
    constraints.points = n;
    found.push_back(find_specification(target.frequency, target.level, constraints));
    // The margin scales levels by margin, so the rms scales by sqrt(margin).
    const double rms = rms_of(found.back().breakpoints) * std::sqrt(margin);
    if (!std::isfinite(rms) || !std::isfinite(target_rms) || !(target_rms > 0.0)) {
      fail(STATUS_DATA,
           "the rms of the specification of " + target.name + " is not a finite number");
    }
  }

  // Ratio of rms values, so 20 log10: an rms twice the target's gives +6.02 dB.
  const auto ratio_db = [&](double rms) { return 20.0 * std::log10(rms / target_rms); };
  if (options.format == "tellmar" || options.format == "lines") {
    // found has one entry here, since a trade-off was refused with these formats.
    const std::vector<Breakpoint> spec = with_margin(found.front().breakpoints, margin);
    std::string text;
    if (options.format == "tellmar") {
      for (const Breakpoint& b : rounded_for_tellmar(target.frequency, target.level, spec)) {
        text += tellmar_line(b.frequency, b.level);
      }
    } else {
      for (const double f : target.frequency) {
        if (f >= range.low && f <= range.high) {
          // Each level is rounded up, so the written line does not fall below S.
          text += tellmar_line(f, four_digits(level_at(spec, f), 1));
        }
      }
    }
    write_result(options.inputs.output, text, true);
    return;
  }

  std::vector<std::vector<std::string>> rows;
  if (trade_off) {
    rows.emplace_back() = {"points", "grms", "ratio_db", "breakpoints"};
    // The column goes in at index 2, between grms and ratio_db; each row below does the same, so
    // the columns stay aligned.
    if (margin_db > 0.0) rows.back().insert(rows.back().begin() + 2, "grms_without_margin");
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::vector<Breakpoint> spec = with_margin(found[i].breakpoints, margin);
      const double rms = rms_of(spec);
      auto& row = rows.emplace_back();
      row = {std::to_string(points.first + static_cast<int>(i)), shortest(rms),
             shortest(ratio_db(rms)), breakpoints_cell(spec)};
      if (margin_db > 0.0) row.insert(row.begin() + 2, shortest(rms_of(found[i].breakpoints)));
    }
  } else {
    const std::vector<Breakpoint> spec = with_margin(found.front().breakpoints, margin);
    rows.emplace_back() = {"freq_hz", "level", "slope_db_oct"};
    // Each slope runs from a breakpoint to the next, so the last row has none and shows "-".
    for (std::size_t i = 0; i < spec.size(); ++i) {
      rows.push_back(
          {shortest(spec[i].frequency), shortest(spec[i].level),
           i + 1 < spec.size() ? shortest(slope_db_per_octave(spec[i], spec[i + 1])) : "-"});
    }
  }
  // CSV carries only the table, without the # comment lines.
  if (options.format == "csv") {
    write_result(options.inputs.output, comma_separated(rows), false);
    return;
  }

  std::string text = plain_heading(campaign);
  text += statistics_comments(target.chosen, campaign.set->file_count);
  text += "# target: " + target.name + ", " + human(target_rms) + " grms from " + human(range.low) +
          " to " + human(range.high) + " Hz\n";
  // A single N is an upper bound on the breakpoints; a trade-off lists both ends of N.
  text += "# constraints: " +
          (trade_off ? "from " + std::to_string(points.first) + " to " + std::to_string(points.last)
                     : "at most " + options.points) +
          " breakpoints, " +
          (std::isfinite(constraints.max_slope)
               ? "slopes within +-" + human(constraints.max_slope) + " dB/octave"
               : std::string("no slope limit")) +
          ", breakpoints at least " + human(constraints.min_spacing) + " octaves apart\n";
  text += "# specification: straight lines on log-log axes of least rms with S >= target\n";
  if (!trade_off) {
    // envelope_rms comes before the margin, so the first ratio shows what enveloping alone costs,
    // and the margin line shows the total.
    const double envelope_rms = rms_of(found.front().breakpoints);
    const std::vector<Breakpoint> spec = with_margin(found.front().breakpoints, margin);
    const double rms = rms_of(spec);
    text += "# specification rms: " + human(envelope_rms) + " grms, " +
            signed_db(ratio_db(envelope_rms)) + " dB over the target\n";
    if (margin_db > 0.0) {
      text += "# with a margin of " + human(margin_db) + " dB: " + human(rms) + " grms, " +
              signed_db(ratio_db(rms)) + " dB over the target\n";
    }
    const double g2 = STANDARD_GRAVITY * STANDARD_GRAVITY;
    // Velocity and displacement use the levels with the margin, converted from g^2/Hz by g2; power
    // 4 gives metres, hence the 1e3 for mm.
    text += "# for g^2/Hz, g = 9.80665 m/s^2: velocity " + human(integrated_rms(spec, g2, 2)) +
            " m/s rms, displacement " + human(1e3 * integrated_rms(spec, g2, 4)) + " mm rms\n";
  } else if (margin_db > 0.0) {
    // In a trade-off, the grms and breakpoint columns include the margin, and grms_without_margin
    // does not.
    text += "# levels and grms with a margin of " + human(margin_db) + " dB\n";
  }
  text += aligned(rows);
  write_result(options.inputs.output, text, false);
}

}  // namespace

void add_spec_command(CLI::App& app) {
  // Shared by every option binding and the callback, so the texts CLI11 writes during parsing are
  // still there when run_spec reads them.
  const auto options = std::make_shared<SpecOptions>();
  CLI::App* const spec = app.add_subcommand(
      "spec", "Print the straight-line test specification of least rms that envelopes a statistic");
  spec->footer(
      "The specification: at most N breakpoints from F1 to F2 joined by straight lines on log-log\n"
      "axes (constant dB/octave), at or above the target everywhere in the range, with the least\n"
      "rms of all such lines: the optimum, not the best of random trials.\n"
      "Target: --of STAT over the files (default ntl, the P95/50 limit), or the one file itself.\n"
      "Examples:\n"
      "  tellmar-stats spec                          (P95/50 of the files of files.in)\n"
      "  tellmar-stats spec --points 2..8            (what each breakpoint more buys)\n"
      "  tellmar-stats spec --of max --max-slope 12 --margin 3 --format tellmar -o spec.txt\n"
      "The files must have the same number of points and agree within --tol.");
  add_inputs(*spec, options->inputs,
             "Write the specification to this file instead of standard output");
  spec->add_option("--of", options->of,
                   "The target: one statistic of table (mean, gmean, median, pN, min, max, ntl; "
                   "default ntl, or the file itself for one file)")
      ->type_name("STAT")
      ->check(refusal_of([](const std::string& text) { return parse_target_statistic(text); }));
  spec->add_option("--ntl", options->level,
                   "Proportion/confidence of the tolerance limit ntl (default 0.95/0.50, P95/50)")
      ->type_name("P/C")
      ->check(refusal_of([](const std::string& text) { return parse_tolerance_level(text); }));
  spec->add_option("--points", options->points,
                   "At most N breakpoints (default 6, at least 2); N1..N2 prints the rms for "
                   "each N")
      ->type_name("N|N1..N2")
      ->check(refusal_of(parse_points));
  spec->add_option("--range", options->range,
                   "F1:F2, the specification's first and last frequencies in Hz (default the "
                   "target's)")
      ->type_name("F1:F2")
      ->check(refusal_of(parse_range));
  spec->add_option("--max-slope", options->max_slope,
                   "Slopes within +-DB dB/octave (default no limit)")
      ->type_name("DB")
      ->check(number_within(0.0, MAX_SLOPE_LIMIT, "a number of dB/octave from 0 to 1000"));
  spec->add_option("--min-spacing", options->min_spacing,
                   "Breakpoints at least OCT octaves apart (default 0)")
      ->type_name("OCT")
      ->check(number_within(0.0, MAX_SPACING, "a number of octaves from 0 to 100"));
  spec->add_option("--margin", options->margin,
                   "Add DB decibels to every level of the output (default 0)")
      ->type_name("DB")
      ->check(number_within(0.0, MAX_MARGIN, "a number of dB from 0 to 60"));
  spec->add_option("--format", options->format,
                   "plain: breakpoints under # comments (default); csv; tellmar: the breakpoints "
                   "as a PSD file; lines: the specification at the target's frequencies")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"plain", "csv", "tellmar", "lines"}));
  // Runs only when the spec subcommand was given, after every option check has passed.
  spec->callback([options] { run_spec(*options); });
}

}  // namespace tellmar
