#include "cli/output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/campaign.h"
#include "cli/failure.h"

namespace tellmar {
namespace {

bool write_all(std::FILE* file, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

bool write_file(const std::string& path, std::string_view text, bool exact_bytes) {
  std::FILE* const file = std::fopen(path.c_str(), exact_bytes ? "wb" : "w");
  const bool written = file != nullptr && write_all(file, text);
  return file != nullptr && std::fclose(file) == 0 && written;
}

}  // namespace

void write_result(const std::string& output, std::string_view text, bool exact_bytes) {
  if (output.empty() || output == "-") {
    set_stdout_binary(exact_bytes);
    const bool written = write_all(stdout, text);
    set_stdout_binary(false);
    if (!written) fail(STATUS_USAGE, "cannot write to standard output");
    return;
  }
  std::error_code error;
  const auto kind = std::filesystem::status(output, error).type();
  if (kind != std::filesystem::file_type::not_found &&
      kind != std::filesystem::file_type::regular) {
    // A device or a pipe (-o /dev/stdout, a FIFO): written in place, never renamed over.
    if (!write_file(output, text, exact_bytes)) fail(STATUS_USAGE, "cannot write " + shown(output));
    return;
  }
  // The partial file stands beside the result, so the rename cannot cross file systems.
  const std::string partial = output + ".partial";
  const bool written = write_file(partial, text, exact_bytes);
  if (written) std::filesystem::rename(partial, output, error);
  if (!written || error) {
    std::filesystem::remove(partial, error);
    fail(STATUS_USAGE, "cannot write " + shown(output));
  }
}

}  // namespace tellmar
