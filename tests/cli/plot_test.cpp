// tellmar-stats plot as users meet it: the built program in a folder of small files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/stats_run.h"
#include "support/temp_dir.h"

namespace tellmar {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

const std::string ABC = "10 1\n20 2\n30 3\n";
const std::string XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

struct Scenario {
  const char* name;
  Files files;
  std::vector<std::string> args;
  int status;
  std::string err;
  std::string picture;             // the file the picture should be in; empty: none
  std::vector<std::string> shows;  // texts the picture holds
  // Windows hands a program its arguments in the ANSI code page, not UTF-8.
  bool ascii_arguments_only = false;
};

TEST(Plot, DrawsThePictureAndSaysWhereLinesBreak) {
  const std::vector<Scenario> scenarios = {
      {"two files that agree",
       {{"files.in", "a.txt b.txt\n"}, {"a.txt", ABC}, {"b.txt", "10 2\n20 3\n30 4\n"}},
       {"plot"},
       0,
       "",
       "psd_plot.svg",
       {"<title>2 curves, mean ", "PSD (g\u00b2/Hz)", ">a.txt</text>", ">b.txt</text>"}},
      {"a zero breaks its curve, the envelope and the log statistics",
       {{"a.txt", "10 1\n20 0\n30 3\n40 0\n"}, {"b.txt", "10 1\n20 2\n30 3\n40 4\n"}},
       {"plot", "a.txt", "b.txt"},
       0,
       "tellmar-stats: a.txt:2: amplitude 0 at point 2 is not positive; the curve breaks "
       "there, 2 points in all\n"
       "tellmar-stats: min: 0 at point 2 (20 Hz) is not positive; the line breaks there, 2 "
       "points in all\n"
       "tellmar-stats: ntl95_50: left out where an amplitude is not positive, from point 2 "
       "(20 Hz), 2 points in all\n",
       "psd_plot.svg",
       {}},
      {"a negative frequency",
       {{"a.txt", "-10 1\n20 2\n"}},
       {"plot", "--stats", "mean", "a.txt"},
       0,
       "tellmar-stats: a.txt:1: frequency -10 at point 1 is not positive; the curve breaks "
       "there\n"
       "tellmar-stats: mean: point 1 is at -10 Hz, not a positive frequency; the line breaks "
       "there\n",
       "psd_plot.svg",
       {}},
      {"one file has no tolerance limit",
       {{"a.txt", ABC}},
       {"plot", "a.txt"},
       0,
       "tellmar-stats: ntl95_50: left out; it needs at least 2 files\n",
       "psd_plot.svg",
       {"<title>1 curve, mean "}},
      {"title, units, statistics and output chosen",
       {{"a.txt", ABC}, {"b.txt", ABC}},
       {"plot", "--title", "Lift-off & <Z>", "--units", "m/s^2", "--stats", "median,p90", "--ntl",
        "0.99/0.90", "-o", "z.svg", "a.txt", "b.txt"},
       0,
       "",
       "z.svg",
       {"<title>Lift-off &amp; &lt;Z&gt;</title>", "PSD (m/s^2)", ">median: ", ">p90: "}},
      {"units past ASCII",
       {{"a.txt", ABC}},
       {"plot", "--units", "(m/s\u00b2)\u00b2/Hz", "a.txt"},
       0,
       "tellmar-stats: ntl95_50: left out; it needs at least 2 files\n",
       "psd_plot.svg",
       {"PSD ((m/s\u00b2)\u00b2/Hz)"},
       true},
      {"files that disagree",
       {{"a.txt", ABC}, {"b.txt", "10 1\n20 2\n"}},
       {"plot", "a.txt", "b.txt"},
       1,
       "",  // the agreement check's own lines, not compared here
       "",
       {}},
      {"a bad option value", {{"a.txt", ABC}}, {"plot", "--stats", "mode", "a.txt"}, 2, "", "", {}},
  };
  for (const Scenario& s : scenarios) {
    if (s.ascii_arguments_only && testing::through_runner()) continue;
    const testing::TempDir dir;
    for (const auto& [name, bytes] : s.files) dir.write(name, bytes);
    const testing::StatsRun run = testing::run_stats(dir.path(), s.args);
    EXPECT_EQ(run.status, s.status) << s.name;
    EXPECT_EQ(run.out, "") << s.name;
    if (s.status == 0) {
      EXPECT_EQ(run.err, s.err) << s.name;
    } else {
      EXPECT_EQ(run.err.rfind("tellmar-stats: ", 0), 0U) << s.name << run.err;
    }
    if (s.picture.empty()) {
      EXPECT_FALSE(dir.has("psd_plot.svg")) << s.name;
      continue;
    }
    const std::string picture = dir.read(s.picture);
    EXPECT_EQ(picture.rfind(XML_DECLARATION, 0), 0U) << s.name;
    EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n") << s.name;
    for (const std::string& text : s.shows) {
      EXPECT_NE(picture.find(text), std::string::npos) << s.name << ": " << text;
    }
    if (s.picture != "psd_plot.svg") {
      EXPECT_FALSE(dir.has("psd_plot.svg")) << s.name;
    }
  }
}

TEST(Plot, WritesToStandardOutputWithADash) {
  const testing::TempDir dir;
  dir.write("a.txt", ABC);
  const testing::StatsRun run =
      testing::run_stats(dir.path(), {"plot", "-o", "-", "a.txt"}, "", true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(XML_DECLARATION, 0), 0U);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);  // the same bytes on every system
  EXPECT_FALSE(dir.has("psd_plot.svg"));
  EXPECT_FALSE(dir.has("-"));
}

// The picture in the README is what the program draws from the bundled examples today.
TEST(Plot, ExamplesPictureInDocsIsCurrent) {
  const testing::TempDir dir;
  for (const auto& entry : std::filesystem::directory_iterator(TELLMAR_EXAMPLES)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
  const testing::StatsRun run = testing::run_stats(dir.path(), {"plot"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string docs = testing::read_file(std::filesystem::path(TELLMAR_EXAMPLES) / ".." /
                                              "docs" / "examples_plot.svg");
  EXPECT_FALSE(docs.empty());
  EXPECT_TRUE(dir.read("psd_plot.svg") == docs)
      << "docs/examples_plot.svg is out of date: in examples/, run tellmar-stats plot -o "
         "../docs/examples_plot.svg";
}

}  // namespace
}  // namespace tellmar
