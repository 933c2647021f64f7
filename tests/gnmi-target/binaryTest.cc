/*
 * Runs the gnmi-target executable as a child process and tests it from outside: its first output
 * line, its answers over gRPC and its exit status. Process owns the child and the read end of a
 * pipe on its standard output. The first line tells the test which port was bound, so it has to be
 * read before a client can connect.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/gnmi-target/fixture.h"

extern char** environ;

namespace gnmitarget::testing {
namespace {

// The environment variable overrides the directory fixed at compile time.
std::string BinDir() {
  const char* dir = std::getenv("GNMI_BIN_DIR");
  return dir != nullptr ? dir : GNMI_BIN_DIR_DEFAULT;
}

// gnmi-target run as a process, its standard output on a pipe.
class Process {
 public:
  explicit Process(std::vector<std::string> args) {
    args.insert(args.begin(), BinDir() + "/gnmi-target");
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // These pointers borrow the buffers of args, which must not change until posix_spawn has
    // returned; the list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end. Otherwise FirstLine would never see the end
    // of the output when the child exits without printing, and would block.
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~Process() {
    // The guard matters because kill with -1 would signal every process it may reach.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) fclose(out_);
  }

  // Blocks until a line or the end of the output arrives. The newline is kept, and at most 255
  // characters are returned.
  std::string FirstLine() {
    char line[256] = {};
    if (out_ == nullptr || fgets(line, sizeof line, out_) == nullptr) return "";
    return line;
  }

  // The exit status after SIGTERM; -1 when it did not exit normally.
  int Terminate() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The child has been reaped and its id may be reused, so the destructor must not signal it
    // again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

TEST(BinaryTest, PrintsItsPortServesAndStopsOnSigterm) {
  std::string passwordFile = ::testing::TempDir() + "gnmi-target-password";
  // The login below succeeds without the newline, so the line ending in the file is not part of
  // the password.
  std::ofstream(passwordFile) << "s3cret\n";
  Process process({"--address", "127.0.0.1:0", "--username", "admin", "--password-file", passwordFile, "--prefixed"});
  std::string line = process.FirstLine();
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  int port = std::stoi(line.substr(std::string("listening on 127.0.0.1:").size()));
  ASSERT_GT(port, 0);

  gnmi::Client client(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  base::Context ctx = base::Context::Background().WithTimeout(std::chrono::seconds(10));
  EXPECT_EQ(client.Get(ctx, GetOf("/interfaces/interface[name=*]/name")).error().code(), base::Code::kUnauthenticated);
  auto response = client.Get(ctx.WithOutgoingMetadata({{"username", "admin"}, {"password", "s3cret"}}),
                             GetOf("/interfaces/interface[name=*]/name"));
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->notification(0).update_size(), 6);
  EXPECT_EQ(PathString({}, response->notification(0).prefix()), "/interfaces");
  EXPECT_EQ(process.Terminate(), 0);
}

TEST(BinaryTest, RefusesBadOptions) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--fault", "flaky"},
                                        std::vector<std::string>{"--interfaces", "-3"},
                                        std::vector<std::string>{"--address", "127.0.0.1:0", "--tls-key",
                                                                 CertPath("server-key.pem")}}) {
    Process process(args);
    // The empty result comes from the pipe closing as the process exits, so this also waits for
    // the refusal.
    EXPECT_EQ(process.FirstLine(), "");  // never listening
  }
}

}  // namespace
}  // namespace gnmitarget::testing
