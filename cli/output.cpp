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

}  // namespace

void write_result(const std::string& output, std::string_view text, bool exact_bytes) {
  if (output.empty() || output == "-") {
    set_stdout_binary(exact_bytes);
    const bool written = write_all(stdout, text);
    set_stdout_binary(false);
    if (!written) fail(STATUS_USAGE, "cannot write to standard output");
    return;
  }
  // The name may not even have a folder part: the partial file stands beside the result, so the
  // rename cannot cross file systems.
  const std::string partial = output + ".partial";
  std::FILE* const file = std::fopen(partial.c_str(), exact_bytes ? "wb" : "w");
  bool written = file != nullptr && write_all(file, text);
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(partial, output, error);
  if (!written || error) {
    std::filesystem::remove(partial, error);
    fail(STATUS_USAGE, "cannot write " + shown(output));
  }
}

}  // namespace tellmar
