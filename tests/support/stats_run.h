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

}  // namespace tellmar::testing
