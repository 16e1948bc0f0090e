#include <cstdio>
#include <limits>
#include <string>

#include "run/console.h"
#include "run/run_averaging.h"
#include "spectra/number_scan.h"
#include "spectra/spectrum_set.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

// Pairs until the first frequency that does not scan. A failed amplitude still makes a point
// (its cell stays 0.0), and whatever the failed scan used up stays used: "10 - 20 2" is
// (10, 0) then (20, 2). `Traced` keeps the offsets out of a run's loop altogether.
template <bool Traced>
LoadOutcome read_pairs(TextReader& in, int f, SpectrumSet& set, DataTrace* trace) {
  auto& frequency = set.frequency[static_cast<std::size_t>(f)];
  auto& amplitude = set.amplitude[static_cast<std::size_t>(f)];
  std::size_t points = 0;
  LoadOutcome outcome = LoadOutcome::loaded;
  for (;;) {
    in.skip_space();
    if constexpr (Traced) trace->end_at = in.offset();
    const ScanResult first = scan_number(in);
    if (!first.read) {
      if constexpr (Traced) trace->stopped_by_text = in.peek() != END_OF_TEXT || first.consumed > 0;
      break;
    }
    if (points == MAX_POINTS) {
      outcome = LoadOutcome::too_many_points;
      break;
    }
    frequency[points] = first.value;
    in.skip_space();
    if constexpr (Traced) {
      trace->frequency_at.push_back(trace->end_at);
      trace->amplitude_at.push_back(in.offset());
    }
    const ScanResult second = scan_number(in);
    if (second.read) amplitude[points] = second.value;
    if constexpr (Traced) trace->amplitude_read.push_back(second.read);
    ++points;
  }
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

}  // namespace

LoadOutcome load_psd_file(const std::string& name, int f, SpectrumSet& set, DataTrace* trace) {
  // A name with a NUL byte cannot be a path; cut short, it would open another file.
  if (name.find('\0') != std::string::npos) return LoadOutcome::cannot_open;
  const FilePointer file(std::fopen(name.c_str(), "rb"));
  if (!file) return LoadOutcome::cannot_open;
  TextReader in(file.get());
  if (trace == nullptr) return read_pairs<false>(in, f, set, nullptr);
  *trace = DataTrace{};
  return read_pairs<true>(in, f, set, trace);
}

void load_spectra(std::FILE* list_file, SpectrumSet& set) {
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
