#pragma once

// What controllers export, read into plain curves, and the two-column text tellmar reads.
//
// The readers take bytes and return curves with what they found (header lines, delimiter,
// dataset, units); they never open a file, print or stop the program: a failure is the `error`
// of the result, one line of lower-case text.
//
// Text and CSV. Lines end at LF (a CR before it is dropped); a UTF-8 byte order mark is skipped.
// A line's fields: semicolons or tabs between fields make them the delimiter and a comma inside
// a number a decimal comma; white-space-separated fields that each hold one comma are decimal
// commas; otherwise a comma is the delimiter, and else white space. A line is data when its
// chosen columns are numbers (by default: at least two fields, every one a number, the first two
// taken). The lines before the first data line are the header; the first data line settles the
// delimiter; blank lines are skipped; the data ends at the first other line that is not data,
// and what follows is the trailing block.
//
// Universal File Format, dataset 58 (a function at nodes), as this reader relies on it. Records
// are lines of at most 80 columns; fields are fixed columns, read as columns (two fields may
// touch), a Fortran `D` exponent is read as `E`:
//
//        -1                         a line of "-1" in columns 1-6 opens and closes each dataset
//        58                         the dataset type in columns 1-6; "58b" for the binary form,
//                                   then 6 columns each: byte order (1 little, 2 big endian) and
//                                   float format (2 IEEE 754), then 12 columns each: the number of
//                                   text lines that follow (11) and the number of data bytes
//    1-5  five lines of text        id lines: description, name, date, ...
//    6    I5,I10,...                function type (2 auto spectrum, 9 PSD, 12 spectrum, ...),
//                                   then ids of no use here
//    7    3I10,3E13.5               ordinate data type (2 real single, 4 real double, 5 complex
//                                   single, 6 complex double), number of points, spacing (0
//                                   uneven, 1 even), abscissa start, abscissa step, z value
//    8    I10,3I5,2(1X,20A1)        abscissa: data kind, three unit exponents, label, unit label
//    9    same                      ordinate numerator (its unit label in columns 48-67)
//   10    same                      ordinate denominator
//   11    same                      z axis
//   12    the data                  per point: the abscissa (uneven spacing only), then the real
//                                   part, then the imaginary part (complex only); in text:
//                                   real single 6E13.5, real double even 4E20.12, real double
//                                   uneven 2(E13.5,E20.12), complex single 6E13.5, complex double
//                                   even 4E20.12, complex double uneven E13.5,2E20.12. In 58b:
//                                   the values raw, after the 11 text lines, each of the
//                                   ordinate's size (an uneven abscissa may also be single when
//                                   the byte count says so)
//        -1                         the closing line; in 58b a line end may stand before it
//
// Datasets of other types in the file are stepped over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/number_scan.h"

namespace tellmar {

/// An imaginary part larger than this share of the real part is worth a message.
constexpr double IMAGINARY_NOTE_SHARE = 1e-6;

/// A number as an export wrote it, in one word: its digits (up to 2^53) times a power of ten
/// (-22 to 22), the range whose conversion is one exact step; no digits (0) when the number was
/// not kept (written in another range, or read otherwise). "0.0125" -> 125 x 10^-4.
class WrittenNumber {
 public:
  WrittenNumber() = default;
  explicit WrittenNumber(WrittenDecimal written) noexcept
      : packed_(written.digits <= EXACT_MANTISSA_LIMIT && written.exponent >= -EXPONENT_BIAS &&
                        written.exponent <= EXPONENT_BIAS
                    ? written.digits << EXPONENT_BITS |
                          static_cast<std::uint64_t>(written.exponent + EXPONENT_BIAS)
                    : 0) {}
  [[nodiscard]] std::uint64_t digits() const noexcept { return packed_ >> EXPONENT_BITS; }
  [[nodiscard]] int exponent() const noexcept {
    return static_cast<int>(packed_ & ((1U << EXPONENT_BITS) - 1)) - EXPONENT_BIAS;
  }

 private:
  static constexpr int EXPONENT_BITS = 6;
  static constexpr int EXPONENT_BIAS = 22;
  std::uint64_t packed_ = 0;
};

/// One curve read from an export, with what was found on the way.
struct Curve {
  std::vector<double> frequency;
  std::vector<double> amplitude;
  // The numbers as the export wrote them, a point's place each, or empty: the writer takes
  // their digits where they are the value's shortest form.
  std::vector<WrittenNumber> frequency_written;
  std::vector<WrittenNumber> amplitude_written;
  std::string dataset;             // UFF: "dataset 2"; empty for text
  std::vector<std::string> found;  // "3 header lines", "delimiter ';'", "units Hz, g^2/Hz"
  std::vector<std::string> notes;  // what deserves a message of its own: "imaginary part ..."
};

/// A reader's answer: the curves, or the error that stopped it (then no curves).
struct ReadResult {
  std::vector<Curve> curves;
  std::string error;
};

/// How to read text; the defaults find everything themselves.
struct TextChoices {
  int frequency_column = 0;  // 1-based; 0: the first two fields of a line of numbers
  int amplitude_column = 0;
  int skip = -1;  // header lines to pass over before looking for data; -1: found
  bool decimal_comma = false;
};

/// True when `bytes` look like a UFF file: its first non-blank line is "-1" alone.
[[nodiscard]] bool looks_like_uff(std::string_view bytes) noexcept;

/// The curve of a text or CSV export.
/// "Freq;PSD\n20;0,01\n2000;0,02\n" -> (20, 0.01), (2000, 0.02); found "1 header line",
/// "delimiter ';'", "decimal comma".
[[nodiscard]] ReadResult read_text(std::string_view bytes, const TextChoices& choices);

/// The curves of a UFF file's 58 datasets, in file order; a function type other than 2 or 9 is
/// an error naming it; a first point at 0 Hz is dropped, and said.
[[nodiscard]] ReadResult read_uff(std::string_view bytes);

/// Keeps the points with low <= frequency <= high (and their written numbers, if kept).
/// requires: as many amplitudes as frequencies.
void keep_range(Curve& curve, double low, double high);

/// The amplitudes of `curve` at `frequencies`, by straight lines on log-log axes between its own
/// points; a frequency equal to one of its points takes that point's amplitude. The index of the
/// first frequency outside [first, last] of the curve, or at which a logarithm is missing (a
/// frequency or amplitude not above 0), is `outside`.
/// requires: the curve's frequencies rise. (10, 1), (1000, 100) at 100 -> 10.
struct Interpolated {
  std::vector<double> amplitude;
  std::optional<std::size_t> outside;
};
[[nodiscard]] Interpolated interpolate_log_log(const Curve& curve,
                                               std::span<const double> frequencies);

/// The frequencies of the first curve inside the range that every curve covers.
[[nodiscard]] std::vector<double> common_frequencies(std::span<const Curve> curves);

/// The shortest text that tellmar's scanner reads back as `value`: the fewest significant
/// digits, the exponent without "+" or leading zeros, the fixed form (with its leading zero) on a
/// tie. requires: `value` finite.
/// 20 -> "20", 2000 -> "2e3", 0.01 -> "0.01", 0.001 -> "1e-3", 1.5e-05 -> "1.5e-5",
/// -0.5 -> "-0.5", 5e-324 -> "5e-324".
[[nodiscard]] std::string shortest_text(double value);

/// tellmar's two-column text: one "FREQUENCY AMPLITUDE" line a point, LF line ends, each number
/// as `shortest_text` writes it. A value with a written decimal (the same index in the spans of
/// written numbers, when there) takes its digits from it when they are the shortest: at most 15
/// significant digits that convert to exactly the value (which no other decimal that short
/// does); any other value is written from its bits.
/// requires: every value finite.
[[nodiscard]] std::string two_column_text(std::span<const double> frequency,
                                          std::span<const double> amplitude,
                                          std::span<const WrittenNumber> frequency_written = {},
                                          std::span<const WrittenNumber> amplitude_written = {});

}  // namespace tellmar
