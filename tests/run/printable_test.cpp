#include <gtest/gtest.h>

#include <string>

#include "run/console.h"

namespace tellmar {
namespace {

TEST(Printable, ControlBytesAreShownAsHex) {
  struct Row {
    std::string text;
    std::string shown;
  };
  const Row rows[] = {
      {"a.txt", "a.txt"},
      {"a\x1b[2J.txt", "a\\x1b[2J.txt"},   // ESC cannot clear the screen
      {"m\xc3\xa4.txt", "m\xc3\xa4.txt"},  // UTF-8 stays as it is
      {std::string("\0\a\t\x1f\x7f\x80 ~", 8), "\\x00\\x07\\x09\\x1f\\x7f\x80 ~"},
  };
  for (const Row& r : rows) EXPECT_EQ(printable(r.text), r.shown) << r.shown;
}

}  // namespace
}  // namespace tellmar
