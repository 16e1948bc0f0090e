#pragma once

// The commands of tellmar-stats: each adds its subcommand, with its options, to the one App.

namespace CLI {
class App;
}

namespace tellmar {

/// check: what tellmar will do with the files, and why. Also runs when no command is given,
/// with the options `app` itself carries.
void add_check_command(CLI::App& app);

/// table: the statistics of the files point by point.
void add_table_command(CLI::App& app);

/// grms: the rms of each file and each statistic, overall and by band.
void add_grms_command(CLI::App& app);

/// plot: every curve and the statistics on log-log axes, as one SVG picture.
void add_plot_command(CLI::App& app);

/// spec: the straight-line test specification of least rms over a statistic of the files.
void add_spec_command(CLI::App& app);

/// convert: exported PSDs (text, CSV, UFF 58) into files tellmar reads, and their list.
void add_convert_command(CLI::App& app);

}  // namespace tellmar
