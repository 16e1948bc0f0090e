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

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Text sizes in px. Widths are estimated as characters x font size x CHARACTER_WIDTH, the
// advance of a digit in DejaVu Sans (0.636 em) rounded up; heights as ASCENT above the baseline
// and DESCENT below it. Every place below is derived from these estimates.
constexpr double FONT = 12;  // tick labels and legend
constexpr double SUPERSCRIPT_FONT = 9;
constexpr double SUPERSCRIPT_RISE = 5;
constexpr double AXIS_TITLE_FONT = 13;
constexpr double TITLE_FONT = 16;
constexpr double TITLE_LINE = 20;  // baseline to baseline
constexpr double SUBTITLE_FONT = 11;
constexpr double CHARACTER_WIDTH = 0.65;
constexpr double WIDE_CHARACTER = 1.0;  // "W" in DejaVu Sans (0.989 em), "m" (0.974 em), CJK
constexpr double CAPITAL_WIDTH = 0.8;   // "H" (0.752 em), "D" (0.770 em)
constexpr double NARROW_WIDTH = 0.42;   // "r" (0.411 em), "/" (0.337 em), " " (0.318 em)
constexpr const char* NARROW_CHARACTERS = " .,:;'!|()/-ijlftr";
constexpr std::size_t npos = std::string_view::npos;
constexpr double ASCENT = 0.9;
constexpr double DESCENT = 0.25;
// A label centred on its grid line has its baseline CENTRING below the line.
constexpr double CENTRING = 0.35 * FONT;

constexpr double MARGIN = 10;    // picture edge to the nearest text
constexpr double LABEL_GAP = 8;  // axis to its tick labels, labels to the axis title
constexpr double LEGEND_GAP = 16;
constexpr double LEGEND_ROW = 18;
constexpr double SWATCH = 30;             // length of a legend's line sample
constexpr double MINOR_GRID_DECADE = 40;  // px a decade needs for its minor lines to read
constexpr double MARKER_SPACING = 64;     // px between a statistic's markers
constexpr double MARKER_SIZE = 4.2;       // px from a marker's centre to its corners
constexpr std::size_t MARKED_LINES = 8;   // more statistics go without markers
constexpr double CLIP_MARGIN = 4;         // px beyond the frame that lines may reach
constexpr double FAR = 1e6;               // px beyond the axes where places are cut off

// Curves are light and muted; statistics dark and saturated, in hues the curves never take, so
// that a statistic never reads as a curve (no red, no black among the curves).
constexpr std::array<std::string_view, PLOT_NAMED_CURVES> CURVE_COLOURS = {
    "#8fb8de", "#f5b97f", "#9fd49a", "#c9a8e0", "#e8a7c8",
    "#c4a484", "#9ed8db", "#d8d27a", "#b4b4b4", "#a8b6e0"};
// Many curves overlap: each is faint, so that where they crowd the grey deepens.
constexpr std::string_view CROWD_STROKE =
    R"( stroke="#808080" stroke-opacity=".2" stroke-width=".6")";
constexpr std::string_view CROWD_SWATCH = "#b8b8b8";
constexpr std::string_view ENVELOPE_FILL = R"( fill="#bcd4ec" fill-opacity=".6")";
constexpr std::string_view CROWD_FILL = R"( fill="#a0a0a0" fill-opacity=".45")";
constexpr std::string_view FRAME_STROKE = "#000";

enum class Marker { none, circle, square, diamond, up, down };

struct LineStyle {
  std::string_view colour;
  double width;
  Marker marker;
  std::string_view dash;
};

// Each statistic: a colour, a width and markers spaced along it, so that even on jagged data
// (where a dash pattern runs solid) two statistics stay apart; each line also stands on a white
// halo that lifts it from the curves beneath.
constexpr LineStyle MEAN_STYLE = {"#0b3d91", 2.6, Marker::none, ""};
constexpr LineStyle LOG_MEAN_STYLE = {"#00838f", 2, Marker::square, ""};
constexpr LineStyle MEDIAN_STYLE = {"#2e7d32", 2, Marker::diamond, ""};
constexpr std::array<LineStyle, 4> PERCENTILE_STYLES = {
    LineStyle{"#6a1b9a", 2, Marker::up, ""}, LineStyle{"#8c6d00", 2, Marker::down, ""},
    LineStyle{"#ad1457", 2, Marker::square, ""}, LineStyle{"#37474f", 2, Marker::diamond, ""}};
constexpr LineStyle LIMIT_STYLE = {"#d32f2f", 2.2, Marker::circle, ""};
constexpr LineStyle MIN_STYLE = {"#5d4037", 1.6, Marker::down, ""};
constexpr LineStyle MAX_STYLE = {"#5d4037", 1.6, Marker::up, ""};
constexpr LineStyle SPECIFICATION_STYLE = {"#000", 3, Marker::none, ""};
constexpr std::array<LineStyle, 2> TOLERANCE_STYLES = {LineStyle{"#000", 1.3, Marker::none, "10 5"},
                                                       LineStyle{"#555", 1.3, Marker::none, "3 4"}};
constexpr double HALO = 2.4;  // px of white around a line, both sides together

std::string stroke_of(const LineStyle& style) {
  std::string attributes = " stroke=\"";
  attributes += style.colour;
  attributes += "\" stroke-width=\"" + pixels(style.width) + "\"";
  if (!style.dash.empty()) {
    attributes += " stroke-dasharray=\"";
    attributes += style.dash;
    attributes += '"';
  }
  return attributes;
}

double text_width(std::string_view shown, double font) {
  return character_count(shown) * font * CHARACTER_WIDTH;
}

// The room free text (names, titles) may take: "m", "w", "M", "W" and every character past
// ASCII counted as wide, other capitals between, spaces, stops and thin letters narrow.
double free_text_width(std::string_view shown, double font) {
  double width = 0;
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xc0U) == 0x80) continue;  // a UTF-8 continuation byte
    const bool wide = byte >= 0x80 || c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '@';
    const bool capital = c >= 'A' && c <= 'Z';
    const bool narrow = byte != 0 && std::string_view(NARROW_CHARACTERS).find(c) != npos;
    width += font * (wide      ? WIDE_CHARACTER
                     : capital ? CAPITAL_WIDTH
                     : narrow  ? NARROW_WIDTH
                               : CHARACTER_WIDTH);
  }
  return width;
}

// `shown` cut in the middle until its free width fits `room`.
std::string fitted(const std::string& shown, double room, double font) {
  int limit = character_count(shown);
  std::string cut = shown;
  while (limit > 3 && free_text_width(cut, font) > room) cut = shortened(shown, --limit);
  return cut;
}

double power_of_ten(int exponent) { return std::pow(10.0, exponent); }

// Byte offset just past `characters` characters of `shown`.
std::size_t prefix_bytes(std::string_view shown, int characters) {
  int count = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if ((static_cast<unsigned char>(shown[i]) & 0xc0U) != 0x80 && count++ == characters) return i;
  }
  return shown.size();
}

// The title in lines of at most `room` px, broken at spaces (a word too long for a line is
// broken where it must); at most PLOT_TITLE_LINES, the last shortened in the middle when the
// title goes on.
std::vector<std::string> wrapped(const std::string& shown, double room, double font) {
  std::vector<std::string> lines;
  std::string_view rest = shown;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) break;
    if (static_cast<int>(lines.size()) == PLOT_TITLE_LINES - 1) {
      lines.push_back(fitted(std::string(rest), room, font));
      break;
    }
    // the most characters that fit, then back to the last space among them
    std::size_t fits = 0;
    for (int characters = 1;; ++characters) {
      const std::size_t bytes = prefix_bytes(rest, characters);
      if (free_text_width(rest.substr(0, bytes), font) > room) break;
      fits = bytes;
      if (bytes == rest.size()) break;
    }
    if (fits == 0) fits = prefix_bytes(rest, 1);  // requires room for one character
    std::size_t cut = fits;
    if (fits < rest.size() && rest[fits] != ' ') {
      const std::size_t space = rest.substr(0, fits).rfind(' ');
      if (space != std::string_view::npos && space > 0) cut = space;
    }
    std::string_view line = rest.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.emplace_back(line);
    rest.remove_prefix(cut);
  }
  return lines;
}

// One log axis from the decade `low` to `high` (exponents, high > low), laid from pixel
// `start` to `end` (end < start for the PSD axis, which rises up the picture).
struct Scale {
  double low;
  double high;
  double start;
  double end;

  [[nodiscard]] double at(double exponent) const {
    const double place = start + (exponent - low) / (high - low) * (end - start);
    // a value far off the axes is cut off FAR px beyond them, where the clip hides it anyway
    return std::clamp(place, std::min(start, end) - FAR, std::max(start, end) + FAR);
  }
  [[nodiscard]] double of(double value) const { return at(std::log10(value)); }
  [[nodiscard]] double pixels_per_decade() const { return std::fabs(end - start) / (high - low); }
};

struct Axes {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  Scale x{};
  Scale y{};

  [[nodiscard]] double x_of(double frequency) const { return x.of(frequency); }
  [[nodiscard]] double y_of(double amplitude) const { return y.of(amplitude); }
};

// "%.Ng" without the locale, trailing zeros kept: 7.1 at 3 -> "7.10", 1234567 -> "1.23e+06".
std::string significant(double value, int digits) {
  std::array<char, 48> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                              std::chars_format::scientific, digits - 1);
  std::string scientific(buffer.data(), result.ptr);
  const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
  if (exponent < -3 || exponent >= 5) return scientific;
  result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                         std::chars_format::fixed, std::max(0, digits - 1 - exponent));
  return {buffer.data(), result.ptr};
}

// A tick label: `text`, with `raised` as a superscript after it when not empty.
struct Label {
  double exponent;  // log10 of the value it stands at
  std::string text;
  std::string raised;
};

double label_width(const Label& label) {
  return text_width(label.text, FONT) + text_width(label.raised, SUPERSCRIPT_FONT);
}

// m x 10^e as people write it on a frequency axis: 2, 1 -> "20"; 5, -2 -> "0.05"; far from 1
// as a power: 1, 9 -> "10" raised "9", 2, 9 -> "2×10" raised "9".
Label plain_label(int mantissa, int exponent) {
  const double at = exponent + std::log10(mantissa);
  if (exponent >= 0 && exponent <= 6) {
    return {at, std::to_string(mantissa) + std::string(static_cast<std::size_t>(exponent), '0'),
            ""};
  }
  if (exponent < 0 && exponent >= -6) {
    return {
        at,
        "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + std::to_string(mantissa),
        ""};
  }
  return {at, mantissa == 1 ? "10" : std::to_string(mantissa) + "\u00d710",
          std::to_string(exponent)};
}

Label power_label(int mantissa, int exponent) {
  return {exponent + std::log10(mantissa),
          mantissa == 1 ? "10" : std::to_string(mantissa) + "\u00d710", std::to_string(exponent)};
}

// The labels of an axis from `scale`: at 1, 2 and 5 times each decade when `one_two_five`
// and there is room between them, else at the decades, every `step`-th one when they are
// crowded. `plain`: numbers as on a frequency axis, else powers of ten; `across`: labels stand
// side by side (the x axis), else one above the other. An axis holding fewer than two of them
// gets its two ends labelled instead.
std::vector<Label> axis_labels(const Scale& scale, bool one_two_five, bool plain, bool across) {
  const auto make = [&](int mantissa, int exponent) {
    return plain ? plain_label(mantissa, exponent) : power_label(mantissa, exponent);
  };
  const double slack = 1e-9 * (scale.high - scale.low);
  const auto inside = [&](double exponent) {
    return exponent >= scale.low - slack && exponent <= scale.high + slack;
  };
  const auto first = static_cast<int>(std::floor(scale.low));
  const auto last = static_cast<int>(std::ceil(scale.high));
  const auto size = [&](const Label& label) {
    // across: labels side by side need their width; stacked, their height
    return across ? label_width(label) : ASCENT * FONT + SUPERSCRIPT_RISE + DESCENT * FONT;
  };
  const double decade = scale.pixels_per_decade();
  std::vector<Label> labels;
  double widest = 0;
  for (const int e : {first, last}) widest = std::max(widest, size(make(5, e)));
  if (one_two_five && std::log10(2.0) * decade >= widest + 2 * LABEL_GAP) {
    for (int e = first; e <= last; ++e) {
      for (const int m : {1, 2, 5}) {
        if (inside(e + std::log10(m))) labels.push_back(make(m, e));
      }
    }
  } else {
    widest = std::max(size(make(1, first)), size(make(1, last)));
    const int step = std::max(1, static_cast<int>(std::ceil((widest + 2 * LABEL_GAP) / decade)));
    for (int e = first; e <= last; ++e) {
      if (e % step == 0 && inside(e)) labels.push_back(make(1, e));
    }
  }
  if (labels.size() < 2) {
    // a narrow axis: its ends, in three digits or as many more as tell them apart
    labels.clear();
    const double low = std::pow(10.0, scale.low);
    const double high = std::pow(10.0, scale.high);
    int digits = 3;
    while (digits < 17 && significant(low, digits) == significant(high, digits)) ++digits;
    labels.push_back({scale.low, significant(low, digits), ""});
    labels.push_back({scale.high, significant(high, digits), ""});
  }
  return labels;
}

void label_text(std::string& svg, double x, double y, const Label& label) {
  svg += "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\">" + xml_escaped(label.text);
  if (!label.raised.empty()) {
    svg += "<tspan dy=\"-" + pixels(SUPERSCRIPT_RISE) + "\" font-size=\"" +
           pixels(SUPERSCRIPT_FONT) + "\">" + label.raised + "</tspan>";
  }
  svg += "</text>\n";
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
    x[i] = drawable(frequency[i]) ? axes.x_of(frequency[i]) : NOT_A_NUMBER;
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
std::string band_path(const Axes& axes, const PlotBand& band) {
  const std::size_t count = std::min({band.lower.size(), band.upper.size(), band.frequency.size()});
  // The band exists where both edges do; elsewhere its place across is no number.
  std::vector<double> x = x_positions(axes, band.frequency.first(count));
  for (std::size_t i = 0; i < count; ++i) {
    if (!drawable(band.upper[i]) || !drawable(band.lower[i])) x[i] = NOT_A_NUMBER;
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
      top = std::max(top, band.upper[i]);
      bottom = std::min(bottom, band.lower[i]);
    }
    run.push_back({x[column.first], x[column.last], axes.y_of(top), axes.y_of(bottom)});
  }
  close_run();
  return path.finish();
}

// One marker's outline around (x, y).
void add_marker(Polyline& path, Marker marker, double x, double y) {
  constexpr double R = MARKER_SIZE;
  struct Corner {
    double dx, dy;
  };
  std::vector<Corner> corners;
  switch (marker) {
    case Marker::none:
      return;
    case Marker::circle:  // an octagon, round enough at this size
      for (int i = 0; i < 8; ++i) {
        const double angle = (i + 0.5) * std::acos(-1.0) / 4;
        corners.push_back({R * std::cos(angle), R * std::sin(angle)});
      }
      break;
    case Marker::square:
      corners = {{-0.85 * R, -0.85 * R},
                 {0.85 * R, -0.85 * R},
                 {0.85 * R, 0.85 * R},
                 {-0.85 * R, 0.85 * R}};
      break;
    case Marker::diamond:
      corners = {{0, -1.2 * R}, {R, 0}, {0, 1.2 * R}, {-R, 0}};
      break;
    case Marker::up:
      corners = {{0, -1.15 * R}, {R, 0.75 * R}, {-R, 0.75 * R}};
      break;
    case Marker::down:
      corners = {{0, 1.15 * R}, {R, -0.75 * R}, {-R, -0.75 * R}};
      break;
  }
  path.move_to(x + corners[0].dx, y + corners[0].dy);
  for (std::size_t i = 1; i < corners.size(); ++i) {
    path.line_to(x + corners[i].dx, y + corners[i].dy);
  }
  path.close();
}

// Markers along a line every MARKER_SPACING px from `offset`: each on the drawable point
// nearest its place across (within a quarter of the spacing), so that it lies on the line.
std::string marker_path(const Axes& axes, std::span<const double> x,
                        std::span<const double> amplitude, Marker marker, double offset) {
  const double first = axes.left + offset;
  if (marker == Marker::none || first >= axes.right) return {};
  const auto slots = static_cast<std::size_t>((axes.right - first) / MARKER_SPACING) + 1;
  std::vector<std::size_t> nearest(slots, x.size());
  const std::size_t count = std::min(x.size(), amplitude.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(x[i]) || !drawable(amplitude[i]) || x[i] < first || x[i] > axes.right) {
      continue;
    }
    const double slot = std::round((x[i] - first) / MARKER_SPACING);
    const auto s = static_cast<std::size_t>(slot);
    const double distance = std::fabs(x[i] - (first + slot * MARKER_SPACING));
    if (s >= slots || distance > MARKER_SPACING / 4) continue;
    if (nearest[s] == x.size() ||
        distance < std::fabs(x[nearest[s]] - (first + slot * MARKER_SPACING))) {
      nearest[s] = i;
    }
  }
  Polyline path;
  for (const std::size_t i : nearest) {
    if (i == x.size()) continue;
    const double y = axes.y_of(amplitude[i]);
    if (y < axes.top || y > axes.bottom) continue;
    add_marker(path, marker, x[i], y);
  }
  return path.finish();
}

// The path data of a specification-like line: every drawable point, joined in order, broken
// where one cannot be drawn; `factor` scales every value.
std::string straight_path(const Axes& axes, std::span<const double> frequency,
                          std::span<const double> amplitude, double factor) {
  Polyline path;
  bool in_run = false;
  const std::size_t count = std::min(frequency.size(), amplitude.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double value = amplitude[i] * factor;
    if (!drawable(frequency[i]) || !drawable(value)) {
      in_run = false;
      continue;
    }
    if (in_run) {
      path.line_to(axes.x_of(frequency[i]), axes.y_of(value));
    } else {
      path.move_to(axes.x_of(frequency[i]), axes.y_of(value));
      in_run = true;
    }
  }
  return path.finish();
}

double decibel_factor(double decibels) { return std::pow(10.0, decibels / 10); }

// 3 -> "±3 dB", 1.5 -> "±1.5 dB": the shortest text of the value.
std::string tolerance_label(double decibels) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), decibels);
  return "\u00b1" + std::string(buffer.data(), result.ptr) + " dB";
}

struct LegendEntry {
  std::string label;        // shown text
  LineStyle line{};         // with a colour: a line sample (and its marker)
  std::string_view fill{};  // else with a fill: a band sample; neither: text alone
};

// Whether a line has a point to draw; one without is neither drawn nor listed.
bool any_drawable(std::span<const double> frequency, std::span<const double> values) {
  const std::size_t count = std::min(frequency.size(), values.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (drawable(frequency[i]) && drawable(values[i])) return true;
  }
  return false;
}

const PlotStatistic* find_role(const PlotData& data, StatisticRole role) {
  for (const PlotStatistic& statistic : data.statistics) {
    if (statistic.role == role && any_drawable(statistic.frequency, statistic.amplitude)) {
      return &statistic;
    }
  }
  return nullptr;
}

// Lowest and highest drawable value and frequency of what is drawn.
struct Extent {
  double low_frequency = HUGE_VAL;
  double high_frequency = -HUGE_VAL;
  double low_value = HUGE_VAL;
  double high_value = -HUGE_VAL;

  void take(std::span<const double> frequency, std::span<const double> values, double factor = 1) {
    const std::size_t count = std::min(frequency.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
      const double value = values[i] * factor;
      if (!drawable(frequency[i]) || !drawable(value)) continue;
      low_frequency = std::min(low_frequency, frequency[i]);
      high_frequency = std::max(high_frequency, frequency[i]);
      low_value = std::min(low_value, value);
      high_value = std::max(high_value, value);
    }
  }
};

PlotLimits axis_limits(PlotLimits given, double smallest, double largest, double least_decades,
                       PlotLimits fallback) {
  if (drawable(given.low) && drawable(given.high) && given.low < given.high) return given;
  if (!(smallest <= largest)) return fallback;  // nothing drawable
  return fitted_axis(smallest, largest, least_decades);
}

// The largest 1, 2 or 5 times a power of ten at most `value` (`above` false), or the smallest
// at least `value` (`above` true); `strictly`: not `value` itself.
double one_two_five(double value, bool above, bool strictly) {
  const int decade = static_cast<int>(std::floor(std::log10(value)));
  double best = above ? HUGE_VAL : 0;
  for (int e = decade - 1; e <= decade + 1; ++e) {
    for (const int m : {1, 2, 5}) {
      const double candidate = m * power_of_ten(e);
      const bool same = std::fabs(candidate - value) <= 1e-12 * value;
      if (strictly && same) continue;
      if (above && (candidate >= value || same)) best = std::min(best, same ? value : candidate);
      if (!above && (candidate <= value || same)) best = std::max(best, same ? value : candidate);
    }
  }
  return best;
}

}  // namespace

PlotLimits fitted_axis(double smallest, double largest, double least_decades) {
  // requires drawable values in order
  assert(drawable(smallest) && drawable(largest) && smallest <= largest);
  double low = std::log10(smallest);
  double high = std::log10(largest);
  if (high - low < least_decades) {
    const double middle = (low + high) / 2;
    low = middle - least_decades / 2;
    high = middle + least_decades / 2;
  }
  if (high - low <= 0) {
    // one value alone: 100 -> 50, 200; 30 -> 20, 50
    return {one_two_five(smallest, false, true), one_two_five(largest, true, true)};
  }
  const double span = high - low;
  PlotLimits limits{std::pow(10.0, low), std::pow(10.0, high)};
  const double below = one_two_five(limits.low, false, false);
  if (std::log10(limits.low / below) <= span / 10 * (1 + 1e-12)) limits.low = below;
  const double above = one_two_five(limits.high, true, false);
  if (std::log10(above / limits.high) <= span / 10 * (1 + 1e-12)) limits.high = above;
  return limits;
}

std::string rms_unit(std::string_view units) {
  for (const std::string_view square : {std::string_view("\u00b2/Hz"), std::string_view("^2/Hz")}) {
    if (units.size() <= square.size() || units.substr(units.size() - square.size()) != square) {
      continue;
    }
    std::string_view quantity = units.substr(0, units.size() - square.size());
    if (quantity.size() >= 2 && quantity.front() == '(' && quantity.back() == ')') {
      quantity = quantity.substr(1, quantity.size() - 2);
    }
    if (quantity == "g") return "grms";
    if (!quantity.empty()) return std::string(quantity) + " rms";
  }
  return "rms";
}

std::string psd_axis_title(std::string_view units) {
  const bool parentheses = units.find_first_of("()") != std::string_view::npos;
  return std::string(parentheses ? "PSD [" : "PSD (") + std::string(units) +
         (parentheses ? "]" : ")");
}

std::string rms_text(double rms, std::string_view unit) {
  return significant(rms, 3) + " " + std::string(unit);
}

std::string plot_svg(const PlotData& data) {
  const double width = std::clamp(data.width, PLOT_MIN_WIDTH, PLOT_MAX_SIDE);
  const double height = std::clamp(data.height, PLOT_MIN_HEIGHT, PLOT_MAX_SIDE);
  const std::string unit = rms_unit(data.units);

  // What is drawn, and what the legend says of it.
  const PlotStatistic* lower = find_role(data, StatisticRole::envelope_min);
  const PlotStatistic* upper = find_role(data, StatisticRole::envelope_max);
  const bool envelope = lower != nullptr && upper != nullptr;
  struct DrawnStatistic {
    const PlotStatistic* statistic;
    LineStyle style;
  };
  std::vector<DrawnStatistic> lines;
  int percentiles = 0;
  for (const PlotStatistic& statistic : data.statistics) {
    if (!any_drawable(statistic.frequency, statistic.amplitude)) continue;
    LineStyle style = MEAN_STYLE;
    switch (statistic.role) {
      case StatisticRole::envelope_min:
      case StatisticRole::envelope_max:
        if (envelope) continue;
        style = statistic.role == StatisticRole::envelope_min ? MIN_STYLE : MAX_STYLE;
        break;
      case StatisticRole::mean:
        break;
      case StatisticRole::log_mean:
        style = LOG_MEAN_STYLE;
        break;
      case StatisticRole::median:
        style = MEDIAN_STYLE;
        break;
      case StatisticRole::percentile:
        style =
            PERCENTILE_STYLES[static_cast<std::size_t>(percentiles++) % PERCENTILE_STYLES.size()];
        break;
      case StatisticRole::tolerance_limit:
        style = LIMIT_STYLE;
        break;
    }
    lines.push_back({&statistic, style});
  }
  std::vector<PlotBand> bands;
  if (envelope) {
    std::string label = "min-max";
    if (std::isfinite(lower->rms) && std::isfinite(upper->rms)) {
      label += ": " + significant(lower->rms, 3) + " to " + rms_text(upper->rms, unit);
    }
    bands.push_back({label, upper->frequency, lower->amplitude, upper->amplitude});
  }
  for (const PlotBand& band : data.bands) {
    if (any_drawable(band.frequency, band.lower) && any_drawable(band.frequency, band.upper)) {
      bands.push_back(band);
    }
  }
  const auto band_fill = [&](std::size_t b) {
    return envelope && b == 0 ? ENVELOPE_FILL : CROWD_FILL;
  };

  std::vector<LegendEntry> legend;
  for (const PlotSpecification& specification : data.specifications) {
    std::string label = "specification";
    if (std::isfinite(specification.rms)) label += ": " + rms_text(specification.rms, unit);
    legend.push_back({label, SPECIFICATION_STYLE});
    for (std::size_t t = 0; t < specification.tolerance_db.size(); ++t) {
      legend.push_back({tolerance_label(specification.tolerance_db[t]),
                        TOLERANCE_STYLES[t % TOLERANCE_STYLES.size()]});
    }
  }
  for (const DrawnStatistic& drawn : lines) {
    std::string label = shown_text(drawn.statistic->name);
    if (std::isfinite(drawn.statistic->rms)) label += ": " + rms_text(drawn.statistic->rms, unit);
    legend.push_back({label, drawn.style});
  }
  for (std::size_t b = 0; b < bands.size(); ++b) {
    legend.push_back({shown_text(bands[b].label), {}, band_fill(b)});
  }
  const std::size_t fixed_entries = legend.size();
  bool named = data.curves.size() <= PLOT_NAMED_CURVES;

  // Layout, top to bottom: title, subtitle, axes, x labels, x-axis title; left to right: y-axis
  // title, y labels, axes, legend.
  const double text_room = width - 2 * MARGIN;
  const std::vector<std::string> title_lines =
      wrapped(shown_text(data.title), text_room, TITLE_FONT);
  double text_bottom = MARGIN - LABEL_GAP / 2;
  std::vector<double> title_baselines;
  for (std::size_t i = 0; i < title_lines.size(); ++i) {
    title_baselines.push_back(MARGIN + ASCENT * TITLE_FONT + static_cast<double>(i) * TITLE_LINE);
    text_bottom = title_baselines.back() + DESCENT * TITLE_FONT;
  }
  const std::string subtitle = fitted(shown_text(data.subtitle), text_room, SUBTITLE_FONT);
  double subtitle_baseline = 0;
  if (!subtitle.empty()) {
    subtitle_baseline = std::max(text_bottom, MARGIN) + 4 + ASCENT * SUBTITLE_FONT;
    text_bottom = subtitle_baseline + DESCENT * SUBTITLE_FONT;
  }
  Axes axes;
  // the top y label's superscript reaches 9 px above its line
  axes.top =
      std::ceil(text_bottom + LABEL_GAP + SUPERSCRIPT_RISE + ASCENT * SUPERSCRIPT_FONT - CENTRING);
  const double x_label_height =
      std::max(ASCENT * FONT, SUPERSCRIPT_RISE + ASCENT * SUPERSCRIPT_FONT);
  const double below_axes = LABEL_GAP + x_label_height + DESCENT * FONT + LABEL_GAP +
                            ASCENT * AXIS_TITLE_FONT + DESCENT * AXIS_TITLE_FONT + MARGIN;
  axes.bottom = std::floor(height - below_axes);
  const double x_label_baseline = axes.bottom + LABEL_GAP + x_label_height;
  const double x_title_baseline =
      x_label_baseline + DESCENT * FONT + LABEL_GAP + ASCENT * AXIS_TITLE_FONT;

  // The legend: its rows from the axes' top down to the picture's bottom edge. When they do
  // not fit, the named curves share one entry, then the last rows give way to a count.
  const auto rows = static_cast<std::size_t>(
      std::max(1.0, std::floor((height - MARGIN - axes.top) / LEGEND_ROW)));
  if (named && fixed_entries + data.curves.size() > rows) named = false;
  if (named) {
    for (std::size_t c = 0; c < data.curves.size(); ++c) {
      if (!any_drawable(data.curves[c].frequency, data.curves[c].amplitude)) continue;
      legend.push_back(
          {shown_text(data.curves[c].name), {CURVE_COLOURS[c], 1.2, Marker::none, ""}});
    }
  } else if (!data.curves.empty()) {
    legend.push_back(
        {std::to_string(data.curves.size()) + " curves", {CROWD_SWATCH, 1.2, Marker::none, ""}});
  }
  if (legend.size() > rows) {
    const std::size_t left_out = legend.size() - (rows - 1);
    legend.resize(rows - 1);
    legend.push_back({"+ " + std::to_string(left_out) + " more"});
  }
  double legend_room = 0;
  for (LegendEntry& entry : legend) {
    entry.label = shortened(entry.label, PLOT_LEGEND_CHARACTERS);
    legend_room = std::max(legend_room, free_text_width(entry.label, FONT));
  }
  // at most 0.45 of the width, so that the axes keep the larger part of a small picture
  legend_room = std::min(legend_room, 0.45 * width - SWATCH - 6 - MARGIN);
  for (LegendEntry& entry : legend) entry.label = fitted(entry.label, legend_room, FONT);
  const double legend_left = std::floor(width - MARGIN - legend_room - 6 - SWATCH);

  // Axis limits, then the labels that the axes' sizes allow.
  Extent extent;
  for (const PlotCurve& one : data.curves) extent.take(one.frequency, one.amplitude);
  for (const PlotBand& band : bands) {
    extent.take(band.frequency, band.lower);
    extent.take(band.frequency, band.upper);
  }
  for (const DrawnStatistic& drawn : lines) {
    extent.take(drawn.statistic->frequency, drawn.statistic->amplitude);
  }
  for (const PlotSpecification& specification : data.specifications) {
    double widest = 0;
    for (const double decibels : specification.tolerance_db) widest = std::max(widest, decibels);
    extent.take(specification.frequency, specification.amplitude, decibel_factor(widest));
    extent.take(specification.frequency, specification.amplitude, decibel_factor(-widest));
  }
  const PlotLimits x_limits =
      axis_limits(data.x_limits, extent.low_frequency, extent.high_frequency, 0, {10, 1e4});
  const PlotLimits y_limits =
      axis_limits(data.y_limits, extent.low_value, extent.high_value, 1, {1e-3, 1});
  axes.y = {std::log10(y_limits.low), std::log10(y_limits.high), axes.bottom, axes.top};
  const std::vector<Label> y_labels =
      axis_labels(axes.y, axes.y.high - axes.y.low < 2, false, false);
  double y_label_width = 0;
  for (const Label& label : y_labels) y_label_width = std::max(y_label_width, label_width(label));
  const double y_title_x = MARGIN + ASCENT * AXIS_TITLE_FONT;  // rotated: ascent to the left
  axes.left = std::ceil(std::max(
      y_title_x + DESCENT * AXIS_TITLE_FONT + LABEL_GAP + y_label_width + LABEL_GAP, 3 * MARGIN));
  // room for half the widest x label ("0.0005") right of the axes
  axes.right = std::floor(legend_left - LEGEND_GAP - text_width("0.0005", FONT) / 2);
  axes.x = {std::log10(x_limits.low), std::log10(x_limits.high), axes.left, axes.right};
  const std::vector<Label> x_labels = axis_labels(axes.x, true, true, true);

  const std::string y_title =
      fitted(shown_text(psd_axis_title(data.units)), axes.bottom - axes.top, AXIS_TITLE_FONT);
  const std::string x_title = "Frequency (Hz)";

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + pixels(width) +
         "\" height=\"" + pixels(height) + "\" viewBox=\"0 0 " + pixels(width) + " " +
         pixels(height) + "\" font-family=\"sans-serif\" font-size=\"" + pixels(FONT) + "\">\n";
  svg += "<title>" + xml_escaped(shortened(shown_text(data.title), 1000)) + "</title>\n";
  svg +=
      "<rect width=\"" + pixels(width) + "\" height=\"" + pixels(height) + "\" fill=\"#fff\"/>\n";
  const double area_width = axes.right - axes.left;
  const double area_height = axes.bottom - axes.top;
  const std::string area = "x=\"" + pixels(axes.left) + "\" y=\"" + pixels(axes.top) +
                           "\" width=\"" + pixels(area_width) + "\" height=\"" +
                           pixels(area_height) + "\"";
  // What is drawn is cut off a little outside the frame, so that a line along an end of an
  // axis (the highest value) shows whole.
  svg += "<clipPath id=\"plot-clip\"><rect x=\"" + pixels(axes.left - CLIP_MARGIN) + "\" y=\"" +
         pixels(axes.top - CLIP_MARGIN) + "\" width=\"" + pixels(area_width + 2 * CLIP_MARGIN) +
         "\" height=\"" + pixels(area_height + 2 * CLIP_MARGIN) + "\"/></clipPath>\n";

  // Grids, under everything: major lines at the labels, minor ones at the other integers
  // times a decade where decades are wide enough for them to read.
  svg += "<g id=\"minor-grid\" stroke=\"#ececec\">\n";
  const auto labelled = [](const std::vector<Label>& labels, double exponent) {
    return std::any_of(labels.begin(), labels.end(), [&](const Label& label) {
      return std::fabs(label.exponent - exponent) < 1e-9;
    });
  };
  const auto minor_lines = [&](const Scale& scale, const std::vector<Label>& labels,
                               bool vertical) {
    if (scale.pixels_per_decade() < MINOR_GRID_DECADE) return;
    for (auto e = static_cast<int>(std::floor(scale.low)); e < scale.high; ++e) {
      for (int m = 1; m <= 9; ++m) {
        const double exponent = e + std::log10(m);
        if (exponent <= scale.low || exponent >= scale.high || labelled(labels, exponent)) {
          continue;
        }
        const double at = scale.at(exponent);
        if (vertical) {
          line(svg, at, axes.top, at, axes.bottom);
        } else {
          line(svg, axes.left, at, axes.right, at);
        }
      }
    }
  };
  minor_lines(axes.x, x_labels, true);
  minor_lines(axes.y, y_labels, false);
  svg += "</g>\n<g id=\"major-grid\" stroke=\"#c8c8c8\">\n";
  for (const Label& label : x_labels) {
    const double x = axes.x.at(label.exponent);
    line(svg, x, axes.top, x, axes.bottom);
  }
  for (const Label& label : y_labels) {
    const double y = axes.y.at(label.exponent);
    line(svg, axes.left, y, axes.right, y);
  }
  svg += "</g>\n";
  svg += "<rect id=\"plot-area\" " + area + " fill=\"none\" stroke=\"";
  svg += FRAME_STROKE;
  svg += "\"/>\n";

  svg += "<g clip-path=\"url(#plot-clip)\">\n";
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const std::string outline = band_path(axes, bands[b]);
    if (outline.empty()) continue;
    svg += "<path id=\"";
    svg += envelope && b == 0 ? "envelope" : "band-" + std::to_string(b + (envelope ? 0 : 1));
    svg += "\"";
    svg += band_fill(b);
    svg += " d=\"" + outline + "\"><title>" + xml_escaped(bands[b].label) + "</title></path>\n";
  }

  // Curves and statistics: the narrowest columns whose path data stays within the budget
  // (a statistic counts twice, for its halo). Files that agree usually have the very same
  // frequencies, bit for bit: the places and columns of such a frequency axis are found once.
  std::vector<std::vector<double>> places;  // each frequency axis's
  std::vector<std::size_t> axis_of(data.curves.size());
  for (std::size_t c = 0; c < data.curves.size(); ++c) {
    if (c == 0 || !same_bits(data.curves[c].frequency, data.curves[c - 1].frequency)) {
      places.push_back(x_positions(axes, data.curves[c].frequency));
    }
    axis_of[c] = places.size() - 1;
  }
  std::vector<std::vector<double>> downs;
  for (const PlotCurve& one : data.curves) downs.emplace_back(one.amplitude.size(), NOT_A_NUMBER);
  std::vector<std::vector<double>> statistic_places;
  std::vector<std::vector<double>> statistic_downs;
  for (const DrawnStatistic& drawn : lines) {
    statistic_places.push_back(x_positions(axes, drawn.statistic->frequency));
    statistic_downs.emplace_back(drawn.statistic->amplitude.size(), NOT_A_NUMBER);
  }
  std::vector<std::string> curve_paths(data.curves.size());
  std::vector<std::string> statistic_paths(lines.size());
  // The first width to try: curves on one axis take about as many bytes each, so the first
  // one drawn at single pixels foretells them all (with a tenth to spare). At full capacity
  // (bench/make_bench_data.py 400 x 2000, --curves all) this skips drawing half the curves at a
  // width that cannot hold them all: 596 to 542 million instructions.
  double column_width = 1;
  if (!data.curves.empty()) {
    const std::string first = line_path(axes, columns_of(axes, places[0], 1), places[0],
                                        data.curves[0].amplitude, downs[0]);
    const double foreseen = 1.1 * static_cast<double>(first.size() * data.curves.size());
    column_width = std::max(1.0, std::ceil(foreseen / static_cast<double>(PLOT_LINE_BYTES)));
  }
  for (;;) {
    std::size_t bytes = 0;
    for (std::size_t s = 0; s < lines.size() && bytes <= PLOT_LINE_BYTES; ++s) {
      const std::vector<double>& x = statistic_places[s];
      statistic_paths[s] = line_path(axes, columns_of(axes, x, column_width), x,
                                     lines[s].statistic->amplitude, statistic_downs[s]);
      bytes += 2 * statistic_paths[s].size();
    }
    std::vector<std::vector<Column>> columns;
    columns.reserve(places.size());
    for (const std::vector<double>& x : places) {
      columns.push_back(columns_of(axes, x, column_width));
    }
    for (std::size_t c = 0; c < data.curves.size() && bytes <= PLOT_LINE_BYTES; ++c) {
      const std::size_t axis = axis_of[c];
      curve_paths[c] =
          line_path(axes, columns[axis], places[axis], data.curves[c].amplitude, downs[c]);
      bytes += curve_paths[c].size();
    }
    if (bytes <= PLOT_LINE_BYTES) break;  // else these columns are too narrow
    ++column_width;
  }
  svg += "<g id=\"curves\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
  if (!named) {
    svg += CROWD_STROKE;
  } else {
    svg += " stroke-width=\"1.2\"";
  }
  svg += ">\n";
  for (std::size_t c = 0; c < data.curves.size(); ++c) {
    svg += "<path";
    if (named) {
      svg += " stroke=\"";
      svg += CURVE_COLOURS[c];
      svg += "\"";
    }
    svg += " d=\"" + curve_paths[c] + "\"><title>" + xml_escaped(data.curves[c].name) +
           "</title></path>\n";
  }
  svg += "</g>\n";

  // Statistics: white halos first, so that a line crossing another is not cut, then the lines
  // and their markers.
  std::vector<std::string> specification_paths;
  for (const PlotSpecification& specification : data.specifications) {
    specification_paths.push_back(
        straight_path(axes, specification.frequency, specification.amplitude, 1));
  }
  svg +=
      "<g id=\"halos\" fill=\"none\" stroke=\"#fff\" stroke-opacity=\".85\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  for (std::size_t s = 0; s < lines.size(); ++s) {
    svg += "<path stroke-width=\"" + pixels(lines[s].style.width + HALO) + "\" d=\"" +
           statistic_paths[s] + "\"/>\n";
  }
  for (const std::string& path : specification_paths) {
    svg += "<path stroke-width=\"" + pixels(SPECIFICATION_STYLE.width + HALO) + "\" d=\"" + path +
           "\"/>\n";
  }
  svg += "</g>\n";
  svg +=
      "<g id=\"statistics\" fill=\"none\" stroke-linejoin=\"round\" "
      "stroke-linecap=\"round\">\n";
  for (std::size_t s = 0; s < lines.size(); ++s) {
    svg += "<path" + stroke_of(lines[s].style) + " d=\"" + statistic_paths[s] + "\"><title>" +
           xml_escaped(lines[s].statistic->name) + "</title></path>\n";
  }
  svg += "</g>\n<g id=\"markers\" stroke=\"#fff\" stroke-width=\".8\">\n";
  // Markers tell a few lines apart; among many they would only crowd the picture.
  for (std::size_t s = 0; s < lines.size() && lines.size() <= MARKED_LINES; ++s) {
    // markers of different lines spread along the spacing (by the golden ratio)
    const double offset =
        MARKER_SPACING * (0.5 + std::fmod(0.618034 * static_cast<double>(s), 1.0)) / 1.5;
    const std::string path = marker_path(axes, statistic_places[s], lines[s].statistic->amplitude,
                                         lines[s].style.marker, offset);
    if (path.empty()) continue;
    svg += "<path fill=\"";
    svg += lines[s].style.colour;
    svg += "\" d=\"" + path + "\"/>\n";
  }
  svg += "</g>\n";
  svg += "<g id=\"specification\" fill=\"none\" stroke-linejoin=\"round\">\n";
  for (std::size_t p = 0; p < data.specifications.size(); ++p) {
    const PlotSpecification& specification = data.specifications[p];
    for (std::size_t t = 0; t < specification.tolerance_db.size(); ++t) {
      const double decibels = specification.tolerance_db[t];
      std::string path = straight_path(axes, specification.frequency, specification.amplitude,
                                       decibel_factor(decibels));
      path += straight_path(axes, specification.frequency, specification.amplitude,
                            decibel_factor(-decibels));
      svg += "<path" + stroke_of(TOLERANCE_STYLES[t % TOLERANCE_STYLES.size()]) + " d=\"" + path +
             "\"><title>" + tolerance_label(decibels) + "</title></path>\n";
    }
    svg += "<path" + stroke_of(SPECIFICATION_STYLE) + " d=\"" + specification_paths[p] +
           "\"><title>specification</title></path>\n";
  }
  svg += "</g>\n</g>\n";

  // Tick labels: x centred under its line, y right-aligned before it and centred on it.
  svg += "<g id=\"x-labels\" text-anchor=\"middle\">\n";
  for (const Label& label : x_labels) {
    label_text(svg, axes.x.at(label.exponent), x_label_baseline, label);
  }
  svg += "</g>\n<g id=\"y-labels\" text-anchor=\"end\">\n";
  for (const Label& label : y_labels) {
    label_text(svg, axes.left - LABEL_GAP, axes.y.at(label.exponent) + CENTRING, label);
  }
  svg += "</g>\n";
  text(svg, (axes.left + axes.right) / 2, x_title_baseline, x_title,
       " id=\"x-title\" text-anchor=\"middle\" font-size=\"" + pixels(AXIS_TITLE_FONT) + "\"");
  const double y_middle = (axes.top + axes.bottom) / 2;
  text(svg, y_title_x, y_middle, y_title,
       " id=\"y-title\" text-anchor=\"middle\" font-size=\"" + pixels(AXIS_TITLE_FONT) +
           "\" transform=\"rotate(-90 " + pixels(y_title_x) + " " + pixels(y_middle) + ")\"");

  svg += "<g id=\"legend\">\n";
  const double legend_text_left = legend_left + SWATCH + 6;
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const double middle = axes.top + (static_cast<double>(i) + 0.5) * LEGEND_ROW;
    const LegendEntry& entry = legend[i];
    if (!entry.line.colour.empty()) {
      line(svg, legend_left, middle, legend_left + SWATCH, middle, stroke_of(entry.line));
      Polyline marker;
      add_marker(marker, entry.line.marker, legend_left + SWATCH / 2, middle);
      if (!marker.empty()) {
        svg += "<path fill=\"";
        svg += entry.line.colour;
        svg += "\" stroke=\"#fff\" stroke-width=\".8\" d=\"" + marker.finish() + "\"/>\n";
      }
    } else if (!entry.fill.empty()) {
      svg += "<rect x=\"" + pixels(legend_left) + "\" y=\"" + pixels(middle - 6) + "\" width=\"" +
             pixels(SWATCH) + "\" height=\"12\"";
      svg += entry.fill;
      svg += "/>\n";
    }
    text(svg, legend_text_left, middle + CENTRING, entry.label);
  }
  svg += "</g>\n";
  if (!title_lines.empty()) {
    svg += "<text id=\"title\" font-size=\"" + pixels(TITLE_FONT) + "\" font-weight=\"bold\">";
    for (std::size_t i = 0; i < title_lines.size(); ++i) {
      svg += "<tspan x=\"" + pixels(MARGIN) + "\" y=\"" + pixels(title_baselines[i]) + "\">" +
             xml_escaped(title_lines[i]) + "</tspan>";
    }
    svg += "</text>\n";
  }
  if (!subtitle.empty()) {
    text(svg, MARGIN, subtitle_baseline, subtitle,
         " id=\"subtitle\" font-size=\"" + pixels(SUBTITLE_FONT) + "\" fill=\"#444\"");
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tellmar
