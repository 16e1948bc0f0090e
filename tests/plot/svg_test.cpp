#include "plot/svg.h"

#include <gtest/gtest.h>

#include <string>

namespace tellmar {
namespace {

TEST(Pixels, RoundsToATenthInTheShortestText) {
  struct Row {
    double value;
    const char* text;
  };
  const Row rows[] = {
      // clang-format off
      {12.34,    "12.3"},
      {0.5,      ".5"},     // no leading zero
      {-2.25,    "-2.3"},   // halves away from zero
      {100,      "100"},    // no decimal point for a whole number
      {-0.04,    "0"},      // no negative zero
      {0.96,     "1"},
      {-0.5,     "-.5"},
      {1234.05,  "1234.1"},
      // clang-format on
  };
  for (const Row& r : rows) EXPECT_EQ(pixels(r.value), r.text) << r.value;
}

struct TextRow {
  std::string text;
  std::string shown;
};

TEST(ShownText, ControlBytesAndBrokenUtf8AsHexEscapes) {
  const TextRow rows[] = {
      // clang-format off
      {"a\x1b[2J",               "a\\x1b[2J"},
      {"m\xc3\xa4.txt",          "m\xc3\xa4.txt"},        // UTF-8 stays
      {"\xff",                   "\\xff"},
      {std::string("a\0b", 3),   "a\\x00b"},
      {"tab\there\x7f",          "tab\\x09here\\x7f"},
      {"\xc3",                   "\\xc3"},                // cut short at the end
      {"\xc3(",                  "\\xc3("},               // cut short by ASCII
      {"\xc0\xaf",               "\\xc0\\xaf"},           // overlong '/'
      {"\xed\xa0\x80",           "\\xed\\xa0\\x80"},      // a surrogate
      {"\xc2\x9b",               "\\xc2\\x9b"},           // C1 control CSI
      {"\xef\xbf\xbf",           "\\xef\\xbf\\xbf"},      // U+FFFF is no XML character
      {"\xf0\x9f\x93\x88 \xe2\x82\xac", "\xf0\x9f\x93\x88 \xe2\x82\xac"},
      // clang-format on
  };
  for (const TextRow& r : rows) EXPECT_EQ(shown_text(r.text), r.shown) << r.text;
}

TEST(XmlEscaped, MarkupCharactersAsReferences) {
  const TextRow rows[] = {
      // clang-format off
      {"a<b & \"c\"",   "a&lt;b &amp; &quot;c&quot;"},
      {"x>y'",          "x&gt;y'"},
      {"\x1b<",         "\\x1b&lt;"},
      // clang-format on
  };
  for (const TextRow& r : rows) EXPECT_EQ(xml_escaped(r.text), r.shown) << r.text;
}

TEST(Shortened, KeepsStartAndEndAroundAnEllipsis) {
  struct Row {
    std::string shown;
    int limit;
    std::string cut;
  };
  const Row rows[] = {
      // clang-format off
      {"run_0001_long_name.txt",  12, "run_0\u2026me.txt"},
      {"short.txt",               12, "short.txt"},
      {"abcdef",                  6,  "abcdef"},
      {"abcdefg",                 6,  "ab\u2026efg"},
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6",  4, "\xc3\xa4\u2026\xc3\xa4\xc3\xb6"},  // characters, not bytes
      // clang-format on
  };
  for (const Row& r : rows) EXPECT_EQ(shortened(r.shown, r.limit), r.cut) << r.shown;
  EXPECT_EQ(character_count("\xc3\xa4\u2026x"), 3);
}

TEST(Polyline, FirstPointAbsoluteTheRestRelative) {
  Polyline path;
  path.move_to(10, 20);
  path.line_to(10.5, 18);
  path.line_to(11, 18.04);
  EXPECT_EQ(path.finish(), "M10 20l.5-2 .5 0");
  EXPECT_TRUE(path.empty());

  path.move_to(1, 1);
  path.line_to(1.04, 1);  // the same tenth: dropped
  path.move_to(5, 5);     // a polyline of one point is a dot
  path.line_to(6, 5);
  path.line_to(6, 6);
  path.close();
  path.move_to(-1.5, 2.25);
  EXPECT_EQ(path.finish(), "M1 1h0M5 5l1 0 0 1zM-1.5 2.3h0");
}

TEST(Elements, NumbersRoundedAndTextEscaped) {
  std::string svg;
  line(svg, 0.04, 1.25, 10, 2.5, " stroke=\"#000\"");
  text(svg, 3, 4.55, "a&b", " id=\"t\"");
  EXPECT_EQ(svg,
            "<line x1=\"0\" y1=\"1.3\" x2=\"10\" y2=\"2.5\" stroke=\"#000\"/>\n"
            "<text x=\"3\" y=\"4.6\" id=\"t\">a&amp;b</text>\n");
}

}  // namespace
}  // namespace tellmar
