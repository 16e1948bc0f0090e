// The command line of tellmar-stats as a hostile script writes it: words drawn from the real
// commands, options and values, from numbers that are no numbers and from garbage, run
// in-process in a scratch folder of small files. Whatever the words, the program ends with
// status 0, 1 or 2: no abort, no exception out of it, no wait.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/stats_main.h"

namespace {

// The words a byte picks from. Paths stay inside the scratch folder (or are devices), so a
// fuzzer run never writes anywhere else.
constexpr std::array<const char*, 106> WORDS = {"check",
                                                "table",
                                                "grms",
                                                "plot",
                                                "help",
                                                "tabel",
                                                "--help",
                                                "-V",
                                                "--version",
                                                "-o",
                                                "--output",
                                                "-l",
                                                "--list",
                                                "--tol",
                                                "--stats",
                                                "--ntl",
                                                "--format",
                                                "--bands",
                                                "--integrate",
                                                "--units",
                                                "--title",
                                                "--digits",
                                                "--strict",
                                                "--all",
                                                "-",
                                                "",
                                                "a.txt",
                                                "b.txt",
                                                "c.txt",
                                                "bad.txt",
                                                "files.in",
                                                "other.in",
                                                "out.txt",
                                                "psd_plot.svg",
                                                "folder",
                                                "/dev/null",
                                                "/dev/full",
                                                "loop",
                                                "nan",
                                                "inf",
                                                "-inf",
                                                "1e999",
                                                "1e-320",
                                                "-1",
                                                "0",
                                                "0.01",
                                                "0.95/0.50",
                                                "95/50",
                                                "P95/50",
                                                "0.95/1e-320",
                                                "1/1",
                                                "mean,gmean,median,min,max,ntl",
                                                "p95",
                                                "mean,mean",
                                                "csv",
                                                "tellmar",
                                                "plain",
                                                "loglog",
                                                "trapz",
                                                "20,100,1000",
                                                "20, 100",
                                                "100,20",
                                                "0,1e999",
                                                "octave",
                                                "third-octave",
                                                "g\xc2\xb2/Hz",
                                                "\x1b[2J",
                                                "--",
                                                "-x",
                                                "convert",
                                                "spec",
                                                "--xlim",
                                                "--ylim",
                                                "--size",
                                                "--curves",
                                                "--spec",
                                                "--tolerance",
                                                "all",
                                                "none",
                                                "20:2000",
                                                "1e-3:1",
                                                "1000x560",
                                                "0x0",
                                                "--outdir",
                                                "--force",
                                                "--from",
                                                "uff",
                                                "text",
                                                "--onto",
                                                "--common",
                                                "--names",
                                                "psd###.txt",
                                                "--columns",
                                                "2,1",
                                                "--skip",
                                                "--decimal-comma",
                                                "--points",
                                                "2..12",
                                                "--of",
                                                "max",
                                                "--max-slope",
                                                "--min-spacing",
                                                "--margin",
                                                "lines",
                                                "3,6",
                                                "--range"};

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("tellmar-args-fuzz-" + std::to_string(getpid()));
    // Creates a directory named "folder", so that word in WORDS names a directory rather than a
    // file.
    std::filesystem::create_directories(path / "folder");
    std::ofstream(path / "a.txt") << "10 1\n20 2\n30 3\n";
    std::ofstream(path / "b.txt") << "10 3\n20 4\n30 5\n";
    std::ofstream(path / "c.txt") << "10 1e308\n20 1e999\n15 -1\n";
    std::ofstream(path / "bad.txt") << "Freq PSD\n10,1\n";
    std::ofstream(path / "files.in") << "a.txt b.txt\n";
    std::ofstream(path / "other.in") << "a.txt\nc.txt\n";
    std::error_code ignored;
    // "loop" is a symlink to itself. The error_code overload does not throw, so a failure to
    // create it is ignored.
    std::filesystem::create_symlink("loop", path / "loop", ignored);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs once per process: it moves into the scratch folder so the relative paths in WORDS resolve
  // there, and sends standard output to /dev/null.
  static const bool ready = [] {
    std::filesystem::current_path(scratch_folder());
    // Results are not what is checked here. Messages go to standard error, which the fuzzer
    // is told to close (-close_fd_mask=2) while keeping its own reports.
    return std::freopen("/dev/null", "w", stdout) != nullptr;
  }();
  // When standard output cannot be redirected, the run stops at once rather than going on with
  // output still attached.
  if (!ready) std::abort();
  // A byte below 0xc0 picks a word; a run of higher bytes is a word of its own (garbage).
  std::vector<std::string> words{"tellmar-stats"};
  // At most 24 words including the program name, so an input gives at most 23 arguments however
  // long it is.
  for (std::size_t i = 0; i < size && words.size() < 24;) {
    if (data[i] < 0xc0) {
      // The byte is taken modulo the word count, so bytes 0 to 105 pick each word once and bytes
      // 106 to 191 pick the first 86 words a second time.
      words.emplace_back(WORDS[data[i] % WORDS.size()]);
      ++i;
      continue;
    }
    std::string garbage;
    // The high byte that opens the garbage run is itself skipped. Each following high byte becomes
    // a character 0x80 lower, so 0xc0 to 0xff give 0x40 to 0x7f, up to 32 characters. A lone high
    // byte yields an empty argument.
    for (++i; i < size && data[i] >= 0xc0 && garbage.size() < 32; ++i) {
      const char c = static_cast<char>(data[i] - 0x80);
      if (c != '/' && c != '\0') garbage += c;  // no path out of the folder
    }
    words.push_back(garbage);
  }
  std::vector<char*> argv;
  // argv points into the strings held by `words`, which stay alive and unchanged until stats_main
  // returns. The array ends in a null pointer, as a C argv does.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int status = tellmar::stats_main(static_cast<int>(words.size()), argv.data());
  // A status outside 0 to 2 aborts, so the fuzzer records the input as a crash.
  if (status < 0 || status > 2) std::abort();
  // libFuzzer expects 0 from every run; failures are reported only by aborting.
  return 0;
}
