#include "plot/plot.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/svg.h"

namespace tellmar {
namespace {

// Text sizes in px. Widths are estimated as characters x font size x CHARACTER_WIDTH, the
// advance of a digit in DejaVu Sans (0.636 em) rounded up; heights as ASCENT above the baseline
// and DESCENT below it. Every place below is derived from these estimates.
constexpr double FONT = 12;  // tick labels and legend
constexpr double SUPERSCRIPT_FONT = 9;
constexpr double SUPERSCRIPT_RISE = 5;
constexpr double AXIS_TITLE_FONT = 13;
constexpr double TITLE_FONT = 15;
constexpr double CHARACTER_WIDTH = 0.65;
constexpr double WIDE_CHARACTER = 1.0;  // "W" in DejaVu Sans (0.989 em), "m" (0.974 em), CJK
constexpr double ASCENT = 0.9;
constexpr double DESCENT = 0.25;

constexpr double MARGIN = 10;    // picture edge to the nearest text
constexpr double LABEL_GAP = 8;  // axis to its tick labels, labels to the axis title
constexpr double LEGEND_ROW = 18;
constexpr double SWATCH = 26;             // length of a legend's line sample
constexpr double MINOR_GRID_DECADE = 24;  // px a decade needs for its 2..9 lines to read

constexpr std::array<std::string_view, PLOT_NAMED_CURVES> CURVE_COLOURS = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr std::string_view CROWD_STYLE = R"( stroke="#b4b4b4" stroke-width=".6")";
constexpr std::string_view BAND_FILL = R"( fill="#9ecae1" fill-opacity=".55")";
constexpr std::string_view ENVELOPE_STYLE = R"( stroke="#2c6fbb" stroke-width="1.2")";
constexpr std::string_view MEAN_STYLE = R"( stroke="#000" stroke-width="2.5")";
constexpr std::string_view LIMIT_STYLE =
    R"( stroke="#c0392b" stroke-width="1.8" stroke-dasharray="8 4")";
constexpr std::array<std::string_view, 6> OTHER_COLOURS = {"#1b7837", "#762a83", "#b35806",
                                                           "#01665e", "#8c510a", "#2166ac"};
constexpr std::array<std::string_view, 3> OTHER_DASHES = {"", "2 3", "9 3 2 3"};

double text_width(std::string_view shown, double font) {
  return character_count(shown) * font * CHARACTER_WIDTH;
}

// The room free text (names, titles) may take: capitals, "m", "w" and every character past
// ASCII counted as wide.
double free_text_width(std::string_view shown, double font) {
  double width = 0;
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xc0U) == 0x80) continue;  // a UTF-8 continuation byte
    const bool wide = byte >= 0x80 || (c >= 'A' && c <= 'Z') || c == 'm' || c == 'w' || c == '@';
    width += font * (wide ? WIDE_CHARACTER : CHARACTER_WIDTH);
  }
  return width;
}

// "%.4g" without the locale: 5.2125 -> "5.213", 0.000012 -> "1.2e-05"
std::string four_digits(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 4);
  return {buffer.data(), result.ptr};
}

double power_of_ten(int exponent) { return std::pow(10.0, exponent); }

// The exponent of the decade that holds `value` > 0: 10^e <= value < 10^(e+1).
int decade_below(double value) {
  auto exponent = static_cast<int>(std::floor(std::log10(value)));
  if (power_of_ten(exponent) > value) --exponent;
  if (power_of_ten(exponent + 1) <= value) ++exponent;
  return exponent;
}

// The smallest e with value <= 10^e.
int decade_above(double value) {
  const int below = decade_below(value);
  return power_of_ten(below) == value ? below : below + 1;
}

// Whole decades 10^low .. 10^high, high > low.
struct Decades {
  int low;
  int high;
};

Decades decades_holding(double smallest, double largest, Decades fallback) {
  if (!(smallest <= largest)) return fallback;  // nothing drawable
  Decades decades{decade_below(smallest), decade_above(largest)};
  if (decades.high == decades.low) ++decades.high;  // one value on a decade: show that decade
  return decades;
}

struct Axes {
  double left;
  double top;
  Decades x;
  Decades y;

  [[nodiscard]] double right() const { return left + PLOT_AREA_WIDTH; }
  [[nodiscard]] double bottom() const { return top + PLOT_AREA_HEIGHT; }
  [[nodiscard]] double decade_width() const { return PLOT_AREA_WIDTH / (x.high - x.low); }
  [[nodiscard]] double decade_height() const { return PLOT_AREA_HEIGHT / (y.high - y.low); }
  [[nodiscard]] double x_of_exponent(double exponent) const {
    return left + (exponent - x.low) * decade_width();
  }
  [[nodiscard]] double y_of_exponent(double exponent) const {
    return bottom() - (exponent - y.low) * decade_height();
  }
  [[nodiscard]] double x_of(double frequency) const { return x_of_exponent(std::log10(frequency)); }
  [[nodiscard]] double y_of(double amplitude) const { return y_of_exponent(std::log10(amplitude)); }
};

Axes axes_for(const PlotData& data) {
  double low_frequency = HUGE_VAL;
  double high_frequency = -HUGE_VAL;
  double low_amplitude = HUGE_VAL;
  double high_amplitude = -HUGE_VAL;
  const auto take = [&](std::span<const double> frequency, std::span<const double> amplitude) {
    const std::size_t count = std::min(frequency.size(), amplitude.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (!drawable(frequency[i]) || !drawable(amplitude[i])) continue;
      low_frequency = std::min(low_frequency, frequency[i]);
      high_frequency = std::max(high_frequency, frequency[i]);
      low_amplitude = std::min(low_amplitude, amplitude[i]);
      high_amplitude = std::max(high_amplitude, amplitude[i]);
    }
  };
  for (const PlotCurve& curve : data.curves) take(curve.frequency, curve.amplitude);
  for (const PlotStatistic& statistic : data.statistics) {
    take(statistic.frequency, statistic.amplitude);
  }
  return {0, 0, decades_holding(low_frequency, high_frequency, {1, 4}),
          decades_holding(low_amplitude, high_amplitude, {-3, 0})};
}

// "10" with the exponent raised: 10^-3.
double power_label_width(int exponent) {
  return 2 * FONT * CHARACTER_WIDTH + text_width(std::to_string(exponent), SUPERSCRIPT_FONT);
}

void power_label(std::string& svg, double x, double y, int exponent) {
  svg += "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\">10<tspan dy=\"-" +
         pixels(SUPERSCRIPT_RISE) + "\" font-size=\"" + pixels(SUPERSCRIPT_FONT) + "\">" +
         std::to_string(exponent) + "</tspan></text>\n";
}

// Every `step`-th decade gets a label, counted from 10^0, so that labels keep `room` px apart.
int label_step(double decade_size, double room) {
  return std::max(1, static_cast<int>(std::ceil(room / decade_size)));
}

bool labelled(int exponent, int step) { return exponent % step == 0; }

int widest_exponent_label(Decades decades) {
  // the most characters: the most negative or the largest exponent
  return std::to_string(decades.low).size() >= std::to_string(decades.high).size() ? decades.low
                                                                                   : decades.high;
}

// The points of one pixel column, first..last, all drawable across; `after_gap`: a point that
// cannot be drawn lies between them and the column before, so the line breaks there.
struct Column {
  std::size_t first;
  std::size_t last;
  bool after_gap;
};

// The columns, `width` px wide, that the points at `x` fall in (`x` not a number: the point
// cannot be drawn). They depend only on the frequencies, so curves on one frequency axis share
// them.
std::vector<Column> columns_of(const Axes& axes, std::span<const double> x, double width) {
  std::vector<Column> columns;
  bool gap = false;
  long open_column = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i])) {
      gap = !columns.empty();
      continue;
    }
    const auto index = static_cast<long>(std::floor((x[i] - axes.left) / width));
    if (!columns.empty() && !gap && index == open_column) {
      columns.back().last = i;
      continue;
    }
    columns.push_back({i, i, gap});
    gap = false;
    open_column = index;
  }
  return columns;
}

bool same_bits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

// Each frequency's place across; not a number for one that cannot be drawn.
std::vector<double> x_positions(const Axes& axes, std::span<const double> frequency) {
  std::vector<double> x(frequency.size());
  for (std::size_t i = 0; i < frequency.size(); ++i) {
    x[i] =
        drawable(frequency[i]) ? axes.x_of(frequency[i]) : std::numeric_limits<double>::quiet_NaN();
  }
  return x;
}

// The path data of one line through `columns` of the places `x`: each run of drawable points
// one polyline through each column's lowest and highest value, in their order. A value that
// cannot be drawn breaks the line, also inside a column. The extremes are found by comparing
// amplitudes (the logarithm keeps their order), so only they are placed on the axis, and each
// place found is kept in `down` (not a number: not yet found) for wider columns, whose extremes
// are mostly among the narrower ones'. At full capacity (bench/make_bench_data.py 400 x 2000,
// two widths tried) a logarithm per point and width costs 135 M instructions, this way 22 M.
std::string line_path(const Axes& axes, std::span<const Column> columns, std::span<const double> x,
                      std::span<const double> amplitude, std::span<double> down) {
  Polyline path;
  bool in_run = false;
  const auto add = [&](std::size_t i) {
    if (std::isnan(down[i])) down[i] = axes.y_of(amplitude[i]);
    if (in_run) {
      path.line_to(x[i], down[i]);
    } else {
      path.move_to(x[i], down[i]);
      in_run = true;
    }
  };
  for (const Column& column : columns) {
    if (column.after_gap) in_run = false;
    const std::size_t last = std::min(column.last + 1, amplitude.size());
    for (std::size_t i = column.first; i < last;) {
      if (!drawable(amplitude[i])) {
        in_run = false;
        ++i;
        continue;
      }
      // first the highest value, then the lowest, where ties keep the earlier point
      std::size_t top = i;
      std::size_t bottom = i;
      for (++i; i < last && drawable(amplitude[i]); ++i) {
        if (amplitude[i] > amplitude[top]) top = i;
        if (amplitude[i] < amplitude[bottom]) bottom = i;
      }
      add(std::min(top, bottom));
      if (top != bottom) add(std::max(top, bottom));
    }
  }
  return path.finish();
}

// The shaded band between two lines: per run where both are drawable, one closed outline along
// the upper line's column maxima and back along the lower line's column minima.
std::string band_path(const Axes& axes, const PlotStatistic& lower, const PlotStatistic& upper) {
  const std::size_t count =
      std::min({lower.amplitude.size(), upper.amplitude.size(), upper.frequency.size()});
  // The band exists where both edges do; elsewhere its place across is no number.
  std::vector<double> x = x_positions(axes, std::span(upper.frequency).first(count));
  for (std::size_t i = 0; i < count; ++i) {
    if (!drawable(upper.amplitude[i]) || !drawable(lower.amplitude[i])) {
      x[i] = std::numeric_limits<double>::quiet_NaN();
    }
  }
  struct Span {
    double first_x, last_x, top_y, bottom_y;
  };
  std::vector<Span> run;
  Polyline path;
  const auto close_run = [&] {
    if (run.empty()) return;
    path.move_to(run.front().first_x, run.front().top_y);
    for (const Span& span : run) {
      path.line_to(span.first_x, span.top_y);
      path.line_to(span.last_x, span.top_y);
    }
    for (auto span = run.rbegin(); span != run.rend(); ++span) {
      path.line_to(span->last_x, span->bottom_y);
      path.line_to(span->first_x, span->bottom_y);
    }
    path.close();
    run.clear();
  };
  for (const Column& column : columns_of(axes, x, 1)) {
    if (column.after_gap) close_run();
    double top = 0;
    double bottom = HUGE_VAL;
    for (std::size_t i = column.first; i <= column.last; ++i) {
      top = std::max(top, upper.amplitude[i]);
      bottom = std::min(bottom, lower.amplitude[i]);
    }
    run.push_back({x[column.first], x[column.last], axes.y_of(top), axes.y_of(bottom)});
  }
  close_run();
  return path.finish();
}

struct LegendEntry {
  std::string swatch_style;  // attributes of the sample line; empty: a band sample
  std::string label;         // shown text, already shortened
};

std::string statistic_style(const PlotStatistic& statistic, int other_index) {
  switch (statistic.role) {
    case StatisticRole::envelope_min:
    case StatisticRole::envelope_max:
      return std::string(ENVELOPE_STYLE);
    case StatisticRole::mean:
      return std::string(MEAN_STYLE);
    case StatisticRole::tolerance_limit:
      return std::string(LIMIT_STYLE);
    case StatisticRole::other:
      break;
  }
  const auto colours = static_cast<int>(OTHER_COLOURS.size());
  std::string style = " stroke=\"";
  style += OTHER_COLOURS[static_cast<std::size_t>(other_index % colours)];
  style += "\" stroke-width=\"1.6\"";
  const std::string_view dash =
      OTHER_DASHES[static_cast<std::size_t>(other_index / colours) % OTHER_DASHES.size()];
  if (!dash.empty()) {
    style += " stroke-dasharray=\"";
    style += dash;
    style += '"';
  }
  return style;
}

const PlotStatistic* find_role(const PlotData& data, StatisticRole role) {
  for (const PlotStatistic& statistic : data.statistics) {
    if (statistic.role == role) return &statistic;
  }
  return nullptr;
}

}  // namespace

std::string default_plot_title(const PlotData& data) {
  const std::size_t count = data.curves.size();
  std::string title = std::to_string(count) + (count == 1 ? " curve" : " curves");
  const PlotStatistic* mean = find_role(data, StatisticRole::mean);
  if (mean != nullptr && std::isfinite(mean->grms)) {
    title += ", mean " + four_digits(mean->grms) + " grms";
  }
  return title;
}

std::string plot_svg(const PlotData& data) {
  Axes axes = axes_for(data);

  // Texts, shortened so that their boxes are bounded.
  const std::string title =
      shortened(shown_text(data.title.empty() ? default_plot_title(data) : data.title),
                PLOT_TITLE_CHARACTERS);
  const auto y_title_limit =
      static_cast<int>(PLOT_AREA_HEIGHT / (AXIS_TITLE_FONT * CHARACTER_WIDTH));
  const std::string y_title = shortened(shown_text("PSD (" + data.units + ")"), y_title_limit);
  const std::string x_title = "Frequency (Hz)";

  std::vector<LegendEntry> legend;
  const bool crowd = data.curves.size() > PLOT_NAMED_CURVES;
  if (crowd) {
    legend.push_back({std::string(CROWD_STYLE), std::to_string(data.curves.size()) + " curves"});
  } else {
    for (std::size_t c = 0; c < data.curves.size(); ++c) {
      legend.push_back({" stroke=\"" + std::string(CURVE_COLOURS[c]) + "\"",
                        shortened(shown_text(data.curves[c].name), PLOT_LEGEND_CHARACTERS)});
    }
  }
  const PlotStatistic* lower = find_role(data, StatisticRole::envelope_min);
  const PlotStatistic* upper = find_role(data, StatisticRole::envelope_max);
  const bool band = lower != nullptr && upper != nullptr;
  std::vector<std::string> styles;
  int others = 0;
  for (const PlotStatistic& statistic : data.statistics) {
    styles.push_back(statistic_style(statistic, others));
    if (statistic.role == StatisticRole::other) ++others;
    std::string label = shortened(shown_text(statistic.name), PLOT_LEGEND_CHARACTERS);
    if (std::isfinite(statistic.grms)) label += ": " + four_digits(statistic.grms) + " grms";
    const bool edge = statistic.role == StatisticRole::envelope_min ||
                      statistic.role == StatisticRole::envelope_max;
    legend.push_back({band && edge ? std::string() : styles.back(), label});
  }

  // Layout, left to right: y-axis title, y labels, axes, legend; top to bottom: title, axes,
  // x labels, x-axis title. Each column holds the widest estimate of its texts.
  const double y_label_width = power_label_width(widest_exponent_label(axes.y));
  const double x_label_width = power_label_width(widest_exponent_label(axes.x));
  const double y_title_x = MARGIN + ASCENT * AXIS_TITLE_FONT;  // rotated: ascent to the left
  axes.left =
      std::max(y_title_x + DESCENT * AXIS_TITLE_FONT + LABEL_GAP + y_label_width + LABEL_GAP,
               MARGIN + x_label_width / 2);
  axes.left = std::ceil(axes.left);
  const double title_baseline = MARGIN + ASCENT * TITLE_FONT;
  axes.top = std::ceil(title_baseline + DESCENT * TITLE_FONT + LABEL_GAP + SUPERSCRIPT_RISE +
                       ASCENT * SUPERSCRIPT_FONT);
  // A y label is centred on its grid line: its baseline CENTRING below the line.
  constexpr double CENTRING = 0.35 * FONT;
  const double x_label_baseline = axes.bottom() +
                                  std::max(LABEL_GAP, CENTRING + DESCENT * FONT + LABEL_GAP / 2) +
                                  SUPERSCRIPT_RISE + ASCENT * SUPERSCRIPT_FONT;
  const double x_title_baseline =
      x_label_baseline + DESCENT * FONT + LABEL_GAP + ASCENT * AXIS_TITLE_FONT;

  const double legend_left =
      std::ceil(axes.right() + std::max(2 * LABEL_GAP, x_label_width / 2 + LABEL_GAP));
  const double legend_text_left = legend_left + SWATCH + 6;
  double legend_width = 0;
  for (const LegendEntry& entry : legend) {
    legend_width = std::max(legend_width, free_text_width(entry.label, FONT));
  }
  const double legend_top = axes.top + LEGEND_ROW / 2;
  const double legend_bottom = legend_top + static_cast<double>(legend.size()) * LEGEND_ROW;

  // Names and titles are free text: the right edge leaves room for their wide letters.
  const double width = std::ceil(std::max(legend_text_left + legend_width + MARGIN,
                                          axes.left + free_text_width(title, TITLE_FONT) + MARGIN));
  const double height = std::ceil(
      std::max(x_title_baseline + DESCENT * AXIS_TITLE_FONT + MARGIN, legend_bottom + MARGIN));

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + pixels(width) +
         "\" height=\"" + pixels(height) + "\" viewBox=\"0 0 " + pixels(width) + " " +
         pixels(height) + "\" font-family=\"sans-serif\" font-size=\"" + pixels(FONT) + "\">\n";
  svg += "<title>" + xml_escaped(title) + "</title>\n";
  svg +=
      "<rect width=\"" + pixels(width) + "\" height=\"" + pixels(height) + "\" fill=\"#fff\"/>\n";

  // Grids: major lines at the decades, minor ones at 2..9 times a decade.
  const bool x_minor = axes.decade_width() >= MINOR_GRID_DECADE;
  const bool y_minor = axes.decade_height() >= MINOR_GRID_DECADE;
  svg += "<g id=\"minor-grid\" stroke=\"#ebebeb\">\n";
  for (int e = axes.x.low; x_minor && e < axes.x.high; ++e) {
    for (int m = 2; m <= 9; ++m) {
      const double x = axes.x_of_exponent(e + std::log10(m));
      line(svg, x, axes.top, x, axes.bottom());
    }
  }
  for (int e = axes.y.low; y_minor && e < axes.y.high; ++e) {
    for (int m = 2; m <= 9; ++m) {
      const double y = axes.y_of_exponent(e + std::log10(m));
      line(svg, axes.left, y, axes.right(), y);
    }
  }
  svg += "</g>\n<g id=\"major-grid\" stroke=\"#bdbdbd\">\n";
  for (int e = axes.x.low + 1; e < axes.x.high; ++e) {
    line(svg, axes.x_of_exponent(e), axes.top, axes.x_of_exponent(e), axes.bottom());
  }
  for (int e = axes.y.low + 1; e < axes.y.high; ++e) {
    line(svg, axes.left, axes.y_of_exponent(e), axes.right(), axes.y_of_exponent(e));
  }
  svg += "</g>\n";

  if (band) {
    const std::string outline = band_path(axes, *lower, *upper);
    if (!outline.empty()) {
      svg += "<path id=\"envelope\"";
      svg += BAND_FILL;
      svg += " d=\"" + outline + "\"/>\n";
    }
  }

  // Curves: the narrowest columns whose path data stays within the budget.
  // Files that agree usually have the very same frequencies, bit for bit: the places and
  // columns of such a frequency axis are found once.
  std::vector<std::vector<double>> places;  // each frequency axis's
  std::vector<std::size_t> axis_of(data.curves.size());
  for (std::size_t c = 0; c < data.curves.size(); ++c) {
    if (c == 0 || !same_bits(data.curves[c].frequency, data.curves[c - 1].frequency)) {
      places.push_back(x_positions(axes, data.curves[c].frequency));
    }
    axis_of[c] = places.size() - 1;
  }
  std::vector<std::vector<double>> downs;
  for (const PlotCurve& one : data.curves) {
    downs.emplace_back(one.amplitude.size(), std::numeric_limits<double>::quiet_NaN());
  }
  std::vector<std::string> curve_paths(data.curves.size());
  for (double column_width = 1;; ++column_width) {
    std::vector<std::vector<Column>> columns;
    columns.reserve(places.size());
    for (const std::vector<double>& x : places) {
      columns.push_back(columns_of(axes, x, column_width));
    }
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < data.curves.size(); ++c) {
      const std::size_t axis = axis_of[c];
      curve_paths[c] =
          line_path(axes, columns[axis], places[axis], data.curves[c].amplitude, downs[c]);
      bytes += curve_paths[c].size();
      if (bytes > PLOT_CURVE_BYTES) break;  // these columns are too narrow
    }
    if (bytes <= PLOT_CURVE_BYTES) break;
  }
  svg += "<g id=\"curves\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
  svg += crowd ? CROWD_STYLE : R"( stroke-width="1")";
  svg += ">\n";
  for (std::size_t c = 0; c < data.curves.size(); ++c) {
    svg += "<path";
    if (!crowd) svg += " stroke=\"" + std::string(CURVE_COLOURS[c]) + "\"";
    svg += " d=\"" + curve_paths[c] + "\"><title>" + xml_escaped(data.curves[c].name) +
           "</title></path>\n";
  }
  svg += "</g>\n";

  svg +=
      "<g id=\"statistics\" fill=\"none\" stroke-linejoin=\"round\" "
      "stroke-linecap=\"round\">\n";
  for (std::size_t s = 0; s < data.statistics.size(); ++s) {
    const PlotStatistic& statistic = data.statistics[s];
    const std::vector<double> x = x_positions(axes, statistic.frequency);
    std::vector<double> down(statistic.amplitude.size(), std::numeric_limits<double>::quiet_NaN());
    svg += "<path" + styles[s] + " d=\"" +
           line_path(axes, columns_of(axes, x, 1), x, statistic.amplitude, down) + "\"><title>" +
           xml_escaped(statistic.name) + "</title></path>\n";
  }
  svg += "</g>\n";

  svg += "<rect id=\"plot-area\" x=\"" + pixels(axes.left) + "\" y=\"" + pixels(axes.top) +
         "\" width=\"" + pixels(PLOT_AREA_WIDTH) + "\" height=\"" + pixels(PLOT_AREA_HEIGHT) +
         "\" fill=\"none\" stroke=\"#000\"/>\n";

  // Tick labels: x centred under its decade, y right-aligned before it and centred on it.
  const int x_step = label_step(axes.decade_width(), x_label_width + LABEL_GAP);
  const int y_step =
      label_step(axes.decade_height(), ASCENT * SUPERSCRIPT_FONT + SUPERSCRIPT_RISE +
                                           FONT * DESCENT + CENTRING + LABEL_GAP / 2);
  svg += "<g id=\"x-labels\" text-anchor=\"middle\">\n";
  for (int e = axes.x.low; e <= axes.x.high; ++e) {
    if (labelled(e, x_step)) power_label(svg, axes.x_of_exponent(e), x_label_baseline, e);
  }
  svg += "</g>\n<g id=\"y-labels\" text-anchor=\"end\">\n";
  for (int e = axes.y.low; e <= axes.y.high; ++e) {
    if (labelled(e, y_step)) {
      power_label(svg, axes.left - LABEL_GAP, axes.y_of_exponent(e) + CENTRING, e);
    }
  }
  svg += "</g>\n";
  text(svg, axes.left + PLOT_AREA_WIDTH / 2, x_title_baseline, x_title,
       " id=\"x-title\" text-anchor=\"middle\" font-size=\"" + pixels(AXIS_TITLE_FONT) + "\"");
  const double y_middle = axes.top + PLOT_AREA_HEIGHT / 2;
  text(svg, y_title_x, y_middle, y_title,
       " id=\"y-title\" text-anchor=\"middle\" font-size=\"" + pixels(AXIS_TITLE_FONT) +
           "\" transform=\"rotate(-90 " + pixels(y_title_x) + " " + pixels(y_middle) + ")\"");

  svg += "<g id=\"legend\">\n";
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const double middle = legend_top + (static_cast<double>(i) + 0.5) * LEGEND_ROW;
    const LegendEntry& entry = legend[i];
    if (entry.swatch_style.empty()) {
      svg += "<rect x=\"" + pixels(legend_left) + "\" y=\"" + pixels(middle - 5) + "\" width=\"" +
             pixels(SWATCH) + "\" height=\"10\"";
      svg += BAND_FILL;
      svg += ENVELOPE_STYLE;
      svg += "/>\n";
    } else {
      line(svg, legend_left, middle, legend_left + SWATCH, middle, entry.swatch_style);
    }
    text(svg, legend_text_left, middle + CENTRING, entry.label);
  }
  svg += "</g>\n";
  text(svg, axes.left, title_baseline, title,
       " id=\"title\" font-size=\"" + pixels(TITLE_FONT) + "\" font-weight=\"bold\"");
  svg += "</svg>\n";
  return svg;
}

}  // namespace tellmar
