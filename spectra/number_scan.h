#pragma once

// The number scanner of the PSD files.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "spectra/text_reader.h"

namespace tellmar {

/// What one scan found. `consumed` counts the bytes taken even when no number was read: a sign
/// or decimal point before the failure is used up, the byte that stopped the scan is not.
struct ScanResult {
  double value = 0.0;
  bool read = false;
  std::uint64_t consumed = 0;
};

/// Reads the longest number at the reader's position, without skipping white space first:
/// [+-] digits with at most one ".", at least one digit, then, after a digit, [eE][+-]digits
/// (a marker with no digits is taken in and ignored). The value is the correctly rounded double;
/// past the range of a double it is infinite, or zero when tiny.
/// "12abc" -> 12 (2 taken), "-.x" -> nothing (2 taken), "1e+" -> 1 (3 taken), "inf" -> nothing.
[[nodiscard]] inline ScanResult scan_number(TextReader& in);

/// The same scan over text in memory.
[[nodiscard]] ScanResult scan_number(std::string_view text);

/// The scan of `scan_number` without its quick path for a file's block: byte by byte where it
/// must be, across blocks, for numbers of any length.
[[nodiscard]] ScanResult scan_number_carefully(TextReader& in);

/// The quick path of `scan_number` over a file's block, from `begin`: the number in `result` and
/// the byte after it, or nullptr, with nothing taken, where the careful scan must decide (a long
/// number, a long exponent, a number that reaches `end` while more text may follow).
/// requires: `end` the end of the data in the block, `TextReader::PADDING` zero bytes after it;
/// `complete` true when the text ends at `end`.
[[nodiscard]] inline const char* scan_in_block(const char* begin, const char* end, bool complete,
                                               ScanResult& result) noexcept;

/// A number as written: its digits as one integer, leading and trailing zeros in it, times a
/// power of ten. "-0.0125e2" -> 125 x 10^-2.
struct WrittenDecimal {
  std::uint64_t digits = 0;
  std::int64_t exponent = 0;
};

/// `scan_in_block` that also gives the number as written in `written` (when read), and with
/// `comma_point` takes a comma for the decimal point as well. "12,5" -> 12.5, 125 x 10^-1.
[[nodiscard]] inline const char* scan_written_in_block(const char* begin, const char* end,
                                                       bool complete, bool comma_point,
                                                       ScanResult& result,
                                                       WrittenDecimal& written) noexcept;

/// Magnitude of mantissa x 10^exponent, correctly rounded, for a mantissa of at most 19 digits:
/// through the library's exact conversion. `convert_mantissa` tries one exact step first.
[[nodiscard]] double convert_mantissa_exactly(std::uint64_t mantissa, std::int64_t exponent);

// The quick path of scan_number below: most numbers of a PSD file are short and lie inside the
// block, so it runs inline in the loading loop and hands anything else to the careful scan.
// bench/run_bench.sh: it takes a full-capacity run from 428 to 337 million instructions and
// about 17 % of its wall time; digits several at a time out of one word, the branch over a sign,
// the padded white-space skip and the loading loop's own position take it to 292 million.

constexpr int MANTISSA_DIGITS = 19;  // 10^19 - 1 still fits in 64 bits
constexpr int SHORT_EXPONENT_DIGITS = 5;
constexpr std::uint64_t EXACT_MANTISSA_LIMIT = std::uint64_t{1} << 53;
constexpr std::array<double, 23> EXACT_POWERS = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t EACH_BYTE = 0x0101010101010101;

// Magnitude of mantissa x 10^exponent, correctly rounded. Both factors exact, so one rounding:
// the common "10.5000", "1.234567e-03" end here, inline in the loading loop.
[[gnu::always_inline]] inline double convert_mantissa(std::uint64_t mantissa,
                                                      std::int64_t exponent) {
  if (mantissa <= EXACT_MANTISSA_LIMIT && exponent >= -22 && exponent <= 22) {
    const auto exact = static_cast<double>(mantissa);
    return exponent >= 0 ? exact * EXACT_POWERS[static_cast<std::size_t>(exponent)]
                         : exact / EXACT_POWERS[static_cast<std::size_t>(-exponent)];
  }
  return convert_mantissa_exactly(mantissa, exponent);
}

// Eight bytes from `p` with the first in the low byte, each less '0': a digit becomes its value.
[[nodiscard]] inline std::uint64_t load_digits(const char* p) noexcept {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(p[i]);
  }
  return word ^ (EACH_BYTE * '0');
}

// True when all eight bytes of `values` (from load_digits) are digits, values 0 to 9: none has
// a bit in its high half, and none reaches it by adding 6. A byte of 10 or more fails one of
// the two; a carry into a byte comes only from a byte that already failed the first.
[[nodiscard]] inline bool eight_are_digits(std::uint64_t values) noexcept {
  return ((values | (values + EACH_BYTE * 6)) & (EACH_BYTE * 0xF0)) == 0;
}

// The number the eight digit values of `values` write, the low byte first:
// bytes 1 2 3 4 5 6 7 8 -> 12345678 (fast_float's parse_eight_digits_unrolled).
[[nodiscard]] inline std::uint64_t eight_digits(std::uint64_t values) noexcept {
  values = values * 10 + (values >> 8);  // pairs: 12 34 56 78
  return (((values & 0x000000FF000000FF) * (100 + (1'000'000ULL << 32))) +
          (((values >> 16) & 0x000000FF000000FF) * (1 + (10'000ULL << 32)))) >>
         32;
}

// Steps over a sign at `p`. The step stays a branch, which the predictor learns, rather than
// an add of the compared byte, which would make every later load of the number wait for this
// one: 4 to 7 % of a full-capacity run's wall time (bench/run_bench.sh).
[[nodiscard]] inline const char* skip_sign(const char* p) noexcept {
  if (*p == '-' || *p == '+') {
    ++p;
#if defined(__GNUC__)
    asm("" : "+r"(p));  // opaque to the optimiser, so no conditional add replaces the branch
#endif
  }
  return p;
}

// Adds the digits from `p` on to `mantissa`; returns the first other byte. Eight at a time
// while all are digits, then four, two and one out of the same word: branches that the
// predictor learns for a file's one number style. Counting a word's digits with bit tricks
// instead saves branches but makes each load wait for the one before: fewer instructions, a
// slower run.
// requires: a byte that is no digit within eight bytes of any digit (the block's padding).
[[nodiscard]] inline const char* take_digits(const char* p, std::uint64_t& mantissa) noexcept {
  std::uint64_t values = load_digits(p);
  for (; eight_are_digits(values); values = load_digits(p)) {
    mantissa = mantissa * 100'000'000 + eight_digits(values);
    p += 8;
  }
  // Masked to its low bytes, the word has digit values (zeros) above them.
  if (const std::uint64_t four = values & 0xFFFF'FFFF; eight_are_digits(four)) {
    const std::uint64_t pairs = four * 10 + (four >> 8);  // bytes 1 2 3 4 -> 12 . 34 .
    mantissa = mantissa * 10'000 + (pairs & 0xFF) * 100 + (pairs >> 16 & 0xFF);
    values >>= 32;
    p += 4;
  }
  if (const std::uint64_t two = values & 0xFFFF; eight_are_digits(two)) {
    mantissa = mantissa * 100 + (two & 0xFF) * 10 + (two >> 8);
    values >>= 16;
    p += 2;
  }
  if (const std::uint64_t one = values & 0xFF; one <= 9) {
    mantissa = mantissa * 10 + one;
    ++p;
  }
  return p;
}

[[gnu::always_inline]] inline const char* scan_written_in_block(const char* const begin,
                                                                const char* const end,
                                                                bool complete, bool comma_point,
                                                                ScanResult& result,
                                                                WrittenDecimal& written) noexcept {
  const char* p = begin;
  const bool negative = *p == '-';
  p = skip_sign(p);
  const char* const digits = p;
  std::uint64_t mantissa = 0;
  p = take_digits(p, mantissa);
  std::int64_t exponent = 0;
  std::int64_t digit_count = p - digits;
  if (*p == '.' || (comma_point && *p == ',')) {
    const char* const fraction = ++p;
    p = take_digits(p, mantissa);
    exponent = fraction - p;
    digit_count -= exponent;
  }
  // Leading zeros count here too: "0.000000000000000000001" takes the careful way, and so does a
  // number that may go on in the next block.
  if (digit_count > MANTISSA_DIGITS) return nullptr;
  if (digit_count > 0 && (*p | 0x20) == 'e') {
    ++p;
    const bool exponent_negative = *p == '-';
    p = skip_sign(p);
    const char* const exponent_digits = p;
    std::uint64_t exponent_value = 0;
    p = take_digits(p, exponent_value);
    if (p - exponent_digits > SHORT_EXPONENT_DIGITS) return nullptr;
    const auto value = static_cast<std::int64_t>(exponent_value);
    exponent += exponent_negative ? -value : value;
  }
  if (p == end && !complete) return nullptr;
  const auto consumed = static_cast<std::uint64_t>(p - begin);
  if (digit_count == 0) {
    result = {0.0, false, consumed};
    return p;
  }
  const double magnitude = convert_mantissa(mantissa, exponent);
  result = {negative ? -magnitude : magnitude, true, consumed};
  written = {mantissa, exponent};
  return p;
}

[[gnu::always_inline]] inline const char* scan_in_block(const char* const begin,
                                                        const char* const end, bool complete,
                                                        ScanResult& result) noexcept {
  WrittenDecimal written;
  return scan_written_in_block(begin, end, complete, false, result, written);
}

[[gnu::always_inline]] inline ScanResult scan_number(TextReader& in) {
  if (in.padded()) {
    ScanResult result;
    if (const char* const after =
            scan_in_block(in.ahead(), in.ahead_end(), in.complete(), result)) {
      in.skip(static_cast<std::size_t>(after - in.ahead()));
      return result;
    }
  }
  return scan_number_carefully(in);
}

}  // namespace tellmar
