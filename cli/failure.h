#pragma once

// How a command of tellmar-stats gives up: a value on its way up to main, never an exit below.

#include <string>
#include <utility>
#include <vector>

namespace tellmar {

constexpr int STATUS_DATA = 1;   // the data cannot give the result
constexpr int STATUS_USAGE = 2;  // a usage error, or a file that cannot be read or written

/// Thrown by a command; main prints each line as "tellmar-stats: LINE" on standard error and
/// exits with `status`. No lines: the command already said what it had to on standard output.
struct StatsFailure {
  int status;
  std::vector<std::string> lines;
};

/// Writes one message line to standard error: "tellmar-stats: LINE". A command that goes on
/// after it (plot's breaks) calls it itself; failures reach it through main.
void tell(const std::string& line);

/// The name of `known` nearest to `word`, within two edits (a letter added, dropped, changed or
/// two swapped); empty when none is that near. "tabel" -> "table", "--stat" -> "--stats".
[[nodiscard]] std::string nearest_name(const std::string& word,
                                       const std::vector<std::string>& known);

/// `what` with ", did you mean "NAME"?" when a name of `known` is near it.
[[nodiscard]] std::string with_suggestion(const std::string& what, const std::string& word,
                                          const std::vector<std::string>& known);

[[noreturn]] inline void fail(int status, std::string line) {
  throw StatsFailure{status, {std::move(line)}};
}

}  // namespace tellmar
