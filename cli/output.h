#pragma once

// Where a command's result goes: standard output, or the file named with -o.

#include <string>
#include <string_view>

namespace tellmar {

/// Writes `text` to standard output when `output` is empty, else to the file `output`, whole or
/// not at all (a file beside it, renamed into place). `exact_bytes` writes line breaks as they
/// are in `text` (tellmar's CR LF files); otherwise as the platform writes text (CR LF on
/// Windows). Fails with status 2 when the result cannot be written.
void write_result(const std::string& output, std::string_view text, bool exact_bytes);

/// Sets standard output to write bytes unchanged (true) or as text (false); a no-op where the
/// two are the same.
void set_stdout_binary(bool binary);

}  // namespace tellmar
