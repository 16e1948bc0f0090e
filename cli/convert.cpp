// convert: controllers' exports (text, CSV, UFF 58) into PSD files that tellmar reads exactly,
// and the list of them.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/number_options.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "formats/formats.h"
#include "run/run_averaging.h"
#include "spectra/spectrum_set.h"
#include "spectra/text_reader.h"

namespace tellmar {

namespace {

namespace fs = std::filesystem;

// Column numbers for --columns run from 1 to this bound, as the check's message says ("from 1 to
// 1000").
constexpr int MOST_COLUMN = 1000;
// Highest --skip that option_count accepts; 0 is accepted separately by the option's check.
constexpr int MOST_SKIP = 1'000'000;
// Numbering pattern used when the inputs' stems cannot all be kept: the 7th output becomes
// "psd007.txt".
constexpr const char* DEFAULT_NAMES = "psd###.txt";

struct ConvertOptions {
  std::string from = "auto";
  std::string columns;
  // -1 means --skip was not given; the value goes to TextChoices unchanged.
  int skip = -1;
  bool decimal_comma = false;
  std::string range;
  std::string onto;
  bool common = false;
  // Empty means no --names: name_outputs then tries the inputs' stems before numbering.
  std::string names;
  std::string outdir;
  std::string list;
  bool force = false;
  std::vector<std::string> files;
};

// One curve on its way out: where it came from, what was found, where it goes.
struct Output {
  // The input path as given; several Outputs share it when one export holds several curves, and
  // they stay next to each other in input order.
  std::string input;
  Curve curve;
  std::string name;  // in the output folder
};

std::optional<int> option_count(std::string_view text, int most) {
  // More than 7 digits is refused before the loop, so the value stays within int (at most
  // 9,999,999).
  if (text.empty() || text.size() > 7) return {};
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return {};
    value = value * 10 + (c - '0');
  }
  // Zero is refused here: "0" gives nothing, which is why the --skip check tests "0" on its own.
  if (value < 1 || value > most) return {};
  return value;
}

struct Band {
  double low;
  double high;
};

std::optional<Band> parse_range(const std::string& text) {
  const auto pair = finite_pair(text);
  // F1 must be at least 0 and below F2: "20:2000" gives {20, 2000}, while "2000:20" and "-5:20"
  // give nothing.
  if (!pair || !(pair->first >= 0.0) || !(pair->first < pair->second)) return {};
  return Band{pair->first, pair->second};
}

// Splits at the first comma: "2,4" gives {2, 4}; "3,3", "0,2" and "2" give nothing.
std::optional<std::pair<int, int>> parse_columns(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return {};
  const auto frequency = option_count(std::string_view(text).substr(0, comma), MOST_COLUMN);
  const auto amplitude = option_count(std::string_view(text).substr(comma + 1), MOST_COLUMN);
  if (!frequency || !amplitude || *frequency == *amplitude) return {};
  return std::pair{*frequency, *amplitude};
}

// A pattern with one run of '#', the output's number with as many digits: "run##.txt".
bool valid_pattern(const std::string& pattern) {
  const std::size_t first = pattern.find('#');
  if (first == std::string::npos) return false;
  const std::size_t after = pattern.find_first_not_of('#', first);
  // True when no '#' follows the first run: "run##.txt" passes, "a#b#.txt" fails.
  return after == std::string::npos || pattern.find('#', after) == std::string::npos;
}

// The pattern must hold a '#', which valid_pattern has checked for --names and DEFAULT_NAMES
// holds.
std::string numbered(const std::string& pattern, std::size_t number) {
  const std::size_t first = pattern.find('#');
  // When the run of '#' ends the pattern, find_first_not_of gives npos and min turns it into the
  // pattern's length.
  const std::size_t after = std::min(pattern.find_first_not_of('#', first), pattern.size());
  std::string digits = std::to_string(number);
  // Pads with zeros to the run's width but never cuts: with "psd###.txt", 7 gives "psd007.txt" and
  // 1234 gives "psd1234.txt".
  if (digits.size() < after - first) digits.insert(0, after - first - digits.size(), '0');
  return pattern.substr(0, first) + digits + pattern.substr(after);
}

// A name tellmar takes from its list and that stays in the output folder.
bool takes_name(const std::string& name) {
  // Length, "." and "..", and the characters refused below keep the name a single entry inside the
  // output folder.
  if (name.empty() || name.size() > static_cast<std::size_t>(MAX_NAME_LENGTH)) return false;
  if (name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || is_space(static_cast<unsigned char>(c)) ||
           c == '\0';
  });
}

// The bytes of an input, in memory that is not cleared before the read fills it.
struct InputBytes {
  // Holds capacity bytes, of which only the first size were read; view() covers just those.
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  [[nodiscard]] std::string_view view() const { return {data.get(), size}; }
};

// The bytes of an input, opened as every input is: never waiting on a FIFO, a folder or a
// device refused with the reason.
InputBytes read_input(const std::string& name) {
  int error = 0;
  std::FILE* const file = open_input(name, error);
  if (file == nullptr) fail(STATUS_USAGE, "cannot read " + shown(name) + ": " + reason_text(error));
  // Read straight into the buffer, grown by its size when known (one read for a file).
  std::error_code size_error;
  // One more than the file's size, so reading a regular file ends with a single short read: a
  // 1000-byte file gets 1001 bytes of room, fread returns 1000 < 1001, and the loop breaks without
  // growing.
  std::size_t capacity = static_cast<std::size_t>(fs::file_size(name, size_error)) + 1;
  // No size (a pipe or device) or a small file starts at 4096 bytes.
  if (size_error || capacity < 4096) capacity = 4096;
  InputBytes bytes{std::make_unique_for_overwrite<char[]>(capacity), 0};
  for (;;) {
    bytes.size += std::fread(bytes.data.get() + bytes.size, 1, capacity - bytes.size, file);
    // A short read means end of file or an error; ferror below tells which.
    if (bytes.size < capacity) break;
    // A full buffer may have more behind it: double the room, copy what was read, and read again.
    auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
    std::copy_n(bytes.data.get(), bytes.size, larger.get());
    bytes.data = std::move(larger);
    capacity *= 2;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) fail(STATUS_USAGE, "cannot read " + shown(name));
  return bytes;
}

ReadResult read_export(std::string_view bytes, const std::string& from,
                       const TextChoices& choices) {
  // "auto" chooses UFF only when looks_like_uff accepts the bytes; "text" always goes to
  // read_text, which alone uses choices.
  const bool uff = from == "uff" || (from == "auto" && looks_like_uff(bytes));
  return uff ? read_uff(bytes) : read_text(bytes, choices);
}

std::string where(const Output& output) {
  // The dataset label tells apart the curves of one export: the input name followed by a space and
  // the label.
  return shown(output.input) + (output.curve.dataset.empty() ? "" : " " + output.curve.dataset);
}

// The index of the first frequency that does not rise, if any.
std::optional<std::size_t> first_fall(const std::vector<double>& frequency) {
  for (std::size_t p = 1; p < frequency.size(); ++p) {
    // The negated test also stops at an equal frequency: {10, 20, 20} gives 2, reported as point
    // 3.
    if (!(frequency[p] > frequency[p - 1])) return p;
  }
  return {};
}

void require_rising(const std::string& place, const std::vector<double>& frequency) {
  if (const auto p = first_fall(frequency)) {
    fail(STATUS_DATA, place + ": frequency " + human(frequency[*p]) + " at point " +
                          std::to_string(*p + 1) +
                          " does not rise; --onto and --common need rising frequencies");
  }
}

// Puts every curve on `grid` by straight lines on log-log axes.
void put_on_grid(std::vector<Output>& outputs, const std::vector<double>& grid, bool common) {
  for (Output& output : outputs) {
    const Interpolated result = interpolate_log_log(output.curve, grid);
    // outside is the index of the first grid frequency the curve could not be interpolated at.
    if (result.outside) {
      const double f = grid[*result.outside];
      const std::vector<double>& own = output.curve.frequency;
      // A grid frequency within the curve's own range can only have failed at a point that is not
      // above zero; outside that range it is simply not covered.
      const bool inside = f >= own.front() && f <= own.back();
      fail(STATUS_DATA, where(output) + ": " + human(f) + " Hz" +
                            (inside ? " lies between points of which one is not above 0; "
                                      "log-log interpolation takes logarithms"
                                    : " is outside its frequencies " + human(own.front()) + " to " +
                                          human(own.back()) + " Hz") +
                            (common ? "" : " (--common takes the range all curves cover)"));
    }
    for (const double a : result.amplitude) {
      // Checked after interpolation because extrapolating a power law between points can exceed
      // the largest double.
      if (!std::isfinite(a))
        fail(STATUS_DATA, where(output) + ": an interpolated amplitude overflows");
    }
    output.curve.frequency = grid;
    output.curve.amplitude = result.amplitude;
    output.curve.frequency_written.clear();  // the numbers written are not these
    output.curve.amplitude_written.clear();
  }
}

// NAME in the folder as the user wrote it, with "/", which every system takes: "out/run01.txt".
std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Adds "/" only when the folder does not already end in a separator: "out" and "out/" both give
  // "out/run01.txt".
  const bool separated = folder.back() == '/' || folder.back() == '\\';
  return folder + (separated ? "" : "/") + name;
}

// Every output keeps its input's stem when all can; otherwise all are numbered.
void name_outputs(std::vector<Output>& outputs, const std::string& pattern) {
  if (!pattern.empty()) {
    // Numbering starts at 1 in input order.
    for (std::size_t i = 0; i < outputs.size(); ++i) outputs[i].name = numbered(pattern, i + 1);
  } else {
    std::vector<std::string> stems;
    bool keep = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const std::string stem = fs::path(outputs[i].input).stem().string() + ".txt";
      // True when no neighbouring Output shares this input, that is, when this input gave exactly
      // one curve; this relies on each input's curves being adjacent.
      const bool one_dataset =
          (i == 0 || outputs[i - 1].input != outputs[i].input) &&
          (i + 1 == outputs.size() || outputs[i + 1].input != outputs[i].input);
      // One failing stem (two curves from one file, a name clash, the list's own name, or a name
      // tellmar refuses) makes every output numbered, never a mix.
      keep = keep && one_dataset && takes_name(stem) && stem != LIST_FILE_NAME &&
             std::find(stems.begin(), stems.end(), stem) == stems.end();
      // Pushed even after keep turns false, so stems[i] stays aligned with outputs[i].
      stems.push_back(stem);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      outputs[i].name = keep ? stems[i] : numbered(DEFAULT_NAMES, i + 1);
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Checked for every name, but a failure here is reported as coming from --names.
    if (!takes_name(outputs[i].name)) {
      fail(STATUS_USAGE, "--names gives " + shown(outputs[i].name) +
                             ", not a name tellmar takes (at most 24 characters, no white space "
                             "or folder)");
    }
    // Pairwise comparison; the count of outputs is bounded by MAX_FILES before this runs.
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[j].name == outputs[i].name) {
        fail(STATUS_USAGE, "--names gives " + shown(outputs[i].name) + " twice");
      }
    }
  }
}

std::string summary(const Output& output) {
  std::string line = where(output) + ": ";
  for (const std::string& found : output.curve.found) line += found + ", ";
  const Curve& curve = output.curve;
  line += plural(static_cast<std::int64_t>(curve.frequency.size()), "point", "points") + " from " +
          human(curve.frequency.front()) + " to " + human(curve.frequency.back()) + " Hz -> " +
          shown(output.name);
  return line;
}

void run_convert(const ConvertOptions& options) {
  TextChoices choices;
  if (!options.columns.empty()) {
    const auto columns = parse_columns(options.columns);
    // The option's check accepted this text with parse_columns, so the optional holds a value.
    choices.frequency_column = columns->first;
    choices.amplitude_column = columns->second;
  }
  choices.skip = options.skip;
  choices.decimal_comma = options.decimal_comma;
  // Without --range, a band that holds every finite frequency.
  const Band band = options.range.empty() ? Band{-HUGE_VAL, HUGE_VAL} : *parse_range(options.range);

  std::vector<Output> outputs;
  for (const std::string& input : options.files) {
    // The InputBytes is a temporary that lives until the end of this statement, so only one
    // input's bytes are held at a time.
    ReadResult read = read_export(read_input(input).view(), options.from, choices);
    // The first unreadable export stops the run before anything is written.
    if (!read.error.empty()) fail(STATUS_DATA, shown(input) + ": " + read.error);
    for (Curve& curve : read.curves) outputs.push_back({input, std::move(curve), {}});
  }
  // On a grid, the range cuts the grid; each curve keeps its own points to interpolate between.
  const bool on_grid = !options.onto.empty() || options.common;
  for (Output& output : outputs) {
    // Only without a grid is --range applied to each curve; with a grid, the range cuts the grid
    // further down instead.
    if (on_grid || options.range.empty()) continue;
    keep_range(output.curve, band.low, band.high);
    if (output.curve.frequency.empty()) {
      fail(STATUS_DATA, where(output) + ": no point inside --range " + options.range);
    }
  }
  if (!options.onto.empty()) {
    // The --onto file is read with default choices and detection, not with --from, --columns,
    // --skip or --decimal-comma.
    const ReadResult read = read_export(read_input(options.onto).view(), "auto", TextChoices{});
    if (!read.error.empty()) fail(STATUS_DATA, "--onto " + shown(options.onto) + ": " + read.error);
    // Only the first curve of the --onto file supplies frequencies; its amplitudes are not used.
    Curve grid = read.curves.front();
    keep_range(grid, band.low, band.high);
    if (grid.frequency.empty())
      fail(STATUS_DATA,
           "--onto " + shown(options.onto) + ": no frequency inside --range " + options.range);
    require_rising("--onto " + shown(options.onto), grid.frequency);
    // Every curve must rise too, since interpolation runs between its own neighbouring points.
    for (const Output& output : outputs) require_rising(where(output), output.curve.frequency);
    // common is false so the failure message can suggest --common.
    put_on_grid(outputs, grid.frequency, false);
  } else if (options.common) {
    // Checked before common_frequencies, which works from the curves' ranges.
    for (const Output& output : outputs) require_rising(where(output), output.curve.frequency);
    std::vector<Curve> curves;
    curves.reserve(outputs.size());
    for (const Output& output : outputs) curves.push_back(output.curve);
    Curve grid;
    grid.frequency = common_frequencies(curves);
    // Zero amplitudes give the grid one amplitude per frequency, so keep_range can cut it like any
    // curve.
    grid.amplitude.assign(grid.frequency.size(), 0.0);
    keep_range(grid, band.low, band.high);
    if (grid.frequency.empty()) {
      fail(STATUS_DATA, "no frequency of the first curve lies in the range every curve covers" +
                            std::string(options.range.empty() ? "" : " and in --range"));
    }
    put_on_grid(outputs, grid.frequency, true);
  }
  // Checked after gridding, since a grid changes each curve's point count.
  for (const Output& output : outputs) {
    const std::size_t points = output.curve.frequency.size();
    if (points > static_cast<std::size_t>(MAX_POINTS)) {
      fail(STATUS_DATA, where(output) + ": " + std::to_string(points) +
                            " points; tellmar takes at most " + std::to_string(MAX_POINTS) +
                            " (keep a band with --range F1:F2, or a grid with --onto FILE)");
    }
  }
  // Every curve becomes one file of the list, so the limit on files applies to curves.
  if (outputs.size() > static_cast<std::size_t>(MAX_FILES)) {
    fail(STATUS_DATA, std::to_string(outputs.size()) + " curves; tellmar takes at most " +
                          std::to_string(MAX_FILES) + " files");
  }
  name_outputs(outputs, options.names);

  // Paths: outputs in the folder, the list's names relative to the list's own folder.
  const fs::path folder = options.outdir.empty() ? fs::path(".") : fs::path(options.outdir);
  std::string list = options.list;
  if (list.empty()) {
    list = in_folder(options.outdir, LIST_FILE_NAME);
  }
  // Folders resolved once; an output's own name is never resolved, a link there stays a name.
  std::error_code error;
  // weakly_canonical resolves the existing part of the path, so "out", "./out" and a link to it
  // compare equal in the checks below.
  const fs::path folder_path = fs::weakly_canonical(fs::absolute(folder, error), error);
  const fs::path list_absolute = fs::absolute(fs::path(list), error);
  const fs::path list_path =
      fs::weakly_canonical(list_absolute.parent_path(), error) / list_absolute.filename();
  const fs::path list_folder = list_path.parent_path();
  std::vector<std::string> targets;
  std::string list_text;
  for (const Output& output : outputs) {
    const std::string target = in_folder(options.outdir, output.name);
    targets.push_back(target);
    const fs::path absolute = folder_path / output.name;
    if (absolute == list_path)
      fail(STATUS_USAGE, "--list " + shown(list) + " is also an output's name");
    // The list names each output relative to the list's folder, with "/" separators: a list in "."
    // and outputs in "campaign" give "campaign/run01.txt".
    const std::string listed = absolute.lexically_relative(list_folder).generic_string();
    // A list far from the output folder can give long paths such as "../../x/run01.txt", which the
    // limit on names refuses.
    if (listed.empty() || listed.size() > static_cast<std::size_t>(MAX_NAME_LENGTH) ||
        std::any_of(listed.begin(), listed.end(),
                    [](char c) { return is_space(static_cast<unsigned char>(c)); })) {
      fail(STATUS_USAGE, "the list would name " + shown(target) + " as " + shown(listed) +
                             ", which tellmar does not take (at most 24 characters, no white "
                             "space); put the list in the output folder");
    }
    list_text += listed + '\n';
  }
  // The list is a target for the existence, --force and folder checks, and is written last.
  targets.push_back(list);
  std::vector<std::string> inputs = options.files;
  // The --onto file is an input too and is compared like the others.
  if (!options.onto.empty()) inputs.push_back(options.onto);
  // Only a target that exists can be an input: the others are not compared, so a new folder of
  // 400 outputs costs no 400 x 400 comparisons (bench/run_bench.sh: 0.25 billion instructions).
  std::vector<std::string> existing;
  for (const std::string& target : targets) {
    // symlink_status does not follow links, so a dangling link counts as existing.
    if (fs::symlink_status(target, error).type() != fs::file_type::not_found)
      existing.push_back(target);
  }
  refuse_inputs_as_outputs(existing, inputs);
  // Without --force, one existing target fails the run before any folder is made or file written.
  if (!options.force) {
    for (const std::string& target : targets) {
      if (fs::symlink_status(target, error).type() != fs::file_type::not_found) {
        fail(STATUS_USAGE, shown(target) + " exists; --force replaces it");
      }
    }
  }
  if (!options.outdir.empty()) {
    fs::create_directories(folder, error);
    // The is_directory test also catches a path that exists but is not a folder.
    if (error || !fs::is_directory(folder)) {
      fail(STATUS_USAGE, "cannot make the folder " + shown(options.outdir) +
                             (error ? ": " + error.message() : ": is not a folder"));
    }
  }

  // A folder where a file should go fails before any file lands, so none does.
  for (const std::string& target : targets) {
    if (fs::is_directory(target, error))
      fail(STATUS_USAGE, "cannot write " + shown(target) + ": Is a directory");
  }
  std::vector<PendingResult> results;
  // targets[o] belongs to outputs[o], since both were filled in output order.
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    const Curve& curve = outputs[o].curve;
    results.push_back({targets[o],
                       two_column_text(curve.frequency, curve.amplitude, curve.frequency_written,
                                       curve.amplitude_written),
                       true});
  }
  results.push_back({list, list_text, true});
  write_results(results);
  // Summaries and read notes go to standard error through tell, only after every file is written.
  for (const Output& output : outputs) {
    tell(summary(output));
    for (const std::string& note : output.curve.notes) tell(where(output) + ": " + note);
  }
}

}  // namespace

void add_convert_command(CLI::App& app) {
  // Shared so the options outlive this function: CLI11 writes into its fields while parsing, and
  // the callback reads them afterwards.
  const auto options = std::make_shared<ConvertOptions>();
  CLI::App* const convert = app.add_subcommand(
      "convert", "Turn exported PSDs (text with headers, CSV, UFF 58) into files tellmar reads");
  convert->footer(
      "Each input gives one PSD file per curve, each line a frequency and an amplitude, and the\n"
      "list of them (files.in in the output folder). The summary of each goes to standard error.\n"
      "Examples:\n"
      "  tellmar-stats convert --outdir campaign run*.csv\n"
      "  tellmar-stats convert --range 20:2000 --outdir campaign export.uff\n"
      "  tellmar-stats convert --columns 2,4 --decimal-comma --common run*.txt\n"
      "Outputs keep the input's name with .txt when every one can, else psd001.txt, ...");
  convert->add_option("FILE", options->files, "Exported PSD files, in order")
      ->type_name("")
      ->required();
  convert->add_option("--from", options->from, "auto (default), text or uff")
      ->type_name("KIND")
      ->check(CLI::IsMember({"auto", "text", "uff"}));
  convert
      ->add_option("--columns", options->columns,
                   "Frequency and amplitude columns, from 1 (default: the first two)")
      ->type_name("F,A")
      ->check([](const std::string& text) -> std::string {
        return parse_columns(text) ? ""
                                   : "takes F,A: two different column numbers "
                                     "from 1 to 1000, as 1,2";
      });
  convert->add_option("--skip", options->skip, "Header lines to pass over (default: found)")
      ->type_name("N")
      ->check([](const std::string& text) -> std::string {
        // "0" is accepted on its own, because option_count refuses zero.
        return text == "0" || option_count(text, MOST_SKIP)
                   ? ""
                   : "takes N, a whole number of lines from 0 to 1000000";
      });
  convert->add_flag("--decimal-comma", options->decimal_comma,
                    "Read a comma inside a number as its decimal point");
  convert->add_option("--range", options->range, "Keep the points from F1 to F2 Hz")
      ->type_name("F1:F2")
      ->check([](const std::string& text) -> std::string {
        return parse_range(text) ? ""
                                 : "takes F1:F2, two finite frequencies in Hz with "
                                   "0 <= F1 < F2, as 20:2000";
      });
  // Kept so --common can name it in excludes.
  CLI::Option* const onto =
      convert
          ->add_option("--onto", options->onto,
                       "Put every curve on this file's frequencies (log-log interpolation)")
          ->type_name("FILE")
          ->check(non_empty_name());
  convert
      ->add_flag("--common", options->common,
                 "Put every curve on the first one's frequencies that all curves cover")
      ->excludes(onto);
  convert
      ->add_option("--names", options->names,
                   "Output names, # for the number: run###.txt gives run001.txt, ...")
      ->type_name("PATTERN")
      ->check([](const std::string& text) -> std::string {
        return valid_pattern(text) ? "" : "takes a name with one run of #, as run###.txt";
      });
  convert
      ->add_option("--outdir", options->outdir,
                   "Write the files into this folder (made when missing)")
      ->type_name("DIR")
      ->check(non_empty_name());
  convert
      ->add_option("--list", options->list,
                   "Write the list here (default files.in in the output folder)")
      ->type_name("FILE")
      ->check(non_empty_name());
  convert->add_flag("--force", options->force, "Replace existing outputs and list");
  // Runs only when parsing succeeds; a StatsFailure thrown inside reaches main.
  convert->callback([options] { run_convert(*options); });
}

}  // namespace tellmar
