/*
 * Runs the built gnmi-target program as a child process and checks what a user sees: its first
 * output lines, its exit status and its answers over gRPC. The Process helper starts the program
 * in its constructor, hands out output line by line and yields the exit status when the child is
 * reaped. Servers are started on port 0, so a test first reads the line naming the chosen port,
 * then connects, then ends the server with SIGTERM. Secrets, the FIFO and inventories live under
 * the test temp directory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "tests/gnmi-target/fixture.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// test's own environment.
extern char** environ;

namespace gnmitarget::testing {
namespace {

std::string BinDir() {
  // The environment variable wins over the path compiled in, so the same test binary can be
  // pointed at another build.
  const char* dir = std::getenv("GNMI_BIN_DIR");
  return dir != nullptr ? dir : GNMI_BIN_DIR_DEFAULT;
}

// gnmi-target run as a process, its standard output and error on one pipe.
class Process {
 public:
  // Takes args by value because the program path is inserted in front and argv points into these
  // strings. If the pipe or the spawn fails, pid_ stays or becomes -1, which keeps the destructor
  // from signalling anything.
  explicit Process(std::vector<std::string> args) {
    args.insert(args.begin(), BinDir() + "/gnmi-target");
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to the same pipe, so FirstLine sees a listening line and an error message
    // alike.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // The pointers stay valid because args is not changed after this point and outlives the spawn
    // call.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end. While it held one, reading would block after the
    // child's exit instead of reaching end of file, and the check for a second output line would
    // hang.
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  // Covers tests that leave early through a failed ASSERT: a child not yet reaped is killed and
  // waited for, so no server or zombie process stays behind. After Wait pid_ is -1 and the kill is
  // skipped, since the system may have given the number to another process.
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) fclose(out_);
  }

  // Blocks until the child writes a line or its output ends. The newline is kept, at most 255
  // characters come back per call, and the next call goes on where this one stopped. End of output
  // gives an empty string.
  std::string FirstLine() {
    char line[256] = {};
    if (out_ == nullptr || fgets(line, sizeof line, out_) == nullptr) return "";
    return line;
  }

  // The exit status after SIGTERM; -1 when it did not exit normally.
  int Terminate() {
    kill(pid_, SIGTERM);
    return Wait();
  }

  // The exit status once it ends by itself; -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor neither signals nor waits for it again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

std::string WriteSecret(const std::string& name, const std::string& text, mode_t mode) {
  std::string path = ::testing::TempDir() + name;
  // The temporary stream is flushed and closed at the end of this statement, so the text is on
  // disk before the mode is set.
  std::ofstream(path) << text;
  // The mode is set explicitly because a new file's mode depends on the umask and an existing file
  // keeps its old one.
  chmod(path.c_str(), mode);
  return path;
}

TEST(BinaryTest, PrintsItsPortServesAndStopsOnSigterm) {
  std::string passwordFile = WriteSecret("gnmi-target-password", "s3cret\n", 0600);
  Process process({"--address", "127.0.0.1:0", "--username", "admin", "--password-file", passwordFile, "--prefixed"});
  std::string line = process.FirstLine();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  int port = std::stoi(line.substr(std::string("listening on 127.0.0.1:").size()));
  ASSERT_GT(port, 0);

  gnmi::Client client(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  base::Context ctx = base::Context::Background().WithTimeout(std::chrono::seconds(10));
  // The call without credentials must fail first, which shows that the success below is due to the
  // metadata.
  EXPECT_EQ(client.Get(ctx, GetOf("/interfaces/interface[name=*]/name")).error().code(), base::Code::kUnauthenticated);
  auto response = client.Get(ctx.WithOutgoingMetadata({{"username", "admin"}, {"password", "s3cret"}}),
                             GetOf("/interfaces/interface[name=*]/name"));
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->notification(0).update_size(), 6);
  // With --prefixed the part shared by the six name leaves moves into the notification's prefix.
  EXPECT_EQ(PathString({}, response->notification(0).prefix()), "/interfaces");
  EXPECT_EQ(process.Terminate(), 0);
}

// A command line it refuses ends at once with status 2 and one line naming
// the fault, never listening and never showing a secret.
TEST(BinaryTest, RefusesBadCommandLines) {
  std::string secret = WriteSecret("gnmi-target-secret", "s3cret\n", 0600);
  std::string shared = WriteSecret("gnmi-target-shared", "s3cret\n", 0640);
  std::string fifo = ::testing::TempDir() + "gnmi-target-fifo";
  // A FIFO left by an earlier run would make mkfifo fail with EEXIST.
  unlink(fifo.c_str());
  // Nothing ever opens this FIFO for writing, so as a --data source it delivers no input and must
  // run into the time limit named in its case.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Several cases sit just past a limit: 1000001 interfaces against 1000000, port 65536 against
  // 65535, three faulty devices out of two. The error text need only occur somewhere in the line,
  // so it holds just the part that tells the faults apart.
  const Case cases[] = {
      {{"--fault", "flaky"}, "--fault"},
      {{"--encodings", "xml"}, "unknown encoding \"xml\""},
      {{"--interfaces", "-3"}, "--interfaces"},
      {{"--interfaces", "1000001"}, "not in range 1 to 1000000"},
      {{"--address", "127.0.0.1:0", "--tls-key", CertPath("server-key.pem")}, "needs a TLS certificate"},
      {{"--address", "127.0.0.1"}, "needs HOST:PORT"},
      {{"--address", "127.0.0.1:"}, "the port must be a decimal number 0-65535"},
      {{"--address", "127.0.0.1:65536"}, "the port must be a decimal number 0-65535"},
      {{"--address", "127.0.0.1:-1"}, "the port must be a decimal number 0-65535"},
      {{"--address", "127.0.0.1:+80"}, "the port must be a decimal number 0-65535"},
      {{"--address", "::1:80"}, "needs HOST:PORT"},
      {{"--password-file", secret}, "--password-file requires --username"},
      {{"--username", "admin", "--password-file", shared}, "readable by group or others (mode 0640)"},
      {{"--token-file", shared}, "readable by group or others (mode 0640)"},
      {{"--username", "admin", "--password-file", "/dev/zero"}, "--password-file: read /dev/zero: first line longer"},
      {{"--token-file", "/dev/zero"}, "--token-file: read /dev/zero: first line longer"},
      // "--name=" is the empty value, never the next argument.
      {{"--username=", "--password-file", secret}, "a password needs a user name"},
      {{"--address=", "--fault", "silent"}, "address \"\": needs HOST:PORT"},
      {{"--username", "admin", "--password-file", ::testing::TempDir()}, "is a directory"},
      {{"--data", fifo}, "no input within 5s"},
      {{"--tls-cert", "/dev/zero", "--tls-key", "/dev/zero"}, "larger than 4194304 bytes"},
      {{"--pasword", "s3cret"}, "unexpected arguments"},
      {{"--faulty", "1"}, "--faulty requires --devices"},
      {{"--inventory-out", "inventory.toml"}, "--inventory-out requires --devices"},
      {{"--devices", "0"}, "--devices"},
      {{"--devices", "2", "--faulty", "3"}, "faulty devices must be 0 to the number of devices (2)"},
      {{"--devices", "2", "--data", "/dev/null"}, "not a data file's"},
      {{"--devices", "2", "--address", "127.0.0.1:0", "--inventory-out", ::testing::TempDir()}, "--inventory-out"},
  };
  for (const Case& c : cases) {
    Process process(c.args);
    // The line is read before waiting and is then shown with a wrong status or message.
    std::string line = process.FirstLine();
    EXPECT_EQ(process.Wait(), 2) << c.args[0] << " " << line;
    EXPECT_EQ(line.rfind("gnmi-target: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.error), std::string::npos) << line;
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    // The child has exited by now, so the pipe holds whatever else it printed, or end of file,
    // which reads as an empty string.
    EXPECT_EQ(process.FirstLine(), "") << "more than one line";
  }
}

TEST(BinaryTest, DevicesListenEachOnItsOwnPortAndTheInventoryReachesThem) {
  std::string passwordFile = WriteSecret("gnmi-target-fleet-password", "s3cret\n", 0600);
  std::string inventory = ::testing::TempDir() + "gnmi-target-inventory.toml";
  // Removes an inventory from an earlier run, which could otherwise be read in place of the new
  // one.
  unlink(inventory.c_str());
  Process process({"--address", "127.0.0.1:0", "--devices", "3", "--faulty", "1", "--inventory-out", inventory,
                   "--username", "admin", "--password-file", passwordFile});
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(process.FirstLine());
  // The inventory is complete once the devices' lines are out.
  std::ifstream file(inventory);
  std::string toml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Group 1 is the address, group 2 the device name and group 3 the optional silent mark. The last
  // group is unmatched for a device that answers.
  const std::regex form(R"(listening on (127\.0\.0\.1:\d+) \((device\d)(, silent)?\)\n)");
  for (int i = 1; i <= 3; ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i - 1], parts, form)) << lines[i - 1];
    EXPECT_EQ(parts[2], "device" + std::to_string(i));
    // With three devices and one faulty, the silent one is device3.
    EXPECT_EQ(parts[3].matched, i == 3) << lines[i - 1];
    // The table must carry the very address printed for this device, followed directly by the
    // credentials given on the command line.
    EXPECT_NE(toml.find("[targets." + parts[2].str() + "]\naddress = \"" + parts[1].str() +
                        "\"\nusername = \"admin\"\npassword-file = \"" + passwordFile + "\"\n"),
              std::string::npos)
        << toml;
    // A silent device would only let the Get below run into its deadline.
    if (parts[3].matched) continue;
    gnmi::Client client(grpc::CreateChannel(parts[1].str(), grpc::InsecureChannelCredentials()));
    base::Context ctx = base::Context::Background().WithTimeout(std::chrono::seconds(10)).WithOutgoingMetadata(
        {{"username", "admin"}, {"password", "s3cret"}});
    auto hostname = client.Get(ctx, GetOf("/system/state/hostname"));
    ASSERT_TRUE(hostname.ok()) << hostname.error().message();
    EXPECT_EQ(hostname->notification(0).update(0).val().string_val(), parts[2].str());
  }
  EXPECT_EQ(process.Terminate(), 0);

  // A single device is announced without a name in parentheses, so its line has the same form as
  // that of a plain target.
  Process one({"--address", "127.0.0.1:0", "--devices", "1"});
  std::string line = one.FirstLine();
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(listening on 127\.0\.0\.1:\d+\n)"))) << line;
  EXPECT_EQ(one.Terminate(), 0);
}

TEST(BinaryTest, VersionNamesItselfAndTheProtocol) {
  Process process({"--version"});
  // GNMI_VERSION is a string literal macro, joined with its neighbours at compile time.
  EXPECT_EQ(process.FirstLine(), "gnmi-target " GNMI_VERSION " (gNMI 0.7.0)\n");
  EXPECT_EQ(process.Wait(), 0);
}

// Uses the same 0640 mode that RefusesBadCommandLines expects to be refused; here the flag lets
// the server start.
TEST(BinaryTest, InsecureFileModeAcceptsSharedSecretFiles) {
  std::string shared = WriteSecret("gnmi-target-shared", "s3cret\n", 0640);
  Process process({"--address", "127.0.0.1:0", "--username", "admin", "--password-file", shared,
                   "--insecure-file-mode"});
  EXPECT_EQ(process.FirstLine().rfind("listening on 127.0.0.1:", 0), 0u);
  EXPECT_EQ(process.Terminate(), 0);
}

}  // namespace
}  // namespace gnmitarget::testing
