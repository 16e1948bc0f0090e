/*
 * Starts the program under test in a forked child, in a new session without a controlling
 * terminal, and collects its exit status, standard output and peak resident memory. Both run
 * functions fork, change to the test's directory and end in exec_program. exec_program builds argv
 * with the runner, when one is set, ahead of the program. run_program reads the output pipe while
 * polling the child against a one-minute deadline; run_program_closing only waits for it. Exit
 * codes 126 and 127 from the child mean that setup failed or that exec failed.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace tellmar::testing {

std::string program_path() {
  const char* chosen = std::getenv("TELLMAR_EXE");
  // An empty variable counts as unset, and the path built into the test is used instead.
  return chosen != nullptr && *chosen != '\0' ? chosen : TELLMAR_EXE;
}

bool through_runner() {
  const char* runner = std::getenv("TELLMAR_EXE_RUNNER");
  return runner != nullptr && *runner != '\0';
}

void read_as_native_text(std::string& text) {
  if (!through_runner()) return;
  // Only the CR of each CR LF is erased. The search resumes at the LF, so a CR standing alone
  // stays.
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
}

void exec_program(const std::vector<std::string>& args) {
  exec_through_runner(program_path(), args);
}

void exec_through_runner(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if (through_runner()) words.emplace_back(std::getenv("TELLMAR_EXE_RUNNER"));
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // execvp searches PATH when argv[0] has no slash, as with a runner named by word. It returns
  // only on failure, and _exit then keeps the child out of the test's own code.
  execvp(argv[0], argv.data());
  _exit(127);
}

ProgramRun run_program(const std::filesystem::path& dir, const std::string& input,
                       const std::vector<std::string>& args) {
  std::array<int, 2> pipe_ends{};
  if (pipe(pipe_ends.data()) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    const int in = open(input.c_str(), O_RDONLY);
    // The input is opened before chdir, so a relative input path is taken from the test's
    // directory, not `dir`.
    if (in < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    exec_program(args);
  }
  // The parent closes its write end so that read returns 0 once the program and its helpers close
  // theirs.
  close(pipe_ends[1]);
  ProgramRun run{-1, {}, 0};
  int status = 0;
  rusage usage{};
  // Read until the program has ended and its output is drained; a helper it started (Wine's
  // services) may hold the pipe open long after.
  bool ended = false;
  std::array<char, 4096> buffer{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    // After the deadline SIGKILL is sent on every turn until wait4 reaps the child, which gives
    // status 137.
    if (!ended && std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
    pollfd ready{pipe_ends[0], POLLIN, 0};
    // The poll waits 50 ms while the program runs, and afterwards only takes data already waiting.
    if (poll(&ready, 1, ended ? 0 : 50) > 0) {
      const ssize_t count = read(pipe_ends[0], buffer.data(), buffer.size());
      // At end of file the loop may leave before the child is reaped, and the wait after the loop
      // then blocks.
      if (count <= 0) break;
      run.output.append(buffer.data(), static_cast<std::size_t>(count));
      continue;
    }
    if (ended) break;
    ended = wait4(child, &status, WNOHANG, &usage) == child;
  }
  if (!ended) wait4(child, &status, 0, &usage);
  close(pipe_ends[0]);
  read_as_native_text(run.output);  // a Windows console program writes CR LF on a pipe
  run.peak_kib = usage.ru_maxrss;
  // A program ended by a signal reports 128 plus the signal number, as shells do.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

int run_program_closing(const std::filesystem::path& dir, std::initializer_list<int> closed) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const int fd : closed) close(fd);
    exec_program();
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace tellmar::testing
