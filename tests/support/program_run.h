#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace tellmar::testing {

/// The program under test: $TELLMAR_EXE when set, else the one this build made. When
/// $TELLMAR_EXE_RUNNER is set (say "wine"), the program is started through it.
std::string program_path();

/// True when the program runs through $TELLMAR_EXE_RUNNER, as a Windows program.
bool through_runner();

/// Under a runner, turns the CR LF line breaks a Windows program writes in text into LF, so
/// that one expected text serves both; otherwise leaves `text` alone.
void read_as_native_text(std::string& text);

/// Replaces the calling (child) process with `program`, through the runner when one is set,
/// giving it `args`.
[[noreturn]] void exec_through_runner(const std::string& program,
                                      const std::vector<std::string>& args);

/// `exec_through_runner` of the program under test.
[[noreturn]] void exec_program(const std::vector<std::string>& args = {});

struct ProgramRun {
  int status;          // exit status, or 128 + signal number
  std::string output;  // everything written to standard output
  long peak_kib;       // the program's peak resident memory
};

/// Runs the program in `dir` as a user would without a console: a new session with no
/// controlling terminal, standard input from `input`. A program still running after a minute is
/// killed (status 137), so that a test of an endless input fails instead of hanging.
/// Under a runner, the console's CR LF line breaks read as LF.
ProgramRun run_program(const std::filesystem::path& dir, const std::string& input = "/dev/null",
                       const std::vector<std::string>& args = {});

/// Runs the program in `dir` without a console and with the standard descriptors `closed` (of 0,
/// 1 and 2) closed, as `tellmar <&- >&-` does; returns its exit status.
int run_program_closing(const std::filesystem::path& dir, std::initializer_list<int> closed);

}  // namespace tellmar::testing
