#pragma once

namespace tellmar {

/// tellmar-stats: parses the command line, runs the command, returns the exit status.
/// Messages go to standard error as "tellmar-stats: ..." lines.
[[nodiscard]] int stats_main(int argc, char** argv);

}  // namespace tellmar
