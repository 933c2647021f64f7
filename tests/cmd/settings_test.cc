/*
 * Tests how a gnmi command line, a set of environment variables and TOML files become one Command,
 * through ParseSettings, CheckAddress and ParseDuration. Most tests write their input files with
 * writeFile, call parse with arguments and a map standing in for the environment, and then look at
 * the resulting connection, the printed text or the exact error. Much of the weight is on errors:
 * they name the option, variable or file line at fault and leave secret values out. The tests
 * share one temporary folder, where files are written over by name and not removed, and one
 * process, whose state can outlast a test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/prctl.h>
#include <thread>

#include "cmd/gnmi/address.h"
#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/settings.h"

namespace probe {
namespace {

using namespace std::chrono_literals;

// A file readable by its owner only, as secret files must be.
std::string writeFile(const std::string& name, const std::string& content, mode_t mode = 0600) {
  // TempDir() already ends in a separator, so the name is appended as it is. Two tests using the
  // same name would write over each other's file, which is why the names differ from test to test.
  std::string path = ::testing::TempDir() + name;
  // The unnamed stream is destroyed at the end of this statement, so the content is flushed and
  // closed before the mode is set and before a caller reads it. The mode needs its own chmod: the
  // umask cuts the mode of a new file, and truncating an existing file keeps its old one.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  ::chmod(path.c_str(), mode);
  // The path is returned rather than the content, since the tests hand it on as an option value, a
  // variable or a line of another file.
  return path;
}

using Variables = std::map<std::string, std::string>;

// The process's own environment plays no part: only `variables` are set.
base::Result<Command> parse(std::vector<std::string> args, Variables variables = {}) {
  // ParseSettings takes the program's name as the first element, as in argv. It is added here so
  // that a test lists only what a user would type after it.
  args.insert(args.begin(), "gnmi");
  // The lookup answers nullopt for a name that is not in the map and "" for one set to nothing,
  // because the two differ: GNMI_USERNAME set to "" replaces the default user name, while an unset
  // one leaves it. The map is captured by value, so the lookup does not depend on the lifetime of
  // the parameter.
  return ParseSettings(args, [variables](const std::string& name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

// Reads from the start to the end in binary mode, so line ends are compared byte for byte. A file
// that cannot be opened gives an empty string, which a caller sees as a content mismatch rather
// than as an error.
std::string fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The password is the one thing given, because the default user name "admin" cannot go without
// one. The rest shows the values a user gets by typing nothing else.
TEST(SettingsTest, DefaultsAreThePlainProbe) {
  auto command = parse({"--password", "pw"});
  ASSERT_TRUE(command.ok()) << command.error().message();
  const Connection& s = command->connection;
  // With no subcommand on the command line the name is still filled in, and the subcommand pointer
  // checked at the end is set too, so a caller need not handle a missing one.
  EXPECT_EQ(command->name, "probe");
  EXPECT_EQ(s.address, "localhost:9339");
  EXPECT_EQ(s.username, "admin");
  EXPECT_EQ(s.password, "pw");
  EXPECT_FALSE(s.tls);
  EXPECT_TRUE(s.caFile.empty() && s.certFile.empty() && s.keyFile.empty() && s.token.empty());
  EXPECT_TRUE(s.compression.empty());
  EXPECT_FALSE(s.timeout);  // the call's own default applies (CallContext)
  EXPECT_FALSE(s.encoding);
  EXPECT_FALSE(command->print);
  ASSERT_NE(command->subcommand, nullptr);
}

TEST(SettingsTest, SecretsComeFromTheFirstLineOfTheirFilesAndPemFilesAreReadOnce) {
  // Both the carriage return and the second line must go: "s3cret\r\nsecond line\n" becomes
  // "s3cret". A file saved with Windows line ends would otherwise give a password with an
  // invisible last character.
  std::string password = writeFile("password", "s3cret\r\nsecond line\n");
  std::string token = writeFile("token", "tok-123\n");
  // Mode 0644 is deliberate. A CA certificate is no secret, so it is accepted without
  // --insecure-file-mode, unlike a password or token file with the same mode.
  std::string ca = writeFile("ca.pem", "-----BEGIN CERTIFICATE-----\n", 0644);
  auto command = parse({"--address", "10.0.0.1:6030", "--username", "", "--password-file", password, "--token-file",
                        token, "--ca-file", ca, "--compression", "gzip", "--timeout", "1m30s", "--encoding",
                        "json_ietf"});
  ASSERT_TRUE(command.ok()) << command.error().message();
  const Connection& s = command->connection;
  EXPECT_EQ(s.address, "10.0.0.1:6030");
  EXPECT_EQ(s.username, "");
  EXPECT_EQ(s.password, "s3cret");
  EXPECT_EQ(s.token, "tok-123");
  // The toolkit opens an in-memory copy: a pipe would not give its bytes twice.
  EXPECT_TRUE(s.caFile.starts_with("/proc/self/fd/")) << s.caFile;
  // Read after parse has returned, so the descriptor behind the path must still be open while the
  // command is alive. The whole file is expected here, final newline included, and not just its
  // first line as for a secret.
  EXPECT_EQ(fileContent(s.caFile), "-----BEGIN CERTIFICATE-----\n");
  EXPECT_EQ(s.compression, "gzip");
  // 1m30s is 60 + 30 = 90 seconds: the parts of a duration add up.
  EXPECT_EQ(s.timeout, std::chrono::seconds(90));
  EXPECT_EQ(s.encoding, gnmi::JSON_IETF);
}

// "--name=" is an empty value, never the next argument: each option followed
// by --tls still sees --tls as the flag it is.
TEST(SettingsTest, AnEmptyValueAfterEqualsIsEmpty) {
  struct Case {
    std::string option;
    std::string expected;  // a part of the error, or "" when the empty value is valid
  };
  const Case cases[] = {
      {"--username", ""},
      {"--compression", ""},
      {"--password", "--password: the password is empty"},
      {"--address", "--address:"},
      {"--password-file", "--password-file: no file named"},
      {"--token-file", "--token-file: no file named"},
      {"--timeout", "--timeout: invalid duration"},
      {"--encoding", "--encoding: must be one of"},
      {"--ca-file", ""},
      {"--cert-file", ""},
      {"--key-file", ""},
      {"--config", "--config: no file named"},
  };
  // Each option is followed by --tls, so a parser that took the next argument as the missing value
  // would lose the flag. The rows that succeed prove this through connection.tls, the others
  // through the wording of their error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> args = {c.option + "=", "--tls"};
    // A password is needed for the valid rows to succeed, and it goes in front so that --tls stays
    // right behind the option under test. It is left out for the two password options, since
    // --password and --password-file exclude each other and the row would fail for that reason
    // instead.
    if (c.option != "--password" && c.option != "--password-file") args.insert(args.begin(), "--password=pw");
    auto command = parse(args);
    if (c.expected.empty()) {
      ASSERT_TRUE(command.ok()) << command.error().message();
      EXPECT_TRUE(command->connection.tls);
    } else {
      ASSERT_FALSE(command.ok());
      EXPECT_NE(command.error().message().find(c.expected), std::string::npos) << command.error().message();
    }
  }
  // The table checks only that an empty user name is accepted. This checks that the value really
  // is empty and has not fallen back to "admin".
  auto empty = parse({"--password=pw", "--username=", "--tls"});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->connection.username, "");
}

// An empty user name sends no credentials, so no password is asked for: a
// device that wants a bearer token only is reached with --username '' and
// --token-file.
TEST(SettingsTest, NoUserNameNeedsNoPassword) {
  auto tokenOnly = parse({"--username", "", "--token-file", writeFile("token-only", "tok\n")});
  ASSERT_TRUE(tokenOnly.ok()) << tokenOnly.error().message();
  EXPECT_EQ(tokenOnly->connection.password, "");
  EXPECT_EQ(tokenOnly->connection.token, "tok");
  // No user, no token and no certificate is a valid request too: the call is simply made without
  // credentials.
  auto nothing = parse({"--username="});
  ASSERT_TRUE(nothing.ok()) << nothing.error().message();
  EXPECT_EQ(nothing->connection.password, "");
}

TEST(SettingsTest, BadCommandLinesAreOneLineThatRepeatsNoValue) {
  // Nothing creates this path, so opening it fails. The tests share the folder, so no other test
  // may use this name.
  const std::string missing = ::testing::TempDir() + "does-not-exist";
  // Stands where a user may have typed a secret by mistake: after a misspelt option, as a stray
  // word, or as the value of another option. The loop looks for it in the error of each row.
  const std::string secretLike = "S3cret-Value";
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // a part of the error text
  };
  // The rows reading /dev/zero get endless bytes with no newline, so they end only because reading
  // is bounded, for a whole file (--ca-file) as well as for a first line (--password-file). "/"
  // can be opened but not read, which shows that errors from reading are reported apart from
  // errors from opening.
  const Case cases[] = {
      {{}, "a password is required"},
      {{"--username", "bob"}, "a password is required"},
      {{"--password-file", missing}, "--password-file: open"},
      {{"--password", "pw", "--bogus"}, "unknown option --bogus"},
      {{"--pasword", secretLike}, "unknown option --pasword (see --help)"},
      {{"--pasword=" + secretLike}, "unknown option --pasword (see --help)"},
      {{"--password", "pw", secretLike}, "unexpected argument (see --help)"},
      {{"--password", "pw", "--password-file", "x"}, "excludes"},
      {{"--password", "pw", "--timeout", secretLike}, "--timeout: invalid duration"},
      {{"--password", "pw", "--timeout", "-5s"}, "--timeout: invalid duration"},
      {{"--password", "pw", "--timeout", ""}, "--timeout: invalid duration"},
      {{"--password", "pw", "--compression", "GZIP"}, "--compression: only \"gzip\""},
      {{"--password", "pw", "--key-file", "k.pem"}, "--key-file needs --cert-file"},
      {{"--password", "pw", "--cert-file", "c.pem"}, "--cert-file needs --key-file"},
      {{"--password", "pw", "--encoding", "PROTO"}, "--encoding: must be one of"},
      {{"--password", "pw", "get", "--type", "everything"}, "--type: must be one of"},
      {{"--password", "pw", "capabilities", "--max-message-size", "4KB"}, "--max-message-size: must be"},
      {{"--password", "pw", "collect", "--stream-mode", "on_change", "/interfaces"}, "--stream-mode: must be one of"},
      {{"--password", "pw", "--ca-file", "/"}, "--ca-file: read /: is a directory"},
      {{"--password", "pw", "--ca-file", missing}, "--ca-file: open"},
      {{"--password", "pw", "--ca-file", "/dev/zero"}, "larger than"},
      {{"--password-file", "/dev/zero"}, "--password-file: read /dev/zero: first line longer than"},
      {{"--password-file", "/"}, "--password-file: read /: is a directory"},
  };
  // Each message must hold the expected part, stay on one line and leave out the secret-like
  // value. The last two checks run for the rows without such a value too, so a new row gets them
  // for free.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto command = parse(c.args);
    ASSERT_FALSE(command.ok());
    const std::string& text = command.error().message();
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find(secretLike), std::string::npos) << text;
  }
}

// A value an option cannot use is shown with the option's name, quoted, for
// the command's options and a subcommand's alike, wherever the option stands.
TEST(SettingsTest, ValuesAnOptionCannotUseAreNamedWithTheOption) {
  // The whole message is compared, not a part of it. The value "1\n" must appear with its newline
  // written as a backslash and an n, which keeps the error on one line. The row "--depth two
  // schema" puts the option before the subcommand it belongs to and expects the same wording.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--password", "pw", "--parallel", "0"}, "--parallel: invalid value \"0\" (see --help)"},
      {{"--password", "pw", "--parallel=many"}, "--parallel: invalid value \"many\" (see --help)"},
      {{"schema", "--depth", "-1"}, "--depth: invalid value \"-1\" (see --help)"},
      {{"--depth", "two", "schema"}, "--depth: invalid value \"two\" (see --help)"},
      {{"schema", "--depth", "1\n"}, "--depth: invalid value \"1\\n\" (see --help)"},
      {{"--password", "pw", "subscribe", "--nats-replicas", "9", "/interfaces"},
       "--nats-replicas: invalid value \"9\" (see --help)"},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto command = parse(args);
    ASSERT_FALSE(command.ok());
    // The code is checked besides the text, so that callers can tell a usage error without reading
    // the message.
    EXPECT_EQ(command.error().code(), base::Code::kInvalidArgument);
    EXPECT_EQ(command.error().message(), expected);
  }
}

// gRPC aborts on metadata bytes outside printable ASCII: refused up front,
// naming the setting and not showing it.
TEST(SettingsTest, SecretsThatMetadataCannotCarryAreRefused) {
  // In order: two bytes of UTF-8, a tab, a NUL, a DEL and a carriage return inside the text. The
  // NUL needs the explicit length 3, since a string built from the bare literal would stop after
  // "a". The carriage return stands between letters, so it is not part of a line end that reading
  // a secret's first line would strip.
  const std::string values[] = {"p\xc3\xa4ssword", std::string("a\tb"), std::string("a\0b", 3), "a\x7f", "a\rb"};
  for (const std::string& value : values) {
    SCOPED_TRACE(::testing::PrintToString(value));
    struct Source {
      std::vector<std::string> args;
      std::string option;
    };
    // The same value arrives through two options and two files. In the files a newline follows it,
    // so the first line is exactly the value and the refusal is not caused by the line end. The
    // user name is included because it travels as metadata like the secrets.
    const Source sources[] = {
        {{"--password", value}, "--password"},
        {{"--password-file", writeFile("bad-password", value + "\n")}, "--password-file"},
        {{"--password", "pw", "--username", value}, "--username"},
        {{"--password", "pw", "--token-file", writeFile("bad-token", value + "\n")}, "--token-file"},
    };
    for (const Source& source : sources) {
      auto command = parse(source.args);
      ASSERT_FALSE(command.ok()) << source.option;
      // Comparing the full text also proves that the refused value is not part of it.
      EXPECT_EQ(command.error().message(),
                source.option + ": holds a character that call metadata cannot carry (printable ASCII only)");
    }
  }
}

TEST(SettingsTest, SecretFilesReadableByOthersNeedInsecureFileMode) {
  // The file is valid apart from its mode, so the mode alone decides between the refusals and the
  // success below.
  std::string open = writeFile("open-password", "pw\n", 0644);
  auto refused = parse({"--password-file", open});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("readable by group or others (mode 0644)"), std::string::npos)
      << refused.error().message();
  auto tokenRefused = parse({"--password", "pw", "--token-file", open});
  ASSERT_FALSE(tokenRefused.ok());
  EXPECT_NE(tokenRefused.error().message().find("--token-file:"), std::string::npos);

  // One flag covers both files, and it stands last although the files are named before it. File
  // checks therefore cannot run while the options are still being collected.
  auto accepted = parse({"--password-file", open, "--token-file", open, "--insecure-file-mode"});
  ASSERT_TRUE(accepted.ok()) << accepted.error().message();
  EXPECT_EQ(accepted->connection.password, "pw");
  EXPECT_EQ(accepted->connection.token, "pw");
}

TEST(SettingsTest, AFifoNobodyWritesEndsWithinTheInputBound) {
  // The path is unlinked before the pipe is made, because mkfifo fails with EEXIST on a name left
  // by an earlier run.
  const std::string fifo = ::testing::TempDir() + "silent-fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto begin = std::chrono::steady_clock::now();
  // No writer ever opens this pipe. A plain blocking open for reading would wait for one without
  // end, so parse returning at all is part of what is tested.
  auto command = parse({"--password-file", fifo});
  ASSERT_FALSE(command.ok());
  EXPECT_NE(command.error().message().find("no input within"), std::string::npos) << command.error().message();
  // A generous ceiling rather than the bound itself: it catches a wait that does not end in
  // reasonable time without failing on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);
}

// A process with the value 0 writes no core dump, and other unprivileged processes cannot attach
// to it, so the secret does not leave memory that way. The setting belongs to the process and not
// to the command: it stays in force for tests that run later in the same process.
TEST(SettingsTest, ReadingASecretMakesTheProcessNonDumpable) {
  auto command = parse({"--password-file", writeFile("dumpable-password", "pw\n")});
  ASSERT_TRUE(command.ok()) << command.error().message();
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
}

// Defaults < configuration file < environment < command line, setting by setting.
TEST(SettingsTest, PrecedenceOfTheFourSources) {
  const std::string password = writeFile("source-password", "from-file\n");
  // The key is written password_file here and password-file in the file under the home folder
  // below, so both spellings are covered. Every value in this file differs from its default, which
  // lets the cases tell where a value came from.
  const std::string config = writeFile("config.toml", "address = \"file:1\"\ntls = true\ntimeout = \"7s\"\n"
                                                      "password_file = \"" + password + "\"\nencoding = \"json\"\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Variables variables;
    std::string address;
    bool tls;
    // 0s stands for a timeout that no source has set. The loop maps a missing value to it with
    // value_or, so a case here cannot tell an absent timeout from a zero one.
    std::chrono::nanoseconds timeout;
    std::string password;
  };
  // Settings are merged one by one, not source by source. In "command line over both", the address
  // is cli:4 and the timeout 1s from the arguments, while tls is still true from the file, as
  // neither the environment nor the command line mentions it. GNMI_PASSWORD_FILE names a path that
  // cannot be opened, yet the case succeeds because --password outranks it. Only the case with
  // HOME set finds a default file; the others pass no HOME.
  const Case cases[] = {
      {"defaults", {"--password", "cli"}, {}, "localhost:9339", false, 0s, "cli"},
      {"file", {"--config", config}, {}, "file:1", true, 7s, "from-file"},
      {"file found at home", {}, {{"HOME", ::testing::TempDir() + "home"}}, "home:2", false, 0s, "from-file"},
      {"environment over file",
       {"--config", config},
       {{"GNMI_ADDRESS", "env:3"}, {"GNMI_TLS", "false"}, {"GNMI_TIMEOUT", "9s"}},
       "env:3", false, 9s, "from-file"},
      {"command line over both",
       {"--config", config, "--address", "cli:4", "--timeout", "1s", "--password", "cli"},
       {{"GNMI_ADDRESS", "env:3"}, {"GNMI_PASSWORD_FILE", "/nonexistent"}},
       "cli:4", true, 1s, "cli"},
      {"an empty variable is an empty value", {"--password", "cli"}, {{"GNMI_USERNAME", ""}, {"GNMI_ADDRESS", "env:5"}},
       "env:5", false, 0s, "cli"},
  };
  // Written after the table but before the loop, which is enough: the table holds only the path of
  // the home folder. No mode is set here, so the case relies on a umask such as 022 that takes
  // write permission from group and others; a configuration they may write is refused.
  const std::string home = ::testing::TempDir() + "home/.config/gnmi";
  std::filesystem::create_directories(home);
  std::ofstream(home + "/config.toml", std::ios::trunc) << "address = \"home:2\"\npassword-file = \"" << password << "\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto command = parse(c.args, c.variables);
    ASSERT_TRUE(command.ok()) << command.error().message();
    EXPECT_EQ(command->connection.address, c.address);
    EXPECT_EQ(command->connection.tls, c.tls);
    EXPECT_EQ(command->connection.timeout.value_or(0s), c.timeout);
    EXPECT_EQ(command->connection.password, c.password);
  }
  // The table does not compare user names, so the empty variable is checked here: it counts as set
  // and replaces "admin".
  auto empty = parse({"--password", "cli"}, {{"GNMI_USERNAME", ""}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->connection.username, "");

  // --encoding from a file reaches the subcommands that ask for an encoding only.
  auto probe = parse({"--config", config});
  ASSERT_TRUE(probe.ok()) << probe.error().message();
  EXPECT_EQ(probe->connection.encoding, gnmi::JSON);
  auto capabilities = parse({"capabilities", "--config", config});
  ASSERT_TRUE(capabilities.ok()) << capabilities.error().message();
  EXPECT_EQ(capabilities->name, "capabilities");
}

TEST(SettingsTest, SourcesNeverHoldASecret) {
  const std::string withPassword = writeFile("password.toml", "password = \"S3cret-Value\"\n");
  const std::string withToken = writeFile("token.toml", "token = \"S3cret-Value\"\n");
  // The key is misspelt on purpose. It must be an error and not be skipped, or a typing mistake
  // would silently leave the default address in use.
  const std::string unknown = writeFile("unknown.toml", "adress = \"x:1\"\n");
  const std::string sections = writeFile("sections.toml", "[get]\nformat = \"json\"\n");
  const std::string unclosed = writeFile("unclosed.toml", "address = \"10.0.0.1:9339\n");
  const std::string missing = ::testing::TempDir() + "no-such.toml";
  struct Case {
    std::vector<std::string> args;
    Variables variables;
    std::string expected;
  };
  // The first two rows give a password file on the command line as well, so a secret in the
  // environment is refused even when a higher source would win. For --config /dev/zero,
  // --insecure-file-mode takes the file mode out of the question, leaving the size bound to end
  // the read.
  const Case cases[] = {
      {{"--password-file", "x"}, {{"GNMI_PASSWORD", "S3cret-Value"}}, "GNMI_PASSWORD: the environment may name a file"},
      {{"--password-file", "x"}, {{"GNMI_TOKEN", "S3cret-Value"}}, "GNMI_TOKEN: the environment may name a file"},
      {{"--config", withPassword}, {}, "the key password would hold the secret itself; name a file with password-file"},
      {{"--config", withToken}, {}, "the key token would hold the secret itself"},
      {{"--config", unknown}, {}, "unknown.toml:1: unknown key (see --help)"},
      {{"--config", sections}, {}, "sections.toml:1: only [targets.NAME] tables are supported"},
      {{"--config", unclosed, "--password", "pw"}, {}, "unclosed.toml:1: a string without its closing quote"},
      {{"--config", missing}, {}, "--config: open"},
      {{"--config", "/dev/zero", "--insecure-file-mode"}, {}, "--config: read /dev/zero: larger than"},
      {{"--password", "pw"}, {{"GNMI_TLS", "maybe"}}, "GNMI_TLS: must be true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto command = parse(c.args, c.variables);
    ASSERT_FALSE(command.ok());
    EXPECT_NE(command.error().message().find(c.expected), std::string::npos) << command.error().message();
    // Checked for each row, including those whose input holds no such text, so a secret added to
    // another row later is covered at once.
    EXPECT_EQ(command.error().message().find("S3cret-Value"), std::string::npos) << command.error().message();
  }
}

TEST(SettingsTest, HelpAndVersionArePrinted) {
  // No password is given in this test: a request for help or the version is answered before
  // credentials are asked for. The text comes back in print, and a normal command leaves print
  // unset.
  auto help = parse({"--help"});
  ASSERT_TRUE(help.ok());
  ASSERT_TRUE(help->print);
  EXPECT_NE(help->print->find("--password-file"), std::string::npos);
  EXPECT_NE(help->print->find("at most 100000h"), std::string::npos);
  EXPECT_NE(help->print->find("[env GNMI_ADDRESS, config address]"), std::string::npos);
  EXPECT_NE(help->print->find("lowest precedence first"), std::string::npos);
  // A subcommand's help lists the connection options after its own, but not
  // the footer about brackets of the program's help.
  for (const char* name : {"probe", "capabilities", "cap", "get", "subscribe", "sub"}) {
    for (std::vector<std::string> args : {std::vector<std::string>{name, "--help"}, {"help", name}}) {
      auto sub = parse(args);
      ASSERT_TRUE(sub.ok() && sub->print) << name;
      EXPECT_EQ(sub->print->find("in brackets above"), std::string::npos) << *sub->print;
      EXPECT_NE(sub->print->find("Connection options"), std::string::npos) << *sub->print;
      EXPECT_NE(sub->print->find("--password-file"), std::string::npos) << *sub->print;
      // --version belongs to the program and not to a subcommand, so it must not turn up among the
      // connection options that are appended.
      EXPECT_EQ(sub->print->find("--version"), std::string::npos) << *sub->print;
    }
  }
  auto helpWord = parse({"help"});
  ASSERT_TRUE(helpWord.ok() && helpWord->print);
  EXPECT_EQ(*helpWord->print, *help->print);
  auto version = parse({"--version"});
  ASSERT_TRUE(version.ok());
  ASSERT_TRUE(version->print);
  auto versionWord = parse({"version"});
  ASSERT_TRUE(versionWord.ok() && versionWord->print);
  EXPECT_EQ(*versionWord->print, *version->print);
  // Searching backwards from position 0 can match only at position 0, so this tests that the text
  // starts with "gnmi ".
  EXPECT_EQ(version->print->rfind("gnmi ", 0), 0u);
  EXPECT_NE(version->print->find(" (gNMI 0.7.0)\n"), std::string::npos) << *version->print;
  // Built from a git checkout, it names the revision.
  const char* source = std::getenv("GNMI_SOURCE_DIR");
  // Unlike parse, this reads the real environment of the test process, so the check is left out
  // unless the build or the caller sets the variable. Testing for existence, not for a folder,
  // also suits a git worktree, where .git is a file.
  if (source != nullptr && std::filesystem::exists(std::string(source) + "/.git")) {
    // The revision must be the last line: exactly 12 lower-case hex digits, then optionally the
    // note about uncommitted changes, then the newline that ends the text.
    EXPECT_TRUE(std::regex_search(*version->print,
                                  std::regex(R"(\nbuilt from git revision [0-9a-f]{12}( with uncommitted changes)?\n$)")))
        << *version->print;
  }
}

TEST(SettingsTest, AddressesTable) {
  for (const char* good : {"localhost:9339", "10.0.0.1:1", "[::1]:9339", "host:65535", "tcp://10.0.0.1:6030", "[fe80::1%eth0]:9339", "my_host.example-1.net:1",
                           "unix:///run/gnmi.sock", "unix:relative.sock"}) {
    // An Error is true when it holds an error, so false means that the address is accepted.
    EXPECT_FALSE(CheckAddress("--address", good)) << good;
  }
  // Ports run from 1 to 65535. The larger and negative numbers guard against wrapping into 16
  // bits: 99999 - 65536 and 65536 - 31073 both give 34463, which would look like a valid port.
  // "0080000" is 80000 and too large despite its leading zeros. "::1:9339" lacks the brackets that
  // separate an IPv6 address from its port, and the escape sequence would be acted on by a
  // terminal that printed it.
  for (const char* bad : {"localhost", "localhost:", "host:0", "host:65536", "host:99999", "host:-1", "host:-31073",
                          "host:+80", "host:80x", ":9339", "::1:9339", "[::1:9339", "[]:9339", "unix:", "host:0080000",
                          "\"10.0.0.1:9339", "my host:9339", "host\x1b]0;x\a:9339", "[::1\"]:9339"}) {
    base::Error err = CheckAddress("--address", bad);
    ASSERT_TRUE(err) << bad;
    // The first argument of CheckAddress is the name to blame, and it must open the message.
    EXPECT_TRUE(err.message().starts_with("--address: ")) << err.message();
  }
}

TEST(SettingsTest, DurationsTable) {
  // A number without a unit is in seconds, and 100000h is itself still allowed. In the last row
  // the fraction is 1e-22 of an hour, about 3.6e-10 ns, so it is dropped and exactly 1h remains.
  const std::pair<std::string, std::chrono::nanoseconds> cases[] = {
      {"500ms", 500ms}, {"10s", 10s},   {"2h", 2h},          {"1m30s", 90s},
      {"3", 3s},        {"1.5s", 1500ms}, {"100000h", 100000h}, {".5s", 500ms},
      // Exact to the nanosecond, where a binary fraction would round down.
      {"0.29s", 290ms}, {"4.000000001s", 4s + 1ns}, {"99999h59m59.999999999s", 100000h - 1ns},
      {"1.0000000000000000000001h", 1h},
  };
  for (const auto& [text, expected] : cases) {
    auto duration = ParseDuration(text);
    ASSERT_TRUE(duration.ok()) << text;
    EXPECT_EQ(*duration, expected) << text;
  }
  // "1s5" fails because a number may go without a unit only when it stands alone. 100000h1ns is
  // one nanosecond over the limit. Each 2000000h is 7.2e18 ns and fits a signed 64-bit count, but
  // three of them make 2.16e19, past its maximum of about 9.22e18: the sum has to be refused, not
  // wrapped. "0s" is refused here although parse accepts "--timeout 0", as
  // DeadlinesOfUnaryCallsAndStreams shows.
  for (const char* bad : {"", "s", "10x", "5 s", "0s", "1s5", "1.5.5s", ".s", "100001h", "100000h1ns", "2100000h",
                          "2000000h2000000h2000000h", "99999999999999999999999s", "-1s"}) {
    EXPECT_FALSE(ParseDuration(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace probe

namespace probe {
namespace {

using namespace std::chrono_literals;

// A password file named as the configuration, or a key that is no setting:
// the error names the file and line, never the text it could not use.
TEST(SettingsSourcesTest, ConfigurationErrorsNameTheLineNeverTheText) {
  // The secret is planted in three places: as the only line of a file, as a key and as a value in
  // a target's table. writeFile and parse are within reach because an unnamed namespace opened
  // again in the same source file is the same namespace.
  const std::string secret = "S3cretPW-xyz";
  const std::string passwordFile = writeFile("config-is-password", secret + "\n");
  const std::string unknownKey = writeFile("unknown-key.toml", "address = \"a:1\"\n" + secret + " = \"x\"\n");
  const std::string repeated = writeFile("repeated.toml", "address = \"a:1\"\n\naddress = \"b:2\"\n");
  const std::string targetSecret = writeFile("target-secret.toml", "[targets.a]\npassword = \"" + secret + "\"\n");
  const std::string wrongKind = writeFile("wrong-kind.toml", "tls = \"yes\"\n");
  const std::pair<std::string, std::string> cases[] = {
      {passwordFile, "--config: " + passwordFile + ":1: not a key = value line"},
      {unknownKey, "--config: " + unknownKey + ":2: unknown key (see --help)"},
      {repeated, "--config: " + repeated + ":3: a key repeated (first on line 1)"},
      {targetSecret, "--config: " + targetSecret + ":2: the key password would hold the secret itself"},
      {wrongKind, "--config: " + wrongKind + ":1: tls: must be true or false"},
  };
  // A password is supplied in each run, so a missing one cannot be the cause of the failure. The
  // message is compared from its start only, and the search for the secret then covers the rest of
  // it.
  for (const auto& [file, expected] : cases) {
    auto command = parse({"--config", file, "--password", "pw"});
    ASSERT_FALSE(command.ok()) << file;
    EXPECT_TRUE(command.error().message().starts_with(expected)) << command.error().message();
    EXPECT_EQ(command.error().message().find(secret), std::string::npos) << command.error().message();
  }
}

TEST(SettingsSourcesTest, SettingErrorsNameTheirSource) {
  const std::string config = writeFile("bad-timeout.toml", "# lab\naddress = \"a:1\"\ntimeout = \"soon\"\n");
  const std::string badAddress = writeFile("bad-address.toml", "address = \"soon\"\n");
  struct Case {
    std::vector<std::string> args;
    Variables variables;
    std::string expected;
  };
  // "soon" is invalid wherever it is used, so only the source changes. A variable is named by
  // itself, while a file setting is named by option, path, line and key, such as "--config:
  // PATH:3: timeout:".
  const Case cases[] = {
      {{}, {{"GNMI_TIMEOUT", "soon"}}, "GNMI_TIMEOUT: invalid duration"},
      {{"--config", config}, {}, "--config: " + config + ":3: timeout: invalid duration"},
      {{"--config", badAddress}, {}, "--config: " + badAddress + ":1: address: no port"},
      {{}, {{"GNMI_COMPRESSION", "soon"}}, "GNMI_COMPRESSION: only \"gzip\" or \"none\""},
      {{}, {{"GNMI_PASSWORD_FILE", "/nonexistent/soon"}}, "GNMI_PASSWORD_FILE: open /nonexistent/soon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> args = c.args;
    // The password keeps the other rows from failing for lack of one. It must not be added when
    // GNMI_PASSWORD_FILE is under test: the command line outranks the environment, so the bad path
    // would not be reported.
    if (c.variables.count("GNMI_PASSWORD_FILE") == 0) args.insert(args.end(), {"--password", "pw"});
    auto command = parse(args, c.variables);
    ASSERT_FALSE(command.ok());
    EXPECT_TRUE(command.error().message().starts_with(c.expected)) << command.error().message();
  }
}

// Who may change the configuration decides where the password goes.
TEST(SettingsSourcesTest, ConfigurationFilesOthersMayChangeAreRefused) {
  const std::string password = writeFile("mode-password", "pw\n");
  const std::string body = "password-file = \"" + password + "\"\n";
  // The same content is used for each file in this test, so a refusal can come only from the mode,
  // the folder or the owner.
  const std::string open = writeFile("open.toml", body, 0666);
  auto refused = parse({"--config", open});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "--config: " + open + ": may be written by group or others (mode 0666; --insecure-file-mode accepts it)");
  EXPECT_TRUE(parse({"--config", open, "--insecure-file-mode"}).ok());

  // The folder of the default file too.
  const std::string home = ::testing::TempDir() + "open-home";
  // The modes are set explicitly afterwards, since the umask would cut 0777. The file itself gets
  // 0600, which leaves its folder as the only reason to refuse: whoever may write to a folder can
  // replace the files in it.
  std::filesystem::create_directories(home + "/.config/gnmi");
  std::ofstream(home + "/.config/gnmi/config.toml", std::ios::trunc) << body;
  ::chmod((home + "/.config/gnmi/config.toml").c_str(), 0600);
  ::chmod((home + "/.config/gnmi").c_str(), 0777);
  // No --config is given, so the default file is found through HOME.
  auto folder = parse({}, {{"HOME", home}});
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().message().find("/.config/gnmi: its folder may be written by group or others (mode 0777"),
            std::string::npos)
      << folder.error().message();
  ::chmod((home + "/.config/gnmi").c_str(), 0700);
  // Nothing but the folder's mode has changed since the refusal, which shows that it was the
  // cause.
  auto accepted = parse({}, {{"HOME", home}});
  ASSERT_TRUE(accepted.ok()) << accepted.error().message();
  EXPECT_EQ(accepted->connection.password, "pw");

  const std::string foreign = writeFile("foreign.toml", body);
  // Without the right to change owners chown fails and this part is skipped, so it runs only in a
  // privileged test run. The file keeps its mode 0600, so the refusal below is about the owner and
  // not about permissions.
  if (::chown(foreign.c_str(), 65534, 65534) == 0) {  // only root may give a file away
    auto owned = parse({"--config", foreign});
    ASSERT_FALSE(owned.ok());
    EXPECT_NE(owned.error().message().find("is owned by another user"), std::string::npos);
  }
}

TEST(SettingsSourcesTest, HomeInFileSettingsAndTheNoneValues) {
  // Passed in as HOME through the variables below, so "~" has to be expanded from the lookup given
  // to ParseSettings and not from the tester's real home folder.
  const std::string home = ::testing::TempDir() + "tilde-home";
  std::filesystem::create_directories(home);
  std::ofstream(home + "/pw", std::ios::trunc) << "from-home\n";
  ::chmod((home + "/pw").c_str(), 0600);
  // The timeout is a bare number here, while other tests write it as a quoted duration; both forms
  // are valid in a file.
  const std::string config = writeFile("tilde.toml", "password-file = \"~/pw\"\ncompression = \"none\"\ntimeout = 0\n");
  auto command = parse({"--config", config}, {{"HOME", home}});
  ASSERT_TRUE(command.ok()) << command.error().message();
  EXPECT_EQ(command->connection.password, "from-home");
  // "none" is stored as the empty string, the same as the default. It gives a higher source a way
  // to switch off a compression chosen by a lower one.
  EXPECT_EQ(command->connection.compression, "");
  // The comparison holds only when the optional has a value, so a zero timeout is kept as an
  // explicit choice and is not the same as an unset one.
  EXPECT_EQ(command->connection.timeout, 0ns);
}

TEST(SettingsSourcesTest, DeadlinesOfUnaryCallsAndStreams) {
  // Returns the time left until the deadline of a call made with these arguments, or nullopt when
  // the call has none. EXPECT_TRUE is used because the ASSERT macros return without a value and
  // cannot be used in a lambda that returns one.
  auto deadline = [](const std::vector<std::string>& args, CallKind kind) -> std::optional<std::chrono::nanoseconds> {
    auto command = parse(args);
    EXPECT_TRUE(command.ok()) << command.error().message();
    auto config = ToolkitConfig(command->connection);
    auto at = CallContext(command->connection, config, kind).Deadline();
    if (!at) return std::nullopt;
    return *at - base::Context::Clock::now();
  };
  // With no --timeout a unary call gets 10 seconds. Some time passes between making the context
  // and reading the clock, so what is left is at most 10s, and the lower limit of 9s allows for a
  // slow machine.
  auto unary = deadline({"--username="}, CallKind::kUnary);
  ASSERT_TRUE(unary);
  EXPECT_GT(*unary, 9s);
  EXPECT_LE(*unary, 10s);
  // A stream has no deadline of its own, as it may run for as long as the user wants. The next
  // line shows that an explicit 0 removes the deadline of a unary call as well.
  EXPECT_FALSE(deadline({"--username="}, CallKind::kStream));
  EXPECT_FALSE(deadline({"--username=", "--timeout", "0"}, CallKind::kUnary));
  // A timeout that was asked for does apply to a stream: only the default differs between the two
  // kinds of call.
  auto stream = deadline({"--username=", "--timeout", "2s"}, CallKind::kStream);
  ASSERT_TRUE(stream);
  EXPECT_GT(*stream, 1s);
}

TEST(SettingsSourcesTest, CredentialsFollowWhatWasGiven) {
  const std::string token = writeFile("follow-token", "tok\n");
  // Used as both certificate and key although it holds just a header line, so parsing the settings
  // reads the files without checking that they are valid PEM.
  const std::string pem = writeFile("follow.pem", "-----BEGIN CERTIFICATE-----\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string username;  // sent; "" for none
  };
  // The default "admin" is used only together with a password. A token or a client certificate
  // alone identifies the caller, so no user name is sent and no password is asked for. A name
  // given with -u is kept next to a token when a password comes with it.
  const Case cases[] = {
      {"a password", {"--password", "pw"}, "admin"},
      {"a token alone", {"--token-file", token}, ""},
      {"a client certificate alone", {"--cert-file", pem, "--key-file", pem}, ""},
      {"a token and a password", {"--token-file", token, "--password", "pw", "-u", "bob"}, "bob"},
  };
  for (const Case& c : cases) {
    auto command = parse(c.args);
    ASSERT_TRUE(command.ok()) << c.name << ": " << command.error().message();
    EXPECT_EQ(command->connection.username, c.username) << c.name;
  }
  // A user name without a password or another credential is incomplete. The message offers both
  // ways out, so its full wording is compared.
  auto none = parse({"-u", "bob"});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(),
            "a password is required: give --password-file FILE, or --username= to send no credentials");
}

// Options of a subcommand before its name, short options and the short names
// of subcommands; an unexpected word is named only when it is a word of the
// command's own.
TEST(SettingsSourcesTest, TheCommandLineAsPeopleTypeIt) {
  // In "--format json get", the parser must know that --format takes a value before it has seen
  // the subcommand, or it would take "json" for the subcommand's name. The expected name is the
  // full one, so "cap" and "sub" must be resolved.
  const struct {
    std::vector<std::string> args;
    std::string name;
  } accepted[] = {
      {{"--format", "json", "get", "/interfaces"}, "get"},
      {{"--format=json", "-a", "h:1", "get", "-e", "json", "/interfaces"}, "get"},
      {{"cap", "--format", "json"}, "capabilities"},
      {{"--mode", "once", "sub", "/interfaces"}, "subscribe"},
      {{"-u", "bob", "probe"}, "probe"},
      {{"--type", "config", "get", "/interfaces"}, "get"},
  };
  for (const auto& c : accepted) {
    std::vector<std::string> args = c.args;
    // Appended at the end, after subcommand names and paths, so each row also shows that
    // connection options are accepted there.
    args.insert(args.end(), {"--password", "pw"});
    auto command = parse(args);
    ASSERT_TRUE(command.ok()) << ::testing::PrintToString(c.args) << command.error().message();
    EXPECT_EQ(command->name, c.name);
  }
  auto format = parse({"--format", "json", "get", "/interfaces", "--password", "pw", "-a", "h:1"});
  ASSERT_TRUE(format.ok());
  EXPECT_EQ(format->connection.address, "h:1");

  // "--depth" belongs to schema, so with get it is unknown whether it stands before or after the
  // subcommand's name: options placed early are checked against the subcommand found later. A
  // stray "sub" is repeated in the error, while "S3cret-Value" is not.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"capabilities", "sub"}, "unexpected argument \"sub\" (one subcommand, named first) (see --help)"},
      {{"capabilities", "S3cret-Value"}, "unexpected argument (see --help)"},
      {{"help", "S3cret-Value"}, "unexpected argument (see --help)"},
      {{"--address", "a:1,b:2"}, "--address: one address each; repeat --address for more targets"},
      {{"--depth", "2", "get", "/interfaces"}, "unknown option --depth (see --help)"},
      {{"get", "--depth", "2", "/interfaces"}, "unknown option --depth (see --help)"},
  };
  for (const auto& [args, expected] : refused) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--password", "pw"});
    auto command = parse(all);
    ASSERT_FALSE(command.ok()) << ::testing::PrintToString(args);
    EXPECT_EQ(command.error().message(), expected);
  }
}

// Help lists every subcommand; a subcommand's help, however asked for, its
// own options and the connection options.
TEST(SettingsSourcesTest, HelpShowsTheOptionsOfTheSubcommandAskedAbout) {
  // The last row has an option with its value before the subcommand and --help after it, and must
  // still give the help of get.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  } cases[] = {
      {{"--help"}, {"capabilities", "subscribe", "schema", "validate", "collect", "--address"}},
      {{"help", "sub"}, {"--mode", "--nats-replicas", "--address"}},
      {{"schema", "--help"}, {"--depth", "--search", "--address"}},
      {{"--format", "json", "get", "--help"}, {"--type", "--address"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto command = parse(c.args);
    ASSERT_TRUE(command.ok()) << command.error().message();
    ASSERT_TRUE(command->print.has_value());
    // Only the presence of each text is checked, so the help can be reworded or reordered without
    // touching this test.
    for (const std::string& text : c.shown) EXPECT_NE(command->print->find(text), std::string::npos) << text;
  }
  auto asked = parse({"help", "subscribe"});
  auto flagged = parse({"subscribe", "--help"});
  ASSERT_TRUE(asked.ok() && flagged.ok());
  // Both are optional strings, so this compares the full text and not just whether help was
  // printed.
  EXPECT_EQ(asked->print, flagged->print);
}

TEST(SettingsSourcesTest, AFifoWaitsNoLongerThanTheTimeout) {
  const std::string fifo = ::testing::TempDir() + "timeout-fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto begin = std::chrono::steady_clock::now();
  // The call timeout also limits the wait for a secret, and it takes effect although it is given
  // after the file. As no writer opens the pipe, the 200ms must run out, and the message repeats
  // that figure.
  auto command = parse({"--password-file", fifo, "--timeout", "200ms"});
  ASSERT_FALSE(command.ok());
  EXPECT_NE(command.error().message().find("no input within 200ms"), std::string::npos) << command.error().message();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
}

// The inventory: [targets.NAME] tables over the top-level defaults, under the
// command line; repeated --address options.
TEST(InventoryTest, TargetsFromTablesAndAddresses) {
  const std::string password = writeFile("inventory-password", "from-file\n");
  const std::string other = writeFile("inventory-other-password", "other\n");
  // leaf1 sets only its address and takes user name, password file and timeout from the top level.
  // leaf2 replaces each of them, so a value leaking from one table into the other would show.
  const std::string config = writeFile("inventory-config.toml",
                                       "username = \"ops\"\n"
                                       "password-file = \"" + password + "\"\n"
                                       "timeout = \"7s\"\n"
                                       "[targets.leaf1]\n"
                                       "address = \"10.0.0.1:6030\"\n"
                                       "[targets.leaf2]\n"
                                       "address = \"10.0.0.2:6030\"\n"
                                       "username = \"admin\"\n"
                                       "password-file = \"" + other + "\"\n"
                                       "timeout = 3\n"
                                       "tls = true\n"
                                       "encoding = \"json_ietf\"\n");
  const std::string inventory = writeFile("inventory.toml",
                                          "[targets.spine]\naddress = \"10.0.1.1:6030\"\n"
                                          "tls-server-name = \"spine.lab\"\n"
                                          "[subscriptions.counters]\npaths = [\"/interfaces\"]\n");
  struct Expected {
    std::string name, address, username, password;
    std::chrono::nanoseconds timeout;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Variables variables;
    std::vector<Expected> targets;
  };
  // A target's table outranks the environment: leaf2 keeps "admin" although GNMI_USERNAME is
  // "env", and only the command line changes its timeout, from 3s to 1s. An --inventory selects
  // its targets and those of the configuration without --targets, and spine takes its defaults
  // from the configuration's top level. Tables in the configuration alone are not used until
  // --targets asks for them, so that case ends with one target, named after its address.
  const Case cases[] = {
      {"two tables", {"--config", config, "--targets", "leaf1,leaf2"}, {},
       {{"leaf1", "10.0.0.1:6030", "ops", "from-file", 7s}, {"leaf2", "10.0.0.2:6030", "admin", "other", 3s}}},
      {"the command line over a table, the table over the environment",
       {"--config", config, "--targets", "leaf2", "--timeout", "1s"}, {{"GNMI_USERNAME", "env"}},
       {{"leaf2", "10.0.0.2:6030", "admin", "other", 1s}}},
      {"an inventory file: every target", {"--config", config, "--inventory", inventory}, {},
       {{"leaf1", "10.0.0.1:6030", "ops", "from-file", 7s},
        {"leaf2", "10.0.0.2:6030", "admin", "other", 3s},
        {"spine", "10.0.1.1:6030", "ops", "from-file", 7s}}},
      {"all", {"--config", config, "--targets", "all"}, {},
       {{"leaf1", "10.0.0.1:6030", "ops", "from-file", 7s}, {"leaf2", "10.0.0.2:6030", "admin", "other", 3s}}},
      {"tables need --targets", {"--config", config}, {}, {{"localhost:9339", "localhost:9339", "ops", "from-file", 7s}}},
      {"repeated addresses", {"--config", config, "-a", "h:1", "--address", "h:2"}, {},
       {{"h:1", "h:1", "ops", "from-file", 7s}, {"h:2", "h:2", "ops", "from-file", 7s}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto command = parse(c.args, c.variables);
    ASSERT_TRUE(command.ok()) << command.error().message();
    // Must be an ASSERT: the loop below indexes both lists by the expected size.
    ASSERT_EQ(command->inventory.targets.size(), c.targets.size());
    // Compared by position, so the order is part of the contract: configuration before inventory,
    // and the order of the file or of the options within each.
    for (size_t i = 0; i < c.targets.size(); ++i) {
      const Target& target = command->inventory.targets[i];
      EXPECT_EQ(target.name, c.targets[i].name);
      EXPECT_EQ(target.connection.address, c.targets[i].address);
      EXPECT_EQ(target.connection.username, c.targets[i].username);
      EXPECT_EQ(target.connection.password, c.targets[i].password);
      EXPECT_EQ(target.connection.timeout, c.targets[i].timeout);
    }
    // The command's own connection is that of the first target, so code that knows of one device
    // only gets a sensible one.
    EXPECT_EQ(command->connection.address, c.targets.front().address);
    EXPECT_EQ(command->inventory.parallel, kDefaultParallel);
  }
  // Covers the settings that the table of cases has no column for.
  auto leaf2 = parse({"--config", config, "--targets", "leaf2", "--parallel", "3"});
  ASSERT_TRUE(leaf2.ok());
  EXPECT_TRUE(leaf2->connection.tls);
  EXPECT_EQ(leaf2->connection.encoding, gnmi::JSON_IETF);
  EXPECT_EQ(leaf2->inventory.parallel, 3u);
  auto spine = parse({"--inventory", inventory, "--password", "pw"});
  ASSERT_TRUE(spine.ok()) << spine.error().message();
  EXPECT_EQ(spine->connection.tlsServerName, "spine.lab");
  // What to stream is the subcommand's to read: handed over as written.
  ASSERT_EQ(spine->inventory.subscriptions.size(), 1u);
  EXPECT_EQ(spine->inventory.subscriptions[0].name, "counters");
  // The place is kept as file and line of the table's header, so that an error found later, when
  // the subcommand reads the entries, can still point at the source.
  EXPECT_EQ(spine->inventory.subscriptions[0].where, inventory + ":4");
  ASSERT_EQ(spine->inventory.subscriptions[0].entries.size(), 1u);
  EXPECT_EQ(spine->inventory.subscriptions[0].entries[0].items, std::vector<std::string>{"/interfaces"});
}

// Targets naming one secret file share one read of it: a pipe, which gives
// its bytes once, serves them all; another file is read for its own target.
TEST(InventoryTest, ASecretFileNamedByManyTargetsIsReadOnce) {
  const std::string fifo = ::testing::TempDir() + "inventory-password-fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string other = writeFile("inventory-own-password", "own\n");
  // Targets a and c take the pipe from the top level, and b, between them, names a file of its
  // own. Reading the pipe again for c would find its bytes gone.
  const std::string config = writeFile("inventory-shared-secret.toml",
                                       "password-file = \"" + fifo + "\"\n"
                                       "[targets.a]\naddress = \"10.0.0.1:6030\"\n"
                                       "[targets.b]\naddress = \"10.0.0.2:6030\"\npassword-file = \"" + other + "\"\n"
                                       "[targets.c]\naddress = \"10.0.0.3:6030\"\n");
  // The pipe has to be written while parse is reading it, hence a thread. A jthread joins when it
  // is destroyed, also when an ASSERT leaves the test early, and the path it refers to is declared
  // before it and so outlives it.
  std::jthread writer([&fifo] {
    // Opening a pipe to write succeeds once its reader is there.
    int fd = -1;
    // With O_NONBLOCK, opening a pipe for writing fails at once while nobody has it open for
    // reading, so the loop tries again every millisecond. The limit of 5s lets the thread end, and
    // the test with it, even when parse never opens the pipe.
    for (auto until = std::chrono::steady_clock::now() + 5s; fd < 0 && std::chrono::steady_clock::now() < until;) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(1ms);
    }
    if (fd >= 0) {
      // Seven bytes are "shared" and its newline, written once. A pipe keeps no copy, so they can
      // be read a single time.
      EXPECT_EQ(::write(fd, "shared\n", 7), 7);
      ::close(fd);
    }
  });
  // The timeout bounds the wait on the pipe: a second read of it would end in an error after 500ms
  // instead of hanging the test.
  auto command = parse({"--config", config, "--targets", "all", "--timeout", "500ms"});
  ASSERT_TRUE(command.ok()) << command.error().message();
  ASSERT_EQ(command->inventory.targets.size(), 3u);
  EXPECT_EQ(command->inventory.targets[0].connection.password, "shared");
  EXPECT_EQ(command->inventory.targets[1].connection.password, "own");
  EXPECT_EQ(command->inventory.targets[2].connection.password, "shared");
}

TEST(InventoryTest, BadInventoriesAreUsageErrors) {
  const std::string config = writeFile("bad-inventory-config.toml", "[targets.leaf1]\naddress = \"10.0.0.1:6030\"\n");
  const std::string twice = writeFile("bad-inventory-twice.toml", "[targets.leaf1]\naddress = \"10.0.0.9:6030\"\n");
  const std::string topLevel = writeFile("bad-inventory-top.toml", "address = \"a:1\"\n");
  const std::string compression = writeFile("bad-inventory-key.toml", "[targets.a]\naddress = \"a:1\"\ncompression = \"gzip\"\n");
  const std::string noPassword = writeFile("bad-inventory-nopw.toml", "[targets.a]\naddress = \"a:1\"\n");
  const std::string array = writeFile("bad-inventory-array.toml", "[targets.a]\naddress = [\"a:1\", \"b:2\"]\n");
  const std::string other = writeFile("bad-inventory-table.toml", "[devices.a]\n");
  const std::string subscribing = writeFile("bad-config-subscriptions.toml", "[subscriptions.a]\n");
  // An inventory file allows less and more than a configuration: no keys outside tables, but
  // [subscriptions.NAME] tables, which a configuration refuses. Compression cannot vary by target,
  // so it is refused inside a target's table. Several rows give no password, yet the error they
  // expect is the one about the inventory, so that has to be found first. Only the row with
  // --username u is about the missing password, and it names the target.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--config", config, "--targets", "leaf9"}, "--targets: no target named \"leaf9\" in the inventory"},
      {{"--config", config, "--inventory", twice}, twice + ":1: target \"leaf1\" is already in " + config + ":1"},
      {{"--inventory", topLevel}, "--inventory: " + topLevel + ":1: address: outside [targets.NAME] tables"},
      {{"--inventory", compression}, "--inventory: " + compression + ":3: compression: the same for every target"},
      {{"--config", config, "--targets", "leaf1", "--address", "h:1"}, "--address excludes --targets"},
      {{"--inventory", noPassword, "--username", "u"}, "target \"a\": a password is required"},
      {{"--inventory", array}, array + ":2: address: must be one value"},
      {{"--inventory", other}, other + ":1: only [targets.NAME] and [subscriptions.NAME] tables are supported"},
      {{"--config", subscribing}, subscribing + ":1: only [targets.NAME] tables are supported"},
      {{"--password", "pw", "--parallel", "0"}, "--parallel: invalid value"},
  };
  // Only a part of each message is compared, as some rows leave out the option that opens it.
  // Where a file is involved, the expected part includes its path and line.
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto command = parse(args);
    ASSERT_FALSE(command.ok());
    EXPECT_NE(command.error().message().find(expected), std::string::npos) << command.error().message();
  }
}

}  // namespace
}  // namespace probe
