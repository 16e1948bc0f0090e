#include "run/run_averaging.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "run/console.h"
#include "spectra/spectrum_set.h"
#include "spectra/text_reader.h"

namespace tellmar {
namespace {

SpectrumSet spectrum_set;  // the run's one set: static, so zero before the run starts

constexpr const char* FILE_RULE =
    "\n   Each PSD file must have the same number of lines and the same \n   frequency step. \n";

// Binary, so the names come through byte for byte. The report reads the list a second time, so
// only a regular file will do (a link to one too): a folder opens on some systems and fails only
// on reading, and a pipe or a device gives nothing the second time. Nothing is created for it.
FilePointer open_list_file() {
  FilePointer list(std::fopen(LIST_FILE_NAME, "rb"));
  if (!list || !is_regular_file(list.get())) fail_to_open(LIST_FILE_NAME);
  return list;
}

// Binary as well: the writers put CR LF themselves, so no platform doubles or drops the CR.
FilePointer create_output_file(const char* name) {
  FilePointer file(std::fopen(name, "wb"));
  if (!file) fail_to_open(name);
  return file;
}

int run_stages() {
  spectrum_set.average_amplitude.fill(0.0);
  write_console("\n\n   Tellmar,  ver 1.0,  by Veltroq \n");
  write_console("\n\n   This program calculates the average of a number of PSD functions. \n");
  write_console("\n   The names of the individual files must be in a file called files.in. \n");
  write_console(FILE_RULE);
  write_console("\n\n   Press any key to continue.\n\n");
  (void)read_key();

  const FilePointer list = open_list_file();
  FilePointer report = create_output_file(REPORT_FILE_NAME);
  const FilePointer result = create_output_file(RESULT_FILE_NAME);

  load_spectra(list.get(), spectrum_set);
  std::rewind(list.get());
  write_status_report(list.get(), report.release(), spectrum_set);
  check_frequency_sync(spectrum_set);
  sum_amplitudes(spectrum_set);
  write_average(spectrum_set, result.get());

  write_console("\n\n Calculation complete. \n\n");
  write_console(std::string("\n\n   Please open ") + REPORT_FILE_NAME +
                " to check file status. \n");
  write_console(FILE_RULE);
  write_console(std::string("\n   The output file is: ") + RESULT_FILE_NAME + " \n");
  write_console("\n\n Press any key to exit.");
  return read_key();
}

constexpr const char* USAGE =
    "Usage: tellmar\n"
    "Averages the PSD curves named in files.in, point by point.\n"
    "In the working folder it reads files.in (the names of the PSD files, separated by white\n"
    "space) and writes file_check.txt (each file's step and number of points) and\n"
    "average_psd.txt (the average curve), replacing earlier ones. It waits for a key before\n"
    "and after the run; without a terminal (setsid -w tellmar) it does not wait.\n"
    "\n"
    "  -h, --help   this text\n"
    "  --version    the version and the licence\n"
    "Any other argument is ignored.\n"
    "\n"
    "Before a run, tellmar-stats check says what tellmar will do with the files, and why.\n"
    "More: man tellmar\n";

// Text written whole, or status 1 as for any other error.
int print(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int run_tellmar(int argc, const char* const* argv) {
  const auto arguments = std::span(argv, static_cast<std::size_t>(argc < 1 ? 1 : argc));
  for (const char* argument : arguments.subspan(1)) {
    const std::string_view asked = argument == nullptr ? "" : argument;
    if (asked == "-h" || asked == "--help") return print(USAGE);
    if (asked == "--version") {
      return print(std::string("tellmar ") + TELLMAR_VERSION + "\nLicence: MIT\n");
    }
  }
  return run_averaging();
}

int run_averaging() {
  fill_closed_standard_streams();  // before any file is opened
  try {
    return run_stages();
  } catch (const RunEnded& ended) {
    // Unwinding closed every file the run held; what was written stays.
    return ended.status;
  }
}

}  // namespace tellmar
