#pragma once

// The campaign as a picture: PSD curves and their statistics on log-log axes, as the text of a
// standalone SVG 1.1 file. Plain data in, text out; reading files and writing the picture are
// the caller's.

#include <limits>
#include <span>
#include <string>
#include <vector>

namespace tellmar {

constexpr int PLOT_NAMED_CURVES = 10;        // more curves share one light colour
constexpr double PLOT_AREA_WIDTH = 720;      // px, the axes' box
constexpr double PLOT_AREA_HEIGHT = 440;     // px
constexpr int PLOT_CURVE_BYTES = 1'600'000;  // all curves' path data stays below this
constexpr int PLOT_LEGEND_CHARACTERS = 40;   // longer names are shortened in the middle
constexpr int PLOT_TITLE_CHARACTERS = 120;

/// Whether a value has a place on a log axis: positive and finite (not a number is not).
[[nodiscard]] inline bool drawable(double value) noexcept {
  return value > 0 && value <= std::numeric_limits<double>::max();
}

/// One measured PSD curve: a thin line of its own, named in the legend.
struct PlotCurve {
  std::string name;
  std::span<const double> frequency;  // Hz
  std::span<const double> amplitude;  // one per frequency
};

/// How a statistic is drawn.
enum class StatisticRole {
  envelope_min,     // lower edge of the shaded min-max band
  envelope_max,     // upper edge of the band
  mean,             // a bold line
  tolerance_limit,  // a dashed line
  other,            // a line of its own colour and dash
};

/// One statistic over the curves, point by point, with its overall rms.
struct PlotStatistic {
  std::string name;  // as the legend shows it: "mean", "ntl95_50"
  StatisticRole role = StatisticRole::other;
  std::span<const double> frequency;  // Hz
  std::span<const double> amplitude;  // not a number where the statistic is left out
  double grms = 0;                    // shown in the legend; not a number: not shown
};

/// What is drawn. The curves' and statistics' values are the caller's, not copied: they must
/// outlive the call (a full-capacity set holds 12.8 MB of them).
struct PlotData {
  std::vector<PlotCurve> curves;
  std::vector<PlotStatistic> statistics;  // drawn and listed in this order
  std::string units = "g\u00b2/Hz";       // the PSD axis reads "PSD (UNITS)"
  std::string title;                      // empty: the number of curves and the mean's grms
};

/// The picture as SVG text; the same data always gives the same bytes.
/// Log-log axes over the whole decades that hold every drawable point; a point whose frequency
/// or amplitude is not positive (or not finite) breaks its line there. Curves are drawn at the
/// picture's resolution: per pixel column only their lowest and highest value, in order (columns
/// widen when the curves' path data would pass `PLOT_CURVE_BYTES`). The legend sits right of the
/// axes and grows with its entries, so no text ever covers the curves or other text.
[[nodiscard]] std::string plot_svg(const PlotData& data);

/// The title when none is given: 4 curves and a mean of 5.2125 grms ->
/// "4 curves, mean 5.213 grms"; 1 curve and no mean -> "1 curve".
[[nodiscard]] std::string default_plot_title(const PlotData& data);

}  // namespace tellmar
