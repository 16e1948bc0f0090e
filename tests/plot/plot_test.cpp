// The picture read back through a real XML parser (expat): its structure, its geometry and
// where its text lies.

#include "plot/plot.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tellmar {
namespace {

// Stands for a point left out of a curve and, as a statistic's rms, for no rms to show.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// A node of the tree parse builds. Each element owns its children through unique_ptr; `parent`
// points back without ownership and is null at the root.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  std::string text;  // character data directly inside, children's left out
  Element* parent = nullptr;

  // A missing key gives the empty string, so number() of a missing attribute gives 0.
  [[nodiscard]] std::string attribute(const std::string& key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
  }
  // std::strtod reads as far as the text is a number: "12px" gives 12, an empty attribute 0.
  [[nodiscard]] double number(const std::string& key) const {
    return std::strtod(attribute(key).c_str(), nullptr);
  }
  // The attribute here or on the nearest ancestor that has it.
  [[nodiscard]] std::string inherited(const std::string& key) const {
    for (const Element* at = this; at != nullptr; at = at->parent) {
      if (at->attributes.count(key) != 0) return at->attribute(key);
    }
    return {};
  }
  // Every element of the subtree with the tag, this one included, in document order.
  [[nodiscard]] std::vector<const Element*> all(const std::string& tag) const {
    std::vector<const Element*> found;
    visit([&](const Element& e) {
      if (e.name == tag) found.push_back(&e);
    });
    return found;
  }
  // Visits the whole tree and keeps the last match, so with repeated ids the last in document
  // order is returned; null when there is none, which the tests that dereference the result
  // require not to happen.
  [[nodiscard]] const Element* by_id(const std::string& id) const {
    const Element* found = nullptr;
    visit([&](const Element& e) {
      if (e.attribute("id") == id) found = &e;
    });
    return found;
  }
  // Direct children only, unlike all(), which searches the whole subtree.
  [[nodiscard]] std::vector<const Element*> children_named(const std::string& tag) const {
    std::vector<const Element*> found;
    for (const auto& child : children) {
      if (child->name == tag) found.push_back(child.get());
    }
    return found;
  }
  // Preorder: an element before its children, the children in order. This is document order, which
  // document_order and the tests on what lies under what rely on.
  void visit(const std::function<void(const Element&)>& action) const {
    action(*this);
    for (const auto& child : children) child->visit(action);
  }
};

struct Document {
  std::unique_ptr<Element> root;
  std::string version;  // from the XML declaration
  std::string encoding;
  std::string error;  // empty when the text is well-formed
};

// Builds the tree with expat callbacks that share State through the user data. `current` is the
// open element: a start tag adds a child under it and becomes current, an end tag returns to its
// parent. Parse errors go into `error` with the line.
Document parse(const std::string& svg) {
  struct State {
    Document document;
    Element* current = nullptr;
  } state;
  // A null encoding lets expat take the encoding from the document.
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetXmlDeclHandler(parser, [](void* data, const XML_Char* version, const XML_Char* encoding,
                                   int /*standalone*/) {
    auto* s = static_cast<State*>(data);
    s->document.version = version != nullptr ? version : "";
    s->document.encoding = encoding != nullptr ? encoding : "";
  });
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* s = static_cast<State*>(data);
        auto element = std::make_unique<Element>();
        element->name = name;
        // Expat passes attributes as a null-terminated array of name and value pairs, hence the
        // step of 2.
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          element->attributes[attributes[i]] = attributes[i + 1];
        }
        element->parent = s->current;
        Element* added = element.get();
        // The first element opened, with nothing open, becomes the root; every later one is added
        // to the open element.
        if (s->current == nullptr) {
          s->document.root = std::move(element);
        } else {
          s->current->children.push_back(std::move(element));
        }
        // The raw pointer stays valid after the move because moving a unique_ptr does not move the
        // element it owns.
        s->current = added;
      },
      [](void* data, const XML_Char* /*name*/) {
        auto* s = static_cast<State*>(data);
        // Closing the root sets current back to null.
        s->current = s->current->parent;
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto* s = static_cast<State*>(data);
    // Expat may deliver one run of text in several calls, so each is appended. Text outside every
    // element, with nothing open, is skipped.
    if (s->current != nullptr) s->current->text.append(text, static_cast<std::size_t>(length));
  });
  // The whole text is passed in one call, marked final.
  if (XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_ERROR) {
    state.document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return std::move(state.document);
}

// Renders and parses the picture. A parse error fails the test but lets it continue; a missing
// root throws, which gtest reports as a failure of the test.
Document parsed_plot(const PlotData& data) {
  Document document = parse(plot_svg(data));
  EXPECT_EQ(document.error, "");
  if (document.root == nullptr) throw std::runtime_error("no document");
  return document;
}

// A text element's words, its tspans' included.
std::string full_text(const Element& element) {
  std::string all = element.text;
  for (const auto& child : element.children) all += full_text(*child);
  return all;
}

// The value a tick label stands for: "2000", "0.05", "10" raised "-3", "2×10" raised "-2".
double label_value(const Element& label) {
  const auto raised = label.children_named("tspan");
  if (raised.empty()) return std::strtod(label.text.c_str(), nullptr);
  // The multiplication sign U+00D7 then "10", as the labels write a mantissa times a power of ten.
  const std::string times = "\u00d710";
  const double mantissa =
      label.text == "10"
          ? 1
          : std::strtod(label.text.substr(0, label.text.find(times)).c_str(), nullptr);
  return mantissa * std::pow(10.0, std::strtod(raised.at(0)->text.c_str(), nullptr));
}

// Each direct text child of the group, with its tspans, so "10" raised "-3" reads "10-3".
std::vector<std::string> label_texts(const Document& document, const std::string& group) {
  std::vector<std::string> texts;
  for (const Element* label : document.root->by_id(group)->children_named("text")) {
    texts.push_back(full_text(*label));
  }
  return texts;
}

// Direct text only, tspans left out, unlike label_texts; only texts directly inside the legend
// group are listed.
std::vector<std::string> legend_texts(const Document& document) {
  std::vector<std::string> texts;
  for (const Element* label : document.root->by_id("legend")->children_named("text")) {
    texts.push_back(label->text);
  }
  return texts;
}

// The lines of the major grid: x of the vertical ones, y of the horizontal ones, in order.
struct Grid {
  std::vector<double> x;
  std::vector<double> y;
};

// A line with x1 equal to x2 is taken as vertical and gives its x; every other line is taken as
// horizontal and gives its y1. Both lists keep document order.
Grid major_grid(const Document& document) {
  Grid grid;
  for (const Element* line : document.root->by_id("major-grid")->children_named("line")) {
    if (line->number("x1") == line->number("x2")) {
      grid.x.push_back(line->number("x1"));
    } else {
      grid.y.push_back(line->number("y1"));
    }
  }
  return grid;
}

struct Point {
  double x;
  double y;
};

// Subpaths of path data made of M (absolute), l and h (relative) and z.
std::vector<std::vector<Point>> subpaths(const std::string& data) {
  std::vector<std::vector<Point>> paths;
  const char* at = data.c_str();
  char command = 0;
  Point current{0, 0};
  const auto number = [&] {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    // A failed read leaves `end` at `at`; the test fails, and the loop goes on from the same
    // place.
    EXPECT_NE(end, at) << "no number at " << at;
    at = end;
    return value;
  };
  while (*at != '\0') {
    // Spaces and commas separate numbers and are skipped.
    if (*at == ' ' || *at == ',') {
      ++at;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(*at)) != 0) {
      command = *at++;
      // After z no command is in force, so only a letter may follow.
      if (command == 'z') command = 0;
      continue;
    }
    switch (command) {
      case 'M': {
        const double x = number();
        current = {x, number()};
        // Each M starts a new subpath, its first point absolute.
        paths.push_back({current});
        command = 'l';  // pairs after M's first are lines
        break;
      }
      case 'l': {
        const double dx = number();
        current = {current.x + dx, current.y + number()};
        paths.back().push_back(current);
        break;
      }
      case 'h':
        current.x += number();
        paths.back().push_back(current);
        break;
      default:
        ADD_FAILURE() << "unexpected path data " << at;
        return paths;
    }
  }
  return paths;
}

// Where a frequency and a value lie, taken from the picture itself: each tick label's value
// stands at its major grid line; the first and last of them fix each log axis.
struct Scale {
  double left, right, top, bottom;
  double x_first, x_last, x_first_value, x_last_value;
  double y_first, y_last, y_first_value, y_last_value;

  // Needs the ids plot-area, major-grid, x-labels and y-labels. At least two lines per axis are
  // checked for, since with first equal to last the mappings divide by zero.
  explicit Scale(const Document& document) {
    const Element& area = *document.root->by_id("plot-area");
    left = area.number("x");
    top = area.number("y");
    right = left + area.number("width");
    bottom = top + area.number("height");
    const Grid grid = major_grid(document);
    const auto x_labels = document.root->by_id("x-labels")->children_named("text");
    const auto y_labels = document.root->by_id("y-labels")->children_named("text");
    EXPECT_EQ(grid.x.size(), x_labels.size());
    EXPECT_EQ(grid.y.size(), y_labels.size());
    EXPECT_GE(grid.x.size(), 2U);
    EXPECT_GE(grid.y.size(), 2U);
    x_first = grid.x.front();
    x_last = grid.x.back();
    x_first_value = label_value(*x_labels.front());
    x_last_value = label_value(*x_labels.back());
    y_first = grid.y.front();
    y_last = grid.y.back();
    y_first_value = label_value(*y_labels.front());
    y_last_value = label_value(*y_labels.back());
  }
  // Position of a frequency on the x axis, by the log interpolation above.
  [[nodiscard]] double x_of(double frequency) const {
    return x_first + std::log10(frequency / x_first_value) /
                         std::log10(x_last_value / x_first_value) * (x_last - x_first);
  }
  // As x_of; y_first and y_last keep their document order, so the sign of the difference carries
  // whichever way the axis runs.
  [[nodiscard]] double y_of(double value) const {
    return y_first + std::log10(value / y_first_value) / std::log10(y_last_value / y_first_value) *
                         (y_last - y_first);
  }
  // Inverse of x_of: the share of the way from x_first to x_last raised over the ratio of the end
  // values.
  [[nodiscard]] double frequency_at(double x) const {
    return x_first_value *
           std::pow(x_last_value / x_first_value, (x - x_first) / (x_last - x_first));
  }
  // Inverse of y_of.
  [[nodiscard]] double value_at(double y) const {
    return y_first_value *
           std::pow(y_last_value / y_first_value, (y - y_first) / (y_last - y_first));
  }
};

// The values the curves of a test show, kept for as long as the test draws them: a curve
// refers to its values.
class Values {
 public:
  // The returned span refers to the stored vector, not to the argument.
  std::span<const double> keep(std::vector<double> values) {
    return kept.emplace_back(std::move(values));
  }

 private:
  std::deque<std::vector<double>> kept;
};

// A PlotCurve of the name and spans onto the two kept vectors.
PlotCurve curve(Values& values, const std::string& name, std::vector<double> frequency,
                std::vector<double> amplitude) {
  return {name, values.keep(std::move(frequency)), values.keep(std::move(amplitude))};
}

// `count` curves of `points` points from `low` to `high` Hz (log spaced), amplitudes between
// `smallest` and `largest`, with scatter; fixed seed.
std::vector<PlotCurve> campaign(Values& values, int count, int points, double low, double high,
                                double smallest, double largest) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> scatter(0, 1);
  std::vector<PlotCurve> curves;
  for (int c = 0; c < count; ++c) {
    std::vector<double> frequency;
    std::vector<double> amplitude;
    for (int p = 0; p < points; ++p) {
      // Guards the division when there is one point; that point gets `high` as frequency and
      // `smallest` as amplitude, because the frequency checks the last index first and the level
      // the first.
      const double share = points == 1 ? 0 : static_cast<double>(p) / (points - 1);
      // in logarithms, so that 1e-300 to 1e300 can be spanned
      frequency.push_back(p == points - 1 ? high
                                          : std::exp(std::log(low) + share * std::log(high / low)));
      // The first point sits at `smallest` (level 0), the last at exactly `largest`, the others at
      // random, spread evenly in logarithms.
      const double level = p == 0 ? 0 : p == points - 1 ? 1 : scatter(random);
      amplitude.push_back(level == 1 ? largest
                                     : std::exp(std::log(smallest) +
                                                level * (std::log(largest) - std::log(smallest))));
    }
    curves.push_back(curve(values, "run" + std::to_string(c) + ".txt", std::move(frequency),
                           std::move(amplitude)));
  }
  return curves;
}

// The title holds <, >, & and quotes, which must be escaped in the SVG; expat decodes them, so the
// parsed text must equal the original.
TEST(PlotSvg, IsAStandaloneSvgDocument) {
  Values values;
  PlotData data;
  data.curves = campaign(values, 3, 50, 20, 2000, 1e-3, 1e-1);
  data.title = "Shaker run <X> & \"Y\"";
  const std::string svg = plot_svg(data);
  // rfind from position 0 finds the declaration only at the very start, so this tests that the
  // output begins with it.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0U);
  const Document document = parse(svg);
  ASSERT_EQ(document.error, "");
  EXPECT_EQ(document.version, "1.0");
  EXPECT_EQ(document.encoding, "UTF-8");
  const Element& root = *document.root;
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.attribute("version"), "1.1");
  // A viewBox of 0 0 width height puts one user unit on each pixel.
  EXPECT_EQ(root.attribute("viewBox"),
            "0 0 " + root.attribute("width") + " " + root.attribute("height"));
  EXPECT_EQ(root.attribute("width"), "1000");
  EXPECT_EQ(root.attribute("height"), "560");
  ASSERT_FALSE(root.children.empty());
  EXPECT_EQ(root.children.front()->name, "title");
  EXPECT_EQ(root.children.front()->text, "Shaker run <X> & \"Y\"");
  EXPECT_EQ(full_text(*root.by_id("title")), "Shaker run <X> & \"Y\"");
  // Nothing to run and nothing to fetch: no scripts, links, images, styles or named fonts.
  root.visit([](const Element& e) {
    for (const char* tag : {"script", "image", "style", "a", "foreignObject", "use"}) {
      EXPECT_NE(e.name, tag);
    }
    for (const auto& [key, value] : e.attributes) {
      EXPECT_EQ(key.find("href"), std::string::npos) << key;
      // An attribute name starting with "on" is an event handler.
      EXPECT_EQ(key.rfind("on", 0), std::string::npos) << key;  // event handlers
      if (key != "xmlns") {
        // xmlns is left out because its value is the namespace URL.
        EXPECT_EQ(value.find(':'), std::string::npos) << key << "=" << value;  // no URL
      }
    }
    const std::string font = e.attribute("font-family");
    if (!font.empty()) {
      EXPECT_EQ(font, "sans-serif");
    }
  });
}

// An end moves out to the next 1-2-5 value only when that adds at most a tenth of the span. For 22
// to 1900: log10(22/20) = 0.04 and log10(2000/1900) = 0.02 of log10(1900/22) = 1.94 decades, so 20
// and 2000. For 1009.5, going to 2000 adds 0.30 of 2.0 decades, so it stays.
TEST(PlotAxes, EndsMoveOutToOneTwoFiveWithinATenthOfTheSpan) {
  struct Row {
    double smallest, largest, least_decades, low, high;
  };
  const Row rows[] = {
      // clang-format off
      {20,     2000,   0,  20,      2000},
      {22,     1900,   0,  20,      2000},    // 0.04 and 0.02 of 1.94 decades
      {10,     1009.5, 0,  10,      1009.5},  // 2000 would add 0.30 of 2.0 decades
      {45,     1800,   0,  45,      2000},    // 20 would add 0.35 of 1.6
      {5.5,    9.5,    0,  5.5,     10},      // 10 adds 0.022 of 0.237
      {0.003,  0.05,   1,  0.003,   0.05},
      {0.01,   0.01,   1,  0.0031622776601683794, 0.031622776601683794},  // 10^-2.5, 10^-1.5
      {100,    100,    0,  50,      200},     // one value: the 1-2-5 values around it
      {30,     30,     0,  20,      50},
      // clang-format on
  };
  for (const Row& r : rows) {
    // The third argument is the least span in decades: a single 0.01 with 1 gets half a decade
    // each side, 10^-2.5 to 10^-1.5.
    const PlotLimits limits = fitted_axis(r.smallest, r.largest, r.least_decades);
    // Tolerances relative to the expected value, 1e-12 of it.
    EXPECT_NEAR(limits.low, r.low, 1e-12 * r.low) << r.smallest;
    EXPECT_NEAR(limits.high, r.high, 1e-12 * r.high) << r.largest;
  }
}

// Labels must read as the rows give: 1-2-5 values where they fit, else decades or every other
// decade. In the last row "100" is "10" raised "0" and "102" is "10" raised "2".
TEST(PlotSvg, AxesFitTheDataWithLabelsEngineersRead) {
  struct Row {
    double low_frequency, high_frequency, smallest, largest;
    std::vector<std::string> x_labels;
    std::vector<std::string> y_labels;  // "10" raised "-3" reads "10-3" here
  };
  const Row rows[] = {
      // clang-format off
      {20,  2000,   3e-3,  0.05, {"20", "50", "100", "200", "500", "1000", "2000"},
                                 {"5\u00d710-3", "10-2", "2\u00d710-2", "5\u00d710-2"}},
      {22,  1900,   1e-3,  0.1,  {"20", "50", "100", "200", "500", "1000", "2000"},
                                 {"10-3", "10-2", "10-1"}},            // two decades: decades only
      {10,  1009.5, 1e-6,  0.1,  {"10", "20", "50", "100", "200", "500", "1000"},
                                 {"10-6", "10-5", "10-4", "10-3", "10-2", "10-1"}},
      {1,   1e5,    1e-12, 1e3,  {"1", "10", "100", "1000", "10000", "100000"},  // 1-2-5 too tight
                                 {"10-12", "10-10", "10-8", "10-6", "10-4", "10-2", "100", "102"}},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, 2, 40, r.low_frequency, r.high_frequency, r.smallest, r.largest);
    const Document document = parsed_plot(data);
    EXPECT_EQ(label_texts(document, "x-labels"), r.x_labels) << r.low_frequency;
    EXPECT_EQ(label_texts(document, "y-labels"), r.y_labels) << r.smallest;
    // The axes end at the data's ends (or the 1-2-5 values just outside): the first and last
    // x labels of the first two rows stand on the frame.
    const Scale scale(document);
    // 22 Hz moves out to 20, so 20 stands on the left edge.
    EXPECT_NEAR(scale.x_of(r.low_frequency == 22 ? 20 : r.low_frequency), scale.left, 0.1);
    const double high = r.high_frequency == 1900 ? 2000 : r.high_frequency;
    EXPECT_NEAR(scale.x_of(high), scale.right, 0.1) << r.high_frequency;
    EXPECT_NEAR(scale.y_of(r.smallest), scale.bottom, 0.1) << r.smallest;
    EXPECT_NEAR(scale.y_of(r.largest), scale.top, 0.1) << r.largest;
    // Labels centred on their grid lines; minor lines at the other integers times a decade.
    const auto x_labels = document.root->by_id("x-labels")->children_named("text");
    const Grid grid = major_grid(document);
    for (std::size_t i = 0; i < x_labels.size(); ++i) {
      // Each x label is centred on its major grid line within 0.05.
      EXPECT_NEAR(x_labels[i]->number("x"), grid.x[i], 0.05);
    }
  }
  // 20 to 2000 Hz: minor lines at 30, 40, 60, 70, 80, 90 and 300, 400, 600, 700, 800, 900.
  Values values;
  PlotData data;
  data.curves = campaign(values, 2, 40, 20, 2000, 1e-3, 1e-1);
  const Document document = parsed_plot(data);
  const Scale scale(document);
  std::vector<double> minor;
  // Only vertical minor lines are kept, as in major_grid.
  for (const Element* grid : document.root->by_id("minor-grid")->children_named("line")) {
    if (grid->number("x1") == grid->number("x2")) minor.push_back(grid->number("x1"));
  }
  const double expected[] = {30, 40, 60, 70, 80, 90, 300, 400, 600, 700, 800, 900};
  ASSERT_EQ(minor.size(), std::size(expected));
  for (std::size_t i = 0; i < minor.size(); ++i) {
    EXPECT_NEAR(minor[i], scale.x_of(expected[i]), 0.1) << expected[i];
  }
}

// Given limits replace the fitted ends exactly, even between labels or narrower than the data.
TEST(PlotSvg, GivenLimitsHold) {
  struct Row {
    PlotLimits x, y;
  };
  const Row rows[] = {
      // clang-format off
      {{15, 3000},  {2e-4, 0.5}},   // ends between labels
      {{10, 5000},  {1e-4, 1}},
      {{100, 500},  {3e-3, 5e-3}},  // narrower than the data: the rest is cut off
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, 2, 40, 20, 2000, 1e-3, 1e-1);
    data.x_limits = r.x;
    data.y_limits = r.y;
    const Document document = parsed_plot(data);
    const Scale scale(document);
    EXPECT_NEAR(scale.x_of(r.x.low), scale.left, 0.2) << r.x.low;
    EXPECT_NEAR(scale.x_of(r.x.high), scale.right, 0.2) << r.x.high;
    EXPECT_NEAR(scale.y_of(r.y.low), scale.bottom, 0.2) << r.y.low;
    EXPECT_NEAR(scale.y_of(r.y.high), scale.top, 0.2) << r.y.high;
  }
}

// Index of each element in document order.
std::map<const Element*, int> document_order(const Document& document) {
  std::map<const Element*, int> order;
  // Since C++17 the right side of an assignment is evaluated first, so size() is read before
  // operator[] adds the key: the root gets 0.
  document.root->visit([&](const Element& e) { order[&e] = static_cast<int>(order.size()); });
  return order;
}

TEST(PlotSvg, GridAndFrameLieUnderTheCurves) {
  Values values;
  PlotData data;
  // A flat 0.01 g²/Hz: on a labelled grid line, in the middle of a decade-tall axis.
  data.curves.push_back(curve(values, "flat.txt", {20, 2000}, {0.01, 0.01}));
  const Document document = parsed_plot(data);
  const Scale scale(document);
  const Element& path = *document.root->by_id("curves")->children_named("path").at(0);
  const auto points = subpaths(path.attribute("d"));
  ASSERT_EQ(points.size(), 1U);
  const Grid grid = major_grid(document);
  EXPECT_TRUE(std::any_of(grid.y.begin(), grid.y.end(),
                          [&](double y) { return std::fabs(y - points[0][0].y) < 0.05; }));
  EXPECT_NEAR(points[0][0].y, (scale.top + scale.bottom) / 2, 1);
  const auto order = document_order(document);
  // Earlier in the document is painted first, so a smaller index lies under the path.
  EXPECT_LT(order.at(document.root->by_id("minor-grid")), order.at(&path));
  EXPECT_LT(order.at(document.root->by_id("major-grid")), order.at(&path));
  EXPECT_LT(order.at(document.root->by_id("plot-area")), order.at(&path));
}

// Up to 10 curves each get their own colour and legend entry; from 11 on they share one colour and
// the legend counts them. The stroke may sit on the group, hence inherited().
TEST(PlotSvg, DrawsEachCurveAsOneNamedPath) {
  struct Row {
    int curves;
    bool own_colours;
  };
  const Row rows[] = {{1, true}, {3, true}, {10, true}, {11, false}, {400, false}};
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, r.curves, 30, 20, 2000, 1e-3, 1e-1);
    const Document document = parsed_plot(data);
    const auto paths = document.root->by_id("curves")->children_named("path");
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(r.curves));
    std::vector<std::string> colours;
    for (std::size_t c = 0; c < paths.size(); ++c) {
      colours.push_back(paths[c]->inherited("stroke"));
      EXPECT_EQ(subpaths(paths[c]->attribute("d")).size(), 1U);
      EXPECT_EQ(paths[c]->children_named("title").at(0)->text, data.curves[c].name);
    }
    std::sort(colours.begin(), colours.end());
    // After sorting, std::unique leaves one of each colour at the front; its end minus begin
    // counts them.
    const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    EXPECT_EQ(distinct, r.own_colours ? r.curves : 1) << r.curves;
    const std::vector<std::string> legend = legend_texts(document);
    if (r.own_colours) {
      ASSERT_EQ(legend.size(), static_cast<std::size_t>(r.curves));
      EXPECT_EQ(legend.back(), data.curves.back().name);
    } else {
      EXPECT_EQ(legend, std::vector<std::string>{std::to_string(r.curves) + " curves"});
    }
  }
}

// A sparse curve must keep its 4 points exactly; a curve of 2000 points must be cut to at most two
// per pixel column and still show the peak at p = 1234, which is 20 + 1234 = 1254 Hz.
TEST(PlotSvg, PointsReadBackToTheirFrequencyAndValue) {
  Values values;
  PlotData data;
  data.curves.push_back(curve(values, "a.txt", {20, 100, 316.2, 1500}, {0.01, 0.02, 0.3, 4e-3}));
  // 2000 points, far more than pixel columns, with one narrow resonance that must survive.
  std::vector<double> frequency;
  std::vector<double> amplitude;
  for (int p = 0; p < 2000; ++p) {
    frequency.push_back(20 + p);
    amplitude.push_back(p == 1234 ? 0.5 : (p % 2 == 0 ? 1e-3 : 2e-3));
  }
  data.curves.push_back(curve(values, "dense.txt", frequency, amplitude));
  const Document document = parsed_plot(data);
  const Scale scale(document);
  const auto paths = document.root->by_id("curves")->children_named("path");
  const auto sparse = subpaths(paths.at(0)->attribute("d"));
  ASSERT_EQ(sparse.size(), 1U);
  ASSERT_EQ(sparse[0].size(), 4U);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_NEAR(sparse[0][p].x, scale.x_of(data.curves[0].frequency[p]), 1.0) << p;
    EXPECT_NEAR(sparse[0][p].y, scale.y_of(data.curves[0].amplitude[p]), 1.0) << p;
  }
  const auto drawn = subpaths(paths.at(1)->attribute("d"));
  ASSERT_EQ(drawn.size(), 1U);
  // At most the lowest and the highest value per pixel column.
  EXPECT_LE(drawn[0].size(), static_cast<std::size_t>(2 * (scale.right - scale.left + 1)));
  EXPECT_LT(drawn[0].size(), 2000U);
  // Smaller y is higher in the picture, so the smallest y is the peak 0.5.
  const auto peak = std::min_element(drawn[0].begin(), drawn[0].end(),
                                     [](Point a, Point b) { return a.y < b.y; });
  EXPECT_NEAR(peak->x, scale.x_of(1254), 1.0);
  EXPECT_NEAR(peak->y, scale.y_of(0.5), 1.0);
  // The largest y is the lowest value, 1e-3.
  const auto lowest = std::max_element(drawn[0].begin(), drawn[0].end(),
                                       [](Point a, Point b) { return a.y < b.y; });
  EXPECT_NEAR(lowest->y, scale.y_of(1e-3), 0.1);
  EXPECT_NEAR(drawn[0].front().x, scale.x_of(20), 1.0);
  EXPECT_NEAR(drawn[0].back().x, scale.x_of(2019), 1.0);
}

// Points with an amplitude not above zero, a NaN amplitude or a zero frequency are not drawn and
// split the line into runs. For {1, 2, 0, 4, 0} the run 10 to 20 Hz has 2 points, 40 Hz stands
// alone as a dot and the last zero drops out: {2, 1}.
TEST(PlotSvg, ValuesThatAreNotPositiveBreakTheLine) {
  struct Row {
    const char* why;
    std::vector<double> frequency;
    std::vector<double> amplitude;
    std::vector<std::size_t> run_lengths;
  };
  const Row rows[] = {
      // clang-format off
      {"zero",               {10, 20, 30, 40, 50},  {1, 2, 0, 4, 5},               {2, 2}},
      {"negative",           {10, 20, 30, 40, 50},  {1, 2, -3, 4, 5},              {2, 2}},
      {"left out",           {10, 20, 30, 40, 50},  {1, 2, NOT_A_NUMBER, 4, 5},    {2, 2}},
      {"zero frequency",     {0, 20, 30, 40, 50},   {1, 2, 3, 4, 5},               {4}},
      {"first and last",     {10, 20, 30, 40, 50},  {0, 2, 3, 4, 0},               {3}},
      {"a lone point: dot",  {10, 20, 30, 40, 50},  {1, 2, 0, 4, 0},               {2, 1}},
      {"two in a row",       {10, 20, 30, 40, 50},  {1, 0, -1, 4, 5},              {1, 2}},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves.push_back(curve(values, "a.txt", r.frequency, r.amplitude));
    // The second curve spans 1e-3 to 1e3 so that every row gets the same axes.
    data.curves.push_back(curve(values, "b.txt", {10, 50}, {1e-3, 1e3}));  // fixes the axes
    // A statistic of the same data must give the same path data as the curve.
    data.statistics.push_back({"median", StatisticRole::median, r.frequency, r.amplitude, 1});
    const Document document = parsed_plot(data);
    const std::string curve_data =
        document.root->by_id("curves")->children_named("path").at(0)->attribute("d");
    const std::string statistic_data =
        document.root->by_id("statistics")->children_named("path").at(0)->attribute("d");
    EXPECT_EQ(curve_data, statistic_data) << r.why;
    // Points of each run, a lone point (drawn as a zero-length line, a dot) counting once.
    std::vector<std::size_t> lengths;
    for (auto run : subpaths(curve_data)) {
      const auto same = [](Point a, Point b) { return a.x == b.x && a.y == b.y; };
      // std::unique collapses repeated neighbouring points, so a dot drawn as a zero-length line
      // counts as one point.
      lengths.push_back(
          static_cast<std::size_t>(std::unique(run.begin(), run.end(), same) - run.begin()));
    }
    EXPECT_EQ(lengths, r.run_lengths) << r.why;
  }
}

// rms_unit takes the unit under the square: "g" gives "grms", "(m/s²)" loses its parentheses, and
// with no square the text is bare "rms". The axis title uses square brackets when the units hold
// parentheses. rms_text gives three significant digits: 0.00123 fixed, 0.000123 and 1234567 with
// an exponent.
TEST(PlotText, RmsUnitsAxisTitlesAndRmsTexts) {
  struct UnitRow {
    const char* units;
    const char* rms;
    const char* axis;
  };
  const UnitRow units[] = {
      // clang-format off
      {"g\u00b2/Hz",               "grms",          "PSD (g\u00b2/Hz)"},
      {"(m/s\u00b2)\u00b2/Hz",     "m/s\u00b2 rms", "PSD [(m/s\u00b2)\u00b2/Hz]"},
      {"(g)\u00b2/Hz",             "grms",          "PSD [(g)\u00b2/Hz]"},
      {"m\u00b2/Hz",               "m rms",         "PSD (m\u00b2/Hz)"},
      {"N^2/Hz",                   "N rms",         "PSD (N^2/Hz)"},
      {"V/Hz",                     "rms",           "PSD (V/Hz)"},       // no square: no unit
      {"\u00b2/Hz",                "rms",           "PSD (\u00b2/Hz)"},
      // clang-format on
  };
  for (const UnitRow& r : units) {
    EXPECT_EQ(rms_unit(r.units), r.rms) << r.units;
    EXPECT_EQ(psd_axis_title(r.units), r.axis) << r.units;
  }
  struct RmsRow {
    double rms;
    const char* text;
  };
  const RmsRow texts[] = {
      // clang-format off
      {6.9412,      "6.94 grms"},
      {7.1,         "7.10 grms"},      // three digits, trailing zero kept
      {9.996,       "10.0 grms"},      // rounding up to the next decade
      {1234567,     "1.23e+06 grms"},
      {0.00123456,  "0.00123 grms"},
      {0.000123456, "1.23e-04 grms"},
      // clang-format on
  };
  for (const RmsRow& r : texts) EXPECT_EQ(rms_text(r.rms, "grms"), r.text) << r.rms;
}

// The legend lists statistics, then bands, then curves. With both min and max the envelope is
// drawn and listed once as "min-max"; a NaN rms lists the name alone; a statistic with nothing to
// draw is not listed, nor is a curve with no drawable point.
TEST(PlotSvg, LegendListsWhatIsDrawnWithItsRms) {
  Values values;
  PlotData data;
  data.curves = campaign(values, 3, 20, 20, 2000, 1e-3, 1e-1);
  const std::span<const double> frequency = data.curves[0].frequency;
  const std::span<const double> level = values.keep(std::vector<double>(frequency.size(), 0.01));
  const std::span<const double> high = values.keep(std::vector<double>(frequency.size(), 0.02));
  const std::span<const double> left_out =
      values.keep(std::vector<double>(frequency.size(), NOT_A_NUMBER));
  struct Row {
    const char* why;
    std::vector<PlotStatistic> statistics;
    std::vector<PlotBand> bands;
    std::string units;
    std::vector<std::string> legend;
    bool envelope;
    bool second_curve_left_out = false;  // no point of run1.txt can be drawn
  };
  const Row rows[] = {
      {"the statistics of a test",
       {{"mean", StatisticRole::mean, frequency, level, 5.2125},
        {"min", StatisticRole::envelope_min, frequency, level, 4.634},
        {"max", StatisticRole::envelope_max, frequency, high, 9.8599},
        {"P95/50", StatisticRole::tolerance_limit, frequency, high, 9.99996},
        {"P90", StatisticRole::percentile, frequency, level, NOT_A_NUMBER},
        {"dB mean", StatisticRole::log_mean, frequency, left_out, NOT_A_NUMBER}},  // not drawn
       {},
       "g\u00b2/Hz",
       {"mean: 5.21 grms", "P95/50: 10.0 grms", "P90", "min-max: 4.63 to 9.86 grms", "run0.txt",
        "run1.txt", "run2.txt"},
       true},
      {"units of acceleration in m/s²",
       {{"mean", StatisticRole::mean, frequency, level, 6.9412},
        {"dB mean", StatisticRole::log_mean, frequency, level, 6.5}},
       {},
       "(m/s\u00b2)\u00b2/Hz",
       {"mean: 6.94 m/s\u00b2 rms", "dB mean: 6.50 m/s\u00b2 rms", "run0.txt", "run1.txt",
        "run2.txt"},
       false},
      {"a curve with nothing to draw is not listed",
       {{"mean", StatisticRole::mean, frequency, level, 5.2125}},
       {},
       "g\u00b2/Hz",
       {"mean: 5.21 grms", "run0.txt", "run2.txt"},
       false,
       true},
      {"a max alone is a line",
       {{"max", StatisticRole::envelope_max, frequency, high, 9.8599}},
       {{"P5-P95 of 60 curves", frequency, level, high}},
       "g\u00b2/Hz",
       {"max: 9.86 grms", "P5-P95 of 60 curves", "run0.txt", "run1.txt", "run2.txt"},
       false},
  };
  // Restored at each row, since the third row replaces run1.txt's amplitude.
  const PlotCurve second = data.curves[1];
  for (const Row& r : rows) {
    data.curves[1] = second;
    if (r.second_curve_left_out) data.curves[1].amplitude = left_out;
    data.statistics = r.statistics;
    data.bands = r.bands;
    data.units = r.units;
    const Document document = parsed_plot(data);
    EXPECT_EQ(legend_texts(document), r.legend) << r.why;
    EXPECT_EQ(document.root->by_id("envelope") != nullptr, r.envelope) << r.why;
    std::size_t lines = 0;
    for (const PlotStatistic& statistic : r.statistics) {
      const bool edge = statistic.role == StatisticRole::envelope_min ||
                        statistic.role == StatisticRole::envelope_max;
      // A statistic is its own path unless it is an envelope edge filled into the envelope, or it
      // has the all-NaN amplitude, recognized by its data pointer. First row: 6 statistics, less
      // min, max and dB mean, give 3 paths.
      lines += !(r.envelope && edge) && statistic.amplitude.data() != left_out.data();
    }
    EXPECT_EQ(document.root->by_id("statistics")->children_named("path").size(), lines) << r.why;
    EXPECT_EQ(full_text(*document.root->by_id("y-title")), psd_axis_title(r.units)) << r.why;
    // The legend stands right of the axes.
    const Scale scale(document);
    for (const Element* label : document.root->by_id("legend")->all("text")) {
      // Every legend text, tspans' parents included, lies right of the frame.
      EXPECT_GT(label->number("x"), scale.right) << r.why;
    }
  }
}

// A tolerance of d dB multiplies the level by 10^(d/10): +3 dB is about 1.995 times, -6 dB about
// 0.251 times. Each tolerance is one path of two subpaths, above and below, before the
// specification's own path.
TEST(PlotSvg, SpecificationAndToleranceLinesMapBackToTheBreakpoints) {
  Values values;
  PlotData data;
  data.curves = campaign(values, 3, 200, 20, 2000, 1e-3, 2e-2);
  // A published specification: 6.058182 grms.
  const std::vector<double> frequency = {20, 80, 350, 2000};
  const std::vector<double> level = {0.01, 0.04, 0.04, 0.007};
  // The specification: breakpoints, its rms, and the tolerances in dB.
  data.specifications.push_back({values.keep(frequency), values.keep(level), 6.058182, {3, 6}});
  const Document document = parsed_plot(data);
  const Scale scale(document);
  const auto paths = document.root->by_id("specification")->children_named("path");
  ASSERT_EQ(paths.size(), 3U);  // ±3 dB, ±6 dB, then the specification over them
  const auto near_breakpoints = [&](const std::vector<Point>& points, double decibels) {
    ASSERT_EQ(points.size(), frequency.size()) << decibels;
    for (std::size_t p = 0; p < points.size(); ++p) {
      EXPECT_NEAR(points[p].x, scale.x_of(frequency[p]), 1.0) << decibels << " dB, " << p;
      EXPECT_NEAR(points[p].y, scale.y_of(level[p] * std::pow(10.0, decibels / 10)), 1.0)
          << decibels << " dB, " << p;
    }
  };
  const auto specification = subpaths(paths[2]->attribute("d"));
  ASSERT_EQ(specification.size(), 1U);
  near_breakpoints(specification[0], 0);
  for (std::size_t t = 0; t < 2; ++t) {
    const double decibels = t == 0 ? 3 : 6;
    const auto lines = subpaths(paths[t]->attribute("d"));
    ASSERT_EQ(lines.size(), 2U);
    near_breakpoints(lines[0], decibels);
    near_breakpoints(lines[1], -decibels);
    // Tolerance lines are dashed, so they carry a stroke-dasharray.
    EXPECT_NE(paths[t]->attribute("stroke-dasharray"), "");
  }
  const std::vector<std::string> legend = legend_texts(document);
  ASSERT_GE(legend.size(), 3U);
  EXPECT_EQ(std::vector<std::string>(legend.begin(), legend.begin() + 3),
            (std::vector<std::string>{"specification: 6.06 grms", "\u00b13 dB", "\u00b16 dB"}));
  // The axis holds the ±6 dB lines: 0.007 / 10^0.6 = 0.00176 at the bottom.
  EXPECT_GT(scale.y_of(0.007 / std::pow(10.0, 0.6)), scale.top);
  // 0.007 / 10^0.6 = 0.00176 must lie on the axis, above its bottom edge.
  EXPECT_LE(scale.y_of(0.007 / std::pow(10.0, 0.6)), scale.bottom + 0.1);
}

// The title wraps into tspans, each one line, while width and height stay as given: 300 characters
// make 3 lines at 1000 or 480 pixels and 2 at 2400, and 300 characters with no space make 3 too.
TEST(PlotSvg, ALongTitleWrapsAndThePictureKeepsItsSize) {
  std::string words;
  while (words.size() < 300) words += "Random vibration qualification, Z axis ";
  words.resize(300);
  struct Row {
    std::string title;
    int width, height;
    std::size_t lines;
  };
  const Row rows[] = {
      // clang-format off
      {words,                   1000, 560,  3},
      {std::string(300, 'W'),   1000, 560,  3},
      {"Short",                 1000, 560,  1},
      {words,                   480,  320,  3},
      {words,                   2400, 1400, 2},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, 3, 50, 20, 2000, 1e-3, 1e-1);
    data.title = r.title;
    data.width = r.width;
    data.height = r.height;
    const Document document = parsed_plot(data);
    EXPECT_EQ(document.root->number("width"), r.width);
    EXPECT_EQ(document.root->number("height"), r.height);
    EXPECT_EQ(document.root->by_id("title")->children_named("tspan").size(), r.lines)
        << r.width << " " << r.title.substr(0, 10);
  }
}

TEST(PlotSvg, NamesAreEscapedAndShownSafely) {
  Values values;
  PlotData data;
  // The array's size less its terminating null keeps the NUL inside the name, which std::string
  // from a plain char pointer would stop at.
  static constexpr char HOSTILE[] = "a<b>&\"c\x1b[2J\xff\0.txt";
  data.curves.push_back(curve(values, std::string(HOSTILE, sizeof HOSTILE - 1), {10, 20}, {1, 2}));
  data.curves.push_back(curve(values, "m\xc3\xa4\xc3\x9f.txt", {10, 20}, {1, 2}));
  data.curves.push_back(curve(values, std::string(60, 'x') + ".txt", {10, 20}, {1, 2}));
  data.units = "m\xc2\xb2/s\xe2\x81\xb4/Hz";
  const Document document = parsed_plot(data);
  const std::vector<std::string> legend = legend_texts(document);
  // The expected legend shows which bytes come back as backslash escapes; valid UTF-8 stays as it
  // is.
  const std::vector<std::string> expected = {
      "a<b>&\"c\\x1b[2J\\xff\\x00.txt", "m\xc3\xa4\xc3\x9f.txt",
      std::string(19, 'x') + "\u2026" + std::string(16, 'x') + ".txt",  // 40 characters
  };
  EXPECT_EQ(legend, expected);
  EXPECT_EQ(full_text(*document.root->by_id("y-title")), "PSD (m\xc2\xb2/s\xe2\x81\xb4/Hz)");
  EXPECT_EQ(full_text(*document.root->by_id("x-title")), "Frequency (Hz)");
}

// The output depends on the data alone: drawing again, or from a copy sharing the same spans, must
// give the same bytes.
TEST(PlotSvg, SameDataGivesTheSameBytes) {
  Values values;
  PlotData data;
  data.curves = campaign(values, 12, 300, 5, 5000, 1e-6, 1e-2);
  data.statistics.push_back(
      {"mean", StatisticRole::mean, data.curves[0].frequency, data.curves[3].amplitude, 0.5});
  const std::string first = plot_svg(data);
  EXPECT_EQ(plot_svg(data), first);
  PlotData copy = data;
  EXPECT_EQ(plot_svg(copy), first);
}

// 400 curves of 2000 points with statistics, a band and a specification must stay under 2 MB. The
// row with low 0 draws data from 1 to 1e5 Hz but sets limits of 200 decades each way, so the grid
// has a minor line at every integer of every decade.
TEST(PlotSvg, FullCapacityStaysUnderTwoMegabytes) {
  struct Row {
    const char* why;
    double low, high;
    int width, height, statistics;
  };
  const Row rows[] = {
      // clang-format off
      {"tellmar's usual set: 10 Hz on, 0.5 Hz apart",  10,   1009.5, 1000,  560,   6},
      {"spread over five decades",                     1,    1e5,    1000,  560,   6},
      {"crowded into a few columns",                   1000, 1100,   1000,  560,   6},
      {"the largest picture",                          10,   1009.5, 10000, 10000, 6},
      {"the largest picture, 99 percentiles",          1,    1e5,    10000, 10000, 99},
      {"the largest picture, 200 decades each way",    0,    0,      10000, 10000, 6},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves =
        campaign(values, 400, 2000, r.low == 0 ? 1 : r.low, r.low == 0 ? 1e5 : r.high, 1e-6, 1e-1);
    if (r.low == 0) {  // a minor grid line at every integer times each of 200 decades
      data.x_limits = {1e-100, 1e100};
      data.y_limits = {1e-100, 1e100};
    }
    data.width = r.width;
    data.height = r.height;
    // Frequencies from 10 Hz in steps of 0.5 Hz, 10 to 1009.5, shared by all curves through one
    // kept span.
    if (r.low == 10) {  // linear, as the bench data
      std::vector<double> linear(2000);
      for (std::size_t p = 0; p < linear.size(); ++p) linear[p] = 10 + 0.5 * static_cast<double>(p);
      const std::span<const double> frequency = values.keep(linear);
      for (PlotCurve& one : data.curves) one.frequency = frequency;
    }
    const std::span<const double> frequency = data.curves[0].frequency;
    for (int s = 0; s < r.statistics; ++s) {
      // The first seven StatisticRole values by number, then percentiles; statistic s takes curve
      // s + 1's amplitude.
      const auto role = s < 7 ? static_cast<StatisticRole>(s) : StatisticRole::percentile;
      data.statistics.push_back(
          {"s", role, frequency, data.curves[static_cast<std::size_t>(s) + 1].amplitude, 1});
    }
    // Every kind of line at once: a band and a specification of 2000 points too.
    data.bands.push_back({"P5-P95", frequency, data.curves[0].amplitude, data.curves[1].amplitude});
    data.specifications.push_back({frequency, data.curves[2].amplitude, 1, {3, 6}});
    const std::string svg = plot_svg(data);
    EXPECT_LT(svg.size(), 2'000'000U) << r.why;
    const Document document = parsed_plot(data);
    EXPECT_EQ(document.root->by_id("curves")->children_named("path").size(), 400U) << r.why;
  }
}

// A text's box, estimated: each character FONT_WIDTH of its font size wide (a digit in DejaVu
// Sans is 0.636 em), thin ones 0.42, ASCENT above the baseline and DESCENT below it.
constexpr double FONT_WIDTH = 0.65;
// Height above the baseline as a share of the font size.
constexpr double ASCENT = 0.9;
// Depth below the baseline as a share of the font size.
constexpr double DESCENT = 0.25;

// Picture coordinates with y growing downward, so top is less than bottom; `what` names the text
// in failure messages.
struct Box {
  double left, top, right, bottom;
  std::string what;
};

// Strict inequalities: boxes that only touch at an edge do not overlap.
bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Taken from the element or its nearest ancestor; 0 when none sets it.
double font_size(const Element& element) {
  return std::strtod(element.inherited("font-size").c_str(), nullptr);
}

// Characters counted in em of DejaVu Sans, rounded up: a digit 0.636, "r" 0.411, " " 0.318.
double ems(const std::string& utf8) {
  double width = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xc0U) == 0x80) continue;
    width += std::string_view(" .,:;'!|()/-ijlftr").find(c) != std::string_view::npos ? 0.42
                                                                                      : FONT_WIDTH;
  }
  return width;
}

// Declared ahead because text_boxes, defined first, falls back to it.
Box text_box(const Element& text);

// A text's boxes: one per line when its tspans are placed lines (a wrapped title).
std::vector<Box> text_boxes(const Element& text) {
  const auto parts = text.children_named("tspan");
  if (parts.empty() || parts[0]->attribute("x").empty()) return {text_box(text)};
  std::vector<Box> boxes;
  for (const Element* part : parts) {
    const double size = font_size(*part);
    const double left = part->number("x");
    const double baseline = part->number("y");
    boxes.push_back({left, baseline - ASCENT * size, left + ems(part->text) * size,
                     baseline + DESCENT * size, part->text});
  }
  return boxes;
}

// Width sums the text and each tspan, each at its own size; the height reaches from the highest
// ascent to the lowest descent, tspans shifted by dy. The anchor places the box: middle at x = 500
// with a width of 100 gives left 450.
Box text_box(const Element& text) {
  const double size = font_size(text);
  const double baseline = text.number("y");
  double width = ems(text.text) * size;
  double top = baseline - ASCENT * size;
  double bottom = baseline + DESCENT * size;
  for (const Element* part : text.children_named("tspan")) {
    const double part_size = font_size(*part);
    const double part_baseline = baseline + part->number("dy");
    width += ems(part->text) * part_size;
    top = std::min(top, part_baseline - ASCENT * part_size);
    bottom = std::max(bottom, part_baseline + DESCENT * part_size);
  }
  const std::string anchor = text.inherited("text-anchor");
  const double x = text.number("x");
  const double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
  Box box{left, top, left + width, bottom, full_text(text)};
  const std::string transform = text.attribute("transform");
  if (!transform.empty()) {
    // rotate(-90 CX CY): (x, y) -> (CX + y - CY, CY - x + CX)
    double angle = 0;
    double cx = 0;
    double cy = 0;
    // Only "rotate(angle cx cy)" with spaces is expected, and only -90.
    EXPECT_EQ(std::sscanf(transform.c_str(), "rotate(%lf %lf %lf)", &angle, &cx, &cy), 3);
    EXPECT_EQ(angle, -90);
    // Rotating by -90 about (CX, CY) maps the corners: a box left 90, right 110, top 95, bottom
    // 105 about (100, 100) becomes left 95, top 90, right 105, bottom 110.
    box = {cx + box.top - cy, cy - box.right + cx, cx + box.bottom - cy, cy - box.left + cx,
           box.what};
  }
  return box;
}

// With estimated boxes, every text must stay off the plot area, inside the picture and clear of
// every other text, across crowded rows, long names, titles and units, extreme ranges and small
// and large pictures.
TEST(PlotSvg, NoTextOverlapsTheCurvesOrOtherText) {
  struct Row {
    int curves;
    double low, high, smallest, largest;
    int statistics;
    std::string name;
    std::string title;
    std::string units;
    // By default the picture has the standard size; the last three rows set their own.
    int width = PLOT_WIDTH;
    int height = PLOT_HEIGHT;
  };
  const std::string long_text(300, 'W');
  std::string words;
  while (words.size() < 300) words += "Random vibration, Z axis ";
  const Row rows[] = {
      // clang-format off
      {1,   1,   1e5,  1e-12, 1e3,  0,  "a.txt",   "",        "g\u00b2/Hz"},
      {10,  1,   1e5,  1e-12, 1e3,  4,  long_text, long_text, long_text},
      {11,  20,  2000, 1e-3,  0.1,  4,  "b.txt",   "",        "g\u00b2/Hz"},
      {400, 1,   1e5,  1e-12, 1e3,  30, long_text, "T",       "(m/s\u00b2)\u00b2/Hz"},
      {400, 20,  2000, 0.01,  0.02, 4,  "c.txt",   "",        ""},
      {2,   1,   1e5,  1e-300, 1e300, 4, "d.txt",  "",        "g\u00b2/Hz"},  // far past 1e-12 to 1e3
      {2,   0.001, 1e-3, 1,   1,    4,  "e.txt",   "",        "g\u00b2/Hz"},
      {10,  20,  2000, 1e-3,  0.1,  7,  long_text, words,     long_text, 480, 320},
      {400, 20,  2000, 1e-3,  0.1,  30, "f.txt",   long_text, "g\u00b2/Hz", 480, 320},
      {3,   20,  2000, 1e-3,  0.1,  7,  "g.txt",   words,     "g\u00b2/Hz", 10000, 10000},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, r.curves, 200, r.low, r.high, r.smallest, r.largest);
    // The first curve's name is the one tried, long_text testing the shortening in the legend.
    data.curves[0].name = r.name;
    data.title = r.title;
    data.units = r.units;
    data.width = r.width;
    data.height = r.height;
    data.subtitle = "400 files, 2000 points, step 0.5 Hz, k = 1.6461 for P95/50";
    const std::span<const double> frequency = data.curves[0].frequency;
    for (int s = 0; s < r.statistics; ++s) {
      const auto role = s < 7 ? static_cast<StatisticRole>(s) : StatisticRole::percentile;
      // Each statistic gets a different rms, 1e-3 times its index, so each legend entry is its
      // own.
      data.statistics.push_back(
          {"p" + std::to_string(s), role, frequency, data.curves[0].amplitude, 1e-3 * s});
    }
    const Document document = parsed_plot(data);
    const Element& area = *document.root->by_id("plot-area");
    const Box plot{area.number("x"), area.number("y"), area.number("x") + area.number("width"),
                   area.number("y") + area.number("height"), "the plot area"};
    const Box picture{0, 0, document.root->number("width"), document.root->number("height"),
                      "the picture"};
    std::vector<Box> boxes;
    // Every text element in the picture; a wrapped title adds one box per line.
    for (const Element* text : document.root->all("text")) {
      for (const Box& box : text_boxes(*text)) boxes.push_back(box);
    }
    // Each pair is compared once, as j starts past i.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& a = boxes[i];
      EXPECT_FALSE(overlap(a, plot)) << a.what << " on the plot area, row " << r.curves;
      EXPECT_TRUE(a.left >= picture.left && a.top >= picture.top && a.right <= picture.right &&
                  a.bottom <= picture.bottom)
          << a.what << " outside the picture, row " << r.curves;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(overlap(a, boxes[j])) << a.what << " on " << boxes[j].what;
      }
    }
  }
}

}  // namespace
}  // namespace tellmar
