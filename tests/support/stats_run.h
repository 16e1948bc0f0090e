#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tellmar::testing {

/// The tellmar-stats under test: $TELLMAR_STATS_EXE when set, else the one this build made;
/// started through $TELLMAR_EXE_RUNNER when that is set, as tellmar is.
std::string stats_program_path();

struct StatsRun {
  int status;       // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

/// Runs tellmar-stats with `arguments` in `dir`, without a terminal, standard input empty.
/// Under a runner, CR LF on standard output and error read as LF.
StatsRun run_stats(const std::filesystem::path& dir, const std::vector<std::string>& arguments);

}  // namespace tellmar::testing
