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
#include <vector>

namespace tellmar {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  std::string text;  // character data directly inside, children's left out
  Element* parent = nullptr;

  [[nodiscard]] std::string attribute(const std::string& key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
  }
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
  [[nodiscard]] std::vector<const Element*> all(const std::string& tag) const {
    std::vector<const Element*> found;
    visit([&](const Element& e) {
      if (e.name == tag) found.push_back(&e);
    });
    return found;
  }
  [[nodiscard]] const Element* by_id(const std::string& id) const {
    const Element* found = nullptr;
    visit([&](const Element& e) {
      if (e.attribute("id") == id) found = &e;
    });
    return found;
  }
  [[nodiscard]] std::vector<const Element*> children_named(const std::string& tag) const {
    std::vector<const Element*> found;
    for (const auto& child : children) {
      if (child->name == tag) found.push_back(child.get());
    }
    return found;
  }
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

Document parse(const std::string& svg) {
  struct State {
    Document document;
    Element* current = nullptr;
  } state;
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
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          element->attributes[attributes[i]] = attributes[i + 1];
        }
        element->parent = s->current;
        Element* added = element.get();
        if (s->current == nullptr) {
          s->document.root = std::move(element);
        } else {
          s->current->children.push_back(std::move(element));
        }
        s->current = added;
      },
      [](void* data, const XML_Char* /*name*/) {
        auto* s = static_cast<State*>(data);
        s->current = s->current->parent;
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto* s = static_cast<State*>(data);
    if (s->current != nullptr) s->current->text.append(text, static_cast<std::size_t>(length));
  });
  if (XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_ERROR) {
    state.document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return std::move(state.document);
}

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

// The exponent of a tick label "10" with a raised exponent.
int label_exponent(const Element& label) {
  EXPECT_EQ(label.text, "10");
  const auto raised = label.children_named("tspan");
  EXPECT_EQ(raised.size(), 1U);
  return std::atoi(raised.at(0)->text.c_str());
}

std::vector<int> label_exponents(const Document& document, const std::string& group) {
  std::vector<int> exponents;
  for (const Element* label : document.root->by_id(group)->children_named("text")) {
    exponents.push_back(label_exponent(*label));
  }
  return exponents;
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
    EXPECT_NE(end, at) << "no number at " << at;
    at = end;
    return value;
  };
  while (*at != '\0') {
    if (*at == ' ' || *at == ',') {
      ++at;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(*at)) != 0) {
      command = *at++;
      if (command == 'z') command = 0;
      continue;
    }
    switch (command) {
      case 'M': {
        const double x = number();
        current = {x, number()};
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

// Where a frequency and a value lie, taken from the picture itself: the axes' box spans from
// the first decade label to the last.
struct Scale {
  double left, right, top, bottom;
  int x_low, x_high, y_low, y_high;

  explicit Scale(const Document& document) {
    const Element& area = *document.root->by_id("plot-area");
    left = area.number("x");
    top = area.number("y");
    right = left + area.number("width");
    bottom = top + area.number("height");
    const std::vector<int> x = label_exponents(document, "x-labels");
    const std::vector<int> y = label_exponents(document, "y-labels");
    x_low = x.front();
    x_high = x.back();
    y_low = y.front();
    y_high = y.back();
  }
  [[nodiscard]] double x_of(double frequency) const {
    return left + (std::log10(frequency) - x_low) / (x_high - x_low) * (right - left);
  }
  [[nodiscard]] double y_of(double value) const {
    return bottom - (std::log10(value) - y_low) / (y_high - y_low) * (bottom - top);
  }
};

// The values the curves of a test show, kept for as long as the test draws them: a curve
// refers to its values.
class Values {
 public:
  std::span<const double> keep(std::vector<double> values) {
    return kept.emplace_back(std::move(values));
  }

 private:
  std::deque<std::vector<double>> kept;
};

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
      const double share = points == 1 ? 0 : static_cast<double>(p) / (points - 1);
      // in logarithms, so that 1e-300 to 1e300 can be spanned
      frequency.push_back(p == points - 1 ? high
                                          : std::exp(std::log(low) + share * std::log(high / low)));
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

TEST(PlotSvg, IsAStandaloneSvgDocument) {
  Values values;
  PlotData data;
  data.curves = campaign(values, 3, 50, 20, 2000, 1e-3, 1e-1);
  data.title = "Shaker run <X> & \"Y\"";
  const std::string svg = plot_svg(data);
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0U);
  const Document document = parse(svg);
  ASSERT_EQ(document.error, "");
  EXPECT_EQ(document.version, "1.0");
  EXPECT_EQ(document.encoding, "UTF-8");
  const Element& root = *document.root;
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.attribute("version"), "1.1");
  EXPECT_EQ(root.attribute("viewBox"),
            "0 0 " + root.attribute("width") + " " + root.attribute("height"));
  EXPECT_GT(root.number("width"), PLOT_AREA_WIDTH);
  EXPECT_GT(root.number("height"), PLOT_AREA_HEIGHT);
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
      EXPECT_EQ(key.rfind("on", 0), std::string::npos) << key;  // event handlers
      if (key != "xmlns") {
        EXPECT_EQ(value.find(':'), std::string::npos) << key << "=" << value;  // no URL
      }
    }
    const std::string font = e.attribute("font-family");
    if (!font.empty()) {
      EXPECT_EQ(font, "sans-serif");
    }
  });
}

TEST(PlotSvg, AxesSpanTheWholeDecadesHoldingTheData) {
  struct Row {
    double low_frequency, high_frequency, smallest, largest;
    std::vector<int> x_decades;
    std::vector<int> y_decades;
  };
  const Row rows[] = {
      // clang-format off
      {20,   2000,  3e-3,  0.05,  {1, 2, 3, 4},       {-3, -2, -1}},
      {100,  1000,  1,     10,    {2, 3},             {0, 1}},         // values on decades
      {1,    1e5,   1e-12, 1e3,   {0, 1, 2, 3, 4, 5}, {-12, -11, -10, -9, -8, -7, -6, -5, -4,
                                                       -3, -2, -1, 0, 1, 2, 3}},
      {0.5,  0.9,   2e-7,  3e-7,  {-1, 0},            {-7, -6}},
      {100,  100,   0.01,  0.01,  {2, 3},             {-2, -1}},       // one point on a decade
      {99.9, 100.1, 0.011, 0.011, {1, 2, 3},          {-2, -1}},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, 2, 40, r.low_frequency, r.high_frequency, r.smallest, r.largest);
    const Document document = parsed_plot(data);
    EXPECT_EQ(label_exponents(document, "x-labels"), r.x_decades) << r.low_frequency;
    EXPECT_EQ(label_exponents(document, "y-labels"), r.y_decades) << r.smallest;
    // Labels stand at their decades, the outer ones at the box's edges; a major grid line at
    // each inner decade and a minor one at 2..9 times each decade.
    const Scale scale(document);
    const auto x_labels = document.root->by_id("x-labels")->children_named("text");
    for (std::size_t i = 0; i < x_labels.size(); ++i) {
      EXPECT_NEAR(x_labels[i]->number("x"), scale.x_of(std::pow(10.0, r.x_decades[i])), 0.05);
    }
    std::vector<double> major_x;
    std::vector<double> major_y;
    for (const Element* grid : document.root->by_id("major-grid")->children_named("line")) {
      const bool vertical = grid->number("x1") == grid->number("x2");
      if (vertical) {
        major_x.push_back(grid->number("x1"));
      } else {
        major_y.push_back(grid->number("y1"));
      }
    }
    ASSERT_EQ(major_x.size(), r.x_decades.size() - 2);
    ASSERT_EQ(major_y.size(), r.y_decades.size() - 2);
    for (std::size_t i = 0; i < major_x.size(); ++i) {
      EXPECT_NEAR(major_x[i], scale.x_of(std::pow(10.0, r.x_decades[i + 1])), 0.05);
    }
    for (std::size_t i = 0; i < major_y.size(); ++i) {
      EXPECT_NEAR(major_y[i], scale.y_of(std::pow(10.0, r.y_decades[i + 1])), 0.05);
    }
    const auto minor = document.root->by_id("minor-grid")->children_named("line");
    const std::size_t x_decades = r.x_decades.size() - 1;
    if (x_decades <= 5) {
      int vertical = 0;
      for (const Element* grid : minor) vertical += grid->number("x1") == grid->number("x2");
      EXPECT_EQ(vertical, static_cast<int>(8 * x_decades)) << r.low_frequency;
      EXPECT_NEAR(minor.front()->number("x1"), scale.x_of(2 * std::pow(10.0, r.x_decades[0])),
                  0.05);
    }
  }
}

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
    const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    EXPECT_EQ(distinct, r.own_colours ? r.curves : 1) << r.curves;
    std::vector<std::string> legend;
    for (const Element* label : document.root->by_id("legend")->children_named("text")) {
      legend.push_back(label->text);
    }
    if (r.own_colours) {
      ASSERT_EQ(legend.size(), static_cast<std::size_t>(r.curves));
      EXPECT_EQ(legend.back(), data.curves.back().name);
    } else {
      EXPECT_EQ(legend, std::vector<std::string>{std::to_string(r.curves) + " curves"});
    }
  }
}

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
  EXPECT_LE(drawn[0].size(), static_cast<std::size_t>(2 * PLOT_AREA_WIDTH));
  EXPECT_LT(drawn[0].size(), 2000U);
  const auto peak = std::min_element(drawn[0].begin(), drawn[0].end(),
                                     [](Point a, Point b) { return a.y < b.y; });
  EXPECT_NEAR(peak->x, scale.x_of(1254), 1.0);
  EXPECT_NEAR(peak->y, scale.y_of(0.5), 1.0);
  const auto lowest = std::max_element(drawn[0].begin(), drawn[0].end(),
                                       [](Point a, Point b) { return a.y < b.y; });
  EXPECT_NEAR(lowest->y, scale.y_of(1e-3), 0.1);
  EXPECT_NEAR(drawn[0].front().x, scale.x_of(20), 1.0);
  EXPECT_NEAR(drawn[0].back().x, scale.x_of(2019), 1.0);
}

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
    data.curves.push_back(curve(values, "b.txt", {10, 50}, {1e-3, 1e3}));  // fixes the axes
    data.statistics.push_back({"median", StatisticRole::other, r.frequency, r.amplitude, 1});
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
      lengths.push_back(
          static_cast<std::size_t>(std::unique(run.begin(), run.end(), same) - run.begin()));
    }
    EXPECT_EQ(lengths, r.run_lengths) << r.why;
  }
}

TEST(PlotSvg, LegendGivesEachStatisticsGrms) {
  Values values;
  PlotData data;
  data.curves = campaign(values, 3, 20, 20, 2000, 1e-3, 1e-1);
  const std::span<const double> frequency = data.curves[0].frequency;
  const std::vector<double> level(frequency.size(), 0.01);
  data.statistics = {
      {"mean", StatisticRole::mean, frequency, level, 5.2125},
      {"min", StatisticRole::envelope_min, frequency, level, 0.0123456},
      {"max", StatisticRole::envelope_max, frequency, level, 1234567},
      {"ntl95_50", StatisticRole::tolerance_limit, frequency, level, 9.99996},
      {"p90", StatisticRole::other, frequency, level, NOT_A_NUMBER},
  };
  struct Row {
    const char* title;
    const char* shown;
  };
  const Row rows[] = {
      // clang-format off
      {"",               "3 curves, mean 5.213 grms"},  // 4 significant digits; 5.2125 is 5.21250000000000036
      {"Lift-off, X",    "Lift-off, X"},
      // clang-format on
  };
  for (const Row& r : rows) {
    data.title = r.title;
    const Document document = parsed_plot(data);
    EXPECT_EQ(document.root->children_named("title").at(0)->text, r.shown);
    EXPECT_EQ(full_text(*document.root->by_id("title")), r.shown);
    std::vector<std::string> legend;
    for (const Element* label : document.root->by_id("legend")->children_named("text")) {
      legend.push_back(label->text);
    }
    const std::vector<std::string> expected = {
        "run0.txt",
        "run1.txt",
        "run2.txt",
        "mean: 5.213 grms",
        "min: 0.01235 grms",
        "max: 1.235e+06 grms",
        "ntl95_50: 10 grms",  // 9.99996 to 4 digits
        "p90",                // no grms known
    };
    EXPECT_EQ(legend, expected);
    // Each statistic a line of its own, the envelope's band under them.
    EXPECT_EQ(document.root->by_id("statistics")->children_named("path").size(), 5U);
    EXPECT_NE(document.root->by_id("envelope"), nullptr);
  }
  data.statistics.erase(data.statistics.begin());
  data.title.clear();
  EXPECT_EQ(default_plot_title(data), "3 curves");
  data.curves.resize(1);
  EXPECT_EQ(default_plot_title(data), "1 curve");
}

TEST(PlotSvg, NamesAreEscapedAndShownSafely) {
  Values values;
  PlotData data;
  static constexpr char HOSTILE[] = "a<b>&\"c\x1b[2J\xff\0.txt";
  data.curves.push_back(curve(values, std::string(HOSTILE, sizeof HOSTILE - 1), {10, 20}, {1, 2}));
  data.curves.push_back(curve(values, "m\xc3\xa4\xc3\x9f.txt", {10, 20}, {1, 2}));
  data.curves.push_back(curve(values, std::string(60, 'x') + ".txt", {10, 20}, {1, 2}));
  data.units = "m\xc2\xb2/s\xe2\x81\xb4/Hz";
  const Document document = parsed_plot(data);
  std::vector<std::string> legend;
  for (const Element* label : document.root->by_id("legend")->children_named("text")) {
    legend.push_back(label->text);
  }
  const std::vector<std::string> expected = {
      "a<b>&\"c\\x1b[2J\\xff\\x00.txt", "m\xc3\xa4\xc3\x9f.txt",
      std::string(19, 'x') + "\u2026" + std::string(16, 'x') + ".txt",  // 40 characters
  };
  EXPECT_EQ(legend, expected);
  EXPECT_EQ(full_text(*document.root->by_id("y-title")), "PSD (m\xc2\xb2/s\xe2\x81\xb4/Hz)");
  EXPECT_EQ(full_text(*document.root->by_id("x-title")), "Frequency (Hz)");
}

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

TEST(PlotSvg, FullCapacityStaysUnderTwoMegabytes) {
  struct Row {
    const char* why;
    double low, high;
  };
  const Row rows[] = {
      // clang-format off
      {"tellmar's usual set: 10 Hz on, 0.5 Hz apart",  10,   1009.5},
      {"spread over five decades",                     1,    1e5},
      {"crowded into a few columns",                   1000, 1100},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, 400, 2000, r.low, r.high, 1e-6, 1e-1);
    if (r.low == 10) {  // linear, as the bench data
      std::vector<double> linear(2000);
      for (std::size_t p = 0; p < linear.size(); ++p) linear[p] = 10 + 0.5 * static_cast<double>(p);
      const std::span<const double> frequency = values.keep(linear);
      for (PlotCurve& one : data.curves) one.frequency = frequency;
    }
    const std::span<const double> frequency = data.curves[0].frequency;
    for (const auto role : {StatisticRole::mean, StatisticRole::envelope_min,
                            StatisticRole::envelope_max, StatisticRole::tolerance_limit}) {
      data.statistics.push_back({"s", role, frequency, data.curves[1].amplitude, 1});
    }
    const std::string svg = plot_svg(data);
    EXPECT_LT(svg.size(), 2'000'000U) << r.why;
    const Document document = parsed_plot(data);
    EXPECT_EQ(document.root->by_id("curves")->children_named("path").size(), 400U) << r.why;
  }
}

// A text's box, estimated: each character FONT_WIDTH of its font size wide (a digit in DejaVu
// Sans is 0.636 em), ASCENT above the baseline and DESCENT below it.
constexpr double FONT_WIDTH = 0.65;
constexpr double ASCENT = 0.9;
constexpr double DESCENT = 0.25;

struct Box {
  double left, top, right, bottom;
  std::string what;
};

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

double font_size(const Element& element) {
  return std::strtod(element.inherited("font-size").c_str(), nullptr);
}

int characters(const std::string& utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0U) != 0x80;
  }));
}

Box text_box(const Element& text) {
  const double size = font_size(text);
  const double baseline = text.number("y");
  double width = characters(text.text) * size * FONT_WIDTH;
  double top = baseline - ASCENT * size;
  double bottom = baseline + DESCENT * size;
  for (const Element* part : text.children_named("tspan")) {
    const double part_size = font_size(*part);
    const double part_baseline = baseline + part->number("dy");
    width += characters(part->text) * part_size * FONT_WIDTH;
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
    EXPECT_EQ(std::sscanf(transform.c_str(), "rotate(%lf %lf %lf)", &angle, &cx, &cy), 3);
    EXPECT_EQ(angle, -90);
    box = {cx + box.top - cy, cy - box.right + cx, cx + box.bottom - cy, cy - box.left + cx,
           box.what};
  }
  return box;
}

TEST(PlotSvg, NoTextOverlapsTheCurvesOrOtherText) {
  struct Row {
    int curves;
    double low, high, smallest, largest;
    int statistics;
    std::string name;
    std::string title;
    std::string units;
  };
  const std::string long_text(300, 'W');
  const Row rows[] = {
      // clang-format off
      {1,   1,   1e5,  1e-12, 1e3,  0,  "a.txt",   "",        "g\u00b2/Hz"},
      {10,  1,   1e5,  1e-12, 1e3,  4,  long_text, long_text, long_text},
      {11,  20,  2000, 1e-3,  0.1,  4,  "b.txt",   "",        "g\u00b2/Hz"},
      {400, 1,   1e5,  1e-12, 1e3,  30, long_text, "T",       "(m/s\u00b2)\u00b2/Hz"},
      {400, 20,  2000, 0.01,  0.02, 4,  "c.txt",   "",        ""},
      {2,   1,   1e5,  1e-300, 1e300, 4, "d.txt",  "",        "g\u00b2/Hz"},  // far past 1e-12 to 1e3
      {2,   0.001, 1e-3, 1,   1,    4,  "e.txt",   "",        "g\u00b2/Hz"},
      // clang-format on
  };
  for (const Row& r : rows) {
    Values values;
    PlotData data;
    data.curves = campaign(values, r.curves, 200, r.low, r.high, r.smallest, r.largest);
    data.curves[0].name = r.name;
    data.title = r.title;
    data.units = r.units;
    const std::span<const double> frequency = data.curves[0].frequency;
    for (int s = 0; s < r.statistics; ++s) {
      const auto role = s < 4 ? static_cast<StatisticRole>(s) : StatisticRole::other;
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
    for (const Element* text : document.root->all("text")) boxes.push_back(text_box(*text));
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
