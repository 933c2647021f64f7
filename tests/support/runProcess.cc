/*
 * Runs a child process with its output on two pipes and gathers both through one poll loop, so
 * that neither pipe can fill up and stall the child while the other is being read. The loop ends
 * when both outputs close or the time limit passes; only then is the child reaped and its status
 * worked out. Small helpers find the binary to run and split the text it wrote.
 */
#include "tests/support/runProcess.h"

#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const ProcessInput& input) {
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(input.stdinText ? inPipe[0] : devNull, STDIN_FILENO);
    // The child's own copy of the write end would keep its standard input from ever reaching end
    // of file.
    close(inPipe[1]);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit leaves the parent's copied stdio buffers unflushed and
    // its exit handlers unrun.
    _exit(127);
  }
  // While the parent holds these write ends, its reads would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  if (input.stdinText) {
    // Small texts only: they fit the pipe, so the write cannot block.
    [[maybe_unused]] ssize_t n = write(inPipe[1], input.stdinText->data(), input.stdinText->size());
  }
  // With a signal to send, standard input stays open until the process ends,
  // as a terminal's would: only the signal can end its wait for input.
  int inputOpen = inPipe[1];
  if (input.signal == 0) {
    close(inputOpen);
    inputOpen = -1;
  }
  ProcessResult result;
  const auto begin = std::chrono::steady_clock::now();
  auto deadline = begin + limit;
  bool signalled = input.signal == 0;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (!signalled) {
      auto untilSignal = std::chrono::duration_cast<std::chrono::milliseconds>(begin + input.signalAfter -
                                                                               std::chrono::steady_clock::now());
      if (untilSignal.count() <= 0) {
        kill(pid, input.signal);
        signalled = true;
        continue;
      }
      // Wakes for whichever comes first: with a limit of 10 s and signalAfter 200 ms, the first
      // poll waits at most 200 ms.
      left = std::min(left, untilSignal);
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the finished output drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  // Comes before waitpid: a child that closed its outputs but still reads input needs this end of
  // file to finish.
  if (inputOpen >= 0) close(inputOpen);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by any signal, input.signal included, also gives -1; only a normal exit yields
  // its code.
  result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string BinaryPath(const std::string& name) {
  const char* dir = std::getenv("GNMI_BIN_DIR");
  return std::string(dir != nullptr ? dir : "build/bin") + "/" + name;
}

// An empty line in the middle is kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace testsupport
