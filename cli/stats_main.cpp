/*
 * Parses the tellmar-stats command line with CLI11 and turns every outcome into an exit status and
 * one-line messages on standard error. stats_main wraps run, which builds the program and its
 * commands, stores the command line and then parses. A command's callback runs during the parse,
 * so the command's work and its failures happen inside run. run catches CLI11's help, version and
 * parse errors and rewrites them in the program's style, with near-miss suggestions found by an
 * edit distance over option or command names. Anything else that is thrown reaches stats_main,
 * which reports it and returns a status.
 */
#include "cli/stats_main.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "cli/statistics_options.h"

namespace tellmar {
namespace {

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbours each count one. Names are short, so the full table costs nothing.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j characters of b;
  // the first row and column count pure insertions or deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Swapping two neighbours costs one: "tabel" against "table" gives 1, not the 2 of two
      // substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The long and short names of every option of `command` and of the program.
std::vector<std::string> option_names(const CLI::App& command) {
  std::vector<std::string> names;
  // The walk goes from the command up through its parents, so program-wide options such as
  // --version are offered as suggestions too.
  for (const CLI::App* app = &command; app != nullptr; app = app->get_parent()) {
    for (const CLI::Option* option : app->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
  }
  return names;
}

std::vector<std::string> command_names(const CLI::App& app) {
  std::vector<std::string> names;
  // An empty filter lists every command, help included.
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// CLI11's "The following argument was not expected: --stat" as one line of ours, naming the
// nearest option of the command that was being read.
std::string unexpected(const CLI::App& app, const std::string& what) {
  const CLI::App* command = &app;
  // Once a command has been read, the unknown word belongs to it, so that command's options are
  // offered; otherwise the program's options are.
  if (const auto parsed = app.get_subcommands(); !parsed.empty()) command = parsed.front();
  // This keeps the text after the first ": " and then its first word, so CLI11's message yields
  // just "--stat".
  const std::string word = what.substr(what.find(": ") + 2);
  const std::string first = word.substr(0, word.find(' '));
  // A word starting with "-" is treated as a mistyped option; any other word is reported as a
  // stray argument.
  if (first.starts_with("-")) {
    return with_suggestion("unknown option \"" + first + "\"", first, option_names(*command));
  }
  return "unexpected argument \"" + first + "\" (files come after the command's options)";
}

// Every message of ours is one line in lower case: CLI11's own included.
std::string own_style(std::string message) {
  // Line breaks become spaces and trailing spaces are dropped, so a multi-line message fits the
  // single "tellmar-stats: ..." line.
  std::replace(message.begin(), message.end(), '\n', ' ');
  while (!message.empty() && message.back() == ' ') message.pop_back();
  // Only the first letter is lowered, and only when the second is not a capital: "Could not"
  // becomes "could not", while a leading acronym stays as it is.
  if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z' &&
      (message.size() < 2 || !(message[1] >= 'A' && message[1] <= 'Z'))) {
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  }
  return message;
}

// The usage line puts the command first, as the program reads it:
// "Usage: tellmar-stats table [OPTIONS] [FILE...]".
class CommandFirst : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string /*name*/) const override {
    // The program itself has no parent and shows the COMMAND form; a command shows its own name.
    // The name argument is not used.
    if (app->get_parent() == nullptr) return "Usage: tellmar-stats [COMMAND] [OPTIONS] [FILE...]\n";
    return "Usage: tellmar-stats " + app->get_name() + " [OPTIONS] [FILE...]\n";
  }
};

// Writes --help or --version text; a text that cannot be written is a usage failure.
int print(const std::string& text) {
  std::cout << text;
  std::cout.flush();
  // A failed write, such as to a closed standard output, gives STATUS_USAGE instead of 0.
  return std::cout.good() ? 0 : STATUS_USAGE;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Says why tellmar refuses a set of PSD files, and gives the statistics, the rms and a\n"
      "picture of the set. Reads the files exactly as tellmar does; never writes tellmar's "
      "files.",
      "tellmar-stats"};
  app.set_version_flag("-V,--version",
                       std::string("tellmar-stats ") + TELLMAR_VERSION + "\nLicence: MIT");
  // Zero or one command is accepted; with none, the footer's "check" applies.
  app.require_subcommand(0, 1);
  app.footer(
      "Without a command: check. Without FILE: the names in files.in.\n"
      "Example: tellmar-stats check            (in the folder of files.in)\n"
      "See tellmar-stats COMMAND --help, or tellmar-stats help COMMAND, for each command.");
  app.formatter(std::make_shared<CommandFirst>());
  add_check_command(app);
  add_table_command(app);
  add_grms_command(app);
  add_plot_command(app);
  add_spec_command(app);
  add_convert_command(app);
  std::string help_topic;
  CLI::App* const help = app.add_subcommand("help", "Show the help of a command");
  help->add_option("COMMAND", help_topic, "The command")->type_name("");
  // This is stored before the parse because the commands run inside it, and a plain table's
  // heading reads this text.
  keep_command_line(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return print(app.help(""));
  } catch (const CLI::CallForAllHelp&) {
    return print(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& version) {
    return print(std::string(version.what()) + "\n");
  } catch (const CLI::Success&) {
    return print(app.help(""));
  } catch (const CLI::ExtrasError& error) {
    tell(unexpected(app, error.what()));
    return STATUS_USAGE;
  } catch (const CLI::ArgumentMismatch& error) {
    const std::string what = error.what();
    // When CLI11's message contains "At Most", it is reported as the text before its first colon
    // followed by "given more than once".
    const bool repeated = what.find("At Most") != std::string::npos;
    tell(repeated ? what.substr(0, what.find(':')) + " given more than once" : own_style(what));
    return STATUS_USAGE;
  } catch (const CLI::ParseError& error) {
    tell(own_style(error.what()));
    return STATUS_USAGE;
  }
  // The help command has no callback, so its topic is handled here after the parse; with no topic,
  // the program's own help is shown.
  if (help->parsed()) {
    if (help_topic.empty()) return print(app.help(""));
    for (const CLI::App* command : app.get_subcommands({})) {
      // The help command itself is skipped as a topic.
      if (command->get_name() == help_topic && command != help) return print(command->help(""));
    }
    tell(with_suggestion("unknown command \"" + help_topic + "\"", help_topic, command_names(app)));
    return STATUS_USAGE;
  }
  return 0;
}

}  // namespace

void tell(const std::string& line) { std::fprintf(stderr, "tellmar-stats: %s\n", line.c_str()); }

std::string nearest_name(const std::string& word, const std::vector<std::string>& known) {
  std::string nearest;
  // best starts at 3, so only names within two edits qualify, such as "--stats" for "--stat". The
  // test is strict, so on a tie the earlier name wins.
  std::size_t best = 3;  // at most two edits
  for (const std::string& name : known) {
    const std::size_t distance = edit_distance(word, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::string with_suggestion(const std::string& what, const std::string& word,
                            const std::vector<std::string>& known) {
  const std::string nearest = nearest_name(word, known);
  // With no near name, the message stays as it is.
  return nearest.empty() ? what : what + "; did you mean \"" + nearest + "\"?";
}

int stats_main(int argc, char** argv) {
  ignore_broken_pipe();
  // Nothing a library throws ends the program uncaught: each is one message and a status.
  try {
    return run(argc, argv);
  } catch (const StatsFailure& failure) {
    // Standard output is flushed first, so whatever was already written there comes out before the
    // messages on standard error.
    std::fflush(stdout);
    for (const std::string& line : failure.lines) tell(line);
    return failure.status;
  } catch (const std::bad_alloc&) {
    tell("out of memory");
  } catch (const std::exception& error) {
    tell(own_style(error.what()));
  } catch (...) {
    tell("stopped by an unknown failure");
  }
  // Every failure other than StatsFailure ends with STATUS_DATA.
  return STATUS_DATA;
}

}  // namespace tellmar
