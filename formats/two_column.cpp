// tellmar's two-column text, each number in its shortest form.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "formats/formats.h"
#include "spectra/number_scan.h"

namespace tellmar {
namespace {

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A value as digits d1 d2 ... dn (no trailing zero but for 0 itself) times 10^(exponent - n + 1):
// d1.d2...dn e exponent.
struct Shortest {
  std::array<char, 48> digits{};  // a block of 24 read from any of the first 17
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

constexpr double FIFTEEN_DIGITS = 1e15;

constexpr std::array<std::uint64_t, 17> POWERS_OF_TEN = {1,
                                                         10,
                                                         100,
                                                         1'000,
                                                         10'000,
                                                         100'000,
                                                         1'000'000,
                                                         10'000'000,
                                                         100'000'000,
                                                         1'000'000'000,
                                                         10'000'000'000,
                                                         100'000'000'000,
                                                         1'000'000'000'000,
                                                         10'000'000'000'000,
                                                         100'000'000'000'000,
                                                         1'000'000'000'000'000,
                                                         10'000'000'000'000'000};

// The decimal digits of `value` (1 to 16 digits) at `out`, two at a time from the last; their
// count. The count from the bit width: log10(2) ~ 1233 / 4096, then one comparison.
int write_digits(char* out, std::uint64_t value) {
  const int estimate = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  const int count = estimate + (value >= POWERS_OF_TEN[static_cast<std::size_t>(estimate)] ? 1 : 0);
  const int digits = std::max(count, 1);
  char* p = out + digits;
  while (value >= 100) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    *--p = DIGIT_PAIRS[pair + 1];
    *--p = DIGIT_PAIRS[pair];
  }
  if (value >= 10) {
    const auto pair = static_cast<std::size_t>(value) * 2;
    *--p = DIGIT_PAIRS[pair + 1];
    *--p = DIGIT_PAIRS[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return digits;
}

// The quick way, for |value| from 1e-7 to 1e7 (every PSD and frequency seen): the value times
// an exact power of ten, rounded to an integer of 15 digits at most, its trailing zeros dropped,
// and kept when it converts back to the value. No two decimals of 15 significant digits or fewer
// give the same double (they lie at least 1e-15 apart, relative; doubles 2.2e-16), so the one
// found is the only one that short, and no shorter one exists: it is the shortest. A value that
// needs 16 or 17 digits fails the check and takes the library's way.
// bench/run_bench.sh, 400 exports of 2000 lines: the library's shortest form for every number
// cost 1.6 billion instructions of a 3.2 billion run; this way, the digits two at a time and
// copied as one block, 0.36 billion of 1.0; with the digits the exports wrote
// (`write_written`) for all but the few numbers of 16 digits or more, the whole two-column
// text 0.20 billion of 0.66.
bool quick_shortest(double magnitude, Shortest& out) {
  if (!(magnitude >= 1e-7 && magnitude < 1e7)) return false;
  // The decimal exponent from the binary one, log10(2) ~ 78913 / 2^18: at most one too low,
  // which puts 16 digits before the point and is tried once more one place lower.
  const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int scale = 14 - ((binary * 78913) >> 18);  // the first digit lands at the 15th place
  double scaled = magnitude * EXACT_POWERS[static_cast<std::size_t>(scale)];
  if (scaled >= FIFTEEN_DIGITS)
    scaled = magnitude * EXACT_POWERS[static_cast<std::size_t>(--scale)];
  // Rounded to the nearest by adding a half; a wrong last digit fails the check below.
  auto mantissa = static_cast<std::uint64_t>(scaled + 0.5);  // NOLINT(bugprone-incorrect-roundings)
  int exponent = -scale;
  // At most 14 trailing zeros, dropped eight, four, two and one at a time: one test each.
  if (mantissa % 100'000'000 == 0) {
    mantissa /= 100'000'000;
    exponent += 8;
  }
  if (mantissa % 10'000 == 0) {
    mantissa /= 10'000;
    exponent += 4;
  }
  if (mantissa % 100 == 0) {
    mantissa /= 100;
    exponent += 2;
  }
  if (mantissa % 10 == 0) {
    mantissa /= 10;
    exponent += 1;
  }
  if (mantissa == 0 || convert_mantissa(mantissa, exponent) != magnitude) return false;
  out.count = write_digits(out.digits.data(), mantissa);
  out.exponent = exponent + out.count - 1;
  return true;
}

// The digits of `value` (below 10^8) as eight bytes of 0 to 9, leading zeros written, the first
// digit in the low byte: 1234 -> 0 0 0 0 1 2 3 4. Split into fours, twos and ones, every lane at
// once: x * 10486 >> 20 is x / 100 for x < 10^4, x * 103 >> 10 is x / 10 for x < 100, and no
// lane's product reaches the next.
std::uint64_t eight_digit_values(std::uint64_t value) {
  const auto small = static_cast<std::uint32_t>(value);  // 32-bit division is the cheaper
  std::uint64_t x = small / 10'000 | std::uint64_t{small % 10'000} << 32;
  const std::uint64_t hundreds = (x * 10'486) >> 20 & 0x0000'007F'0000'007F;
  x = hundreds | (x - hundreds * 100) << 16;
  const std::uint64_t tens = (x * 103) >> 10 & 0x000F'000F'000F'000F;
  return tens | (x - tens * 10) << 8;
}

Shortest shortest_of(double value) {
  Shortest shortest;
  shortest.negative = std::signbit(value);
  const double magnitude = std::abs(value);
  if (magnitude == 0.0) {
    shortest.digits[0] = '0';
    shortest.count = 1;
    return shortest;
  }
  if (quick_shortest(magnitude, shortest)) return shortest;
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                          std::chars_format::scientific);
  assert(error == std::errc{});  // 32 bytes hold every double's shortest scientific form
  const char* p = text.data();
  for (; *p != 'e'; ++p) {
    if (*p != '.') shortest.digits[static_cast<std::size_t>(shortest.count++)] = *p;
  }
  ++p;
  std::from_chars(p + (*p == '+' ? 1 : 0), end, shortest.exponent);
  return shortest;
}

// The most one number takes: "-" and 17 digits, a point, "e" and "-308" (24 bytes); a fixed form
// is only written when shorter than that. The digits (17 at most) are copied as one block of
// `DIGITS_COPIED` bytes, so writers leave room for that many more.
constexpr std::size_t LONGEST_NUMBER = 32;
constexpr std::size_t DIGITS_COPIED = 24;
constexpr std::size_t ROOM = LONGEST_NUMBER + DIGITS_COPIED;

// Writes the shortest text of `value`, its digits `s`, at `out`, which has `ROOM` bytes;
// returns the end.
char* write_shortest(char* out, const Shortest& s) {
  const char* const digits = s.digits.data();
  const int count = s.count;
  const int exponent = s.exponent;
  const int exponent_size = (exponent < 0 ? 1 : 0) + (std::abs(exponent) >= 100  ? 3
                                                      : std::abs(exponent) >= 10 ? 2
                                                                                 : 1);
  // 1.5e-5: the digits, a point when more than one, "e", the exponent as written.
  const int scientific_size = count + (count > 1 ? 1 : 0) + 1 + exponent_size;
  // 2000 is digits and zeros, 12.5 digits with a point inside, 0.015 "0." zeros and digits.
  const int fixed_size = exponent >= 0
                             ? std::max(count, exponent + 1) + (count > exponent + 1 ? 1 : 0)
                             : 1 + -exponent + count;
  if (s.negative) *out++ = '-';
  if (scientific_size < fixed_size) {
    // 1.25e-5: the first digit, the point, the others.
    out[0] = digits[0];
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, DIGITS_COPIED);
    out += count > 1 ? count + 1 : 1;
    *out++ = 'e';
    return std::to_chars(out, out + 8, exponent).ptr;
  }
  if (exponent < 0) {
    // 0.0125: "0.", zeros, the digits.
    *out++ = '0';
    *out++ = '.';
    for (int zero = 1; zero < -exponent; ++zero) *out++ = '0';
    std::memcpy(out, digits, DIGITS_COPIED);
    return out + count;
  }
  std::memcpy(out, digits, DIGITS_COPIED);
  if (count > exponent + 1) {
    // 1009.5: the digits before the point, the point, the others.
    const auto point = static_cast<std::size_t>(exponent) + 1;  // exponent >= 0 here
    out[point] = '.';
    std::memcpy(out + point + 1, digits + point, DIGITS_COPIED);
    return out + count + 1;
  }
  // 2000: the digits, then zeros.
  out += count;
  for (int zero = count; zero <= exponent; ++zero) *out++ = '0';
  return out;
}

// Eight bytes at `out`.
void store(char* out, std::uint64_t bytes) { std::memcpy(out, &bytes, sizeof bytes); }

// Writes `value` at `out` (`ROOM` bytes) as `write_shortest` does, from the decimal an export
// wrote for it when that decimal is its shortest form: at most 15 significant digits once its
// trailing zeros are dropped, converting to exactly `value`, a normal double. As in
// `quick_shortest`, no other decimal that short gives that double, so none shorter does (below
// the normal doubles they lie further apart: 4.9e-324 and 5e-324 give the same one). Returns
// nullptr, having written nothing that counts, for any decimal outside the common case this
// handles in a few words: digits up to 2^53 times 10^-22 to 10^22, exact factors whose one
// rounding is the conversion, and whose values, 1e-22 and up, are normal.
[[gnu::always_inline]] inline char* write_written(char* out, double value, WrittenNumber written) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  const std::uint64_t digits = written.digits();
  const int exponent = written.exponent();  // of the last digit
  if (digits - 1 >= EXACT_MANTISSA_LIMIT || exponent < -22 || exponent > 22) {
    return nullptr;
  }
  const auto exact = static_cast<double>(digits);
  const double magnitude = exponent >= 0
                               ? exact * EXACT_POWERS[static_cast<std::size_t>(exponent)]
                               : exact / EXACT_POWERS[static_cast<std::size_t>(-exponent)];
  if (magnitude != std::abs(value)) return nullptr;
  // The significant digits as text, then '0' bytes to the end: the zeros on either side are
  // counted in their words (eight digits each) rather than divided away.
  constexpr std::uint64_t ZEROS = EACH_BYTE * '0';
  std::array<char, 32> text;
  store(text.data() + 16, ZEROS);
  store(text.data() + 24, ZEROS);
  int count = 0;
  int first = 0;  // the exponent of d1.d2...
  if (digits < POWERS_OF_TEN[8]) {
    const std::uint64_t values = eight_digit_values(digits);
    const int leading = std::countr_zero(values) / 8;  // digits >= 1: some byte is not 0
    count = 8 - leading - std::countl_zero(values) / 8;
    first = exponent + 7 - leading;
    store(text.data(), (values >> (8 * leading)) + ZEROS);
    store(text.data() + 8, ZEROS);
  } else {
    const std::uint64_t high = eight_digit_values(digits / POWERS_OF_TEN[8]);
    const std::uint64_t low = eight_digit_values(digits % POWERS_OF_TEN[8]);
    const int leading = std::countr_zero(high) / 8;  // digits >= 10^8: some byte is not 0
    count = 16 - leading - (low == 0 ? 8 + std::countl_zero(high) / 8 : std::countl_zero(low) / 8);
    if (count > 15) return nullptr;
    first = exponent + 15 - leading;
    store(text.data(), (high >> (8 * leading)) + ZEROS);
    store(text.data() + 8 - leading, low + ZEROS);
    store(text.data() + 16 - leading, ZEROS);
  }
  const char* const d = text.data();
  if (std::signbit(value)) *out++ = '-';
  // The forms as write_shortest weighs them, its sizes compared ahead; here -22 <= first <= 37.
  if (first >= 0 && count > first + 1) {
    // 1009.5: the digits before the point, the point, the others (the exponent's form has as
    // many digits, a point too, and more).
    std::memcpy(out, d, 16);
    out[first + 1] = '.';
    std::memcpy(out + first + 2, d + first + 1, 16);
    return out + count + 1;
  }
  if (first >= 0 && first + 1 <= count + (count > 1 ? 1 : 0) + 1 + (first >= 10 ? 2 : 1)) {
    // 2000 against 2e3: the digits, then zeros (at most 19 in all).
    std::memcpy(out, d, 24);
    return out + first + 1;
  }
  if (first < 0 && -first <= 2 + (count > 1 ? 1 : 0)) {
    // 0.0125 against 1.25e-2: "0.", at most two zeros, the digits (an exponent of two digits
    // always makes the fixed form longer).
    store(out, ZEROS);
    out[1] = '.';
    out += 1 + -first;
    std::memcpy(out, d, 16);
    return out + count;
  }
  // 1.25e-5: the first digit, the point, the others, "e", the exponent.
  out[0] = d[0];
  out[1] = '.';
  std::memcpy(out + 2, d + 1, 16);
  out += count > 1 ? count + 1 : 1;
  *out++ = 'e';
  int shown = first;
  if (shown < 0) {
    *out++ = '-';
    shown = -shown;
  }
  if (shown >= 10) {
    const auto pair = static_cast<std::size_t>(shown) * 2;
    out[0] = DIGIT_PAIRS[pair];
    out[1] = DIGIT_PAIRS[pair + 1];
    return out + 2;
  }
  *out = static_cast<char>('0' + shown);
  return out + 1;
}

// Writes value `p` of `values` at `out` (`ROOM` bytes), from its written decimal when that is
// the shortest form; returns the end. Inline in the loop of lines: called, it cost 20 million
// more instructions of 660 million (bench/run_bench.sh, 400 exports of 2000 lines).
[[gnu::always_inline]] inline char* write_value(char* out, std::span<const double> values,
                                                std::span<const WrittenNumber> written,
                                                std::size_t p) {
  if (p < written.size()) {
    if (char* const end = write_written(out, values[p], written[p])) return end;
  }
  return write_shortest(out, shortest_of(values[p]));
}

}  // namespace

std::string shortest_text(double value) {
  assert(std::isfinite(value));
  std::array<char, ROOM> text{};
  return {text.data(), write_shortest(text.data(), shortest_of(value))};
}

std::string two_column_text(std::span<const double> frequency, std::span<const double> amplitude,
                            std::span<const WrittenNumber> frequency_written,
                            std::span<const WrittenNumber> amplitude_written) {
  assert(frequency.size() == amplitude.size());
  // Lines are made in a block and appended a block at a time: the text is never filled before
  // it is written, and one append serves many lines (bench/run_bench.sh: one a line cost 35
  // instructions each).
  std::string text;
  text.reserve(frequency.size() * 24);
  constexpr std::size_t BLOCK = 1024;
  std::array<char, BLOCK + LONGEST_NUMBER + 1 + ROOM> block;
  char* out = block.data();
  for (std::size_t p = 0; p < frequency.size(); ++p) {
    assert(std::isfinite(frequency[p]) && std::isfinite(amplitude[p]));
    out = write_value(out, frequency, frequency_written, p);
    *out++ = ' ';
    out = write_value(out, amplitude, amplitude_written, p);
    *out++ = '\n';
    if (out >= block.data() + BLOCK) {
      text.append(block.data(), out);
      out = block.data();
    }
  }
  text.append(block.data(), out);
  return text;
}

}  // namespace tellmar
