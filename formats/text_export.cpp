// Text and CSV exports: a header, the data in columns, perhaps a trailing block of settings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"
#include "spectra/number_scan.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

enum class Delimiter { white_space, comma, semicolon, tab };

struct Reading {
  Delimiter delimiter = Delimiter::white_space;
  bool decimal_comma = false;  // a comma inside a field is a decimal point
};

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::size_t MOST_RESERVED = 4096;  // points; tellmar takes 2000

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The fields of `line` between white space.
void white_space_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
}

// How a line reads on its own: semicolons or tabs are the delimiter, commas then decimal;
// fields between white space that each hold one comma are decimal commas; else a comma is the
// delimiter, and else white space.
Reading reading_of(std::string_view line, bool decimal_comma,
                   std::vector<std::string_view>& fields) {
  if (line.find(';') != std::string_view::npos) return {Delimiter::semicolon, true};
  if (line.find('\t') != std::string_view::npos) return {Delimiter::tab, true};
  if (decimal_comma || line.find(',') == std::string_view::npos)
    return {Delimiter::white_space, true};
  white_space_fields(line, fields);
  const bool one_comma_each =
      fields.size() >= 2 && std::all_of(fields.begin(), fields.end(), [](std::string_view field) {
        return std::count(field.begin(), field.end(), ',') == 1;
      });
  return one_comma_each ? Reading{Delimiter::white_space, true} : Reading{Delimiter::comma, false};
}

struct Number {
  double value = 0.0;
  bool read = false;
  bool comma = false;      // written with a decimal comma
  WrittenDecimal written;  // digits 0 when the careful scan read it
};

// The input, copied once before `TextReader::PADDING` zero bytes, so that tellmar's scanner reads
// numbers in place with its quick path, as it reads a file's block (bench/run_bench.sh: a
// number copied out of its field and scanned from memory cost twice as much).
class PaddedText {
 public:
  explicit PaddedText(std::string_view bytes) {
    buffer_.reserve(bytes.size() + TextReader::PADDING);
    buffer_.assign(bytes);
    buffer_.append(TextReader::PADDING, '\0');
  }
  [[nodiscard]] std::string_view text() const {
    return {buffer_.data(), buffer_.size() - TextReader::PADDING};
  }
  // The bytes of `field`, a part of `text()`, to change in place.
  [[nodiscard]] char* at(std::string_view field) {
    return buffer_.data() + (field.data() - buffer_.data());
  }

 private:
  std::string buffer_;
};

struct Point {
  Number frequency;
  Number amplitude;
};

// The number that starts at `p`, scanned in place: tellmar's scanner stops at the first byte
// that is no part of a number, here a blank, the delimiter or the line's end.
Number number_at(const char* p, const char* end, const char*& after) {
  ScanResult scan;
  WrittenDecimal written;
  after = scan_written_in_block(p, end, true, false, scan, written);
  if (after == nullptr) {
    scan = scan_number(std::string_view(p, static_cast<std::size_t>(end - p)));
    after = p + scan.consumed;
    written = {};
  }
  return {scan.value, scan.read, false, written};
}

// The point of a data line, in one pass over its fields: the chosen two columns must be numbers
// (the whole field); by default every field must be, at least two, and the first two are taken.
// Trailing empty fields ("20;0,01;") are no fields. With decimal commas, the line's commas are
// points before the scan ("1,2,3" then ends its number early, as it should).
bool point_of(std::string_view line, const Reading& reading, const TextChoices& choices,
              PaddedText& padded, Point& point) {
  const bool every = choices.frequency_column == 0;
  const std::size_t frequency = every ? 0 : static_cast<std::size_t>(choices.frequency_column - 1);
  const std::size_t amplitude = every ? 1 : static_cast<std::size_t>(choices.amplitude_column - 1);
  const std::size_t last_wanted = std::max(frequency, amplitude);
  const bool white = reading.delimiter == Delimiter::white_space;
  const char separator = reading.delimiter == Delimiter::comma ? ','
                         : reading.delimiter == Delimiter::tab ? '\t'
                                                               : ';';
  char* const begin = padded.at(line);
  const char* const end = begin + line.size();
  char* const first_comma =
      reading.decimal_comma ? static_cast<char*>(std::memchr(begin, ',', line.size())) : nullptr;
  const bool comma = first_comma != nullptr;
  if (comma) std::replace(first_comma, begin + line.size(), ',', '.');
  // Blanks around fields; a tab that is the delimiter is none.
  const auto blank = [white, separator](char c) {
    return is_blank(c) && (white || c != separator);
  };
  const char* p = begin;
  bool empty_seen = false;  // an empty field, which only more empty fields may follow
  point = {};
  for (std::size_t index = 0;; ++index) {
    while (p != end && blank(*p)) ++p;
    if (white && p == end) break;
    const bool wanted = every || index == frequency || index == amplitude;
    const bool empty = p == end || (!white && *p == separator);
    if (empty) {
      if (wanted && !every) return false;
      empty_seen = true;
    } else if (wanted) {
      if (empty_seen) return false;
      const char* after = nullptr;
      Number number = number_at(p, end, after);
      // The number must be the whole field: a blank, the delimiter or the end follows it.
      const char* next = after;
      while (next != end && blank(*next)) ++next;
      if (!number.read ||
          (white ? next == after && next != end : next != end && *next != separator)) {
        return false;
      }
      number.comma = comma;
      if (index == frequency) point.frequency = number;
      if (index == amplitude) point.amplitude = number;
      p = next;
    } else {
      while (p != end && (white ? !blank(*p) : *p != separator)) ++p;
    }
    if (!white) {
      if (p == end) break;
      ++p;  // the separator
    }
    if (!every && index == last_wanted) break;
  }
  return point.frequency.read && point.amplitude.read;
}

// The number at `at` into `out`, `at` moved past it; false where the quick scan cannot decide.
// Kept out of line: the scan inlined twice into the loop of `read_text` cost 65 million more
// instructions of 790 million (bench/run_bench.sh, 400 exports of 2000 lines).
[[gnu::noinline]] bool quick_number(const char*& at, const char* end, bool comma_point,
                                    Number& out) {
  ScanResult scan;
  WrittenDecimal written;
  const char* const after = scan_written_in_block(at, end, true, comma_point, scan, written);
  if (after == nullptr || !scan.read) return false;
  out = {scan.value, true, false, written};
  at = after;
  return true;
}

// The point of a data line of the usual shape, from `p` at its start, read in one pass with
// no copy: blanks, a number, the delimiter (blanks for white space), a number, blanks, then the
// line's end. With `comma_point`, a comma in a number is its decimal point, as `point_of` reads
// it after its replacement. The start of the next line, or nullptr for any other shape, which
// `point_of` decides (a number that is not the whole field, a third field, an empty one).
// requires: `end` the end of the text, `TextReader::PADDING` zero bytes after it.
const char* quick_point(const char* p, const char* end, const Reading& reading, bool comma_point,
                        Point& point) {
  while (is_blank(*p)) ++p;  // the padding stops it
  if (!quick_number(p, end, comma_point, point.frequency)) return nullptr;
  if (reading.delimiter == Delimiter::white_space) {
    if (!is_blank(*p)) return nullptr;
    while (is_blank(*p)) ++p;
  } else {
    const char separator = reading.delimiter == Delimiter::comma ? ','
                           : reading.delimiter == Delimiter::tab ? '\t'
                                                                 : ';';
    if (*p != separator) return nullptr;
    ++p;
  }
  if (!quick_number(p, end, comma_point, point.amplitude)) return nullptr;
  while (is_blank(*p)) ++p;
  if (p == end) return p;
  return *p == '\n' ? p + 1 : nullptr;
}

const char* delimiter_name(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::white_space:
      return "white space";
    case Delimiter::comma:
      return "','";
    case Delimiter::semicolon:
      return "';'";
    case Delimiter::tab:
      return "tab";
  }
  return "";
}

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

ReadResult read_text(std::string_view bytes, const TextChoices& choices) {
  Curve curve;
  if (bytes.starts_with(BYTE_ORDER_MARK)) {
    bytes.remove_prefix(BYTE_ORDER_MARK.size());
    curve.found.emplace_back("byte order mark");
  }
  PaddedText padded(bytes);
  bytes = padded.text();
  const bool crlf = bytes.find("\r\n") != std::string_view::npos;
  std::vector<std::string_view> fields;
  std::size_t line_number = 0;  // of the line in `line`, from 1
  std::size_t header = 0;
  std::size_t trailing = 0;
  std::size_t first_trailing = 0;
  bool started = false;
  bool comma_seen = false;
  Reading reading;
  bool comma_point = false;  // a comma may be a decimal point in the quick way
  for (std::size_t at = 0; at < bytes.size();) {
    if (started && trailing == 0 && choices.frequency_column == 0) {
      Point point;
      const char* const line = bytes.data() + at;
      if (const char* const next =
              quick_point(line, bytes.data() + bytes.size(), reading, comma_point, point)) {
        ++line_number;
        if (!std::isfinite(point.frequency.value) || !std::isfinite(point.amplitude.value)) {
          return {
              {},
              "line " + std::to_string(line_number) + ": a number beyond the range of a double"};
        }
        if (comma_point && !comma_seen) {
          // The line's only commas are decimal points: between its numbers stand only blanks
          // and a delimiter other than a comma.
          comma_seen = std::memchr(line, ',', static_cast<std::size_t>(next - line)) != nullptr;
        }
        curve.frequency.push_back(point.frequency.value);
        curve.amplitude.push_back(point.amplitude.value);
        curve.frequency_written.push_back(WrittenNumber(point.frequency.written));
        curve.amplitude_written.push_back(WrittenNumber(point.amplitude.written));
        at = static_cast<std::size_t>(next - bytes.data());
        continue;
      }
    }
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string_view line = trimmed(bytes.substr(at, end - at));
    at = end + 1;
    ++line_number;
    if (trailing > 0) {
      if (!line.empty()) ++trailing;
      continue;
    }
    if (!started) {
      if (line_number <= static_cast<std::size_t>(std::max(choices.skip, 0)) || line.empty()) {
        ++header;
        continue;
      }
      const Reading own = reading_of(line, choices.decimal_comma, fields);
      Point point;
      if (!point_of(line, own, choices, padded, point)) {
        ++header;
        continue;
      }
      started = true;
      reading = own;
      // Its commas are points now: the line's second reading below no longer sees them.
      comma_seen = point.frequency.comma || point.amplitude.comma;
      const std::string_view rest =
          bytes.substr(static_cast<std::size_t>(line.data() - bytes.data()));
      // Commas as decimal points in the quick way only when some are left to meet.
      comma_point = reading.decimal_comma && rest.find(',') != std::string_view::npos;
      // Room for a point a line as long as this one, so that few points move as the curve
      // grows; at most MOST_RESERVED, so that a short first line of a long text takes no more.
      const std::size_t points = std::min(rest.size() / (line.size() + 1) + 1, MOST_RESERVED);
      curve.frequency.reserve(points);
      curve.amplitude.reserve(points);
      curve.frequency_written.reserve(points);
      curve.amplitude_written.reserve(points);
    } else if (line.empty()) {
      continue;
    }
    Point point;
    if (!point_of(line, reading, choices, padded, point)) {
      trailing = 1;
      first_trailing = line_number;
      continue;
    }
    if (!std::isfinite(point.frequency.value) || !std::isfinite(point.amplitude.value)) {
      return {{},
              "line " + std::to_string(line_number) + ": a number beyond the range of a double"};
    }
    comma_seen = comma_seen || point.frequency.comma || point.amplitude.comma;
    curve.frequency.push_back(point.frequency.value);
    curve.amplitude.push_back(point.amplitude.value);
    curve.frequency_written.push_back(WrittenNumber(point.frequency.written));
    curve.amplitude_written.push_back(WrittenNumber(point.amplitude.written));
  }
  if (!started) return {{}, "no numeric data"};
  // Blank lines just before the data belong to the header, as the user counts lines.
  curve.found.push_back(counted(header, "header line", "header lines"));
  curve.found.push_back(std::string("delimiter ") + delimiter_name(reading.delimiter));
  if (comma_seen) curve.found.emplace_back("decimal comma");
  if (choices.frequency_column > 0) {
    curve.found.push_back("columns " + std::to_string(choices.frequency_column) + "," +
                          std::to_string(choices.amplitude_column));
  }
  if (crlf) curve.found.emplace_back("CR LF");
  if (trailing > 0) {
    curve.found.push_back("trailing block of " + counted(trailing, "line", "lines") +
                          " from line " + std::to_string(first_trailing) + " left");
  }
  ReadResult result;
  result.curves.push_back(std::move(curve));  // a braced list would copy it
  return result;
}

}  // namespace tellmar
