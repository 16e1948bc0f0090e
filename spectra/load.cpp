#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <limits>
#include <string>

#include "run/console.h"
#include "run/run_averaging.h"
#include "spectra/large_pages.h"
#include "spectra/number_scan.h"
#include "spectra/spectrum_set.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

// The reader's position as a local, which the loading loop keeps in a register: the reader
// itself learns it only where a block ends, a number needs the careful scan or an offset is
// asked for. Requires a file's reader (a padded block).
struct Cursor {
  TextReader& in;
  const char* p = in.ahead();

  void hand_back() noexcept { in.skip(static_cast<std::size_t>(p - in.ahead())); }
  [[gnu::always_inline]] void skip_space() {
    while (is_space(static_cast<unsigned char>(*p))) ++p;  // the padding stops it
    if (p == in.ahead_end()) {
      hand_back();
      in.skip_space();
      p = in.ahead();
    }
  }
  [[gnu::always_inline]] ScanResult scan() {
    ScanResult result;
    if (const char* const after = scan_in_block(p, in.ahead_end(), in.complete(), result)) {
      p = after;
      return result;
    }
    hand_back();
    result = scan_number_carefully(in);
    p = in.ahead();
    return result;
  }
  std::uint64_t offset() noexcept {
    hand_back();
    return in.offset();
  }
};

// Pairs until the first frequency that does not scan. A failed amplitude still makes a point
// (its cell stays 0.0), and whatever the failed scan used up stays used: "10 - 20 2" is
// (10, 0) then (20, 2). `Traced` keeps the offsets out of a run's loop altogether.
template <bool Traced>
LoadOutcome read_pairs(TextReader& in, int f, SpectrumSet& set, DataTrace* trace) {
  assert(in.padded());
  auto& frequency = set.frequency[static_cast<std::size_t>(f)];
  auto& amplitude = set.amplitude[static_cast<std::size_t>(f)];
  std::size_t points = 0;
  LoadOutcome outcome = LoadOutcome::loaded;
  Cursor at{in};
  for (;;) {
    at.skip_space();
    if constexpr (Traced) trace->end_at = at.offset();
    const ScanResult first = at.scan();
    if (!first.read) {
      if constexpr (Traced) {
        at.hand_back();
        trace->stopped_by_text = in.peek() != END_OF_TEXT || first.consumed > 0;
      }
      break;
    }
    if (points == MAX_POINTS) {
      outcome = LoadOutcome::too_many_points;
      break;
    }
    frequency[points] = first.value;
    at.skip_space();
    if constexpr (Traced) {
      trace->frequency_at.push_back(trace->end_at);
      trace->amplitude_at.push_back(at.offset());
    }
    const ScanResult second = at.scan();
    if (second.read) amplitude[points] = second.value;
    if constexpr (Traced) trace->amplitude_read.push_back(second.read);
    ++points;
  }
  at.hand_back();
  if (in.failed()) return LoadOutcome::cannot_read;

  const auto count = static_cast<std::int32_t>(points);
  set.point_count[static_cast<std::size_t>(f)] = count;
  double step = std::numeric_limits<double>::quiet_NaN();  // no pair: no step
  if (points == 1) step = 0.0;
  if (points >= 2) step = (frequency[points - 1] - frequency[0]) / static_cast<double>(count - 1);
  set.frequency_step[static_cast<std::size_t>(f)] = step;
  if (count > set.max_point_count) set.max_point_count = count;
  return outcome;
}

// The rows that the list's names will fill are offered large pages before the first file
// loads. Only 2 MiB stretches wholly inside those rows get them, so no run zeroes a large page
// that it does not fill; a full-capacity run takes about 2,600 page faults fewer and 10 % less
// wall time (bench/run_bench.sh), a run of a few files takes small pages as before.
// 16 KiB holds a list of 400 names of 24 characters with CR LF.
constexpr std::size_t LIST_LOOK_AHEAD = 16384;

// Counts the names in the list's next bytes, at most MAX_FILES, and goes back to where it was.
// A list that cannot go back (a pipe) is not looked at.
std::size_t count_names_ahead(std::FILE* list_file) {
  const long start = std::ftell(list_file);
  if (start < 0) return 0;
  std::array<char, LIST_LOOK_AHEAD> text;
  const std::size_t size = std::fread(text.data(), 1, text.size(), list_file);
  if (std::fseek(list_file, start, SEEK_SET) != 0) return 0;
  std::clearerr(list_file);  // a read error shows again when the list is read
  std::size_t names = 0;
  bool in_name = false;
  for (std::size_t i = 0; i < size; ++i) {
    const bool name_byte = !is_space(static_cast<unsigned char>(text[i]));
    if (name_byte && !in_name) ++names;
    in_name = name_byte;
  }
  return std::min(names, static_cast<std::size_t>(MAX_FILES));
}

void prefer_large_pages_for_rows(SpectrumSet& set, std::size_t rows) {
  if (rows == 0) return;
  for (auto* table : {&set.frequency, &set.amplitude}) {
    prefer_large_pages(table->data(), rows * sizeof table->front());
  }
}

}  // namespace

LoadOutcome load_psd_file(const std::string& name, int f, SpectrumSet& set, DataTrace* trace) {
  // A name with a NUL byte cannot be a path; cut short, it would open another file.
  if (name.find('\0') != std::string::npos) return LoadOutcome::cannot_open;
  const FilePointer file(open_regular_file(name.c_str()));
  if (!file) return LoadOutcome::cannot_open;
  return read_psd_file(file.get(), f, set, trace);
}

LoadOutcome read_psd_file(std::FILE* file, int f, SpectrumSet& set, DataTrace* trace) {
  // The reader's block is the only buffer: fread then reads straight into it.
  std::setvbuf(file, nullptr, _IONBF, 0);
  TextReader in(file);
  if (trace == nullptr) return read_pairs<false>(in, f, set, nullptr);
  *trace = DataTrace{};
  return read_pairs<true>(in, f, set, trace);
}

void load_spectra(std::FILE* list_file, SpectrumSet& set) {
  prefer_large_pages_for_rows(set, count_names_ahead(list_file));
  TextReader list(list_file);
  Name name;
  int f = 0;
  while (read_name(list, name)) {
    if (f == MAX_FILES) {
      fail_run(std::string(" Too many files listed in ") + LIST_FILE_NAME + " (at most " +
               std::to_string(MAX_FILES) + ") \n");
    }
    // A name in a message shows its control bytes as text: a list cannot drive the terminal.
    if (name.length > MAX_NAME_LENGTH) {
      // Only a name too long to be a path is ever cut, and then visibly.
      const char* cut = name.length > name.text.size() ? "..." : "";
      fail_run(" File name too long: " + printable(name.text) + cut + " (at most " +
               std::to_string(MAX_NAME_LENGTH) + " characters) \n");
    }
    switch (load_psd_file(name.text, f, set)) {
      case LoadOutcome::loaded:
        break;
      case LoadOutcome::cannot_open:
      case LoadOutcome::cannot_read:
        fail_to_open(printable(name.text));
      case LoadOutcome::too_many_points:
        fail_run(" Too many points in file: " + printable(name.text) + " (at most " +
                 std::to_string(MAX_POINTS) + ") \n");
    }
    ++f;
  }
  if (list.failed()) fail_to_open(LIST_FILE_NAME);
  set.file_count = f;
}

}  // namespace tellmar
