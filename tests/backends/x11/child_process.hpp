// Child processes for the X11 tests (xclip, setxkbmap): started with posix_spawn, always ended by
// their own id, never by name.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quillet::testing {

class ChildProcess {
 public:
  // Starts argv; with `input` its stdin is a pipe that receives the input and is then closed.
  // Its stdout is collected when `capture` is set.
  ChildProcess(const std::vector<std::string>& argv, std::optional<std::string> input,
               bool capture) {
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input && pipe2(in_pipe, O_CLOEXEC) == 0) {
      posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (capture && pipe2(out_pipe, O_CLOEXEC) == 0) {
      posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    } else {
      // Background owners chatter on their outputs; tests only look at their exit.
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (in_pipe[0] >= 0) {
      close(in_pipe[0]);
      std::size_t done = 0;
      while (done < input->size()) {
        const auto n = write(in_pipe[1], input->data() + done, input->size() - done);
        if (n <= 0) {
          break;
        }
        done += static_cast<std::size_t>(n);
      }
      close(in_pipe[1]);
    }
    if (out_pipe[1] >= 0) {
      close(out_pipe[1]);
      out_fd_ = out_pipe[0];
    }
  }

  ~ChildProcess() { end(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads stdout to its end, then waits for the exit code.
  std::pair<int, std::string> finish() {
    std::string out;
    if (out_fd_ >= 0) {
      char buffer[65536];
      ssize_t n;
      while ((n = read(out_fd_, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
      }
    }
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }

  void end() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    if (out_fd_ >= 0) {
      close(out_fd_);
      out_fd_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
};

// Runs a command to its end; its exit code and standard output.
inline std::pair<int, std::string> run_command(const std::vector<std::string>& argv,
                                               std::optional<std::string> input = std::nullopt) {
  ChildProcess child(argv, std::move(input), true);
  return child.finish();
}

// Polls until the probe holds or the deadline passes; true when it held.
template <class Probe>
bool eventually(Probe probe, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!probe()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quillet::testing
