#pragma once

// Where a command's result goes: standard output, or files named on the command line, written
// whole or not at all, never over an input, otherwise as the shell's `>` would.

#include <string>
#include <string_view>
#include <vector>

namespace tellmar {

/// One file to write. `exact_bytes` writes line breaks as they are in `text` (tellmar's CR LF
/// files); otherwise as the platform writes text (CR LF on Windows).
struct PendingResult {
  std::string target;  // empty or "-": standard output
  std::string text;
  bool exact_bytes = false;
};

/// Writes `text` to standard output when `target` is empty or "-", else to the file `target`
/// as `write_results` does. Fails with status 2 and the system's reason when it cannot.
void write_result(const std::string& target, std::string_view text, bool exact_bytes);

/// Writes every result or none: each into a new temporary file beside its target (created
/// exclusively under an unpredictable name), then each renamed over its target. A symlink target
/// keeps being a link and the file it names gets the result; an existing target keeps its
/// permission bits; a target the user may not write is refused; a device or a FIFO is written in
/// place; a target in a folder where no temporary file can be made is written in place once every
/// result is ready. A failure, or SIGINT, SIGTERM or SIGHUP, leaves no temporary file behind.
void write_results(const std::vector<PendingResult>& results);

/// Fails with status 2 when a target is the same file as one of `inputs` (the same device and
/// inode, whatever the path, link or hard link): "-o run01.txt is one of the input files" with
/// `option` "-o ". Targets and inputs that do not exist are no trouble.
void refuse_inputs_as_outputs(const std::vector<std::string>& targets,
                              const std::vector<std::string>& inputs, std::string_view option = "");

/// Sets standard output to write bytes unchanged (true) or as text (false); a no-op where the
/// two are the same.
void set_stdout_binary(bool binary);

}  // namespace tellmar
