#include "support/stats_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "support/program_run.h"

namespace tellmar::testing {
namespace {

std::string stats_path() {
  const char* chosen = std::getenv("TELLMAR_STATS_EXE");
  return chosen != nullptr && *chosen != '\0' ? chosen : TELLMAR_STATS_EXE;
}

}  // namespace

StatsRun run_stats(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& input, bool exact_output) {
  StatsStart start;
  start.input = input;
  StatsRun run = run_stats_with(dir, args, start);
  if (!exact_output) read_as_native_text(run.out);
  return run;
}

StatsRun run_stats_with(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const StatsStart& start) {
  const std::string& input = start.input;
  int input_file = -1;
  if (start.input_pipe) {
    // The whole input fits the pipe's buffer, so it is written before the program starts and
    // this process never meets a closed pipe.
    std::array<int, 2> in_pipe{};
    if (input.size() > 4096 || pipe(in_pipe.data()) != 0) throw std::runtime_error("pipe failed");
    if (write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      throw std::runtime_error("write failed");
    }
    close(in_pipe[1]);
    input_file = in_pipe[0];
  } else {
    // Standard input comes from a file already written: a pipe could raise SIGPIPE here, and
    // the tests must not change how this process handles signals, since the programs inherit it.
    std::string input_path =
        (std::filesystem::temp_directory_path() / "tellmar-in-XXXXXX").string();
    input_file = mkstemp(input_path.data());
    if (input_file < 0) throw std::runtime_error("mkstemp failed");
    if (write(input_file, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      throw std::runtime_error("write failed");
    }
    lseek(input_file, 0, SEEK_SET);
    unlink(input_path.c_str());
  }
  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (pipe(out_pipe.data()) != 0 || pipe(err_pipe.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string program = stats_path();

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (start.user >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(start.user)) != 0 ||
         setuid(static_cast<uid_t>(start.user)) != 0)) {
      _exit(126);
    }
    alarm(start.seconds);  // survives the exec
    dup2(input_file, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (const int fd : {input_file, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    exec_through_runner(program, args);
  }
  close(input_file);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Both outputs drained together, so neither pipe fills up and stalls the program.
  StatsRun run{-1, {}, {}};
  std::array<char, 4096> buffer{};
  int open_outputs = 2;
  bool ended = false;
  int status = 0;
  while (open_outputs > 0) {
    std::array<pollfd, 2> ready{{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
    // A helper the runner started (Wine's services) may hold the pipes open after the program
    // ended: once it has, take what is there and stop.
    if (poll(ready.data(), ready.size(), ended ? 0 : 50) <= 0) {
      if (ended) break;
      ended = waitpid(child, &status, WNOHANG) == child;
      continue;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      if (ready[i].fd < 0 || (ready[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t count = read(ready[i].fd, buffer.data(), buffer.size());
      if (count <= 0) {
        close(ready[i].fd);
        (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
        --open_outputs;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
  for (const int fd : {out_pipe[0], err_pipe[0]}) {
    if (fd >= 0) close(fd);
  }
  if (!ended) waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  read_as_native_text(run.err);
  return run;
}

}  // namespace tellmar::testing
