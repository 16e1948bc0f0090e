// Arbitrary bytes as a PSD file. The scanner never takes more than is there, reads the same
// from memory as from a file in blocks, whole and in small blocks whose ends fall inside and at
// the end of numbers, and gives strtod's value for the text it took. Loading the bytes as a
// file finds the pairs, and traces the offsets, that the scans from memory give.

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/number_scan.h"
#include "spectra/spectrum_set.h"
#include "spectra/text_reader.h"

namespace {

// Equal to the bit: -0.0 is not 0.0 here.
bool same_double(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_scan(const tellmar::ScanResult& a, const tellmar::ScanResult& b) {
  return a.read == b.read && a.consumed == b.consumed && (!a.read || same_double(a.value, b.value));
}

// A file of this process's own for the bytes to load, removed at exit.
const std::string& scratch_file() {
  static const std::string name = [] {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tellmar-scan-fuzz-" + std::to_string(getpid()) + ".txt");
    static const auto* const removed_at_exit = new std::filesystem::path(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(*removed_at_exit, ignored);
    });
    return path.string();
  }();
  return name;
}

// Loads `text` as a PSD file and compares its pairs and trace with the scans from memory:
// the data ends at the first frequency that does not scan, a failed amplitude leaves 0.
void check_loading(std::string_view text) {
  std::FILE* file = std::fopen(scratch_file().c_str(), "wb");
  if (file == nullptr) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return;
  static auto set = std::make_unique<tellmar::SpectrumSet>();
  set->frequency[0].fill(0.0);
  set->amplitude[0].fill(0.0);
  set->max_point_count = 0;
  tellmar::DataTrace trace;
  const tellmar::LoadOutcome outcome = tellmar::load_psd_file(scratch_file(), 0, *set, &trace);

  tellmar::TextReader memory(text);
  std::vector<double> frequency;
  std::vector<double> amplitude;
  tellmar::DataTrace expected;
  for (;;) {
    memory.skip_space();
    expected.end_at = memory.offset();
    const tellmar::ScanResult first = tellmar::scan_number(memory);
    if (!first.read) {
      expected.stopped_by_text = memory.peek() != tellmar::END_OF_TEXT || first.consumed > 0;
      break;
    }
    memory.skip_space();
    expected.frequency_at.push_back(expected.end_at);
    expected.amplitude_at.push_back(memory.offset());
    const tellmar::ScanResult second = tellmar::scan_number(memory);
    expected.amplitude_read.push_back(second.read);
    frequency.push_back(first.value);
    amplitude.push_back(second.read ? second.value : 0.0);
  }
  if (frequency.size() > tellmar::MAX_POINTS) {
    if (outcome != tellmar::LoadOutcome::too_many_points) std::abort();
    return;
  }
  if (outcome != tellmar::LoadOutcome::loaded) std::abort();
  if (set->point_count[0] != static_cast<std::int32_t>(frequency.size())) std::abort();
  for (std::size_t p = 0; p < frequency.size(); ++p) {
    if (!same_double(set->frequency[0][p], frequency[p])) std::abort();
    if (!same_double(set->amplitude[0][p], amplitude[p])) std::abort();
  }
  if (trace.frequency_at != expected.frequency_at || trace.amplitude_at != expected.amplitude_at ||
      trace.amplitude_read != expected.amplitude_read || trace.end_at != expected.end_at ||
      trace.stopped_by_text != expected.stopped_by_text) {
    std::abort();
  }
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
  check_loading(text);
  return 0;
}
