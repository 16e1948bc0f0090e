#include "support/stats_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/program_run.h"

namespace tellmar::testing {
namespace {

std::string read_back(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, count);
  }
  std::fclose(file);
  if (through_runner()) {
    for (auto at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) {
      bytes.erase(at, 1);
    }
  }
  return bytes;
}

}  // namespace

std::string stats_program_path() {
  const char* chosen = std::getenv("TELLMAR_STATS_EXE");
  return chosen != nullptr && *chosen != '\0' ? chosen : TELLMAR_STATS_EXE;
}

StatsRun run_stats(const std::filesystem::path& dir, const std::vector<std::string>& arguments) {
  const std::string program = stats_program_path();
  std::vector<std::string> words;
  if (through_runner()) words.emplace_back(std::getenv("TELLMAR_EXE_RUNNER"));
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Files, not pipes: the program may write any amount to both without waiting for a reader.
  std::FILE* const out = std::tmpfile();
  std::FILE* const err = std::tmpfile();
  if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  StatsRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_back(out),
               read_back(err)};
  return run;
}

}  // namespace tellmar::testing
