#include "cli/stats_main.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/statistics_options.h"

namespace tellmar {
void tell(const std::string& line) { std::fprintf(stderr, "tellmar-stats: %s\n", line.c_str()); }

int stats_main(int argc, char** argv) {
  CLI::App app{
      "Says why tellmar refuses a set of PSD files, and gives the statistics, the rms and a\n"
      "picture of the set. Reads the files exactly as tellmar does; never writes tellmar's "
      "files.",
      "tellmar-stats"};
  app.set_version_flag("--version", std::string("tellmar-stats ") + TELLMAR_VERSION);
  app.require_subcommand(0, 1);
  app.footer(
      "Without a command: check. Without FILE: the names in files.in.\n"
      "Example: tellmar-stats check            (in the folder of files.in)\n"
      "See tellmar-stats COMMAND --help for each command.");
  add_check_command(app);
  add_table_command(app);
  add_grms_command(app);
  add_plot_command(app);
  add_spec_command(app);
  keep_command_line(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {  // --help, --version
    return app.exit(done);
  } catch (const CLI::ParseError& error) {
    tell(error.what());
    return STATUS_USAGE;
  } catch (const StatsFailure& failure) {
    std::fflush(stdout);
    for (const std::string& line : failure.lines) tell(line);
    return failure.status;
  }
  return 0;
}

}  // namespace tellmar
