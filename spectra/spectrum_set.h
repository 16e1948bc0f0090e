#pragma once

// Spectrum averaging: the one set of curves a run works on, and everything computed from it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tellmar {

constexpr int MAX_FILES = 400;                // PSD files per run
constexpr int MAX_POINTS = 2000;              // pairs per PSD file
constexpr int MAX_NAME_LENGTH = 24;           // characters in one name of the list file
constexpr double FREQUENCY_TOLERANCE = 0.01;  // Hz; a larger difference at one index fails

/// Fixed capacity, zero-filled before the run. Row f belongs to the f-th listed name; cells past
/// a file's `point_count` stay 0.0 and take part in the check and the averages as 0.0.
struct SpectrumSet {
  std::array<std::array<double, MAX_POINTS>, MAX_FILES> frequency;
  std::array<std::array<double, MAX_POINTS>, MAX_FILES> amplitude;
  std::array<std::int32_t, MAX_FILES> point_count;
  std::array<double, MAX_FILES> frequency_step;
  std::int32_t file_count;
  std::int32_t max_point_count;
  std::array<double, MAX_POINTS> average_amplitude;  // running sums, then averages
};

/// How reading one PSD file ended.
enum class LoadOutcome {
  loaded,           // its data ended at a non-number or at the end of the file
  cannot_open,      // no such file, or a name that cannot be a path
  cannot_read,      // opened, but reading failed (a directory, an I/O error)
  too_many_points,  // a pair past `MAX_POINTS`; the first `MAX_POINTS` are loaded
};

/// Where one file's points and the end of its data lie, as byte offsets from the file's start.
/// Asked for by tools that explain a file; a run passes none and pays nothing for it.
struct DataTrace {
  std::vector<std::uint64_t> frequency_at;  // each point's frequency
  std::vector<std::uint64_t> amplitude_at;  // where each point's amplitude was looked for
  std::vector<bool> amplitude_read;         // false: the scan failed, the cell kept 0.0
  std::uint64_t end_at = 0;                 // where the frequency scan that ended the data began
  bool stopped_by_text = false;  // text that is no number ended it, not the end of the file
};

/// Reads the pairs of the PSD file `name` into row `f` of `set` with its point count and step,
/// and raises `max_point_count` to it. Reports what went wrong instead of ending the run; fills
/// `trace` when one is given. Only a regular file is read: anything else (a FIFO, a device, a
/// folder) cannot be opened, and opening it never waits.
[[nodiscard]] LoadOutcome load_psd_file(const std::string& name, int f, SpectrumSet& set,
                                        DataTrace* trace = nullptr);

/// `load_psd_file` on a file its caller opened for reading in binary mode (and closes).
[[nodiscard]] LoadOutcome read_psd_file(std::FILE* file, int f, SpectrumSet& set,
                                        DataTrace* trace = nullptr);

/// Reads every name of `list_file` (white-space separated) and the pairs of that PSD file into
/// `set`. Steps: (last - first) / (points - 1); 0 for one point; not a number for none.
/// Ends the run with a message on a file that cannot be opened or read, a 401st name, a name
/// over 24 characters or a 2001st pair. Leaves `list_file` at its end.
void load_spectra(std::FILE* list_file, SpectrumSet& set);

/// Writes the header and one row per loaded file to `report_file`, taking the names from
/// `list_file` (rewound), and closes `report_file`. Line breaks are CR LF.
/// Row for a.txt at 10, 20, 30 Hz: "   a.txt        10.000       3  ".
/// Ends the run with a message when the report cannot be written.
void write_status_report(std::FILE* list_file, std::FILE* report_file, const SpectrumSet& set);

/// The first point index at which two files' frequencies differ by more than `tolerance`
/// (strictly; not-a-number passes; a point past a file's end is 0.0), or -1 when none does.
/// Costs files x points, not files^2 x points.
[[nodiscard]] int first_unsynchronized_point(const SpectrumSet& set, double tolerance);

/// Returns when, at every point index, no two files' frequencies differ by more than
/// `FREQUENCY_TOLERANCE`; otherwise ends the run with a message.
void check_frequency_sync(const SpectrumSet& set);

/// Adds up each point index's amplitudes over all files, in list order, into
/// `average_amplitude`.
void sum_amplitudes(SpectrumSet& set);

/// Divides each sum by the number of files and writes one line per point to `result_file`:
/// first file's frequency and the average, as " %12.4g %12.4g " and CR LF.
/// Frequency 10, average 2 -> "           10            2 ".
/// Ends the run with a message when the result cannot be written.
void write_average(SpectrumSet& set, std::FILE* result_file);

}  // namespace tellmar
