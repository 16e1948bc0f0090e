// check: one block per file (its summary and what is odd about it), then tellmar's verdict.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/agreement.h"
#include "cli/campaign.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "run/run_averaging.h"
#include "spectra/number_scan.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

constexpr std::size_t TOKEN_BYTES = 20;        // of the text where the data ends
constexpr std::size_t LINE_BYTES = 1 << 16;    // of its line, read to tell the cause
constexpr std::size_t HEADER_BYTES = 1 << 20;  // read to find where a header block ends
constexpr double UNEVEN_STEP = 0.001;          // a step off by more than 0.1 % is worth a line
constexpr std::size_t FOLD_FILES = 20;         // more files than this: those alike fold into a line

// Up to `count` bytes of `path` from `offset`.
std::string read_bytes(const std::string& path, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  int error = 0;
  std::FILE* const file = open_input(path, error);
  if (file == nullptr) return {};
  std::size_t read = 0;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    read = std::fread(bytes.data(), 1, count, file);
  }
  std::fclose(file);
  bytes.resize(read);
  return bytes;
}

// The text at `offset` up to white space, at most `most` bytes of it.
std::string token_at(const std::string& path, std::uint64_t offset, std::size_t most) {
  std::string token = read_bytes(path, offset, most);
  const auto end = std::find_if(token.begin(), token.end(),
                                [](char c) { return is_space(static_cast<unsigned char>(c)); });
  token.erase(end, token.end());
  return token;
}

// "a.txt:3:4"
std::string place_text(const std::string& name, const Place& place) {
  return shown(name) + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes the digits at the start of `text`; true when there was one at least.
bool take_digits(std::string_view& text) {
  const auto digits = std::find_if(text.begin(), text.end(), [](char c) { return !is_digit(c); });
  const auto count = static_cast<std::size_t>(digits - text.begin());
  text.remove_prefix(count);
  return count > 0;
}

// "20,5", "-0,01", "1,23E-02": digits, one comma, digits, then an exponent or nothing.
bool is_decimal_comma_field(std::string_view field) {
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
  if (!take_digits(field) || field.empty() || field.front() != ',') return false;
  field.remove_prefix(1);
  if (!take_digits(field)) return false;
  if (field.empty()) return true;
  if (field.front() != 'e' && field.front() != 'E') return false;
  field.remove_prefix(1);
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
  return take_digits(field) && field.empty();
}

// The white-space-separated fields of `line`.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0; at < line.size();) {
    while (at < line.size() && is_space(static_cast<unsigned char>(line[at]))) ++at;
    std::size_t end = at;
    while (end < line.size() && !is_space(static_cast<unsigned char>(line[end]))) ++end;
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool starts_with_word(std::string_view text, const char* word) {
  const std::size_t length = std::strlen(word);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if ((text[i] | 0x20) != word[i]) return false;
  }
  return true;
}

enum class EndCause { none, byte_order_mark, utf16, decimal_comma, comma, not_a_number, header };

// The likely cause of the data ending at `token`, on a line that reads `line`.
EndCause cause_of_end(std::string_view token, std::string_view line, std::int32_t points) {
  if (token.substr(0, 3) == "\xef\xbb\xbf") return EndCause::byte_order_mark;
  if (token.substr(0, 2) == "\xff\xfe" || token.substr(0, 2) == "\xfe\xff") return EndCause::utf16;
  const auto fields = fields_of(line);
  if (std::count_if(fields.begin(), fields.end(), is_decimal_comma_field) >= 2) {
    return EndCause::decimal_comma;
  }
  if (!token.empty() && token.front() == ',') return EndCause::comma;  // "10,1" stops at ",1"
  std::string_view word = token;
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
  if (starts_with_word(word, "nan") || starts_with_word(word, "inf")) return EndCause::not_a_number;
  const char first = token.empty() ? ' ' : token.front();
  const bool could_start_number = is_digit(first) || first == '-' || first == '+' || first == '.';
  if (points == 0 && !could_start_number) return EndCause::header;
  return EndCause::none;
}

// A line where data could start: its first field begins with a number ("20,5" too, whose
// comma check tells once the header is gone).
bool starts_with_number(std::string_view line) {
  const auto fields = fields_of(line);
  return !fields.empty() && scan_number(fields.front()).read;
}

// The header block that starts at `line_start` (line `first_line`), found whole: the lines up
// to the first that starts with a number.
// " (3 header lines before the data, which starts at line 4: delete lines 1 to 3)"
std::string header_block(const std::string& name, std::uint64_t line_start,
                         std::uint64_t first_line) {
  const std::string text = read_bytes(name, line_start, HEADER_BYTES);
  std::uint64_t headers = 0;
  for (std::size_t at = 0; at < text.size(); ++headers) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (headers > 0 && starts_with_number(std::string_view(text).substr(at, end - at))) {
      const std::uint64_t last = first_line + headers - 1;
      return " (" + plural(static_cast<std::int64_t>(headers), "header line", "header lines") +
             " before the data, which starts at line " + std::to_string(last + 1) + ": delete " +
             (headers == 1
                  ? "line " + std::to_string(first_line)
                  : "lines " + std::to_string(first_line) + " to " + std::to_string(last)) +
             ")";
    }
    at = end + 1;
  }
  return " (a header line, and no data after it)";
}

// NAME:LINE:COL: data ends at "TOKEN" (cause: remedy)
std::string data_end_line(const std::string& name, const CampaignFile& file, std::int32_t points) {
  const std::uint64_t at = file.trace.end_at;
  const Place place = locate(name, at);
  const std::uint64_t line_start = at - (place.column - 1);
  std::string line = read_bytes(name, line_start, LINE_BYTES);
  line = line.substr(0, line.find('\n'));
  const std::string token = token_at(name, at, TOKEN_BYTES);
  std::string text = place_text(name, place) + ": data ends at \"" + shown(token) + "\"";
  switch (cause_of_end(token, line, points)) {
    case EndCause::none:
      break;
    case EndCause::byte_order_mark:
      text += " (a byte-order mark: save without a byte-order mark)";
      break;
    case EndCause::utf16:
      text += " (a UTF-16 byte-order mark: the file is UTF-16 text; save it as UTF-8 or ASCII)";
      break;
    case EndCause::decimal_comma:
      text += " (a decimal comma: replace each decimal comma by a point)";
      break;
    case EndCause::comma:
      text += " (a comma between numbers: put a space between the numbers)";
      break;
    case EndCause::not_a_number:
      text += " (nan and inf are not numbers to tellmar: give the point a number or delete it)";
      break;
    case EndCause::header:
      text += header_block(name, line_start, place.line);
      break;
  }
  return text;
}

// NAME:LINE:COL: amplitude missing at point P (read as 0), N in all
std::string missing_amplitude_line(const std::string& name, const DataTrace& trace) {
  std::size_t first = 0;
  std::uint64_t missing = 0;
  for (std::size_t p = trace.amplitude_read.size(); p-- > 0;) {
    if (!trace.amplitude_read[p]) {
      first = p;
      ++missing;
    }
  }
  if (missing == 0) return {};
  Place place = locate(name, trace.amplitude_at[first]);
  const Place frequency = locate(name, trace.frequency_at[first]);
  if (place.line != frequency.line) {
    // Nothing more on the frequency's line (the end of the file, say): point just past it.
    const std::string number = token_at(name, trace.frequency_at[first], TOKEN_BYTES * 4);
    place = {frequency.line, frequency.column + number.size()};
  }
  std::string line = place_text(name, place) + ": amplitude missing at point " +
                     std::to_string(first + 1) + " (read as 0)";
  if (missing > 1) line += ", " + std::to_string(missing) + " in all";
  return line;
}

// The odd things about one loaded file's points.
void point_findings(const Campaign& campaign, int f, std::vector<std::string>& lines) {
  const SpectrumSet& set = *campaign.set;
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  const auto& frequency = set.frequency[static_cast<std::size_t>(f)];
  const auto& amplitude = set.amplitude[static_cast<std::size_t>(f)];
  const int points = set.point_count[static_cast<std::size_t>(f)];
  const auto line_of = [&](int p) { return point_place(campaign, f, p) + ": "; };

  int falling = 0;
  int first_falling = 0;
  for (int p = 1; p < points; ++p) {
    const auto at = static_cast<std::size_t>(p);
    if (!(frequency[at] > frequency[at - 1]) && falling++ == 0) first_falling = p;
  }
  if (falling > 0) {
    const auto at = static_cast<std::size_t>(first_falling);
    std::string line = line_of(first_falling) + "frequency " + human(frequency[at]) +
                       " Hz at point " + std::to_string(first_falling + 1) +
                       " does not rise from " + human(frequency[at - 1]) + " Hz";
    if (falling > 1) line += ", " + std::to_string(falling) + " in all";
    lines.push_back(line);
  }

  const double step = set.frequency_step[static_cast<std::size_t>(f)];
  // Where frequencies fall, the step says nothing more.
  if (falling == 0 && points >= 3 && std::isfinite(step) && step != 0.0) {
    double largest = 0.0;
    int where = 0;
    for (int p = 1; p < points; ++p) {
      const auto at = static_cast<std::size_t>(p);
      const double deviation = std::fabs(frequency[at] - frequency[at - 1] - step);
      if (deviation > largest) {
        largest = deviation;
        where = p;
      }
    }
    if (largest > UNEVEN_STEP * std::fabs(step)) {
      const auto at = static_cast<std::size_t>(where);
      lines.push_back(line_of(where) + "step " + human(frequency[at] - frequency[at - 1]) +
                      " Hz from point " + std::to_string(where) + " to " +
                      std::to_string(where + 1) + ", where the file's step is " + human(step) +
                      " Hz");
    }
  }

  // Amplitudes that were read but have no logarithm; a missing one has its own line.
  int not_positive = 0;
  int first_not_positive = 0;
  int not_finite = 0;
  int first_not_finite = 0;
  for (int p = 0; p < points; ++p) {
    const auto at = static_cast<std::size_t>(p);
    if (at < file.trace.amplitude_read.size() && !file.trace.amplitude_read[at]) continue;
    if (!std::isfinite(amplitude[at])) {
      if (not_finite++ == 0) first_not_finite = p;
    } else if (amplitude[at] <= 0.0) {
      if (not_positive++ == 0) first_not_positive = p;
    }
  }
  if (not_positive > 0) {
    std::string line = line_of(first_not_positive) + "amplitude " +
                       human(amplitude[static_cast<std::size_t>(first_not_positive)]) +
                       " at point " + std::to_string(first_not_positive + 1) +
                       " is not positive (no logarithm)";
    if (not_positive > 1) line += ", " + std::to_string(not_positive) + " in all";
    lines.push_back(line);
  }
  if (not_finite > 0) {
    std::string line = line_of(first_not_finite) + "amplitude " +
                       human(amplitude[static_cast<std::size_t>(first_not_finite)]) + " at point " +
                       std::to_string(first_not_finite + 1) + " is not finite";
    if (not_finite > 1) line += ", " + std::to_string(not_finite) + " in all";
    lines.push_back(line);
  }
}

// "199 points, 20 to 2000 Hz, step 10 Hz": what a file's summary line says after its name.
std::string summary_of(const Campaign& campaign, int f) {
  const SpectrumSet& set = *campaign.set;
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  switch (file.state) {
    case FileState::name_too_long:
      return "not read: name longer than " + std::to_string(MAX_NAME_LENGTH) + " characters";
    case FileState::cannot_open:
      return "cannot be opened: " + reason_text(file.error);
    case FileState::cannot_read:
      return "cannot be read: " + reason_text(file.error);
    case FileState::loaded:
    case FileState::too_many_points:
      break;
  }
  const auto& frequency = set.frequency[static_cast<std::size_t>(f)];
  const int points = set.point_count[static_cast<std::size_t>(f)];
  std::string text = plural(points, "point", "points");
  if (points == 1) text += ", " + human(frequency[0]) + " Hz";
  if (points >= 2) {
    text += ", " + human(frequency[0]) + " to " +
            human(frequency[static_cast<std::size_t>(points - 1)]) + " Hz, step " +
            human(set.frequency_step[static_cast<std::size_t>(f)]) + " Hz";
  }
  return text;
}

// NAME: 199 points, 20 to 2000 Hz, step 10 Hz
std::string summary_line(const Campaign& campaign, int f) {
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  std::string name = shown(file.name);
  if (file.name_length > file.name.size()) name += "...";
  return name + ": " + summary_of(campaign, f);
}

bool read_whole(const Campaign& campaign, int f) {
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  return file.state == FileState::loaded && !file.trace.stopped_by_text &&
         campaign.set->point_count[static_cast<std::size_t>(f)] > 0;
}

// The file the others are compared with: the first that read whole, else the first with the
// most points; -1 when no file has a point.
int reference_file(const Campaign& campaign) {
  const int files = static_cast<int>(campaign.files.size());
  for (int f = 0; f < files; ++f) {
    if (read_whole(campaign, f)) return f;
  }
  int longest = -1;
  for (int f = 0; f < files; ++f) {
    const std::int32_t points = campaign.set->point_count[static_cast<std::size_t>(f)];
    const bool loaded = campaign.files[static_cast<std::size_t>(f)].state == FileState::loaded;
    if (loaded && points > 0 &&
        (longest < 0 || points > campaign.set->point_count[static_cast<std::size_t>(longest)])) {
      longest = f;
    }
  }
  return longest;
}

std::vector<std::string> file_block(const Campaign& campaign, int f, int reference,
                                    double tolerance) {
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(f)];
  std::vector<std::string> lines{summary_line(campaign, f)};
  const bool listed = !campaign.list_name.empty();
  if (!listed && file.name_length > static_cast<std::uint64_t>(MAX_NAME_LENGTH)) {
    lines.push_back(shown(file.name) + ": a name over " + std::to_string(MAX_NAME_LENGTH) +
                    " characters, which tellmar refuses in " + LIST_FILE_NAME);
  }
  if (!listed && std::any_of(file.name.begin(), file.name.end(),
                             [](char c) { return is_space(static_cast<unsigned char>(c)); })) {
    lines.push_back(shown(file.name) + ": a name with white space, which " + LIST_FILE_NAME +
                    " cannot hold");
  }
  if (file.state != FileState::loaded && file.state != FileState::too_many_points) return lines;

  const std::int32_t points = campaign.set->point_count[static_cast<std::size_t>(f)];
  if (file.state == FileState::too_many_points) {
    const Place place = locate(file.name, file.trace.end_at);
    lines.push_back(shown(file.name) + ":" + std::to_string(place.line) + ": point " +
                    std::to_string(MAX_POINTS + 1) + " is past tellmar's limit of " +
                    std::to_string(MAX_POINTS) + " points");
  } else if (file.trace.stopped_by_text) {
    lines.push_back(data_end_line(file.name, file, points));
  }
  if (std::string line = missing_amplitude_line(file.name, file.trace); !line.empty()) {
    lines.push_back(std::move(line));
  }
  point_findings(campaign, f, lines);
  // A file read in part has its own finding; what it lacks against the others follows from it.
  if (reference >= 0 && f != reference && !file.trace.stopped_by_text) {
    for (std::string& line : disagreement(campaign, f, tolerance, reference)) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// Up to `HEADER_BYTES` of a list, for what check says about the list itself; empty for
// standard input, which is read once.
std::string list_bytes(const Campaign& campaign) {
  if (campaign.list_name.empty() || campaign.list_name == "-" || campaign.list_unreadable)
    return {};
  return read_bytes(campaign.list_name, 0, HEADER_BYTES);
}

// LIST:LINE:COL where the `n`-th name (from 0) of the list stands, or "LIST" past what was read.
std::string name_place(const Campaign& campaign, std::string_view bytes, std::size_t n) {
  Place place{1, 1};
  std::size_t names = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (!is_space(c)) {
      if (names++ == n) return place_text(campaign.list_name, place);
      while (at < bytes.size() && !is_space(static_cast<unsigned char>(bytes[at]))) {
        ++at;
        ++place.column;
      }
      continue;
    }
    if (c == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
    ++at;
  }
  return shown(campaign.list_name);
}

// What is odd about the list itself: a byte-order mark, names split at a space.
std::vector<std::string> list_findings(const Campaign& campaign) {
  std::vector<std::string> lines;
  const std::string bytes = list_bytes(campaign);
  if (bytes.starts_with("\xef\xbb\xbf")) {
    lines.push_back(place_text(campaign.list_name, {1, 1}) +
                    ": the first name starts with a byte-order mark, \\xef\\xbb\\xbf (save " +
                    shown(campaign.list_name) + " without a byte-order mark)");
  }
  const auto missing = [&](std::size_t f) {
    std::error_code error;
    return campaign.files[f].state == FileState::cannot_open &&
           !std::filesystem::exists(campaign.files[f].name, error);
  };
  for (std::size_t f = 0; f + 1 < campaign.files.size(); ++f) {
    if (!missing(f) || !missing(f + 1)) continue;
    const std::string joined = campaign.files[f].name + " " + campaign.files[f + 1].name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(joined, error)) continue;
    lines.push_back(name_place(campaign, bytes, f) + ": \"" + shown(campaign.files[f].name) +
                    "\" and \"" + shown(campaign.files[f + 1].name) + "\" do not exist, \"" +
                    shown(joined) +
                    "\" does (a name with a space? tellmar splits names at white space: rename "
                    "the file without it)");
    ++f;
  }
  return lines;
}

// Lines in a file: its line breaks, and one more for text after the last.
std::uint64_t count_lines(const std::string& path) {
  int error = 0;
  std::FILE* const file = open_input(path, error);
  if (file == nullptr) return 0;
  std::array<char, 1 << 16> block;
  std::uint64_t lines = 0;
  char last = '\n';
  for (std::size_t count; (count = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    lines += static_cast<std::uint64_t>(std::count(block.data(), block.data() + count, '\n'));
    last = block[count - 1];
  }
  std::fclose(file);
  return lines + (last == '\n' ? 0 : 1);
}

// ", but reads only 1 of 793 lines of c1.txt (and of 2 more files)" when tellmar would complete
// without reading all of every file; empty otherwise.
std::string partial_reads(const Campaign& campaign) {
  int first = -1;
  int more = 0;
  for (int f = 0; f < static_cast<int>(campaign.files.size()); ++f) {
    if (!campaign.files[static_cast<std::size_t>(f)].trace.stopped_by_text) continue;
    if (first < 0) {
      first = f;
    } else {
      ++more;
    }
  }
  if (first < 0) return {};
  const CampaignFile& file = campaign.files[static_cast<std::size_t>(first)];
  const std::size_t points = file.trace.frequency_at.size();
  const std::uint64_t read =
      points == 0 ? 0 : locate(file.name, file.trace.frequency_at.back()).line;
  const std::uint64_t lines = count_lines(file.name);
  // A pipe cannot be read twice: its lines are not known here.
  std::string text = lines >= read && lines > 0
                         ? ", but reads only " + std::to_string(read) + " of " +
                               plural(static_cast<std::int64_t>(lines), "line", "lines") + " of " +
                               shown(file.name)
                         : ", but reads only part of " + shown(file.name);
  if (more > 0) text += " (and of " + plural(more, "more file", "more files") + ")";
  return text;
}

// What tellmar would print and whether it would complete, from the first trouble in its order.
std::pair<std::string, bool> verdict(const Campaign& campaign) {
  if (campaign.list_unreadable) return {"Failed to open file: " + shown(LIST_FILE_NAME), false};
  for (const CampaignFile& file : campaign.files) {
    std::string name = shown(file.name);
    switch (file.state) {
      case FileState::loaded:
        continue;
      case FileState::name_too_long:
        if (file.name_length > file.name.size()) name += "...";
        return {"File name too long: " + name, false};
      case FileState::cannot_open:
      case FileState::cannot_read:
        return {"Failed to open file: " + name, false};
      case FileState::too_many_points:
        return {"Too many points in file: " + name, false};
    }
  }
  if (campaign.too_many_files) {
    return {std::string("Too many files listed in ") + LIST_FILE_NAME, false};
  }
  // The verdict is always tellmar's own tolerance; --tol only widens or narrows the diagnosis.
  if (const auto failure = first_sync_failure(*campaign.set, FREQUENCY_TOLERANCE)) {
    return {describe(campaign, *failure, FREQUENCY_TOLERANCE), false};
  }
  const SpectrumSet& set = *campaign.set;
  return {plural(set.file_count, "file", "files") + ", " +
              plural(set.max_point_count, "point", "points") + partial_reads(campaign),
          true};
}

struct CheckOptions {
  Inputs inputs;
  bool strict = false;  // any finding exits 1
  bool all = false;     // every file's block, however many files
};

void run_check(const CheckOptions& options) {
  const Inputs& inputs = options.inputs;
  const Campaign campaign = read_campaign(inputs, true);
  if (campaign.list_unreadable && !inputs.list.empty()) {
    fail(STATUS_USAGE,
         "cannot read " + shown(inputs.list) + ": " + reason_text(campaign.list_error));
  }
  std::string text;
  const std::vector<std::string> about_list = list_findings(campaign);
  bool found = !about_list.empty();
  for (const std::string& line : about_list) text += line + '\n';

  const int files = static_cast<int>(campaign.files.size());
  const int reference = reference_file(campaign);
  const bool fold = static_cast<std::size_t>(files) > FOLD_FILES && !options.all && reference >= 0;
  const std::string alike = reference >= 0 ? summary_of(campaign, reference) : "";
  int folded = 0;
  for (int f = 0; f < files; ++f) {
    std::vector<std::string> lines = file_block(campaign, f, reference, inputs.tolerance);
    found = found || lines.size() > 1;
    if (fold && f != reference && lines.size() == 1 && summary_of(campaign, f) == alike) {
      ++folded;
      continue;
    }
    if (f == reference && reference > 0) {
      // Compared with a file read in part, every other file would look wrong.
      lines.insert(lines.begin() + 1,
                   shown(campaign.files[static_cast<std::size_t>(f)].name) +
                       (read_whole(campaign, f)
                            ? ": the first file read whole; the others are compared with it"
                            : ": no file read whole; the others are compared with this one, "
                              "which has the most points"));
    }
    for (const std::string& line : lines) text += line + '\n';
  }
  if (folded > 0) text += plural(folded, "more file", "more files") + " alike: " + alike + '\n';
  if (campaign.too_many_files) {
    text += "more than " + std::to_string(MAX_FILES) +
            " names: " + shown(campaign.first_extra_name) + " is one too many\n";
  }
  const auto [said, completes] = verdict(campaign);
  text += completes ? "tellmar would complete: " : "tellmar would stop: ";
  text += said;
  text += '\n';
  write_result(inputs.output, text, false);
  if (!completes || (options.strict && found)) throw StatsFailure{STATUS_DATA, {}};
}

}  // namespace

void add_check_command(CLI::App& app) {
  const auto options = std::make_shared<CheckOptions>();
  CLI::App* const check = app.add_subcommand(
      "check", "Say what tellmar will do with the files, and why (the default command)");
  check->footer(
      "Examples:\n"
      "  tellmar-stats check                      (the files of files.in)\n"
      "  tellmar-stats check --strict run*.txt    (exit 1 on any finding, for scripts)\n"
      "Exit status: 0 when tellmar would complete, 1 when it would stop (or, with --strict,\n"
      "on any finding), 2 on a usage error or a list or report that cannot be read or written.");
  add_inputs(*check, options->inputs, "Write the report to this file instead of standard output");
  check->add_flag("--strict", options->strict,
                  "Exit 1 on any finding, even when tellmar would complete");
  check->add_flag("--all", options->all,
                  "Show every file; without it, more than 20 files fold those alike into one line");
  check->callback([options] { run_check(*options); });

  // No command: check, with the options given to the program itself.
  const auto defaults = std::make_shared<CheckOptions>();
  add_inputs(app, defaults->inputs, "Write the result to this file instead of standard output");
  app.callback([&app, defaults] {
    if (!app.get_subcommands().empty()) return;
    // "tellmar-stats tabel": a mistyped command, not a file of that name.
    const std::vector<std::string>& files = defaults->inputs.files;
    if (!files.empty() && !std::filesystem::exists(files.front()) &&
        std::all_of(files.front().begin(), files.front().end(),
                    [](char c) { return c >= 'a' && c <= 'z'; })) {
      std::vector<std::string> commands;
      for (const CLI::App* command : app.get_subcommands({})) {
        commands.push_back(command->get_name());
      }
      fail(STATUS_USAGE,
           with_suggestion("unknown command \"" + files.front() + "\"", files.front(), commands));
    }
    run_check(*defaults);
  });
}

}  // namespace tellmar
