#pragma once

// The files of one tellmar-stats command, read exactly as tellmar reads them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_set.h"

namespace CLI {
class App;
}

namespace tellmar {

/// The options every command shares: where the names come from, where the result goes.
struct Inputs {
  std::vector<std::string> files;  // given as arguments: these, in order
  std::string list;                // else the names of this list ("-": standard input)
  std::string output;              // -o; empty: standard output
  double tolerance = FREQUENCY_TOLERANCE;
  std::vector<std::string> also_read;  // other files the command reads (plot's --spec)
};

/// Adds FILE..., -l/--list, -o/--output and --tol to `command`, filling `inputs`.
void add_inputs(CLI::App& command, Inputs& inputs, const std::string& output_help);

/// What became of one name, in the order tellmar meets trouble.
enum class FileState {
  loaded,
  name_too_long,  // over 24 characters in a list: tellmar stops before opening it
  cannot_open,
  cannot_read,      // opened but not readable (a folder)
  too_many_points,  // its first 2000 pairs are loaded
};

struct CampaignFile {
  std::string name;  // for a list name over `NAME_TEXT_CAP` bytes, its start
  std::uint64_t name_length = 0;
  FileState state = FileState::loaded;
  int error = 0;    // cannot_open: why, an errno value or NOT_REGULAR_FILE
  DataTrace trace;  // where the points lie, when the campaign was read traced
};

struct SetRelease {
  void operator()(SpectrumSet* set) const noexcept;
};
/// A set on the heap whose untouched rows cost no memory: a campaign of 4 files does not pay for
/// 400.
using SetPointer = std::unique_ptr<SpectrumSet, SetRelease>;
[[nodiscard]] SetPointer make_zero_set();

struct Campaign {
  std::string list_name;         // the list the names came from; empty for names given as arguments
  bool list_unreadable = false;  // the list could not be opened or read: no names at all
  int list_error = 0;            // why, as for a file
  bool too_many_files = false;   // names past `MAX_FILES` follow; they are not read
  std::string first_extra_name;  // the first of those
  std::vector<CampaignFile> files;  // file f is row f of `set`
  SetPointer set;                   // every row, loaded or not, with `file_count` rows
};

/// Reads the names and every file they name with tellmar's own loading. A list stops at the
/// first name tellmar would stop at (too long, one too many); files that fail are kept with
/// their state and an empty row. `traced`: keep where each point lies, for `place`. Before any
/// file is read, fails with status 2 when -o names one of the inputs.
[[nodiscard]] Campaign read_campaign(const Inputs& inputs, bool traced);

/// For commands that need every file: fails with the status and message the first trouble
/// deserves (a list or file that cannot be read: 2; more than tellmar takes, or no file: 1).
void require_loaded(const Campaign& campaign);

/// For commands that compute with the values: fails with status 1 at the first frequency or
/// amplitude that is not finite (a number beyond the largest double), naming file, line, point.
void require_finite_values(const Campaign& campaign);

/// For commands that integrate or draw along frequency: fails with status 1 at the first
/// frequency that falls within a file (equal neighbours are taken), naming file and line.
void require_rising(const Campaign& campaign);

/// `name` safe for a terminal: control bytes (C0, DEL, the UTF-8 C1 controls U+0080 to U+009F)
/// and bytes that are not valid UTF-8 as \xHH. "a\x1b[2J" -> "a\\x1b[2J", "m\xc3\xa4" as it is,
/// "\xc2\x9b" -> "\\xc2\\x9b", "\xff" -> "\\xff".
[[nodiscard]] std::string shown(std::string_view name);

/// Up to 10 significant digits, as people read them: 580.02, 1e-05.
[[nodiscard]] std::string human(double value);

/// A count with its noun: 1 -> "1 point", 199 -> "199 points".
[[nodiscard]] std::string plural(std::int64_t count, const char* one, const char* many);

/// Line and column (from 1) of a byte offset in a file.
struct Place {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};
[[nodiscard]] Place locate(const std::string& path, std::uint64_t offset);

/// "NAME:LINE", the line where point `p` (from 0) of file `f` has its frequency. Works on an
/// untraced campaign too, by reading that one file again.
[[nodiscard]] std::string point_place(const Campaign& campaign, int f, int p);

}  // namespace tellmar
