// Universal File Format dataset 58 (text and 58b), as laid out in formats.h.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"
#include "spectra/number_scan.h"

namespace tellmar {
namespace {

// read_dataset takes exactly this many header lines after the type line, and read_uff refuses a
// 58b header whose text-line count differs from it.
constexpr std::size_t HEADER_RECORDS = 11;  // records 1 to 11 before the data
// Caps the field length fortran_number accepts; each field character becomes at most two
// characters, so its buffer of twice this size cannot overflow.
constexpr int FIELD_LIMIT = 40;             // no UFF field is wider

// A line at a time over the bytes; the line end (LF, CR LF) is not part of the line.
struct Lines {
  // The whole file. The binary readers also move `at` past raw bytes directly, without calling
  // next().
  std::string_view bytes;
  // Offset of the next unread byte. next() keeps it at most bytes.size(), and the direct moves in
  // read_binary_values and read_uff are checked against the bytes left before they happen.
  std::size_t at = 0;
  // Counts only lines taken through next(), so raw binary data moved over by `at` adds nothing to
  // it.
  std::size_t number = 0;  // of the last line taken, from 1

  // Reading is done once `at` reaches the end, so a trailing line end yields no empty last line:
  // "a\nb\n" gives "a" and "b" only.
  [[nodiscard]] bool done() const { return at >= bytes.size(); }
  std::string_view next() {
    // With no further LF, find returns npos; the min turns that into the end of the bytes, so the
    // last line runs to the end.
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, end - at);
    // Only a CR right before the LF is dropped here; a CR elsewhere in the line stays.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = std::min(end + 1, bytes.size());  // never past the end: a last line has no line end
    ++number;
    return line;
  }
};

// Strips spaces and tabs from both ends and a CR from the end only; other whitespace stays.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Columns [first, first + width) of a record, 0-based; what lies past the line's end is blank.
std::string_view columns(std::string_view line, std::size_t first, std::size_t width) {
  // A field starting past the line's end reads as empty, and substr clamps the width:
  // columns("abc", 1, 10) gives "bc".
  if (first >= line.size()) return {};
  return line.substr(first, width);
}

// A Fortran number of a fixed field: blanks around, `D` for `E`, and "1.5-123", Fortran's form
// of a three-digit exponent, with its `E` left out.
std::optional<double> fortran_number(std::string_view field) {
  field = trimmed(field);
  // A blank field, or one wider than FIELD_LIMIT after trimming, is no number.
  if (field.empty() || field.size() > FIELD_LIMIT) return std::nullopt;
  char text[2 * FIELD_LIMIT];
  std::size_t size = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c == 'D' || c == 'd') c = 'E';
    // A sign right after a digit or a point must be a bare exponent, so an E goes in before it:
    // "1.5-123" becomes "1.5E-123". In "1.5E-12" or "1.5D+03" the sign follows a letter and is
    // copied as it is; a leading sign (i == 0) is never treated as an exponent sign.
    const bool exponent_sign =
        (c == '+' || c == '-') && i > 0 &&
        ((field[i - 1] >= '0' && field[i - 1] <= '9') || field[i - 1] == '.');
    if (exponent_sign) text[size++] = 'E';
    text[size++] = c;
  }
  // The field counts only when scan_number reads all of the rewritten text, so "12abc" gives no
  // value rather than 12.
  const ScanResult scan = scan_number(std::string_view(text, size));
  if (!scan.read || scan.consumed != size) return std::nullopt;
  return scan.value;
}

// Reads an optional sign followed by decimal digits only: no inner blanks, no point and no
// exponent.
std::optional<long long> fortran_integer(std::string_view field) {
  field = trimmed(field);
  // At most 18 characters keeps the value below 10^18, under the long long maximum, so the loop
  // below cannot overflow.
  if (field.empty() || field.size() > 18) return std::nullopt;
  long long value = 0;
  bool negative = false;
  std::size_t i = 0;
  if (field[0] == '-' || field[0] == '+') {
    negative = field[0] == '-';
    ++i;
  }
  // A sign on its own is no number.
  if (i == field.size()) return std::nullopt;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

const char* function_name(long long type) {
  // The name of a UFF function-type code is its position here: 2 is "auto spectrum" and 9 is
  // "power spectral density".
  static const char* const names[] = {"general",
                                      "time response",
                                      "auto spectrum",
                                      "cross spectrum",
                                      "frequency response",
                                      "transmissibility",
                                      "coherence",
                                      "auto correlation",
                                      "cross correlation",
                                      "power spectral density",
                                      "energy spectral density",
                                      "probability density",
                                      "spectrum",
                                      "cumulative frequency distribution",
                                      "peaks valley",
                                      "stress/cycles",
                                      "strain/cycles",
                                      "orbit",
                                      "mode indicator function",
                                      "force pattern",
                                      "partial power",
                                      "partial coherence",
                                      "eigenvalue",
                                      "eigenvector",
                                      "shock response spectrum",
                                      "finite impulse response filter",
                                      "multiple coherence",
                                      "order function",
                                      "phase compensation"};
  // Any code below 0 or past the 29 names, 28 being the last, gives "unknown" instead of indexing
  // out of range.
  if (type < 0 || type >= static_cast<long long>(std::size(names))) return "unknown";
  return names[static_cast<std::size_t>(type)];
}

// Record 7 as read_dataset decodes it. start and step are set only for even spacing; an uneven
// abscissa is stored with each point instead.
struct Layout {
  bool complex = false;
  bool double_precision = false;
  bool even = false;
  std::size_t points = 0;
  double start = 0.0;
  double step = 0.0;
  // Values stored per point: one abscissa when uneven, plus one ordinate value, or two when
  // complex. Uneven complex gives 3, even real gives 1.
  [[nodiscard]] std::size_t per_point() const { return (even ? 0U : 1U) + (complex ? 2U : 1U); }
};

// The text widths of one record-12 line.
std::vector<std::size_t> text_widths(const Layout& layout) {
  // Single precision always uses six 13-wide fields per line; for uneven real single data that is
  // three points per line.
  if (!layout.double_precision) return std::vector<std::size_t>(6, 13);
  if (layout.even) return std::vector<std::size_t>(4, 20);
  // Uneven double complex puts one point per line (13-wide abscissa, two 20-wide parts). Uneven
  // double real puts two points per line, each 13 then 20.
  if (layout.complex) return {13, 20, 20};
  return {13, 20, 13, 20};
}

std::string at_line(std::size_t line) { return "line " + std::to_string(line) + ": "; }

// The values of a text record 12: fixed fields, line after line, until `count` are read.
std::string read_text_values(Lines& lines, const Layout& layout, std::size_t count,
                             std::vector<double>& values) {
  const std::vector<std::size_t> widths = text_widths(layout);
  // Reads whole lines until `count` values are held. A line may end early, so the number of lines
  // is not fixed by the point count.
  while (values.size() < count) {
    if (lines.done()) return "the data end before its " + std::to_string(count) + " values";
    const std::string_view line = lines.next();
    // A closing -1 met before `count` values is reported as a short dataset, not read as the value
    // -1.
    if (trimmed(line) == "-1") {
      return at_line(lines.number) + "the dataset closes after " + std::to_string(values.size()) +
             " of its " + std::to_string(count) + " values";
    }
    std::size_t first = 0;
    for (const std::size_t width : widths) {
      // Stops mid-line once `count` is reached, so fields past the last value on the final line
      // are never read.
      if (values.size() == count) break;
      const std::string_view field = columns(line, first, width);
      // A blank field ends this line's values and reading goes on with the next line; a wholly
      // blank line adds nothing.
      if (trimmed(field).empty()) break;
      const auto value = fortran_number(field);
      if (!value) {
        return at_line(lines.number) + "\"" + std::string(trimmed(field)) + "\" is not a number";
      }
      values.push_back(*value);
      // Fields are found by fixed columns, not by separators, so a value shifted out of its
      // columns reads wrong or fails.
      first += width;
    }
  }
  // An empty message means success, as for every reader here.
  return {};
}

template <typename Float>
double raw_value(const char* bytes, bool big_endian) {
  using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
  // Copies the bytes into an unsigned integer of the float's width and reorders them when the
  // file's byte order differs from the machine's. The integer is then bit_cast to Float and
  // widened to double.
  Bits bits = 0;
  std::memcpy(&bits, bytes, sizeof bits);
  if (big_endian != (std::endian::native == std::endian::big)) {
    Bits swapped = 0;
    // Reverses the bytes: the lowest byte goes in first and ends up highest, so 0x11223344 becomes
    // 0x44332211.
    for (std::size_t b = 0; b < sizeof bits; ++b)
      swapped = (swapped << 8) | ((bits >> (8 * b)) & 0xFF);
    bits = swapped;
  }
  return static_cast<double>(std::bit_cast<Float>(bits));
}

// The 58b fields of a dataset type line as read_uff decodes them. big_endian means byte order 2;
// text_lines and bytes count the header lines and the raw data bytes.
struct Binary {
  bool big_endian = false;
  long long float_format = 0;
  long long text_lines = 0;
  long long bytes = 0;
};

// The values of a 58b record 12: raw floats of the ordinate's size; an uneven abscissa may be
// single while the ordinate is double, when the byte count says so.
std::string read_binary_values(Lines& lines, const Layout& layout, const Binary& binary,
                               std::vector<double>& values) {
  const std::size_t size = layout.double_precision ? 8 : 4;
  // Bytes left after the header. The min keeps this at zero rather than wrapping should `at` stand
  // at the end.
  const std::size_t available = lines.bytes.size() - std::min(lines.at, lines.bytes.size());
  if (binary.bytes < 0 || static_cast<std::size_t>(binary.bytes) > available) {
    return "the 58b header gives " + std::to_string(binary.bytes) + " data bytes, the file holds " +
           std::to_string(available);
  }
  const auto bytes = static_cast<std::size_t>(binary.bytes);
  const std::size_t per_point = layout.per_point();
  // An uneven double layout may store its abscissas as 4-byte floats, and only the byte count
  // tells. For example, 100 uneven real double points take 100·2·8 = 1600 bytes, but 100·(4 + 8) =
  // 1200 in this narrow form.
  const bool narrow_abscissa = !layout.even && layout.double_precision && layout.points > 0 &&
                               bytes == layout.points * (4 + (per_point - 1) * 8);
  // Otherwise the count must be exact: 50 even complex single points need 50·2·4 = 400 bytes. A
  // point count above the byte count is refused before the product is formed.
  if (!narrow_abscissa && (layout.points > bytes || bytes != layout.points * per_point * size)) {
    return "the 58b header gives " + std::to_string(bytes) + " data bytes; " +
           std::to_string(layout.points) + " points of this kind take " +
           std::to_string(layout.points * per_point * size);
  }
  // Starts at `at`, just past record 11's line end. The checks above keep every read inside the
  // file.
  const char* p = lines.bytes.data() + lines.at;
  values.reserve(layout.points * per_point);
  for (std::size_t i = 0; i < layout.points * per_point; ++i) {
    // In the narrow form only the first value of each point, the abscissa, is 4 bytes wide.
    const bool narrow = narrow_abscissa && i % per_point == 0;
    if (size == 8 && !narrow) {
      values.push_back(raw_value<double>(p, binary.big_endian));
      p += 8;
    } else {
      values.push_back(raw_value<float>(p, binary.big_endian));
      p += 4;
    }
  }
  // Moves past the raw bytes without touching lines.number.
  lines.at += bytes;
  // A line end may stand between the data and the closing line.
  if (lines.bytes.substr(lines.at).starts_with("\r\n")) {
    lines.at += 2;
  } else if (lines.bytes.substr(lines.at).starts_with("\n")) {
    lines.at += 1;
  }
  return {};
}

// The units are the text in columns 48 to 67 of a record (0-based start 47, width 20) with blanks
// trimmed; a short record gives "".
std::string units_of(std::string_view record) {
  return std::string(trimmed(columns(record, 47, 20)));
}

// Reads one 58 dataset after its type line; `binary` for 58b.
std::string read_dataset(Lines& lines, const std::optional<Binary>& binary, Curve& curve) {
  // records[i] holds header record i + 1.
  std::string_view records[HEADER_RECORDS];
  for (auto& record : records) {
    if (lines.done()) return "the dataset ends inside its header";
    record = lines.next();
    if (trimmed(record) == "-1")
      return at_line(lines.number) + "the dataset closes inside its header";
  }
  // After the loop lines.number is record 11's line, so record 7 lies 4 lines before it and record
  // 6 lies 5 before it.
  const std::size_t record7_line = lines.number - 4;
  const auto type = fortran_integer(columns(records[5], 0, 5));
  if (!type) return at_line(lines.number - 5) + "no function type in record 6";
  // Only function types 2 and 9 pass; any other type is named through function_name in the
  // message.
  if (*type != 2 && *type != 9) {
    return "function type " + std::to_string(*type) + " (" + function_name(*type) +
           ") is not a PSD; convert takes types 9 (power spectral density) and 2 (auto spectrum)";
  }
  const std::string_view record7 = records[6];
  // Record 7 holds three 10-wide integers (ordinate data type, point count, spacing). For even
  // spacing, a 13-wide start and step follow at columns 30 and 43.
  const auto data_type = fortran_integer(columns(record7, 0, 10));
  const auto points = fortran_integer(columns(record7, 10, 10));
  const auto spacing = fortran_integer(columns(record7, 20, 10));
  if (!data_type || (*data_type != 2 && *data_type != 4 && *data_type != 5 && *data_type != 6)) {
    return at_line(record7_line) +
           "ordinate data type is not 2, 4, 5 or 6 (real or complex, single or double)";
  }
  if (!points || *points < 0) return at_line(record7_line) + "no number of points in record 7";
  if (!spacing || (*spacing != 0 && *spacing != 1)) {
    return at_line(record7_line) + "abscissa spacing is not 0 (uneven) or 1 (even)";
  }
  Layout layout;
  // Types 5 and 6 are complex and types 4 and 6 are double, so 2 is real single.
  layout.complex = *data_type >= 5;
  layout.double_precision = *data_type == 4 || *data_type == 6;
  layout.even = *spacing == 1;
  layout.points = static_cast<std::size_t>(*points);
  if (layout.even) {
    const auto start = fortran_number(columns(record7, 30, 13));
    const auto step = fortran_number(columns(record7, 43, 13));
    if (!start || !step) return at_line(record7_line) + "no abscissa start and step in record 7";
    layout.start = *start;
    layout.step = *step;
  }
  // No more values than the bytes can hold: a header cannot make the reader ask for more memory.
  if (layout.points > lines.bytes.size()) {
    return at_line(record7_line) + std::to_string(layout.points) +
           " points, more than the file can hold";
  }
  std::vector<double> values;
  // After the size check above, points is at most the file size, and per_point at most 3, so this
  // product stays within size_t.
  const std::size_t count = layout.points * layout.per_point();
  // On success both readers leave exactly `count` values; the point loop indexes values on that
  // basis.
  std::string error = binary ? read_binary_values(lines, layout, *binary, values)
                             : read_text_values(lines, layout, count, values);
  if (!error.empty()) return error;
  // The closing -1 must be the very next line after the data, blank lines included.
  if (lines.done() || trimmed(lines.next()) != "-1") {
    return at_line(lines.number) + "no closing -1 after the data";
  }

  curve.frequency.reserve(layout.points);
  curve.amplitude.reserve(layout.points);
  std::size_t noted = 0;
  for (std::size_t p = 0; p < layout.points; ++p) {
    const double* const point = values.data() + p * layout.per_point();
    // Even spacing computes each frequency, for example start 10 and step 5 give 25 for p = 3;
    // uneven spacing takes the stored abscissa.
    const double frequency =
        layout.even ? layout.start + static_cast<double>(p) * layout.step : point[0];
    // Only the real part becomes the amplitude; the imaginary part only counts toward the note
    // below.
    const double real = point[layout.even ? 0 : 1];
    const double imaginary = layout.complex ? point[layout.even ? 1 : 2] : 0.0;
    // A single non-finite value fails the whole dataset; points are numbered from 1 in the
    // message.
    if (!std::isfinite(frequency) || !std::isfinite(real) || !std::isfinite(imaginary)) {
      return "point " + std::to_string(p + 1) + " is not a finite number";
    }
    // Counts points whose imaginary magnitude exceeds IMAGINARY_NOTE_SHARE times the real
    // magnitude.
    if (std::abs(imaginary) > IMAGINARY_NOTE_SHARE * std::abs(real)) ++noted;
    curve.frequency.push_back(frequency);
    curve.amplitude.push_back(real);
  }
  curve.found.push_back("function type " + std::to_string(*type) + " (" + function_name(*type) +
                        ")");
  curve.found.push_back(std::string(layout.complex ? "complex " : "real ") +
                        (layout.double_precision ? "double" : "single") +
                        (layout.even ? ", even" : ", uneven") + (binary ? ", binary" : ""));
  // Record 9's units go over record 10's unless the latter is blank or NONE: "g^2" and "Hz" give
  // "g^2/Hz". Record 8's units come first.
  std::string ordinate = units_of(records[8]);
  const std::string denominator = units_of(records[9]);
  if (!denominator.empty() && denominator != "NONE") ordinate += "/" + denominator;
  curve.found.push_back("units " + units_of(records[7]) + ", " + ordinate);
  // Only the first point can be dropped, and only when its frequency is exactly 0.
  if (!curve.frequency.empty() && curve.frequency.front() == 0.0) {
    curve.frequency.erase(curve.frequency.begin());
    curve.amplitude.erase(curve.amplitude.begin());
    curve.found.emplace_back("0 Hz line dropped");
  }
  if (noted > 0) {
    curve.notes.push_back("imaginary part larger than 1e-6 of the real part at " +
                          std::to_string(noted) + (noted == 1 ? " point" : " points") +
                          "; the real part is kept");
  }
  return {};
}

}  // namespace

bool looks_like_uff(std::string_view bytes) noexcept {
  // Gives true only when the first non-blank line, trimmed, is "-1"; empty or all-blank input
  // gives false.
  Lines lines{bytes};
  while (!lines.done()) {
    const std::string_view line = trimmed(lines.next());
    if (!line.empty()) return line == "-1";
  }
  return false;
}

ReadResult read_uff(std::string_view bytes) {
  ReadResult result;
  Lines lines{bytes};
  std::size_t datasets = 0;
  while (!lines.done()) {
    const std::string_view opening = lines.next();
    // Blank lines between datasets are skipped.
    if (trimmed(opening).empty()) continue;
    if (trimmed(opening) != "-1") return {{}, at_line(lines.number) + "no -1 opening a dataset"};
    // A -1 as the very last line simply ends reading.
    if (lines.done()) break;
    const std::string_view kind = lines.next();
    // The type sits in columns 1 to 6, and a "b" in column 7 marks binary data. Byte order, float
    // format, text lines and byte count follow at 0-based columns 7, 13, 19 and 31, with widths 6,
    // 6, 12 and 12.
    const auto type = fortran_integer(columns(kind, 0, 6));
    if (!type) return {{}, at_line(lines.number) + "no dataset type after -1"};
    std::optional<Binary> binary;
    if (columns(kind, 6, 1) == "b") {
      binary = Binary{};
      const auto order = fortran_integer(columns(kind, 7, 6));
      const auto format = fortran_integer(columns(kind, 13, 6));
      const auto text_lines = fortran_integer(columns(kind, 19, 12));
      const auto data_bytes = fortran_integer(columns(kind, 31, 12));
      // Byte order must be 1 or 2; the other three fields only need to be integers here and are
      // checked later.
      if (!order || !format || !text_lines || !data_bytes || (*order != 1 && *order != 2)) {
        return {{},
                at_line(lines.number) +
                    "a 58b line without byte order (1 or 2), float "
                    "format, text lines and byte count"};
      }
      binary->big_endian = *order == 2;
      binary->float_format = *format;
      binary->text_lines = *text_lines;
      binary->bytes = *data_bytes;
    }
    if (*type != 58) {
      // Another dataset: stepped over to its closing line, its binary data by their count.
      if (binary) {
        // Skips the header lines, then checks that the byte count fits in what is left before
        // moving `at`, so `at` never passes the end.
        for (long long l = 0; l < binary->text_lines && !lines.done(); ++l) (void)lines.next();
        if (binary->bytes < 0 || static_cast<std::size_t>(binary->bytes) >
                                     bytes.size() - std::min(lines.at, bytes.size())) {
          return {{}, at_line(lines.number) + "binary dataset longer than the file"};
        }
        lines.at += static_cast<std::size_t>(binary->bytes);
      }
      // Everything up to and including the next line that trims to "-1" is discarded.
      while (!lines.done() && trimmed(lines.next()) != "-1") {
      }
      continue;
    }
    // Only 58 datasets are numbered, so "dataset 2" is the second 58 even when other kinds come
    // between.
    ++datasets;
    const std::string name = "dataset " + std::to_string(datasets);
    // A 58b dataset passes only with float format 2, which is what raw_value decodes, and with
    // exactly 11 text lines, the count read_dataset reads.
    if (binary && binary->float_format != 2) {
      return {{},
              name + ": 58b float format " + std::to_string(binary->float_format) +
                  " is not IEEE 754 (2)"};
    }
    if (binary && binary->text_lines != static_cast<long long>(HEADER_RECORDS)) {
      return {{},
              name + ": 58b header gives " + std::to_string(binary->text_lines) +
                  " text lines, not 11"};
    }
    Curve curve;
    curve.dataset = name;
    // The first failing dataset ends reading: the result carries only its message, and curves read
    // before it are discarded.
    if (std::string error = read_dataset(lines, binary, curve); !error.empty()) {
      return {{}, name + ": " + std::move(error)};
    }
    result.curves.push_back(std::move(curve));
  }
  // A file whose datasets are all of other kinds is an error, as is one with none.
  if (result.curves.empty()) return {{}, "no dataset 58 in the file"};
  return result;
}

}  // namespace tellmar
