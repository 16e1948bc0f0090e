// Text and CSV exports: a header, the data in columns, perhaps a trailing block of settings.

#include <algorithm>
#include <array>
#include <cmath>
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The fields of `line`; trailing empty fields ("20;0,01;") are dropped.
void split(std::string_view line, Delimiter delimiter, std::vector<std::string_view>& fields) {
  fields.clear();
  if (delimiter == Delimiter::white_space) {
    std::size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && is_blank(line[at])) ++at;
      const std::size_t start = at;
      while (at < line.size() && !is_blank(line[at])) ++at;
      if (at > start) fields.push_back(line.substr(start, at - start));
    }
    return;
  }
  const char separator = delimiter == Delimiter::comma ? ','
                         : delimiter == Delimiter::tab ? '\t'
                                                       : ';';
  std::size_t start = 0;
  for (std::size_t at = 0; at <= line.size(); ++at) {
    if (at == line.size() || line[at] == separator) {
      fields.push_back(trimmed(line.substr(start, at - start)));
      start = at + 1;
    }
  }
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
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
  split(line, Delimiter::white_space, fields);
  const bool one_comma_each =
      fields.size() >= 2 && std::all_of(fields.begin(), fields.end(), [](std::string_view field) {
        return std::count(field.begin(), field.end(), ',') == 1;
      });
  return one_comma_each ? Reading{Delimiter::white_space, true} : Reading{Delimiter::comma, false};
}

struct Number {
  double value = 0.0;
  bool read = false;
  bool comma = false;  // written with a decimal comma
};

// The input, copied once before `TextReader::PADDING` zero bytes, so that tellmar's scanner reads
// numbers in place with its quick path, as it reads a file's block.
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

// The whole field as one number of tellmar's scanner, a decimal comma read as a point: the
// first comma stands as a point for the scan (a second one, or a point, ends the number early).
Number number_in(std::string_view field, bool decimal_comma, PaddedText& padded) {
  if (field.empty()) return {};
  char* const begin = padded.at(field);
  char* comma = nullptr;
  if (decimal_comma) {
    for (char* c = begin; c != begin + field.size(); ++c) {
      if (*c == ',') {
        comma = c;
        *comma = '.';
        break;
      }
    }
  }
  ScanResult scan;
  if (scan_in_block(begin, begin + field.size(), true, scan) == nullptr) {
    scan = scan_number(std::string_view(begin, field.size()));
  }
  if (comma != nullptr) *comma = ',';
  if (!scan.read || scan.consumed != field.size()) return {};
  return {scan.value, true, comma != nullptr};
}

struct Point {
  Number frequency;
  Number amplitude;
};

// The point of a data line, or nothing when the line is not data.
bool point_of(const std::vector<std::string_view>& fields, const TextChoices& choices,
              bool decimal_comma, PaddedText& padded, Point& point) {
  if (choices.frequency_column > 0) {
    const auto f = static_cast<std::size_t>(choices.frequency_column - 1);
    const auto a = static_cast<std::size_t>(choices.amplitude_column - 1);
    if (fields.size() <= std::max(f, a)) return false;
    point = {number_in(fields[f], decimal_comma, padded),
             number_in(fields[a], decimal_comma, padded)};
    return point.frequency.read && point.amplitude.read;
  }
  if (fields.size() < 2) return false;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    if (!number_in(fields[i], decimal_comma, padded).read) return false;
  }
  point = {number_in(fields[0], decimal_comma, padded),
           number_in(fields[1], decimal_comma, padded)};
  return point.frequency.read && point.amplitude.read;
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
  for (std::size_t at = 0; at < bytes.size();) {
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
      split(line, own.delimiter, fields);
      Point point;
      if (!point_of(fields, choices, own.decimal_comma, padded, point)) {
        ++header;
        continue;
      }
      started = true;
      reading = own;
    } else if (line.empty()) {
      continue;
    }
    split(line, reading.delimiter, fields);
    Point point;
    if (!point_of(fields, choices, reading.decimal_comma, padded, point)) {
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
  return {{std::move(curve)}, {}};
}

}  // namespace tellmar
