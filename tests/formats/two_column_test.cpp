// tellmar's two-column text, each number in its shortest form, read back by tellmar's scanner.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "spectra/number_scan.h"

namespace tellmar {
namespace {

TEST(ShortestText, HeaderExamples) {
  struct Row {
    double value;
    const char* text;
  };
  const Row rows[] = {
      {20, "20"},         {2000, "2e3"},       {0.01, "0.01"},  // a tie keeps the fixed form
      {0.001, "1e-3"},    {1.5e-05, "1.5e-5"}, {-0.5, "-0.5"},
      {5e-324, "5e-324"}, {0.0, "0"},          {-0.0, "-0"},
      {123.25, "123.25"}, {1e22, "1e22"},      {DBL_MAX, "1.7976931348623157e308"},
  };
  for (const Row& r : rows) EXPECT_EQ(shortest_text(r.value), r.text) << r.value;
}

// The fewest significant digits with which the C library's printf and strtod give `value` back.
int fewest_digits(double value) {
  for (int digits = 1; digits < 17; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    if (std::strtod(text, nullptr) == value) return digits;
  }
  return 17;
}

int significant_digits(const std::string& text) {
  std::string mantissa = text.substr(0, text.find('e'));
  std::string digits;
  for (const char c : mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  const std::size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

// Random bit patterns (every exponent, subnormals included), the extremes, powers of ten and
// numbers of every length as exports write them, through tellmar's own scanner: the same double
// back, from text with no more digits than the C library needs.
TEST(ShortestText, ReadsBackThroughTellmarsScanner) {
  std::vector<double> values = {DBL_MAX,      -DBL_MAX,           DBL_MIN,
                                DBL_TRUE_MIN, -DBL_TRUE_MIN,      std::nextafter(DBL_MIN, 0.0),
                                1e23,         9007199254740993.0, 0.1,
                                1e-5};
  std::mt19937_64 random(20261212);
  while (values.size() < 20000) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  // Numbers as exports write them, 1 to 17 digits from 1e-9 to 1e9, and their neighbours.
  std::uniform_int_distribution<int> digits(1, 17);
  std::uniform_int_distribution<int> exponents(-9, 9);
  std::uniform_real_distribution<double> mantissas(1.0, 10.0);
  while (values.size() < 60000) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*fe%d", digits(random) - 1, mantissas(random),
                  exponents(random));
    const double value = std::strtod(text, nullptr);
    values.push_back(value);
    values.push_back(std::nextafter(value, HUGE_VAL));
    values.push_back(-value);
  }
  for (double power = 1e-10; power < 1e10; power *= 10) {
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
  }
  for (const double value : values) {
    const std::string text = shortest_text(value);
    const ScanResult scan = scan_number(text);
    ASSERT_TRUE(scan.read) << text;
    ASSERT_EQ(scan.consumed, text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(scan.value), std::bit_cast<std::uint64_t>(value))
        << text;
    if (value != 0.0) {
      ASSERT_EQ(significant_digits(text), fewest_digits(value)) << text;
    }
  }
}

TEST(TwoColumnText, OneLineAPoint) {
  const std::vector<double> frequency = {20, 25.5, 2000};
  const std::vector<double> amplitude = {0.01, 1.25e-7, 3};
  EXPECT_EQ(two_column_text(frequency, amplitude), "20 0.01\n25.5 1.25e-7\n2e3 3\n");
}

}  // namespace
}  // namespace tellmar
