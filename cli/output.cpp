#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <set>

#include "cli/campaign.h"
#include "cli/failure.h"
#include "cli/platform.h"

namespace tellmar {
namespace {

bool is_standard_output(const std::string& target) { return target.empty() || target == "-"; }

[[noreturn]] void cannot_write(const std::string& target, int error) {
  fail(STATUS_USAGE, "cannot write " + shown(target) + ": " + reason_text(error));
}

// Writes all of `text` and closes `file`; the first error in `error`.
bool write_and_close(std::FILE* file, std::string_view text, int& error) {
  errno = 0;
  bool written =
      std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  if (!written) error = errno != 0 ? errno : EIO;
  errno = 0;
  if (std::fclose(file) != 0 && written) {
    error = errno != 0 ? errno : EIO;
    written = false;
  }
  return written;
}

void write_to_stdout(const PendingResult& result) {
  set_stdout_binary(result.exact_bytes);
  errno = 0;
  const bool written =
      std::fwrite(result.text.data(), 1, result.text.size(), stdout) == result.text.size() &&
      std::fflush(stdout) == 0;
  const int error = errno != 0 ? errno : EIO;
  set_stdout_binary(false);
  if (!written) fail(STATUS_USAGE, "cannot write to standard output: " + reason_text(error));
}

// One result on its way: where it lands and, until renamed, the temporary file that holds it.
struct Landing {
  const PendingResult* result;
  Target target;
  std::string temporary;  // empty: written in place at the end
};

void remove_temporaries(const std::vector<Landing>& landings) {
  for (const Landing& landing : landings) {
    if (!landing.temporary.empty()) (void)std::remove(landing.temporary.c_str());
  }
  forget_temporaries();
}

// Finds where the result lands and writes it to a temporary file beside it, or learns that it
// must be written in place. Fails (after removing `landings`' temporaries) when it cannot.
Landing prepare(const PendingResult& result, const std::vector<Landing>& landings) {
  Landing landing{&result, {}, {}};
  int error = 0;
  const auto give_up = [&](int why) {
    remove_temporaries(landings);
    cannot_write(result.target, why);
  };
  if (!find_target(result.target, landing.target, error)) give_up(error);
  const Target& target = landing.target;
  if (target.folder) give_up(EISDIR);
  if (target.exists && !may_write(target.path, error)) give_up(error);
  if (target.exists && !target.regular) return landing;  // a device or a FIFO: in place
  std::FILE* const file =
      create_temporary(target.path, result.exact_bytes, landing.temporary, error);
  if (file == nullptr) {
    landing.temporary.clear();
    // A folder that takes no new file, around a file that may be written: in place.
    if (target.exists) return landing;
    give_up(error);
  }
  set_result_mode(file, target);
  if (!write_and_close(file, result.text, error)) {
    (void)std::remove(landing.temporary.c_str());
    give_up(error);
  }
  return landing;
}

}  // namespace

void write_result(const std::string& target, std::string_view text, bool exact_bytes) {
  write_results({PendingResult{target, std::string(text), exact_bytes}});
}

void write_results(const std::vector<PendingResult>& results) {
  std::vector<Landing> landings;
  landings.reserve(results.size());
  for (const PendingResult& result : results) {
    if (is_standard_output(result.target)) continue;
    landings.push_back(prepare(result, landings));
  }
  // Every result is ready: now they land, each in one step where the folder allows.
  for (const Landing& landing : landings) {
    int error = 0;
    const bool landed =
        landing.temporary.empty()
            ? [&] {
                std::FILE* const file =
                    open_in_place(landing.target.path, landing.result->exact_bytes, error);
                return file != nullptr && write_and_close(file, landing.result->text, error);
              }()
            : rename_over(landing.temporary, landing.target.path, error);
    if (!landed) {
      remove_temporaries(landings);
      cannot_write(landing.result->target, error);
    }
  }
  forget_temporaries();
  for (const PendingResult& result : results) {
    if (is_standard_output(result.target)) write_to_stdout(result);
  }
}

void refuse_inputs_as_outputs(const std::vector<std::string>& targets,
                              const std::vector<std::string>& inputs, std::string_view option) {
  // Each file looked at once: a campaign of 400 inputs and 400 targets is 800 looks, not 160,000.
  std::set<FileIdentity> read;
  for (const std::string& input : inputs) {
    FileIdentity identity;
    if (input != "-" && identify(input, identity)) read.insert(identity);
  }
  for (const std::string& target : targets) {
    FileIdentity identity;
    if (is_standard_output(target) || !identify(target, identity)) continue;
    if (read.contains(identity)) {
      fail(STATUS_USAGE, std::string(option) + shown(target) + " is one of the input files");
    }
  }
}

}  // namespace tellmar
