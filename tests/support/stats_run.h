#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tellmar::testing {

struct StatsRun {
  int status;       // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

/// Runs tellmar-stats ($TELLMAR_STATS_EXE when set, else the one this build made; through
/// $TELLMAR_EXE_RUNNER when set) in `dir` with `args`, without a terminal, `input` on standard
/// input. Under a runner, CR LF line breaks read as LF, on standard output only unless
/// `exact_output`.
StatsRun run_stats(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& input = "", bool exact_output = false);

/// How `run_stats_with` starts the program, beyond `run_stats`.
struct StatsStart {
  std::string input;        // standard input
  bool input_pipe = false;  // from a pipe (an anonymous one, as `cmd |` gives), not a file
  int user = -1;            // a user id to run as (the test runs as root), -1: this one
  unsigned seconds = 30;    // then SIGALRM ends it (status 142): a test of a wait fails, not hangs
};

/// `run_stats` with the start described by `start`.
StatsRun run_stats_with(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const StatsStart& start);

}  // namespace tellmar::testing
