// Text and CSV exports as controllers and acquisition programs write them.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "formats/formats.h"

namespace tellmar {
namespace {

// Joins the parts with "; " between them and none before the first, the form the readers' `found`
// notes are compared in: {"1 header line", "delimiter ','"} gives "1 header line; delimiter ','",
// and an empty vector gives "".
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // The separator goes in only once `text` holds something, so an empty part at the front adds no
  // separator before the next one.
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// Bytes read with the default choices, and what must come of them.
struct ReadRow {
  // The whole file content, passed as it stands to read_text; embedded "\r\n" and a leading byte
  // order mark are part of what is being read.
  const char* bytes;
  // Compared with EXPECT_EQ, so each expected double must be exactly the value the reader
  // produces, e.g. the literal 0.01 against the text "0,01".
  std::vector<double> frequency;
  std::vector<double> amplitude;
  // The reader's findings joined by joined(), e.g. "1 header line; delimiter ';'; decimal comma".
  const char* found;
};

// Reads each row with default choices and checks one curve. The ASSERTs return from this helper,
// not from the test, so the first row that fails ends the loop and later rows go unchecked in that
// run.
void expect_read(std::span<const ReadRow> rows) {
  for (const ReadRow& r : rows) {
    // An empty brace list gives default TextChoices, so header lines, delimiter and decimal comma
    // are all left for the reader to find.
    const ReadResult result = read_text(r.bytes, {});
    // Streaming r.bytes into the failure message names the row that failed.
    ASSERT_EQ(result.error, "") << r.bytes;
    ASSERT_EQ(result.curves.size(), 1U);
    EXPECT_EQ(result.curves[0].frequency, r.frequency) << r.bytes;
    EXPECT_EQ(result.curves[0].amplitude, r.amplitude) << r.bytes;
    EXPECT_EQ(joined(result.curves[0].found), r.found) << r.bytes;
  }
}

TEST(ReadText, ExportsAsWritten) {
  const ReadRow rows[] = {
      // clang-format off
      {"20 0.01\n2000 0.02\n",                       {20, 2000}, {0.01, 0.02},
       "0 header lines; delimiter white space"},
      {"Random test 3\n12/03/2026 10:22\nFrequency (Hz)  PSD (g2/Hz)\n\n20  1.5e-02\n40\t 2E-2\n",
                                                     {20, 40},   {0.015, 0.02},
       "4 header lines; delimiter white space"},
      {"Freq,PSD\n20,0.01\n2000,0.02\n",             {20, 2000}, {0.01, 0.02},
       "1 header line; delimiter ','"},
      {"Freq, PSD\n20, 0.01\n2000, 0.02,\n",         {20, 2000}, {0.01, 0.02},     // a trailing comma
       "1 header line; delimiter ','"},
      {"Freq;PSD\n20;0,01\n2000;0,02\n",             {20, 2000}, {0.01, 0.02},
       "1 header line; delimiter ';'; decimal comma"},
      {"Freq;PSD\n20;1e-2\n2000;2e-2\n",             {20, 2000}, {0.01, 0.02},     // no comma: none said
       "1 header line; delimiter ';'"},
      {"f\tpsd\n20,5\t0,01\n2000\t0,02\n",           {20.5, 2000}, {0.01, 0.02},
       "1 header line; delimiter tab; decimal comma"},
      {"20,5 0,01\n2000,0 0,02\n",                   {20.5, 2000}, {0.01, 0.02},   // one comma a field
       "0 header lines; delimiter white space; decimal comma"},
      {"Freq;PSD\n20;0,01\n2000;2e-2\n",            {20, 2000}, {0.01, 0.02},     // commas on the first line only
       "1 header line; delimiter ';'; decimal comma"},
      {"Freq;PSD\n20;0,01\n",                       {20}, {0.01},                  // one data line
       "1 header line; delimiter ';'; decimal comma"},
      {"20 0.01\n2000 0.02\n\n[Settings]\nRMS=1.2\n\nAverages=40\n", {20, 2000}, {0.01, 0.02},
       "0 header lines; delimiter white space; trailing block of 3 lines from line 4 left"},
      {"20 0.01\n\n2000 0.02\n",                     {20, 2000}, {0.01, 0.02},     // a blank inside
       "0 header lines; delimiter white space"},
      {"\xEF\xBB\xBF" "Freq;PSD\r\n20;0,01\r\n2000;0,02\r\n", {20, 2000}, {0.01, 0.02},
       "byte order mark; 1 header line; delimiter ';'; decimal comma; CR LF"},
      {"Hz,g2/Hz,phase\n20,0.01,0\n40,0.02,5\nEnd of data\n", {20, 40}, {0.01, 0.02},
       "1 header line; delimiter ','; trailing block of 1 line from line 4 left"},
      // clang-format on
  };
  // The array converts to the std::span parameter, its length taken from the array.
  expect_read(rows);
}

// The lines after the first data line, of the usual shape and of the others around it: blanks
// at either end or around the delimiter, more fields, empty fields, a number that is not the
// whole field, a point or a comma in a line of decimal commas, numbers too long for the quick
// scan, commas only in the trailing block.
TEST(ReadText, DataLinesOfEveryShape) {
  const ReadRow rows[] = {
      // clang-format off
      {"10 1\n  20   2  \n30 3\n",           {10, 20, 30}, {1, 2, 3},   "0 header lines; delimiter white space"},
      {"10 1\n20\t2\n",                     {10, 20},    {1, 2},       "0 header lines; delimiter white space"},
      {"10 1\n20 2 3\n",                    {10, 20},    {1, 2},       "0 header lines; delimiter white space"},
      {"10 1\n20 2 x\n30 3\n",              {10},        {1},
       "0 header lines; delimiter white space; trailing block of 2 lines from line 2 left"},
      {"10 1\n20 2x\n",                     {10},        {1},
       "0 header lines; delimiter white space; trailing block of 1 line from line 2 left"},
      {"10 1\n20\n",                        {10},        {1},
       "0 header lines; delimiter white space; trailing block of 1 line from line 2 left"},
      {"10 1\n20 2\r\n30 3",                 {10, 20, 30}, {1, 2, 3},
       "0 header lines; delimiter white space; CR LF"},
      {"10 1\n20 -2.5e+01\n.5 5.\n40 1e\n", {10, 20, 0.5, 40}, {1, -25, 5, 1},
       "0 header lines; delimiter white space"},
      {"10 1\n20 0.000000000000000000001\n30 12345678901234567890123\n",
       {10, 20, 30}, {1, 1e-21, 1.2345678901234568e22}, "0 header lines; delimiter white space"},
      {"10;1\n20,5;0,25\n",                  {10, 20.5},  {1, 0.25},
       "0 header lines; delimiter ';'; decimal comma"},
      {"10;1\n20.5;0,25\n",                  {10, 20.5},  {1, 0.25},
       "0 header lines; delimiter ';'; decimal comma"},
      {"10;1\n20;2;\n30 ; 3\n",              {10, 20, 30}, {1, 2, 3},   "0 header lines; delimiter ';'"},
      {"10;1\n20;;2\n",                      {10},        {1},
       "0 header lines; delimiter ';'; trailing block of 1 line from line 2 left"},
      {"10;1\n1,5,3;2\n",                    {10},        {1},
       "0 header lines; delimiter ';'; trailing block of 1 line from line 2 left"},
      {"10;1\n20;2\n[Settings]\nA=1,5\n",    {10, 20},    {1, 2},
       "0 header lines; delimiter ';'; trailing block of 2 lines from line 3 left"},
      {"f\tpsd\n10\t1\n20\t2\t\n30 \t 3\n",  {10, 20, 30}, {1, 2, 3},   "1 header line; delimiter tab"},
      {"10,1\n20,2,3\n30, 3\n",              {10, 20, 30}, {1, 2, 3},   "0 header lines; delimiter ','"},
      // clang-format on
  };
  expect_read(rows);
}

// In these rows the first two choices pick the frequency and amplitude columns counted from 1 (so
// {3, 2} swaps them), the third fixes the number of header lines, -1 leaving it to the reader, and
// the last forces decimal commas. With -1 the all-numeric "3 2" is read as data; with 1 it is
// skipped.
TEST(ReadText, ChoicesOverrideWhatIsFound) {
  struct Row {
    const char* bytes;
    // TextChoices is brace-initialized in member order, as the rows write it.
    TextChoices choices;
    std::vector<double> frequency;
    std::vector<double> amplitude;
  };
  const Row rows[] = {
      // clang-format off
      {"1;20;0,5;9\n2;40;0,25;9\n",  {2, 3, -1, false}, {20, 40},  {0.5, 0.25}},
      {"1;20;0,5;9\n2;40;0,25;9\n",  {3, 2, -1, false}, {0.5, 0.25}, {20, 40}},
      {"ch 1 2\n20 0.5\n40 0.25\n",  {1, 2, -1, false}, {20, 40},  {0.5, 0.25}},  // "ch" is no number
      {"3 2\n20 0.5\n40 0.25\n",     {0, 0, 1, false},  {20, 40},  {0.5, 0.25}},  // a numeric header
      {"3 2\n20 0.5\n40 0.25\n",     {0, 0, -1, false}, {3, 20, 40}, {2, 0.5, 0.25}},
      {"20,5 0,5\n40 0,25\n",        {0, 0, -1, true},  {20.5, 40}, {0.5, 0.25}},
      // clang-format on
  };
  for (const Row& r : rows) {
    const ReadResult result = read_text(r.bytes, r.choices);
    ASSERT_EQ(result.error, "") << r.bytes;
    EXPECT_EQ(result.curves[0].frequency, r.frequency) << r.bytes;
    EXPECT_EQ(result.curves[0].amplitude, r.amplitude) << r.bytes;
  }
}

// Each refusal must come with no curves. Overflow is reported with the 1-based line number: 1e999
// and 1e123456 lie beyond the largest double, about 1.8e308. The "nan inf" row shows that neither
// word is taken as a number.
TEST(ReadText, RefusesWhatHasNoData) {
  struct Row {
    const char* bytes;
    const char* error;
  };
  const Row rows[] = {
      {"", "no numeric data"},
      {"title\nFreq PSD\n", "no numeric data"},
      {"20\n40\n", "no numeric data"},  // one column
      {"20 0.01\n40 1e999\n", "line 2: a number beyond the range of a double"},
      {"20 0.01\n40 1e123456\n", "line 2: a number beyond the range of a double"},
      {"20;0,01\n40;1,5e999\n", "line 2: a number beyond the range of a double"},
      {"nan inf\n", "no numeric data"},
  };
  for (const Row& r : rows) {
    const ReadResult result = read_text(r.bytes, {});
    EXPECT_EQ(result.error, r.error) << r.bytes;
    EXPECT_TRUE(result.curves.empty());
  }
}

}  // namespace
}  // namespace tellmar
