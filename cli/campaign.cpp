/*
 * Loads a campaign into one zero-filled SpectrumSet. The names come from the command line, or else
 * from a list: files.in by default, another file, or standard input for "-". Each file is opened
 * and read, and its outcome is kept as a FileState and error number without failing.
 * require_loaded, require_finite_values and require_rising later turn those records and the values
 * into failures, in that order of checks. add_inputs wires the options shared by the program and
 * its commands, and shown, human, plural, locate and point_place build the messages.
 */
#include "cli/campaign.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "cli/failure.h"
#include "cli/number_options.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "run/console.h"
#include "run/run_averaging.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

// length, not text.size(), is what gets compared with MAX_NAME_LENGTH. For names from the command
// line, the two are the same.
struct ListedName {
  std::string text;
  std::uint64_t length;
};

// tellmar's list rules: white-space separated names, stopping where tellmar stops.
bool read_list(Campaign& campaign, std::vector<ListedName>& names) {
  // Standard input is read but never closed, unlike a named list.
  const bool from_stdin = campaign.list_name == "-";
  std::FILE* const file = from_stdin ? stdin : open_input(campaign.list_name, campaign.list_error);
  if (file == nullptr) return false;
  // tellmar reads files.in twice, so it takes only a regular file; another list is read once.
  if (campaign.list_name == LIST_FILE_NAME && !is_regular_file(file)) {
    campaign.list_error = NOT_REGULAR_FILE;
    std::fclose(file);
    return false;
  }
  TextReader list(file);
  Name name;
  while (read_name(list, name)) {
    // At MAX_FILES names, the next name is kept only so it can be reported, and reading stops.
    if (names.size() == MAX_FILES) {
      campaign.too_many_files = true;
      campaign.first_extra_name = name.text;
      break;
    }
    names.push_back({name.text, name.length});
    if (name.length > MAX_NAME_LENGTH) break;  // tellmar reads no further
  }
  // A read error on the list sets EIO. read_campaign then drops every name read so far.
  const bool read = !list.failed();
  if (!read) campaign.list_error = EIO;
  if (!from_stdin) std::fclose(file);
  return read;
}

}  // namespace

namespace {

// The shared options as one App declares them.
struct InputOptions {
  // Null when no App has declared the shared options. The Option pointers say whether each option
  // was given.
  Inputs* inputs = nullptr;
  CLI::Option* files = nullptr;
  CLI::Option* list = nullptr;
  CLI::Option* output = nullptr;
  CLI::Option* tolerance = nullptr;
};

// Those of the program itself, given before the command (or with no command at all).
InputOptions program_options;

// A command takes the shared options given before it; an option given on both sides, or a
// FILE before the command, is a usage error.
void take_program_options(const CLI::App& command, const InputOptions& own) {
  // With no program-level options declared, there is nothing to take.
  const InputOptions& before = program_options;
  if (before.inputs == nullptr) return;
  // A FILE given before the command is always a usage error, and the message shows the right
  // order.
  if (before.files->count() > 0) {
    std::string order = "tellmar-stats " + command.get_name() + " [OPTIONS]";
    for (const std::string& file : before.files->results()) order += " " + shown(file);
    fail(STATUS_USAGE, "the files come after the command: " + order);
  }
  // Copies a value given before the command into the command's own Inputs, unless it was also
  // given after. For example, `--tol 0.1 cmd` sets cmd's tolerance to 0.1, while `--tol 0.1 cmd
  // --tol 0.2` fails.
  const auto take = [&](CLI::Option* given, CLI::Option* mine, auto& value, const auto& from) {
    if (given->count() == 0) return;
    if (mine->count() > 0) {
      fail(STATUS_USAGE, given->get_name() + " given both before and after the command");
    }
    value = from;
  };
  take(before.list, own.list, own.inputs->list, before.inputs->list);
  take(before.output, own.output, own.inputs->output, before.inputs->output);
  take(before.tolerance, own.tolerance, own.inputs->tolerance, before.inputs->tolerance);
  // The exclusion declared in add_inputs only sees options of one App. This catches --list before
  // the command together with FILE after it.
  if (before.list->count() > 0 && own.files->count() > 0) {
    fail(STATUS_USAGE, "--list and FILE arguments exclude each other");
  }
}

}  // namespace

// Each App gets its own Options bound to `inputs`, so `inputs` must outlive parsing. The top-level
// App stores them in program_options, and a command takes them over once its own arguments are
// parsed.
void add_inputs(CLI::App& command, Inputs& inputs, const std::string& output_help) {
  InputOptions options{&inputs};
  options.files =
      command.add_option("FILE", inputs.files, "PSD files, in order (default: those in files.in)")
          ->type_name("");
  options.list =
      command
          .add_option(
              "-l,--list", inputs.list,
              "Read the names from this list, as tellmar reads files.in (- for standard input)")
          ->type_name("FILE")
          ->check(non_empty_name())
          ->excludes(options.files);
  options.output = command.add_option("-o,--output", inputs.output, output_help)
                       ->type_name("FILE")
                       ->check(non_empty_name());
  options.tolerance =
      command
          .add_option("--tol", inputs.tolerance,
                      "Frequency tolerance in Hz for files to agree (default 0.01, as tellmar)")
          ->type_name("HZ")
          ->check(number_within(0.0, std::numeric_limits<double>::max(),
                                "a finite number of Hz, 0 or more"));
  if (command.get_parent() == nullptr) {
    // Set as soon as read, so that the command after them sees them.
    for (CLI::Option* option : {options.files, options.list, options.output, options.tolerance}) {
      option->trigger_on_parse();
    }
    program_options = options;
    return;
  }
  // Once the command's own arguments are parsed, those before it are known too.
  command.parse_complete_callback([&command, options] { take_program_options(command, options); });
}

// Problems with files are recorded in the Campaign rather than reported. Callers decide which ones
// matter through require_loaded.
Campaign read_campaign(const Inputs& inputs, bool traced) {
  Campaign campaign;
  campaign.set = make_zero_set();
  std::vector<ListedName> names;
  if (!inputs.files.empty()) {
    for (const std::string& file : inputs.files) {
      // Names from the command line are capped at MAX_FILES too, and the first extra one is kept.
      if (names.size() == MAX_FILES) {
        campaign.too_many_files = true;
        campaign.first_extra_name = file;
        break;
      }
      names.push_back({file, file.size()});
    }
  } else {
    campaign.list_name = inputs.list.empty() ? LIST_FILE_NAME : inputs.list;
    // An unreadable list leaves no files, and too_many_files is reset. That way require_loaded
    // reports only the list error.
    if (!read_list(campaign, names)) {
      campaign.list_unreadable = true;
      names.clear();
      campaign.too_many_files = false;
    }
  }

  // Everything this run reads goes here: the list, each named file and also_read.
  // refuse_inputs_as_outputs is then given the -o name against them.
  std::vector<std::string> read_here;
  read_here.reserve(names.size() + inputs.also_read.size() + 1);
  if (!campaign.list_name.empty()) read_here.push_back(campaign.list_name);
  for (const ListedName& name : names) read_here.push_back(name.text);
  read_here.insert(read_here.end(), inputs.also_read.begin(), inputs.also_read.end());
  refuse_inputs_as_outputs({inputs.output}, read_here, "-o ");

  SpectrumSet& set = *campaign.set;
  campaign.files.resize(names.size());
  for (std::size_t f = 0; f < names.size(); ++f) {
    CampaignFile& file = campaign.files[f];
    file.name = names[f].text;
    file.name_length = names[f].length;
    // Only names from a list are held to MAX_NAME_LENGTH. Such a file is not opened at all.
    if (!campaign.list_name.empty() && file.name_length > MAX_NAME_LENGTH) {
      file.state = FileState::name_too_long;
      continue;
    }
    std::FILE* const opened = open_input(file.name, file.error);
    if (opened == nullptr) {
      file.state = FileState::cannot_open;
      continue;
    }
    const FilePointer closing(opened);
    // Offsets are recorded only when traced. Otherwise point_place reads the file again when it
    // needs a place.
    switch (read_psd_file(opened, static_cast<int>(f), set, traced ? &file.trace : nullptr)) {
      case LoadOutcome::loaded:
        file.state = FileState::loaded;
        break;
      case LoadOutcome::cannot_open:
        file.state = FileState::cannot_open;
        break;
      case LoadOutcome::cannot_read:
        file.state = FileState::cannot_read;
        file.error = EIO;
        break;
      case LoadOutcome::too_many_points:
        file.state = FileState::too_many_points;
        break;
    }
    // A file tellmar could not read has no points here, whatever it held.
    if (file.state == FileState::cannot_open || file.state == FileState::cannot_read) {
      set.point_count[f] = 0;
    }
  }
  // file_count counts every name, including files that failed. Those have point_count 0.
  set.file_count = static_cast<std::int32_t>(names.size());
  return campaign;
}

// std::free matches the calloc in make_zero_set.
void SetRelease::operator()(SpectrumSet* set) const noexcept { std::free(set); }

// calloc, not new SpectrumSet{}: the allocator hands out fresh pages that are zero already,
// where value-initialising would write all 12.8 MB.
SetPointer make_zero_set() {
  // A failed calloc is turned into std::bad_alloc, as new would throw.
  void* const memory = std::calloc(1, sizeof(SpectrumSet));
  if (memory == nullptr) throw std::bad_alloc();
  return SetPointer(static_cast<SpectrumSet*>(memory));
}

namespace {

// The length of the valid UTF-8 sequence at the start of `text` that is a printable character,
// or 0: a C0 or C1 control, DEL, a byte that starts no sequence, an overlong or cut one.
std::size_t printable_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The bounds check makes a sequence cut off at the end of the text count as invalid.
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (byte(i) & 0xc0) == 0x80;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x20 || lead == 0x7f) return 0;
  if (lead < 0x80) return 1;
  // The leads 0xc0 and 0xc1 can only start overlong forms, and bytes above 0xf4 or from 0x80 to
  // 0xbf start no sequence. All of these fall through to return 0.
  if (lead >= 0xc2 && lead <= 0xdf) {
    // U+0080 to U+009F, the C1 controls, are \xc2\x80 to \xc2\x9f.
    return continuation(1) && !(lead == 0xc2 && byte(1) <= 0x9f) ? 2 : 0;
  }
  if (lead >= 0xe0 && lead <= 0xef) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xe0 && byte(1) < 0xa0) return 0;   // overlong
    if (lead == 0xed && byte(1) >= 0xa0) return 0;  // a UTF-16 surrogate
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xf0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xf4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

// Valid printable UTF-8 is copied as it is, and every other byte becomes \x and two lowercase hex
// digits. For example, "a", a tab, "b" gives a\x09b.
std::string shown(std::string_view name) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string text;
  text.reserve(name.size());
  while (!name.empty()) {
    if (const std::size_t length = printable_sequence(name); length > 0) {
      text.append(name.substr(0, length));
      name.remove_prefix(length);
      continue;
    }
    // One byte at a time: what follows a bad byte is looked at afresh.
    const auto byte = static_cast<unsigned char>(name.front());
    text += "\\x";
    text += HEX_DIGITS[byte >> 4];
    text += HEX_DIGITS[byte & 0xf];
    name.remove_prefix(1);
  }
  return text;
}

// %.10g keeps 10 significant digits, so 0.010000000000005116 prints as 0.01. describe relies on
// that rounding.
std::string human(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.10g", value);
  return text.data();
}

// Only exactly 1 takes the singular, so 0 gives "0 points".
std::string plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Checks in a fixed order: the list, then each file in list order, then too many files, then none
// at all. The first problem found is the one reported.
void require_loaded(const Campaign& campaign) {
  if (campaign.list_unreadable) {
    fail(STATUS_USAGE,
         "cannot read " + shown(campaign.list_name) + ": " + reason_text(campaign.list_error));
  }
  for (const CampaignFile& file : campaign.files) {
    switch (file.state) {
      case FileState::loaded:
        break;
      case FileState::name_too_long:
        fail(STATUS_DATA, shown(file.name) + ": name longer than " +
                              std::to_string(MAX_NAME_LENGTH) + " characters in " +
                              shown(campaign.list_name));
      case FileState::cannot_open:
      case FileState::cannot_read:
        fail(STATUS_USAGE, "cannot read " + shown(file.name) + ": " + reason_text(file.error));
      case FileState::too_many_points:
        fail(STATUS_DATA,
             shown(file.name) + ": more than " + std::to_string(MAX_POINTS) + " points");
    }
  }
  if (campaign.too_many_files) {
    fail(STATUS_DATA, "more than " + std::to_string(MAX_FILES) +
                          " files: " + shown(campaign.first_extra_name) + " is one too many");
  }
  if (campaign.files.empty()) {
    fail(STATUS_DATA, campaign.list_name.empty() ? "no file to read"
                                                 : "no file named in " + shown(campaign.list_name));
  }
}

// Reports the first non-finite value in file order, then point order. At one point the frequency
// is checked before the amplitude.
void require_finite_values(const Campaign& campaign) {
  const SpectrumSet& set = *campaign.set;
  for (int f = 0; f < set.file_count; ++f) {
    const auto file = static_cast<std::size_t>(f);
    for (int p = 0; p < set.point_count[file]; ++p) {
      const auto point = static_cast<std::size_t>(p);
      const bool frequency_bad = !std::isfinite(set.frequency[file][point]);
      if (!frequency_bad && std::isfinite(set.amplitude[file][point])) continue;
      fail(STATUS_DATA, point_place(campaign, f, p) + ": " +
                            (frequency_bad ? "frequency" : "amplitude") + " at point " +
                            std::to_string(p + 1) +
                            " is not finite: it reads as a number beyond the largest double");
    }
  }
}

// Only a strict fall fails. Equal neighbours pass, and so does a NaN on either side, since the
// comparison is then false.
void require_rising(const Campaign& campaign) {
  const SpectrumSet& set = *campaign.set;
  for (int f = 0; f < set.file_count; ++f) {
    const auto& frequency = set.frequency[static_cast<std::size_t>(f)];
    for (int p = 1; p < set.point_count[static_cast<std::size_t>(f)]; ++p) {
      const auto point = static_cast<std::size_t>(p);
      if (!(frequency[point] < frequency[point - 1])) continue;
      fail(STATUS_DATA, point_place(campaign, f, p) + ": frequency " + human(frequency[point]) +
                            " Hz at point " + std::to_string(p + 1) + " falls from " +
                            human(frequency[point - 1]) + " Hz; the frequencies must rise");
    }
  }
}

Place locate(const std::string& path, std::uint64_t offset) {
  Place place{1, offset + 1};
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return place;
  std::array<char, 1 << 16> block;
  std::uint64_t at = 0;
  while (at < offset) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), offset - at));
    const std::size_t count = std::fread(block.data(), 1, wanted, file);
    for (std::size_t i = 0; i < count; ++i) {
      if (block[i] == '\n') {
        ++place.line;
        place.column = offset - (at + i);  // the byte after the break is column 1
      }
    }
    at += count;
    // A short read means the end of the file, so the count stops there.
    if (count < wanted) break;
  }
  std::fclose(file);
  return place;
}

std::string point_place(const Campaign& campaign, int f, int p) {
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  const auto point = static_cast<std::size_t>(p);
  std::uint64_t offset = 0;
  // A traced campaign has the offset of each point's frequency already.
  if (point < file.trace.frequency_at.size()) {
    offset = file.trace.frequency_at[point];
  } else {
    // An untraced campaign: read this one file again, noting where its points lie.
    const auto scratch = make_zero_set();
    DataTrace trace;
    (void)load_psd_file(file.name, 0, *scratch, &trace);
    if (point < trace.frequency_at.size()) offset = trace.frequency_at[point];
  }
  // Only the line number goes into the text, as in "a.txt:57".
  return shown(file.name) + ":" + std::to_string(locate(file.name, offset).line);
}

}  // namespace tellmar
