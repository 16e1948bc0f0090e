// tellmar's two-column text, each number in its shortest form.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "formats/formats.h"
#include "spectra/number_scan.h"

namespace tellmar {
namespace {

// A value as digits d1 d2 ... dn (no trailing zero but for 0 itself) times 10^(exponent - n + 1):
// d1.d2...dn e exponent.
struct Shortest {
  std::array<char, 20> digits{};
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

constexpr double FIFTEEN_DIGITS = 1e15;

// The quick way, for |value| from 1e-7 to 1e7 (every PSD and frequency seen): the value times
// an exact power of ten, rounded to an integer of 15 digits at most, its trailing zeros dropped,
// and kept when it converts back to the value. No two decimals of 15 significant digits or fewer
// give the same double (they lie at least 1e-15 apart, relative; doubles 2.2e-16), so the one
// found is the only one that short, and no shorter one exists: it is the shortest. A value that
// needs 16 or 17 digits fails the check and takes the library's way.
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
  auto mantissa = static_cast<std::uint64_t>(scaled + 0.5);
  int exponent = -scale;
  // Trailing zeros dropped eight, four, two and one at a time: 7 digits of 15 need 4 steps.
  constexpr std::array<std::pair<std::uint64_t, int>, 4> STEPS = {
      {{100'000'000, 8}, {10'000, 4}, {100, 2}, {10, 1}}};
  for (const auto& [power, zeros] : STEPS) {
    while (mantissa != 0 && mantissa % power == 0) {
      mantissa /= power;
      exponent += zeros;
    }
  }
  if (mantissa == 0 || convert_mantissa(mantissa, exponent) != magnitude) return false;
  char* const end =
      std::to_chars(out.digits.data(), out.digits.data() + out.digits.size(), mantissa).ptr;
  out.count = static_cast<int>(end - out.digits.data());
  out.exponent = exponent + out.count - 1;
  return true;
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

// The most one number takes: "-" and 17 digits around a point, or "-0." before 322 zeros and
// 17 digits for the least subnormal written in full, which its exponent form always beats.
constexpr std::size_t LONGEST_NUMBER = 32;

// Writes the shortest text of `value` at `out`; returns the end.
char* write_shortest(char* out, double value) {
  const Shortest s = shortest_of(value);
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
  const auto digit_count = static_cast<std::size_t>(count);
  if (scientific_size < fixed_size) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, digits + count, out);
    }
    *out++ = 'e';
    return std::to_chars(out, out + 8, exponent).ptr;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    return std::copy(digits, digits + count, out);
  }
  if (count > exponent + 1) {
    out = std::copy(digits, digits + exponent + 1, out);
    *out++ = '.';
    return std::copy(digits + exponent + 1, digits + count, out);
  }
  out = std::copy(digits, digits + digit_count, out);
  return std::fill_n(out, exponent + 1 - count, '0');
}

}  // namespace

std::string shortest_text(double value) {
  assert(std::isfinite(value));
  std::array<char, LONGEST_NUMBER> text{};
  return {text.data(), write_shortest(text.data(), value)};
}

std::string two_column_text(std::span<const double> frequency, std::span<const double> amplitude) {
  assert(frequency.size() == amplitude.size());
  std::string text(frequency.size() * (2 * LONGEST_NUMBER + 2), '\0');
  char* out = text.data();
  for (std::size_t p = 0; p < frequency.size(); ++p) {
    assert(std::isfinite(frequency[p]) && std::isfinite(amplitude[p]));
    out = write_shortest(out, frequency[p]);
    *out++ = ' ';
    out = write_shortest(out, amplitude[p]);
    *out++ = '\n';
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace tellmar
