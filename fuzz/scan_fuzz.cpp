// Arbitrary bytes as a PSD file. The scanner never takes more than is there, reads the same
// from memory as from a file in blocks, whole and in small blocks whose ends fall inside and at
// the end of numbers, and gives strtod's value for the text it took.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spectra/number_scan.h"
#include "spectra/text_reader.h"

namespace {

// Equal to the bit: -0.0 is not 0.0 here.
bool same_double(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_scan(const tellmar::ScanResult& a, const tellmar::ScanResult& b) {
  return a.read == b.read && a.consumed == b.consumed && (!a.read || same_double(a.value, b.value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size == 0) return 0;
  tellmar::TextReader memory(text);
  std::FILE* whole_file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  std::FILE* small_file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (whole_file == nullptr || small_file == nullptr) {
    if (whole_file != nullptr) std::fclose(whole_file);
    if (small_file != nullptr) std::fclose(small_file);
    return 0;
  }
  tellmar::TextReader whole(whole_file);
  // The first byte picks the small block's size, 1 to 32 bytes, so the fuzzer moves the block
  // ends over the numbers.
  tellmar::TextReader small(small_file, 1 + data[0] % 32);
  for (;;) {
    memory.skip_space();
    whole.skip_space();
    small.skip_space();
    const std::uint64_t start = memory.offset();
    if (whole.offset() != start || small.offset() != start) std::abort();
    const tellmar::ScanResult result = tellmar::scan_number(memory);
    if (!same_scan(result, tellmar::scan_number(whole))) std::abort();
    if (!same_scan(result, tellmar::scan_number(small))) std::abort();
    if (start + result.consumed > size) std::abort();
    if (result.read) {
      // strtod takes the same text the same way; it may go on further ("1e" -> "1", "0x1").
      const std::string taken(text.substr(start, result.consumed));
      const double expected = std::strtod(taken.c_str(), nullptr);
      if (!same_double(expected, result.value)) std::abort();
    }
    if (!result.read && result.consumed == 0) {
      // Where loading would stop, step over the byte and look for the next number.
      if (memory.peek() == tellmar::END_OF_TEXT) break;
      memory.advance();
      for (tellmar::TextReader* blocks : {&whole, &small}) {
        if (blocks->peek() == tellmar::END_OF_TEXT) std::abort();
        blocks->advance();
      }
    }
  }
  std::fclose(whole_file);
  std::fclose(small_file);
  return 0;
}
