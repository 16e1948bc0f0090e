// tellmar's two-column text, each number in its shortest form.

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "formats/formats.h"

namespace tellmar {
std::string shortest_text(double value) {
  assert(std::isfinite(value));
  // One shortest conversion gives the digits d1.d2...dn and the exponent; both forms are built
  // from them, since the fixed form's shortest digits are the same ones placed without exponent.
  std::array<char, 32> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  assert(error == std::errc{});  // 32 bytes hold every double's shortest scientific form
  const std::string_view written(text.data(), static_cast<std::size_t>(end - text.data()));
  const bool negative = written.front() == '-';
  const std::size_t marker = written.find('e');
  std::string digits;
  for (const char c : written.substr(negative ? 1 : 0, marker - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(written.data() + marker + 1 + (written[marker + 1] == '+' ? 1 : 0), end,
                  exponent);
  const auto count = static_cast<int>(digits.size());
  const std::string exponent_text = std::to_string(exponent);
  // 1.5e-5: digits, a point when more than one, "e", the exponent as written.
  const int scientific_size =
      count + (count > 1 ? 1 : 0) + 1 + static_cast<int>(exponent_text.size());
  // 2000 is digits and zeros, 12.5 digits with a point inside, 0.015 "0." zeros and digits.
  const int fixed_size = exponent >= 0
                             ? std::max(count, exponent + 1) + (count > exponent + 1 ? 1 : 0)
                             : 1 + -exponent + count;
  std::string shortest = negative ? "-" : "";
  if (scientific_size < fixed_size) {
    shortest += digits.front();
    if (count > 1) shortest += '.' + digits.substr(1);
    shortest += 'e' + exponent_text;
  } else if (exponent < 0) {
    shortest += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (count > exponent + 1) {
    const auto point = static_cast<std::size_t>(exponent + 1);
    shortest += digits.substr(0, point) + '.' + digits.substr(point);
  } else {
    shortest += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
  }
  return shortest;
}

std::string two_column_text(std::span<const double> frequency, std::span<const double> amplitude) {
  assert(frequency.size() == amplitude.size());
  std::string text;
  text.reserve(frequency.size() * 24);
  for (std::size_t p = 0; p < frequency.size(); ++p) {
    text += shortest_text(frequency[p]);
    text += ' ';
    text += shortest_text(amplitude[p]);
    text += '\n';
  }
  return text;
}

}  // namespace tellmar
