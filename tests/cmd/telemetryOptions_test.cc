// The options of subscribe's outputs: NATS secrets from files only, by the
// rules of every secret file; and the message body of one update.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <fstream>

#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "cmd/gnmi/updateJson.h"
#include "platform/base/boundedFile.h"

namespace probe {
namespace {

// The default mode 0600 keeps group and others out, as the secret rules demand; tests pass 0644 or
// 0640 to get a refusal. The temporary stream closes at the end of its statement, so the content
// is written before the path is returned.
std::string writeFile(const std::string& name, const std::string& content, mode_t mode = 0600) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  ::chmod(path.c_str(), mode);
  return path;
}

base::Result<TelemetrySettings> resolve(std::vector<std::string> args) {
  CLI::App app;
  TelemetryOptions options;
  options.Add(app);
  // CLI11 takes a vector of arguments from its back, so the list is turned round first. Without
  // this, the URL would be read before the --nats it belongs to. A parse failure throws, so only
  // errors from Resolve reach the caller as a result.
  std::reverse(args.begin(), args.end());
  app.parse(args);
  return options.Resolve();
}

TEST(TelemetryOptions, NatsSecretsComeFromFilesUnderTheSecretRules) {
  // Only the first line is the password, with its inner space kept: "pa55 word" without "ignored".
  const std::string password = writeFile("nats-password", "pa55 word\nignored\n");
  const std::string open = writeFile("nats-open", "pa55\n", 0644);
  const std::string token = writeFile("nats-token", "t0k\n");
  const std::string creds = writeFile("nats.creds", "-----BEGIN NATS USER JWT-----\nabc\n------END NATS USER JWT------\n");

  auto user = resolve({"--nats", "nats://127.0.0.1:4222", "--nats-user", "c", "--nats-password-file", password});
  ASSERT_TRUE(user.ok()) << user.error().message();
  ASSERT_TRUE(user->nats);
  EXPECT_EQ(user->nats->user, "c");
  EXPECT_EQ(user->nats->password, "pa55 word");

  auto credentials = resolve({"--nats", "tls://127.0.0.1:4222", "--nats-creds-file", creds});
  ASSERT_TRUE(credentials.ok()) << credentials.error().message();
  EXPECT_TRUE(credentials->nats->tls);
  // A path below /proc/self/fd names an open descriptor of the process that reads it, so it has
  // this meaning only inside this process.
  EXPECT_TRUE(credentials->nats->credentialsFile.starts_with("/proc/self/fd/")) << "a staged copy";
  // Unlike a password file, a credentials file is kept whole, with its three lines and their
  // newlines.
  EXPECT_EQ(*base::ReadBoundedFile(credentials->nats->credentialsFile, 1 << 16),
            "-----BEGIN NATS USER JWT-----\nabc\n------END NATS USER JWT------\n");

  struct Refused {
    std::vector<std::string> args;
    std::string error;
  };
  // Mode 0640 shows that reading by the group alone is enough for a refusal. In the last case the
  // first URL is fine and the second holds the credentials, so checking only the start of the
  // comma-separated list would miss them.
  const std::vector<Refused> refused = {
      {{"--nats", "nats://h:1", "--nats-user", "c", "--nats-password-file", open}, "readable by group or others"},
      {{"--nats", "nats://h:1", "--nats-creds-file", writeFile("open.creds", "x", 0640)}, "readable by group or others"},
      {{"--nats", "nats://h:1", "--nats-token-file", token, "--nats-creds-file", creds}, "give one of them at most"},
      {{"--nats", "nats://h:1", "--nats-password-file", password}, "--nats-user and --nats-password-file go together"},
      {{"--nats", "nats://h:1", "--nats-cert-file", creds}, "--nats-cert-file and --nats-key-file go together"},
      {{"--nats-token-file", token}, "the --nats-* options need --nats URL"},
      {{"--nats", "nats://h:1", "--nats-buffer", "0"}, "--nats-buffer: must be at least 1"},
      {{"--nats", "nats://bob:pa55@h:1"}, "--nats: a URL holds no credentials"},
      {{"--nats", "nats://h:1,tls://pa55@h:2"}, "--nats: a URL holds no credentials"},
  };
  for (const Refused& c : refused) {
    auto settings = resolve(c.args);
    ASSERT_FALSE(settings.ok()) << c.error;
    EXPECT_NE(settings.error().message().find(c.error), std::string::npos) << settings.error().message();
    // The URL cases carry "pa55" in the argument itself, so a message that quoted the refused URL
    // would fail here.
    EXPECT_EQ(settings.error().message().find("pa55"), std::string::npos);
  }
}

TEST(UpdateJson, TheObjectOfFormatJsonForOneUpdate) {
  gnmi::Notification notification;
  notification.set_timestamp(1700000000123456789);
  notification.mutable_prefix()->add_elem()->set_name("interfaces");
  gnmi::Update* first = notification.add_update();
  first->mutable_path()->add_elem()->set_name("mtu");
  first->mutable_val()->set_uint_val(1500);
  notification.add_update()->mutable_path()->add_elem()->set_name("other");
  notification.add_delete_()->add_elem()->set_name("gone");

  std::vector<std::string> bodies;
  telemetry::ForEachUpdate("r1", notification,
                           [&](const telemetry::Update& update) { bodies.push_back(UpdateJson(update)); });
  // Two updates and one delete give three bodies, and the deletes come first.
  ASSERT_EQ(bodies.size(), 3u);
  // The timestamp counts nanoseconds since 1970: 1700000000 whole seconds give 22:13:20 on
  // 2023-11-14, and the remaining 123456789 become the fraction.
  const std::string head =
      "{\"timestamp\":1700000000123456789,\"time\":\"2023-11-14T22:13:20.123456789Z\",\"prefix\":\"/interfaces\","
      "\"target\":\"r1\",";
  EXPECT_EQ(bodies[0], head + "\"updates\":[],\"deletes\":[\"/interfaces/gone\"]}");
  // The update as --format json shows it within its notification.
  gnmi::Notification alone = notification;
  // ForEachUpdate was given "r1" apart from the notification, so the copy needs it in its prefix
  // to print the same object.
  alone.mutable_prefix()->set_target("r1");
  // Removes one update starting at index 1, which is "other", and leaves "mtu" alone.
  alone.mutable_update()->DeleteSubrange(1, 1);
  alone.clear_delete_();
  EXPECT_EQ(bodies[1], NotificationJson(alone));
  EXPECT_TRUE(bodies[1].starts_with(head + "\"updates\":[{\"path\":\"/interfaces/mtu\",")) << bodies[1];

  // The device's own target name wins over the collector's name for it.
  notification.mutable_prefix()->set_target("device-a");
  telemetry::ForEachUpdate("r1", notification, [&](const telemetry::Update& update) {
    EXPECT_NE(UpdateJson(update).find("\"target\":\"device-a\""), std::string::npos);
  });
}

}  // namespace
}  // namespace probe
