// UFF dataset 58 files made here from the record layout, in every form record 7 selects.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/formats.h"

namespace tellmar {
namespace {

// The three encodings of the dataset: text writes dataset 58, little and big write 58b. Their
// integer values 0, 1 and 2 appear in failure messages.
enum class Encoding { text, little, big };

struct Form {
  int data_type;  // record 7: 2 real single, 4 real double, 5 complex single, 6 complex double
  // True writes only the ordinates, with start and step in record 7; false writes each point's
  // abscissa before its values.
  bool even;
  Encoding encoding;
};

// All quirks are off by default; EveryFormOfRecordSevenAndTwelve turns all three on together, and
// each one has no effect on the encoding it does not name.
struct Quirks {
  bool touching = false;                 // text: 13-column fields written full, so neighbours touch
  bool d_exponent = false;               // text: Fortran D for E
  bool line_end_before_closing = false;  // binary: "\n" between the data and "    -1"
};

// Formats into a fixed 200-byte buffer; std::snprintf cuts longer output short. The `auto...`
// parameter makes this a function template taking any printf arguments.
std::string printed(const char* format, auto... values) {
  char text[200];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A header record 8 to 11: data kind, three exponents, a label and a unit label.
std::string axis_record(int kind, const char* label, const char* units) {
  // Kind in 10 columns, three zero exponents in 5 each, then label and units left-justified in 20
  // columns.
  return printed("%10d%5d%5d%5d %-20s %-20s\n", kind, 0, 0, 0, label, units);
}

// Appends one value in binary, narrowed to float when single, so only values exact in float come
// back unchanged.
void append_raw(std::string& bytes, double value, bool single, bool big) {
  unsigned char raw[8];
  std::size_t size = single ? 4 : 8;
  if (single) {
    const auto narrow = static_cast<float>(value);
    std::memcpy(raw, &narrow, 4);
  } else {
    std::memcpy(raw, &value, 8);
  }
  // This test runs on little-endian machines; big endian is the bytes reversed.
  for (std::size_t b = 0; b < size; ++b) {
    // For big endian the bytes go out last first: with size 4, b = 0 takes raw[3].
    bytes += static_cast<char>(raw[big ? size - 1 - b : b]);
  }
}

// One dataset 58 of `function_type` with the points given (the abscissa written only when
// uneven: an even one starts at frequency[0] with the step frequency[1] - frequency[0]).
std::string dataset_58(const Form& form, int function_type, const std::vector<double>& frequency,
                       const std::vector<double>& real, const std::vector<double>& imaginary,
                       const Quirks& quirks = {}) {
  // Data types 5 and 6 are complex, 2 and 5 single precision, as record 7 numbers them.
  const bool complex = form.data_type >= 5;
  const bool single = form.data_type == 2 || form.data_type == 5;
  // Values in file order, point by point: abscissa when uneven, real part, imaginary part when
  // complex.
  std::vector<double> values;
  for (std::size_t p = 0; p < frequency.size(); ++p) {
    if (!form.even) values.push_back(frequency[p]);
    values.push_back(real[p]);
    if (complex) values.push_back(imaginary[p]);
  }
  std::string data;
  if (form.encoding == Encoding::text) {
    // 6E13.5; 4E20.12; 2(E13.5,E20.12); E13.5,2E20.12.
    std::vector<int> widths(6, 13);
    // Double precision: an even form writes four E20.12 fields a line; a complex uneven one writes
    // the abscissa as E13.5 and both parts as E20.12; a real uneven one writes two abscissa and
    // ordinate pairs.
    if (!single)
      widths = form.even ? std::vector<int>(4, 20)
               : complex ? std::vector<int>{13, 20, 20}
                         : std::vector<int>{13, 20, 13, 20};
    std::size_t column = 0;
    for (const double value : values) {
      const int width = widths[column];
      // The touching quirk writes one more digit in the 13 columns, so a negative value fills all
      // 13 and meets its neighbour with no blank.
      std::string field = width == 13 ? printed(quirks.touching ? "%13.6E" : "%13.5E", value)
                                      : printed("%20.12E", value);
      // Each field holds exactly one 'E', the exponent's, so find reaches it.
      if (quirks.d_exponent) field[field.find('E')] = 'D';
      data += field;
      // A line ends after each full row of widths; with 8 single values (4 uneven real points)
      // that is a line of 6 then, at the check below, a line of 2.
      if (++column == widths.size()) {
        data += '\n';
        column = 0;
      }
    }
    // Closes a last line left part full.
    if (column != 0) data += '\n';
  } else {
    // Binary data is the values back to back, with no line ends.
    for (const double value : values)
      append_raw(data, value, single, form.encoding == Encoding::big);
  }
  std::string bytes = "    -1\n";
  if (form.encoding == Encoding::text) {
    bytes += "    58\n";
  } else {
    // The 58b header: the format letter, byte order 1 little or 2 big, float format 2, and the
    // data byte count, e.g. 16 for two doubles. The failure tests replace parts of this line by
    // their text.
    bytes += printed("%6d%c%6d%6d%12d%12d%6d%6d%12d%12d\n", 58, 'b',
                     form.encoding == Encoding::little ? 1 : 2, 2, 11,
                     static_cast<int>(data.size()), 0, 0, 0, 0);
  }
  // Records 1 to 5 of the dataset.
  bytes += "PSD of the table, x axis\nNONE\n12-Dec-26 10:22:00\nNONE\nNONE\n";
  // Record 6, the function type in its first 5 columns.
  bytes += printed("%5d%10d%5d%10d %-10s%10d%4d %-10s%10d%4d\n", function_type, 1, 0, 0, "TABLE", 1,
                   3, "TABLE", 1, 3);
  // An even abscissa is written as start and step: {0, 10, 20, 30} gives start 0, step 10. With
  // fewer than 2 points the step is 0.
  const double start = frequency.empty() ? 0.0 : frequency[0];
  const double step = frequency.size() < 2 ? 0.0 : frequency[1] - frequency[0];
  // Record 7: data type, point count, the even flag, and start and step only when even.
  bytes += printed("%10d%10d%10d%13.5E%13.5E%13.5E\n", form.data_type,
                   static_cast<int>(frequency.size()), form.even ? 1 : 0, form.even ? start : 0.0,
                   form.even ? step : 0.0, 0.0);
  // Records 8 to 11: abscissa, ordinate numerator, ordinate denominator and z axis; the reader
  // reports g^2 over Hz as "g^2/Hz".
  bytes += axis_record(18, "Frequency", "Hz");
  bytes += axis_record(12, "PSD", "g^2");
  bytes += axis_record(18, "Frequency", "Hz");
  bytes += axis_record(0, "NONE", "NONE");
  bytes += data;
  // The extra line end falls between the binary data and the closing -1.
  if (form.encoding != Encoding::text && quirks.line_end_before_closing) bytes += '\n';
  bytes += "    -1\n";
  return bytes;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// Values exact in single precision and in five decimals, so every form gives the same doubles.
TEST(ReadUff, EveryFormOfRecordSevenAndTwelve) {
  // Every value is exact in float and in five decimals, so each form must give the same doubles
  // compared exactly.
  const std::vector<double> even_frequency = {0, 10, 20, 30};
  const std::vector<double> uneven_frequency = {5, 10, 20, 40};
  const std::vector<double> real = {0.5, 0.25, 0.125, 0.0625};
  // -1e-9 at a real part of 0.25 stays below the 1e-6 limit, so no note is expected.
  const std::vector<double> imaginary = {0, -1e-9, 0, 0};  // below 1e-6 of the real part
  // Indexed by data type; entries 0, 1 and 3 are never used.
  const char* const kinds[] = {
      "", "", "real single", "", "real double", "complex single", "complex double"};
  for (const int data_type : {2, 4, 5, 6}) {
    for (const bool even : {true, false}) {
      for (const Encoding encoding : {Encoding::text, Encoding::little, Encoding::big}) {
        for (const bool quirky : {false, true}) {
          const Form form{data_type, even, encoding};
          const Quirks quirks{quirky, quirky, quirky};
          const std::vector<double>& frequency = even ? even_frequency : uneven_frequency;
          const std::string bytes = dataset_58(form, 9, frequency, real, imaginary, quirks);
          const std::string where = std::string(kinds[data_type]) + (even ? " even" : " uneven") +
                                    " encoding " + std::to_string(static_cast<int>(encoding)) +
                                    (quirky ? " quirky" : "");
          EXPECT_TRUE(looks_like_uff(bytes));
          const ReadResult result = read_uff(bytes);
          ASSERT_EQ(result.error, "") << where;
          ASSERT_EQ(result.curves.size(), 1U) << where;
          const Curve& curve = result.curves[0];
          // The even abscissa starts at 0 Hz and the reader drops that point, so the expected
          // vectors skip index 0; the uneven one starts at 5 Hz and keeps all four.
          const std::ptrdiff_t first = even ? 1 : 0;  // the 0 Hz line is dropped
          EXPECT_EQ(curve.frequency,
                    std::vector<double>(frequency.begin() + first, frequency.end()))
              << where;
          EXPECT_EQ(curve.amplitude, std::vector<double>(real.begin() + first, real.end()))
              << where;
          EXPECT_EQ(curve.dataset, "dataset 1");
          std::string found = "function type 9 (power spectral density); " +
                              std::string(kinds[data_type]) + (even ? ", even" : ", uneven") +
                              (encoding == Encoding::text ? "" : ", binary") + "; units Hz, g^2/Hz";
          if (even) found += "; 0 Hz line dropped";
          EXPECT_EQ(joined(curve.found), found) << where;
          EXPECT_TRUE(curve.notes.empty()) << where;
        }
      }
    }
  }
}

// The expected "dataset 2" for the second 58 shows the number counts only datasets 58, not the 151
// in between.
TEST(ReadUff, SeveralDatasetsAndOthersBetween) {
  const Form text{2, false, Encoding::text};
  const Form binary{6, true, Encoding::big};
  const std::string other = "    -1\n   151\nmodel\nNONE\n    -1\n";
  const std::string bytes =
      dataset_58(text, 9, {10, 20}, {1, 2}, {}) + other +
      dataset_58(binary, 2, {0, 100, 200}, {3, 4, 5}, {0, 4, 0});  // 4i: 1 of the real part
  const ReadResult result = read_uff(bytes);
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.curves.size(), 2U);
  EXPECT_EQ(result.curves[0].frequency, (std::vector<double>{10, 20}));
  EXPECT_EQ(result.curves[0].amplitude, (std::vector<double>{1, 2}));
  EXPECT_EQ(result.curves[1].dataset, "dataset 2");
  EXPECT_EQ(result.curves[1].frequency, (std::vector<double>{100, 200}));
  EXPECT_EQ(result.curves[1].amplitude, (std::vector<double>{4, 5}));
  EXPECT_EQ(joined(result.curves[1].notes),
            "imaginary part larger than 1e-6 of the real part at 1 point; the real part is kept");
}

TEST(ReadUff, RefusesWhatItCannotTake) {
  const Form text{2, false, Encoding::text};
  const Form binary{4, true, Encoding::little};
  const std::string spectrum = dataset_58(text, 12, {10, 20}, {1, 2}, {});
  const std::string good = dataset_58(binary, 9, {10, 20}, {1, 2}, {});
  std::string not_ieee = good;
  // "     1     2" is byte order 1 then float format 2 in the 58b header; changing the format to 1
  // must be refused.
  not_ieee.replace(not_ieee.find("     1     2"), 12, "     1     1");
  std::string long_count = good;
  // "          16" is the data byte count of two doubles. The "23" the error names is the 16 data
  // bytes and the 7 of "    -1\n" after them.
  long_count.replace(long_count.find("          16"), 12, "       16000");
  std::string short_text = dataset_58(text, 9, {10, 20, 30, 40}, {1, 2, 3, 4}, {});
  short_text.replace(short_text.find("         4         0"), 20, "         5         0");
  std::string letters = dataset_58(text, 9, {10, 20}, {1, 2}, {});
  letters.replace(letters.find("1.00000E+01"), 11, "1.00000X+01");
  // No points, and the file ends with record 11, without a line end.
  std::string no_points = dataset_58(binary, 9, {}, {}, {});
  no_points.erase(no_points.rfind("\n    -1"));
  struct Row {
    std::string bytes;
    const char* error;
  };
  const Row rows[] = {
      {no_points, "dataset 1: line 13: no closing -1 after the data"},
      {spectrum,
       "dataset 1: function type 12 (spectrum) is not a PSD; convert takes types 9 "
       "(power spectral density) and 2 (auto spectrum)"},
      {dataset_58(text, 4, {10}, {1}, {}),
       "dataset 1: function type 4 (frequency response) is not a PSD; convert takes types 9 "
       "(power spectral density) and 2 (auto spectrum)"},
      {not_ieee, "dataset 1: 58b float format 1 is not IEEE 754 (2)"},
      {long_count, "dataset 1: the 58b header gives 16000 data bytes, the file holds 23"},
      {short_text, "dataset 1: line 16: the dataset closes after 8 of its 10 values"},
      {letters, "dataset 1: line 14: \"1.00000X+01\" is not a number"},
      {"    -1\n   151\nmodel\n    -1\n", "no dataset 58 in the file"},
      {"title\n", "line 1: no -1 opening a dataset"},
  };
  for (const Row& r : rows) {
    const ReadResult result = read_uff(r.bytes);
    EXPECT_EQ(result.error, r.error);
    EXPECT_TRUE(result.curves.empty());
  }
}

// The controller's export: 3201 lines from 0 to 3200 Hz, complex single, uneven abscissa.
TEST(ReadUff, ControllerExportOfThreeThousandLines) {
  std::vector<double> frequency;
  std::vector<double> real;
  for (int p = 0; p <= 3200; ++p) {
    frequency.push_back(p);
    real.push_back(0.015625);
  }
  const std::string bytes = dataset_58({5, false, Encoding::text}, 9, frequency, real,
                                       std::vector<double>(frequency.size(), 0.0));
  ReadResult result = read_uff(bytes);
  ASSERT_EQ(result.error, "");
  Curve& curve = result.curves[0];
  EXPECT_EQ(curve.frequency.size(), 3200U);
  keep_range(curve, 20, 2000);
  ASSERT_EQ(curve.frequency.size(), 1981U);
  EXPECT_EQ(curve.frequency.front(), 20);
  EXPECT_EQ(curve.frequency.back(), 2000);
}

}  // namespace
}  // namespace tellmar
