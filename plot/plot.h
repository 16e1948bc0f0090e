#pragma once

// The campaign as a picture: PSD curves, their statistics and a test specification on log-log
// axes, as the text of a standalone SVG 1.1 file. Plain data in, text out; reading files and
// writing the picture are the caller's.

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tellmar {

constexpr int PLOT_NAMED_CURVES = 10;  // more curves share one light grey
constexpr int PLOT_BAND_CURVES = 50;   // more: a P5-P95 band instead of the curves
constexpr int PLOT_WIDTH = 1000;       // px, the picture's default size
constexpr int PLOT_HEIGHT = 560;       // px
constexpr int PLOT_MIN_WIDTH = 480;    // smaller leaves no room for the axes and legend
constexpr int PLOT_MIN_HEIGHT = 320;
constexpr int PLOT_MAX_SIDE = 10000;                // px, either side
constexpr std::size_t PLOT_LINE_BYTES = 1'400'000;  // curves' and statistics' path data
constexpr int PLOT_LEGEND_CHARACTERS = 40;          // longer names are shortened in the middle
constexpr int PLOT_TITLE_LINES = 3;                 // a longer title is shortened on its last line

/// Whether a value has a place on a log axis: positive and finite (not a number is not).
[[nodiscard]] inline bool drawable(double value) noexcept {
  return value > 0 && value <= std::numeric_limits<double>::max();
}

/// One measured PSD curve: a thin light line of its own.
struct PlotCurve {
  std::string name;
  std::span<const double> frequency;  // Hz
  std::span<const double> amplitude;  // one per frequency
};

/// What a statistic is; each has its own colour, width and markers.
enum class StatisticRole {
  envelope_min,  // with envelope_max: one light band
  envelope_max,
  mean,      // bold
  log_mean,  // the dB mean
  median,
  percentile,       // P90, P95...
  tolerance_limit,  // P95/50
};

/// One statistic over the curves, point by point, with its overall rms.
struct PlotStatistic {
  std::string name;  // as the legend shows it: "mean", "P95/50"
  StatisticRole role = StatisticRole::mean;
  std::span<const double> frequency;  // Hz
  std::span<const double> amplitude;  // not a number where the statistic is left out
  double rms = 0;                     // shown in the legend; not a number: not shown
};

/// A shaded band between two lines, named in the legend as it stands: "P5-P95 of 400 curves".
struct PlotBand {
  std::string label;
  std::span<const double> frequency;
  std::span<const double> lower;
  std::span<const double> upper;
};

/// A test specification: its points joined by straight lines on the log-log axes, drawn bold,
/// with dashed lines `tolerance_db` above and below it.
struct PlotSpecification {
  std::span<const double> frequency;
  std::span<const double> amplitude;
  double rms = 0;                    // not a number: not shown
  std::vector<double> tolerance_db;  // each > 0
};

/// Axis limits given by the user; not a number: fitted to what is drawn.
struct PlotLimits {
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = std::numeric_limits<double>::quiet_NaN();
};

/// What is drawn. The values are the caller's, not copied: they must outlive the call (a
/// full-capacity set holds 12.8 MB of them).
struct PlotData {
  std::vector<PlotCurve> curves;
  std::vector<PlotBand> bands;            // under the statistics, in this order
  std::vector<PlotStatistic> statistics;  // drawn and listed in this order
  std::vector<PlotSpecification> specifications;
  std::string units = "g\u00b2/Hz";  // of the PSD
  std::string title;                 // empty: none
  std::string subtitle;              // one small line under the title; empty: none
  PlotLimits x_limits;               // Hz
  PlotLimits y_limits;               // in `units`
  int width = PLOT_WIDTH;            // px, PLOT_MIN_WIDTH .. PLOT_MAX_SIDE
  int height = PLOT_HEIGHT;          // px, PLOT_MIN_HEIGHT .. PLOT_MAX_SIDE
};

/// The picture as SVG text, `data.width` x `data.height` px; the same data always gives the
/// same bytes. Axes fitted to what is drawn (`fitted_axis`) unless limits are given; grid and
/// frame under everything drawn; a point whose frequency or value is not positive (or not
/// finite) breaks its line there. Curves and statistics are drawn at the picture's resolution:
/// per pixel column only their lowest and highest value, in order (columns widen when their
/// path data would pass `PLOT_LINE_BYTES`). The legend sits right of the axes and lists what is
/// drawn; a long title wraps.
[[nodiscard]] std::string plot_svg(const PlotData& data);

/// The ends of a log axis over values from `smallest` to `largest` (both drawable): each end
/// moves out to the nearest 1, 2 or 5 times a power of ten when that adds at most a tenth of the
/// span (in decades). A span below `least_decades` first grows to it, centred; one value alone
/// gets the 1-2-5 values around it. 20, 2000 -> 20, 2000; 22, 1900 -> 20, 2000;
/// 10, 1009.5 -> 10, 1009.5; 0.01, 0.01 with 1 decade -> 0.003162, 0.03162.
[[nodiscard]] PlotLimits fitted_axis(double smallest, double largest, double least_decades);

/// The rms unit of a PSD unit: X²/Hz or (X)²/Hz (or ^2) -> "X rms", g²/Hz -> "grms", others
/// -> "rms". "g²/Hz" -> "grms", "(m/s²)²/Hz" -> "m/s² rms", "N^2/Hz" -> "N rms", "V/Hz" -> "rms".
[[nodiscard]] std::string rms_unit(std::string_view units);

/// The PSD axis title: "g²/Hz" -> "PSD (g²/Hz)", "(m/s²)²/Hz" -> "PSD [(m/s²)²/Hz]".
[[nodiscard]] std::string psd_axis_title(std::string_view units);

/// An rms for the legend: three significant digits, trailing zeros kept, and the unit.
/// 6.9412, "grms" -> "6.94 grms"; 7.1 -> "7.10 grms"; 1234567 -> "1.23e+06 grms".
[[nodiscard]] std::string rms_text(double rms, std::string_view unit);

}  // namespace tellmar
