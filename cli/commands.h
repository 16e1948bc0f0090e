#pragma once

// The commands of tellmar-stats: each adds its subcommand, with its options, to the one App.

namespace CLI {
class App;
}

namespace tellmar {

/// check: what tellmar will do with the files, and why. Also runs when no command is given,
/// with the options `app` itself carries.
void add_check_command(CLI::App& app);

}  // namespace tellmar
