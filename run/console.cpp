/*
 * Makes text fit for a terminal by writing each control byte as "\x" and two hex digits, and
 * writes console text to standard output, flushing it at once.
 */
#include "run/console.h"

#include <cstdio>

namespace tellmar {

std::string printable(std::string_view text) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      // The byte is unsigned, so both nibbles index the table: 0x1b becomes "1" then "b".
      shown += HEX_DIGITS[byte >> 4];
      shown += HEX_DIGITS[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

void write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace tellmar
