// tellmar-stats plot as users meet it: the built program in a folder of small files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

// Three points 10 Hz apart, so a single copy reads as "1 file, 3 points, step 10 Hz" in the
// picture's footer.
const std::string ABC = "10 1\n20 2\n30 3\n";
// Every picture must begin with this line; rfind(XML_DECLARATION, 0) == 0 is the prefix test used
// for that throughout.
const std::string XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The only line a successful run to the default picture file may write to standard error.
const std::string WROTE = "tellmar-stats: wrote psd_plot.svg\n";

// Flat PSDs from 20 to 2000 Hz, whose rms is sqrt(level x 1980 Hz): 0.01 -> 4.4497 grms.
std::string flat(double level) {
  // std::to_string writes six decimals, so flat(0.01) gives "20 0.010000\n2000 0.010000\n", two
  // points joined by a straight line.
  return "20 " + std::to_string(level) + "\n2000 " + std::to_string(level) + "\n";
}

// How often `text` occurs in `picture`.
int occurrences(const std::string& picture, const std::string& text) {
  // Searching again from at + 1 rather than past the match counts overlapping hits, e.g. "aa"
  // occurs twice in "aaa".
  int count = 0;
  for (std::size_t at = picture.find(text); at != std::string::npos;
       at = picture.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// The elements of the group with id `id`, up to its end (the groups drawn hold no groups).
std::string group(const std::string& picture, const std::string& id) {
  // The closing quote in the pattern keeps id "band" from matching "band-1".
  const std::size_t start = picture.find("<g id=\"" + id + "\"");
  // An absent group gives an empty string, so occurrences() in it is 0 rather than an error.
  if (start == std::string::npos) return {};
  // The text stops before the first "</g>" after the start; with no "</g>" at all, npos - start is
  // huge and substr stops at the end of the picture.
  return picture.substr(start, picture.find("</g>", start) - start);
}

// One run of the program in its own folder; status 0 is success, 1 is a problem in the data and 2
// a bad command line, as the rows below use them.
struct Scenario {
  const char* name;
  Files files;
  std::vector<std::string> args;
  int status;
  // Compared whole only when status is 0; on failure only the program's prefix is checked.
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
       WROTE,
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
       "(20 Hz), 2 points in all\n" +
           WROTE,
       "psd_plot.svg",
       {}},
      {"a negative frequency",
       {{"a.txt", "-10 1\n20 2\n"}},
       {"plot", "--stats", "mean", "a.txt"},
       0,
       "tellmar-stats: a.txt:1: frequency -10 at point 1 is not positive; the curve breaks "
       "there\n"
       "tellmar-stats: mean: point 1 is at -10 Hz, not a positive frequency; the line breaks "
       "there\n" +
           WROTE,
       "psd_plot.svg",
       {}},
      {"one file has no tolerance limit",
       {{"a.txt", ABC}},
       {"plot", "a.txt"},
       0,
       "tellmar-stats: ntl95_50: left out; it needs at least 2 files\n" + WROTE,
       "psd_plot.svg",
       {"<title>1 curve, mean ", "1 file, 3 points, step 10 Hz</text>"}},
      {"title, units, statistics and output chosen",
       {{"a.txt", ABC}, {"b.txt", ABC}},
       {"plot", "--title", "Lift-off & <Z>", "--units", "m/s^2", "--stats", "median,p90", "--ntl",
        "0.99/0.90", "-o", "z.svg", "a.txt", "b.txt"},
       0,
       "tellmar-stats: wrote z.svg\n",
       "z.svg",
       {"<title>Lift-off &amp; &lt;Z&gt;</title>", "PSD (m/s^2)",
        ">median: ", ">P90: ", "2 files, 3 points, step 10 Hz</text>"}},
      {"units past ASCII",
       {{"a.txt", ABC}},
       {"plot", "--units", "(m/s\u00b2)\u00b2/Hz", "a.txt"},
       0,
       "tellmar-stats: ntl95_50: left out; it needs at least 2 files\n" + WROTE,
       "psd_plot.svg",
       {"PSD [(m/s\u00b2)\u00b2/Hz]", "m/s\u00b2 rms</text>"},
       true},
      {"files that disagree",
       {{"a.txt", ABC}, {"b.txt", "10 1\n20 2\n"}},
       {"plot", "a.txt", "b.txt"},
       1,
       "",  // the agreement check's own lines, not compared here
       "",
       {}},
      {"a bad option value", {{"a.txt", ABC}}, {"plot", "--stats", "mode", "a.txt"}, 2, "", "", {}},
      {"a picture to standard output says nothing",
       {{"a.txt", ABC}, {"b.txt", ABC}},
       {"plot", "-o", "-", "a.txt", "b.txt"},
       0,
       "",
       "",
       {}},
  };
  // Each scenario gets its own folder, so files and the absent-picture check never see an earlier
  // run.
  for (const Scenario& s : scenarios) {
    // Rows whose arguments leave ASCII are skipped whenever testing::through_runner() is true.
    if (s.ascii_arguments_only && testing::through_runner()) continue;
    const testing::TempDir dir;
    for (const auto& [name, bytes] : s.files) dir.write(name, bytes);
    const testing::StatsRun run = testing::run_stats(dir.path(), s.args);
    EXPECT_EQ(run.status, s.status) << s.name;
    // No picture file and success means "-o -": the picture went to standard output and must start
    // with the declaration; in every other case standard output stays empty.
    if (s.picture.empty() && s.status == 0) {
      EXPECT_EQ(run.out.rfind(XML_DECLARATION, 0), 0U) << s.name;
    } else {
      EXPECT_EQ(run.out, "") << s.name;
    }
    // Failure messages, such as the agreement check's, are not pinned here; only their
    // "tellmar-stats: " prefix is.
    if (s.status == 0) {
      EXPECT_EQ(run.err, s.err) << s.name;
    } else {
      EXPECT_EQ(run.err.rfind("tellmar-stats: ", 0), 0U) << s.name << run.err;
    }
    // A failing run or a picture sent to standard output must leave no default picture file
    // behind; nothing more is read.
    if (s.picture.empty()) {
      EXPECT_FALSE(dir.has("psd_plot.svg")) << s.name;
      continue;
    }
    const std::string picture = dir.read(s.picture);
    EXPECT_EQ(picture.rfind(XML_DECLARATION, 0), 0U) << s.name;
    // "</svg>\n" is 7 characters, so the picture ends with the closing tag and exactly one
    // newline.
    EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n") << s.name;
    for (const std::string& text : s.shows) {
      EXPECT_NE(picture.find(text), std::string::npos) << s.name << ": " << text;
    }
    // When -o names another file, the default file must not be written as well, e.g. "z.svg" alone
    // in the title-and-units scenario.
    if (s.picture != "psd_plot.svg") {
      EXPECT_FALSE(dir.has("psd_plot.svg")) << s.name;
    }
  }
}

// A lone dash after -o means standard output, not a file named "-".
TEST(Plot, WritesToStandardOutputWithADash) {
  const testing::TempDir dir;
  dir.write("a.txt", ABC);
  const testing::StatsRun run =
      testing::run_stats(dir.path(), {"plot", "-o", "-", "a.txt"}, "", true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(XML_DECLARATION, 0), 0U);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);  // the same bytes on every system
  // Both the default name and a file literally called "-" must be absent.
  EXPECT_FALSE(dir.has("psd_plot.svg"));
  EXPECT_FALSE(dir.has("-"));
}

// The pictures in the README are what the program draws from the bundled examples today.
TEST(Plot, PicturesInDocsAreCurrent) {
  struct Row {
    const char* picture;
    std::vector<std::string> args;
    const char* command;
  };
  // TELLMAR_EXAMPLES is the examples folder; docs is its sibling, reached through "..".
  const std::filesystem::path docs = std::filesystem::path(TELLMAR_EXAMPLES) / ".." / "docs";
  // command is the line printed on failure for remaking the picture from inside examples/; it adds
  // -o because the run here writes the default name.
  const Row rows[] = {
      {"examples_plot.svg", {"plot"}, "plot -o ../docs/examples_plot.svg"},
      {"spec_plot.svg",
       {"plot", "--stats", "ntl", "--spec", "spec_breakpoints.txt", "--title",
        "The examples' P95/50 within a test specification"},
       "plot --stats ntl --spec ../docs/spec_breakpoints.txt --title \"The examples' P95/50 "
       "within a test specification\" -o ../docs/spec_plot.svg"},
  };
  for (const Row& r : rows) {
    const testing::TempDir dir;
    // Only regular files are copied, so the run writes into the temporary folder and the examples
    // folder is never touched.
    for (const auto& entry : std::filesystem::directory_iterator(TELLMAR_EXAMPLES)) {
      if (entry.is_regular_file()) {
        std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
      }
    }
    // Both rows get the specification file; the first row simply does not name it.
    dir.write("spec_breakpoints.txt", testing::read_file(docs / "spec_breakpoints.txt"));
    const testing::StatsRun run = testing::run_stats(dir.path(), r.args);
    EXPECT_EQ(run.status, 0) << r.picture;
    EXPECT_EQ(run.err, WROTE) << r.picture;
    const std::string expected = testing::read_file(docs / r.picture);
    // A missing or empty docs picture fails here on its own instead of only as a mismatch.
    EXPECT_FALSE(expected.empty()) << r.picture;
    // EXPECT_TRUE on == prints just the remake command on failure instead of two whole SVG texts,
    // as EXPECT_EQ would.
    EXPECT_TRUE(dir.read("psd_plot.svg") == expected)
        << "docs/" << r.picture << " is out of date: in examples/, run tellmar-stats " << r.command;
  }
}

// Two flat curves, 0.01 and 0.04 over 20 to 2000 Hz: every statistic is flat, its rms
// sqrt(level x 1980) (python3, once): mean 0.025 -> 7.0356, min 4.4497, max 8.8994, gmean and
// median 0.02 -> 6.2929, p95 0.01 x 4^0.95 -> 8.5963, ntl at k = 2.338727 -> 19.8002.
TEST(Plot, LegendNamesEngineersUseWithUnitAwareRms) {
  // shows must each occur exactly once in the picture; hides must not occur at all.
  struct Row {
    std::vector<std::string> options;
    std::vector<std::string> shows;
    std::vector<std::string> hides;
    bool ascii_arguments_only = false;
  };
  // Row one: min and max asked together become a single "min-max" entry, gmean is named "dB mean",
  // and ntl95_50 is named "P95/50" with its k.
  const Row rows[] = {
      {{"--stats", "mean,gmean,median,p95,min,max,ntl"},
       {">mean: 7.04 grms</text>", ">dB mean: 6.29 grms</text>", ">median: 6.29 grms</text>",
        ">P95: 8.60 grms</text>", ">P95/50: 19.8 grms</text>", ">min-max: 4.45 to 8.90 grms</text>",
        "PSD (g\u00b2/Hz)", "<title>2 curves, mean 7.04 grms</title>", "k = 2.3387 for P95/50"},
       {">min: ", ">max: ", "ntl95_50", "gmean"}},
      {{"--units", "(m/s\u00b2)\u00b2/Hz"},
       {">mean: 7.04 m/s\u00b2 rms</text>", ">P95/50: 19.8 m/s\u00b2 rms</text>",
        "PSD [(m/s\u00b2)\u00b2/Hz]"},
       {"grms"},
       true},
      {{"--stats", "max,p90", "--ntl", "0.99/0.90"},
       {">max: 8.90 grms</text>", ">P90: "},
       {"min-max"}},
      {{"--stats", "ntl", "--ntl", "0.975/0.90"}, {">P97.5/90: "}, {}},
  };
  // Every row has at least two options, so r.options[1] serves as the row's label in messages.
  for (const Row& r : rows) {
    if (r.ascii_arguments_only && testing::through_runner()) continue;
    const testing::TempDir dir;
    dir.write("a.txt", flat(0.01));
    dir.write("b.txt", flat(0.04));
    // Arguments are "plot", the row's options, then the two files, e.g. plot --stats max,p90 --ntl
    // 0.99/0.90 a.txt b.txt.
    std::vector<std::string> args = {"plot"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.insert(args.end(), {"a.txt", "b.txt"});
    const testing::StatsRun run = testing::run_stats(dir.path(), args);
    EXPECT_EQ(run.status, 0) << r.options[1];
    const std::string picture = dir.read("psd_plot.svg");
    for (const std::string& text : r.shows) {
      EXPECT_EQ(occurrences(picture, text), 1) << r.options[1] << ": " << text;
    }
    // Row three shows max alone as ">max: 8.90 grms", so "min-max" must not appear; row two's own
    // units must replace every "grms".
    for (const std::string& text : r.hides) {
      EXPECT_EQ(picture.find(text), std::string::npos) << r.options[1] << ": " << text;
    }
  }
  // A tolerance limit of one file is not drawn, so not listed.
  const testing::TempDir dir;
  // With one file the tolerance limit is left out, so "P95/50" must be nowhere in the picture.
  dir.write("a.txt", flat(0.01));
  const testing::StatsRun run = testing::run_stats(dir.path(), {"plot", "a.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("psd_plot.svg").find("P95/50"), std::string::npos);
}

TEST(Plot, ManyCurvesBecomeABand) {
  // paths is the number of curves drawn one by one; band says whether the P5-P95 band replaces
  // them.
  struct Row {
    int files;
    const char* curves;  // --curves; empty: the default
    int paths;
    bool band;
  };
  // The rows show 50 files drawn one by one but 60 turned into a band by default or "auto"; "all"
  // forces the 60 paths and "none" draws neither paths nor band, even for 3 files.
  const Row rows[] = {
      // clang-format off
      {50, "",     50, false},
      {60, "",     0,  true},
      {60, "auto", 0,  true},
      {60, "all",  60, false},
      {60, "none", 0,  false},
      {3,  "none", 0,  false},
      // clang-format on
  };
  for (const Row& r : rows) {
    const testing::TempDir dir;
    std::vector<std::string> args = {"plot", "--stats", "mean"};
    // An empty curves string leaves --curves out so the default is tested.
    if (*r.curves != '\0') args.insert(args.end(), {"--curves", r.curves});
    for (int f = 0; f < r.files; ++f) {
      const std::string name = "run" + std::to_string(f) + ".txt";
      // Levels rise by 0.001 per file, from 0.01 for run0.txt to 0.069 for run59.txt, so no two
      // curves coincide.
      dir.write(name, flat(0.01 + 0.001 * f));
      args.push_back(name);
    }
    const testing::StatsRun run = testing::run_stats(dir.path(), args);
    EXPECT_EQ(run.status, 0) << r.files << r.curves;
    const std::string picture = dir.read("psd_plot.svg");
    // Only paths inside the "curves" group count, so the mean line and the band are not mistaken
    // for curves; with no such group the count is 0.
    EXPECT_EQ(occurrences(group(picture, "curves"), "<path"), r.paths) << r.files << r.curves;
    // For 60 files the band's legend reads "P5-P95 of 60 curves".
    const std::string band = "P5-P95 of " + std::to_string(r.files) + " curves";
    EXPECT_EQ(occurrences(picture, ">" + band + "</text>"), r.band ? 1 : 0) << r.files << r.curves;
    // The band itself is the element with id "band-1", checked apart from its legend text.
    EXPECT_EQ(picture.find("id=\"band-1\"") != std::string::npos, r.band) << r.files << r.curves;
  }
}

// The published specification (20 Hz, 0.01), (80, 0.04), (350, 0.04), (2000, 0.007) g²/Hz:
// 6.058182 grms.
const std::string SPECIFICATION = "20 0.01\n80 0.04\n350 0.04\n2000 0.007\n";

// With no --tolerance the legend lists ±3 dB and ±6 dB after the specification; "--tolerance 0"
// lists none.
TEST(Plot, DrawsASpecificationWithItsToleranceLines) {
  struct Row {
    std::vector<std::string> options;
    std::vector<std::string> legend;  // after the specification's entry
  };
  const Row rows[] = {
      {{}, {"\u00b13 dB", "\u00b16 dB"}},
      {{"--tolerance", "3"}, {"\u00b13 dB"}},
      {{"--tolerance", "1.5,4.5"}, {"\u00b11.5 dB", "\u00b14.5 dB"}},
      {{"--tolerance", "0"}, {}},
  };
  for (const Row& r : rows) {
    const testing::TempDir dir;
    dir.write("a.txt", flat(0.01));
    dir.write("b.txt", flat(0.02));
    dir.write("spec.txt", SPECIFICATION);
    std::vector<std::string> args = {"plot", "--spec", "spec.txt"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.insert(args.end(), {"a.txt", "b.txt"});
    const testing::StatsRun run = testing::run_stats(dir.path(), args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, WROTE);
    const std::string legend = group(dir.read("psd_plot.svg"), "legend");
    // Each later search starts where the previous entry was found, so the tolerance entries must
    // follow the specification's entry in the listed order.
    std::size_t at = legend.find(">specification: 6.06 grms</text>");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& entry : r.legend) {
      const std::size_t next = legend.find(">" + entry + "</text>", at);
      EXPECT_NE(next, std::string::npos) << entry;
      at = next;
    }
    // Counting every " dB</text>" in the legend proves no tolerance entry beyond those listed.
    EXPECT_EQ(occurrences(legend, " dB</text>"), static_cast<int>(r.legend.size()));
    // Drawing a specification must leave its file unchanged.
    EXPECT_EQ(dir.read("spec.txt"), SPECIFICATION);
  }
}

// Status 2 rows are refused command lines; the two status 1 rows are specification files that hold
// no usable points.
TEST(Plot, RefusesBadOptionValues) {
  struct Row {
    std::vector<std::string> options;
    int status;
    const char* says;  // in the message
  };
  const char* const LIMITS = "bad limits";
  // The rows put the size edges at 479 and 10001 wide and 319 high; limits must be two finite,
  // normal, positive, increasing numbers.
  const Row rows[] = {
      // clang-format off
      {{"--xlim", "nan:100"},        2, LIMITS},
      {{"--xlim", "20:inf"},         2, LIMITS},
      {{"--xlim", "20:1e999"},       2, LIMITS},
      {{"--xlim", "1e-320:100"},     2, LIMITS},   // subnormal
      {{"--xlim", "-20:100"},        2, LIMITS},
      {{"--xlim", "0:100"},          2, LIMITS},
      {{"--xlim", "2000:20"},        2, LIMITS},   // reversed
      {{"--xlim", "20:20"},          2, LIMITS},
      {{"--xlim", "20"},             2, LIMITS},
      {{"--xlim", "20:2000:5"},      2, LIMITS},
      {{"--xlim", ""},               2, LIMITS},
      {{"--ylim", "1e-5:nan"},       2, LIMITS},
      {{"--ylim", "0.1:1e-5"},       2, LIMITS},
      {{"--ylim", "-inf:1"},         2, LIMITS},
      {{"--ylim", "1e-320:1"},       2, LIMITS},
      {{"--size", "0x0"},            2, "bad size"},
      {{"--size", "1000x"},          2, "bad size"},
      {{"--size", "x560"},           2, "bad size"},
      {{"--size", "-1000x560"},      2, "bad size"},
      {{"--size", "1e3x560"},        2, "bad size"},
      {{"--size", "1000.5x560"},     2, "bad size"},
      {{"--size", "99999999999x560"}, 2, "bad size"},
      {{"--size", "10001x560"},      2, "bad size"},
      {{"--size", "479x560"},        2, "bad size"},
      {{"--size", "1000x319"},       2, "bad size"},
      {{"--size", "nanxinf"},        2, "bad size"},
      {{"--size", ""},               2, "bad size"},
      {{"--curves", "some"},         2, "--curves"},
      {{"--spec", "spec.txt", "--tolerance", "nan"},    2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "inf"},    2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "1e999"},  2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "1e-320"}, 2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "-3"},     2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "25"},     2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "3,6,9"},  2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "0,3"},    2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", "3,"},     2, "bad tolerance"},
      {{"--spec", "spec.txt", "--tolerance", ""},       2, "bad tolerance"},
      {{"--tolerance", "3"},                            2, "--tolerance draws lines around a --spec"},
      {{"--spec", "missing.txt"},                       2, "cannot read missing.txt: "},
      {{"--spec", "folder"},                            2, "cannot read folder: "},
      {{"--spec", ""},                                  2, "--spec: an empty name"},
      {{"--spec", "empty.txt"},                         1, "empty.txt: no points"},
      {{"--spec", "zero.txt"},                          1, "zero.txt: no point with a positive"},
      {{"--spec", "spec.txt", "-o", "spec.txt"},        2, "-o spec.txt is one of the input files"},
      // clang-format on
  };
  // Every fixture is written for each row, so any row may name spec.txt, empty.txt, zero.txt or
  // folder.
  for (const Row& r : rows) {
    const testing::TempDir dir;
    dir.write("a.txt", flat(0.01));
    dir.write("spec.txt", SPECIFICATION);
    dir.write("empty.txt", "");
    dir.write("zero.txt", "20 0\n2000 0\n");
    std::filesystem::create_directory(dir.path() / "folder");
    std::vector<std::string> args = {"plot"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back("a.txt");
    const testing::StatsRun run = testing::run_stats(dir.path(), args);
    // Every row has at least two options, so the first two label it.
    const std::string name = r.options[0] + " " + r.options[1];
    EXPECT_EQ(run.status, r.status) << name;
    EXPECT_EQ(run.err.rfind("tellmar-stats: ", 0), 0U) << name << run.err;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << name << run.err;
    // Exactly one newline: a refusal is one message line and nothing else.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name << run.err;
    EXPECT_FALSE(dir.has("psd_plot.svg")) << name;
    // Even the row that asks -o to overwrite spec.txt must leave it intact.
    EXPECT_EQ(dir.read("spec.txt"), SPECIFICATION) << name;
  }
}

TEST(Plot, ASpecificationBreaksWhereItCannotBeDrawn) {
  const testing::TempDir dir;
  dir.write("a.txt", flat(0.01));
  dir.write("b.txt", flat(0.02));
  // The zero at point 2 (80 Hz) breaks the line; the run still succeeds and only warns.
  dir.write("spec.txt", "20 0.01\n80 0\n350 0.04\n2000 0.007\n");
  const testing::StatsRun run =
      testing::run_stats(dir.path(), {"plot", "--spec", "spec.txt", "a.txt", "b.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tellmar-stats: spec.txt: point 2 is not positive; the specification's line breaks "
            "there\n" +
                WROTE);
  // No rms for a broken line.
  EXPECT_EQ(occurrences(group(dir.read("psd_plot.svg"), "legend"), ">specification</text>"), 1);
}

// Paths a --spec may be that are not plain files: refused, never waited on.
TEST(Plot, RefusesASpecificationThatIsNoFile) {
  // FIFOs, /dev/null and symbolic links are POSIX paths, so the whole test is skipped through the
  // runner.
  if (testing::through_runner()) GTEST_SKIP() << "POSIX paths";
  struct Row {
    const char* why;
    std::string path;
    int status;
  };
  const testing::TempDir dir;
  dir.write("a.txt", flat(0.01));
  dir.write("spec.txt", SPECIFICATION);
  // ASSERT stops the test if the FIFO cannot be made, since its row would mean nothing without it.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // The relative target "spec.txt" is resolved from the link's own folder.
  std::filesystem::create_symlink("spec.txt", dir.path() / "link.txt");
  const Row rows[] = {
      // clang-format off
      {"a FIFO",                      "fifo",       2},
      {"a device",                    "/dev/null",  2},
      {"a link to a specification",   "link.txt",   0},
      // clang-format on
  };
  // A FIFO and a device are refused with status 2; a link to a real specification is followed and
  // succeeds.
  for (const Row& r : rows) {
    const testing::StatsRun run =
        testing::run_stats(dir.path(), {"plot", "--spec", r.path, "a.txt"});
    EXPECT_EQ(run.status, r.status) << r.why << run.err;
    // A picture exists exactly when the run succeeded.
    EXPECT_EQ(dir.has("psd_plot.svg"), r.status == 0) << r.why;
    // Removed so the next row starts without a picture; removing a missing file is not an error.
    std::filesystem::remove(dir.path() / "psd_plot.svg");
  }
  // The link names the file that -o would overwrite.
  const testing::StatsRun run =
      testing::run_stats(dir.path(), {"plot", "--spec", "link.txt", "-o", "spec.txt", "a.txt"});
  // -o spec.txt is refused because it is the same file the link names, and spec.txt stays
  // unchanged.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir.read("spec.txt"), SPECIFICATION);
}

}  // namespace
}  // namespace tellmar
