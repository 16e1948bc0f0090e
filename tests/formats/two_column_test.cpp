// tellmar's two-column text, each number in its shortest form, read back by tellmar's scanner.

#include <gtest/gtest.h>

#include <algorithm>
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

// The digits an export wrote, kept by the reader, make the text when they are the shortest form
// of the value; else the value's own shortest form is written. Each number stands in a two-line
// export, so that both the first data line and the ones after it are read. Expected texts by
// hand; those of 16 and more digits checked once against Python's repr of the double.
TEST(TwoColumnText, FromTheDigitsAnExportWrote) {
  struct Row {
    const char* written;
    const char* text;
  };
  const Row rows[] = {
      // clang-format off
      {"8.934979e-05",   "8.934979e-5"},     {"10.0000",        "10"},
      {"2000.0000",      "2e3"},             {"0.0100",         "0.01"},   // a tie keeps the fixed form
      {"100",            "100"},             {"1000",           "1e3"},
      {"0.001",          "1e-3"},            {"0.0123",         "0.0123"},
      {"0.000123",       "1.23e-4"},         {"1.5E-05",        "1.5e-5"},
      {"-0.5",           "-0.5"},            {"+2.50",          "2.5"},
      {"123.250",        "123.25"},          {"1009.5",         "1009.5"},
      {"5.095000e+02",   "509.5"},           {"1.5e-0005",      "1.5e-5"},
      {"5.43378630e-05", "5.4337863e-5"},    {"3.54729156e-05", "3.54729156e-5"},
      {"12345678.9",     "12345678.9"},      {"1234567890",     "1234567890"},
      {"1.23456789012345", "1.23456789012345"},            // 15 digits: the shortest
      {"1.234567890123456", "1.234567890123456"},          // 16: from the bits, the same here
      {"0.10000000000000001", "0.1"},                      // 17: not the shortest as written
      {"0.1000000000000000055511151231257827", "0.1"},     // longer than the quick scan takes
      {"9007199254740993", "9007199254740992"},            // 2^53 + 1 is no double
      {"123456789012345678", "123456789012345680"},  // fixed is the shorter
      {"1.000000000000000000", "1"},                       // 19 digits, 18 of them zeros
      {"1e22",           "1e22"},            {"1e23",           "1e23"},
      {"1e-22",          "1e-22"},           {"2.5e-23",        "2.5e-23"},
      {"4.9e-324",       "5e-324"},          // below the normal doubles: 5e-324 is shorter
      {"1e-320",         "1e-320"},
      {"2.2250738585072014e-308", "2.2250738585072014e-308"},
      {"1.7976931348623157e308",  "1.7976931348623157e308"},
      {"0",              "0"},               {"-0.0",           "-0"},
      // clang-format on
  };
  for (const Row& r : rows) {
    for (const char* delimiter : {" ", ";"}) {
      std::string number = r.written;
      if (*delimiter == ';') std::replace(number.begin(), number.end(), '.', ',');
      std::string bytes = "1";
      for (const char* part : {delimiter, number.c_str(), "\n2", delimiter, number.c_str(), "\n"}) {
        bytes += part;
      }
      const ReadResult read = read_text(bytes, {});
      ASSERT_EQ(read.error, "") << bytes;
      const Curve& curve = read.curves.front();
      EXPECT_EQ(two_column_text(curve.frequency, curve.amplitude, curve.frequency_written,
                                curve.amplitude_written),
                "1 " + std::string(r.text) + "\n2 " + r.text + "\n")
          << bytes;
    }
  }
}

// A written decimal that does not give the value (a curve changed after reading) is not used,
// nor are written numbers missing for some points.
TEST(TwoColumnText, WrittenDigitsOnlyOfTheirOwnValue) {
  const std::vector<double> frequency = {20, 25.5, 2000};
  const std::vector<double> amplitude = {0.01, 1.25e-7, 3};
  const std::vector<WrittenNumber> frequency_written = {
      WrittenNumber({20, 0}), WrittenNumber({256, -1})};  // 25.6: not 25.5
  const std::vector<WrittenNumber> amplitude_written = {
      WrittenNumber({1, -2}), WrittenNumber({125, -9}), WrittenNumber({0, 0})};
  EXPECT_EQ(two_column_text(frequency, amplitude, frequency_written, amplitude_written),
            "20 0.01\n25.5 1.25e-7\n2e3 3\n");
}

// Numbers as exports write them, 1 to 17 digits, fixed and with exponents from 1e-30 to 1e30,
// signs, trailing zeros, decimal commas: the text from the written digits is the text from the
// values alone (the way tested against the C library above).
TEST(TwoColumnText, WrittenDigitsGiveTheShortestForm) {
  std::mt19937_64 random(20261213);
  std::uniform_int_distribution<int> digits(0, 16);
  std::uniform_int_distribution<int> exponents(-30, 30);
  std::uniform_real_distribution<double> mantissas(-10.0, 10.0);
  for (const bool comma : {false, true}) {
    std::string bytes;
    for (int line = 0; line < 20000; ++line) {
      char number[64];
      const double mantissa = mantissas(random);
      const int exponent = exponents(random);
      if (line % 2 == 0) {
        std::snprintf(number, sizeof number, "%.*fe%d", digits(random), mantissa, exponent);
      } else {
        std::snprintf(number, sizeof number, "%.*f", digits(random),
                      mantissa * std::pow(10.0, exponent % 8));
      }
      std::string text = number;
      if (comma) std::replace(text.begin(), text.end(), '.', ',');
      bytes += std::to_string(line + 1) + (comma ? ";" : "    ") + text + "\n";
    }
    const ReadResult read = read_text(bytes, {});
    ASSERT_EQ(read.error, "");
    const Curve& curve = read.curves.front();
    ASSERT_EQ(curve.amplitude.size(), 20000U);
    EXPECT_EQ(two_column_text(curve.frequency, curve.amplitude, curve.frequency_written,
                              curve.amplitude_written),
              two_column_text(curve.frequency, curve.amplitude));
  }
}

}  // namespace
}  // namespace tellmar
