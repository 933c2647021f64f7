/*
 * Runs SubscribeErr against an in-memory stream and checks what it sends, what it queues and how
 * it ends. A ScriptedClient hands out a ScriptedStream that plays back a StreamScript and notes
 * each request in the client's StreamLog, which the tests read once SubscribeErr has returned. The
 * responses are drained only then as well: the scripts put at most four into a queue made with 16,
 * so no consumer thread is needed. PipeEnds take the place of the terminal where prompts and input
 * lines matter.
 */
#include <grpcpp/create_channel.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gnmiclient/operation.h"
#include "tests/gnmiclient/pipeEnds.h"
#include "tests/gnmiclient/textProto.h"

namespace gnmi {
namespace {

// A Subscribe stream that plays a script and records what was sent.
struct StreamScript {
  std::vector<std::string> responses{};  // text format
  // An error left unset tests as false; an unset readError lets the stream end normally.
  base::Error openError{}, readError{}, writeError{};
  // Write 1 is the subscribe request, so 2 is the first poll.
  size_t failingWrite = 0;  // 1-based; 0: none fails
  // A device answering polls: once `responses` are read, each poll written
  // is answered with pollAnswer, `polls` times; the stream ends after the last.
  std::string pollAnswer{};
  size_t polls = 0;
};

// Owned by the client, so it can still be read after the stream is destroyed.
struct StreamLog {
  bool opened = false;
  // Set from the cancel callback, so it stays false when the context is cancelled before the queue
  // is closed, or not at all.
  bool queueClosedAtCancel = false;
  bool streamDestroyed = false;
  std::vector<SubscribeRequest> writes;
  // Empty as long as CloseWrites has not been called.
  std::optional<size_t> writesClosedAfter;  // the number of writes when the client half-closed
  base::Context context = base::Context::Background();
  // Kept here so that the registration lasts beyond the Subscribe call that makes it.
  base::CancelRegistration onCancel;
};

// The mutex and condition variable let a Read that waits for a poll be woken by a Write on another
// thread.
class ScriptedStream final : public SubscribeStream {
 public:
  ScriptedStream(const StreamScript& script, StreamLog& log) : script_(script), log_(log) {}
  ~ScriptedStream() override { log_.streamDestroyed = true; }
  base::Error Write(const SubscribeRequest& request) override {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is decided, so a failing write is in the log too. The size after
    // the push is the write's 1-based number, which is why a failingWrite of 0 matches none.
    log_.writes.push_back(request);
    written_.notify_all();
    return log_.writes.size() == script_.failingWrite ? script_.writeError : base::Error();
  }
  // Plays the scripted responses first, then the poll answers, and then ends with readError or,
  // without one, with a null response as the end of the stream.
  base::Result<std::shared_ptr<SubscribeResponse>> Read() override {
    if (next_ < script_.responses.size()) {
      return std::make_shared<SubscribeResponse>(parseText<SubscribeResponse>(script_.responses[next_++]));
    }
    if (answered_ < script_.polls) {
      // The request, then one write per poll answered so far.
      std::unique_lock lock(mutex_);
      // With nothing answered yet this needs two writes, the request and the first poll; after one
      // answer it needs three. If no poll comes within five seconds, the stream ends as if the
      // script were finished.
      if (written_.wait_for(lock, std::chrono::seconds(5), [&] { return log_.writes.size() > answered_ + 1; })) {
        ++answered_;
        return std::make_shared<SubscribeResponse>(parseText<SubscribeResponse>(script_.pollAnswer));
      }
    }
    if (script_.readError) return script_.readError;
    return std::shared_ptr<SubscribeResponse>();
  }
  void CloseWrites() override { log_.writesClosedAfter = log_.writes.size(); }
  void Cancel() override {}

 private:
  // Both references point into the ScriptedClient, which must outlive the stream.
  const StreamScript& script_;
  StreamLog& log_;
  size_t next_ = 0;
  size_t answered_ = 0;
  std::mutex mutex_;
  std::condition_variable written_;
};

class ScriptedClient final : public Client {
 public:
  // The base class is given a channel, but gRPC connects only when it is used, and Subscribe below
  // never touches it.
  ScriptedClient(StreamScript script, ResponseQueue& queue)
      : Client(grpc::CreateChannel("localhost:1", grpc::InsecureChannelCredentials())),
        script_(std::move(script)),
        queue_(queue) {}

  base::Result<std::unique_ptr<SubscribeStream>> Subscribe(const base::Context& ctx) override {
    // The log is filled in before openError is looked at, so the cancel checks also work for a
    // stream that failed to open.
    log.opened = true;
    log.context = ctx;
    log.onCancel = ctx.OnCancel([this] { log.queueClosedAtCancel = queue_.Closed(); });
    if (script_.openError) return script_.openError;
    return std::unique_ptr<SubscribeStream>(std::make_unique<ScriptedStream>(script_, log));
  }

  StreamLog log;

 private:
  const StreamScript script_;
  ResponseQueue& queue_;
};

// Loops until Take yields nothing, so the tests call it after SubscribeErr has closed the queue.
// Each response is parsed from its queued form and compared as one line of text.
std::vector<std::string> drainQueue(ResponseQueue& queue) {
  std::vector<std::string> texts;
  while (auto response = queue.Take()) {
    SubscribeResponse parsed;
    EXPECT_TRUE((*response)->ParseInto(parsed));
    texts.push_back(parsed.ShortDebugString());
  }
  return texts;
}

// Every way out closes the queue first, then cancels the stream's context.
void expectClosedThenCancelled(const ScriptedClient& client, const ResponseQueue& queue) {
  EXPECT_TRUE(queue.Closed());
  EXPECT_TRUE(client.log.context.Done());
  // The two checks above hold in either order; only this flag, taken at the moment of cancelling,
  // proves that the queue was closed first.
  EXPECT_TRUE(client.log.queueClosedAtCancel);
}

TEST(SubscribeErr, InvalidModeOpensTheStreamAndSendsNothing) {
  ResponseQueue queue(16);
  ScriptedClient client({.responses = {"sync_response: true"}}, queue);
  base::Error err = SubscribeErr(base::Context::Background(), client, {.Mode = "Once"}, queue);
  EXPECT_EQ(err.message(), "subscribe mode (Once) invalid");
  EXPECT_TRUE(client.log.opened);
  EXPECT_TRUE(client.log.writes.empty());
  EXPECT_TRUE(client.log.streamDestroyed);
  // The script had a sync response ready, so an empty queue shows that nothing was read.
  EXPECT_TRUE(drainQueue(queue).empty());
  expectClosedThenCancelled(client, queue);
}

TEST(SubscribeErr, ErrorsComeBackUnchanged) {
  const base::Error failure = base::UnavailableError("rpc error: code = Unavailable desc = gone");
  // The number queued is what must arrive before the failure: none when opening or sending fails,
  // even with a response waiting, and both updates and sync when the error comes after them.
  const struct {
    const char* name;
    StreamScript script;
    size_t queued;
  } cases[] = {
      {"open", {.openError = failure}, 0},
      {"send", {.responses = {"sync_response: true"}, .writeError = failure, .failingWrite = 1}, 0},
      {"receive", {.responses = {"update { timestamp: 1 }", "sync_response: true"}, .readError = failure}, 2},
  };
  for (const auto& c : cases) {
    ResponseQueue queue(16);
    ScriptedClient client(c.script, queue);
    EXPECT_EQ(SubscribeErr(base::Context::Background(), client, {.Paths = {{"a"}}}, queue), failure) << c.name;
    EXPECT_EQ(drainQueue(queue).size(), c.queued) << c.name;
    expectClosedThenCancelled(client, queue);
  }
}

TEST(SubscribeErr, EndOfStreamIsNoError) {
  ResponseQueue queue(16);
  ScriptedClient client({.responses = {"update { timestamp: 1 }", "sync_response: true", "update { timestamp: 2 }"}},
                        queue);
  PipeEnds out;
  EXPECT_FALSE(SubscribeErr(base::Context::Background(), client, {.Mode = "stream", .Paths = {{"a"}}}, queue,
                            out.writer()));
  EXPECT_EQ(drainQueue(queue), (std::vector<std::string>{"update { timestamp: 1 }", "sync_response: true",
                                                         "update { timestamp: 2 }"}));
  ASSERT_EQ(client.log.writes.size(), 1u);
  EXPECT_TRUE(client.log.writes[0].has_subscribe());
  // A sync response in stream mode must not bring up the poll prompt.
  EXPECT_EQ(out.drain(), "");
  expectClosedThenCancelled(client, queue);
}

// Some targets end a once stream only when the client's side is closed: a
// once subscription half-closes right after its request, the others never.
TEST(SubscribeErr, OnceHalfClosesAfterItsRequest) {
  for (const std::string mode : {"once", "stream"}) {
    ResponseQueue queue(16);
    ScriptedClient client({.responses = {"sync_response: true"}}, queue);
    PipeEnds out;
    EXPECT_FALSE(SubscribeErr(base::Context::Background(), client, {.Mode = mode, .Paths = {{"a"}}}, queue,
                              out.writer()));
    // A value of 1 means closed after exactly one write, the request itself.
    EXPECT_EQ(client.log.writesClosedAfter, mode == "once" ? std::optional<size_t>(1) : std::nullopt) << mode;
  }
}

// A device that sends no sync response: each round ends after the quiet
// interval, with the prompt and a line of input as after a sync response.
TEST(SubscribeErr, PollRoundsWithoutSyncEndAfterTheQuietInterval) {
  ResponseQueue queue(16);
  ScriptedClient client({.responses = {"update { timestamp: 1 }"}, .pollAnswer = "update { timestamp: 2 }", .polls = 2},
                        queue);
  PipeEnds out, in;
  ASSERT_EQ(::write(in.writer(), "\n\n", 2), 2);
  in.closeWriter();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(SubscribeErr(base::Context::Background(), client,
                            {.Mode = "poll", .Paths = {{"a"}}, .PollQuietInterval = 50'000'000}, queue, out.writer(),
                            in.reader()));
  // Less than the five seconds a Read waits for a poll, so a round that never sent its poll fails
  // here.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
  EXPECT_EQ(drainQueue(queue), (std::vector<std::string>{"update { timestamp: 1 }", "update { timestamp: 2 }",
                                                         "update { timestamp: 2 }"}));
  // The request and two polls: after the first round and after the first answer.
  EXPECT_EQ(client.log.writes.size(), 3u);
  // No third prompt: after the second answer the stream ends at once instead of falling quiet.
  EXPECT_EQ(out.drain(), "Press ENTER to send a poll request: Press ENTER to send a poll request: ");
}

TEST(SubscribeErr, PollPromptsAndPollsAfterEverySyncResponse) {
  // Input that is at its end counts like a pressed ENTER, and the text of a line does not matter,
  // so all three inputs give the same two polls.
  for (const std::string input : {"", "\n", "first line\nsecond\n"}) {
    ResponseQueue queue(16);
    // A sync response ends a round whether it is true or false; the two updates cause no prompt.
    ScriptedClient client(
        {.responses = {"update { timestamp: 1 }", "sync_response: true", "sync_response: false", "update {}"}}, queue);
    PipeEnds out, in;
    ASSERT_EQ(::write(in.writer(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
    in.closeWriter();
    EXPECT_FALSE(SubscribeErr(base::Context::Background(), client, {.Mode = "poll"}, queue, out.writer(), in.reader()));
    EXPECT_EQ(out.drain(), "Press ENTER to send a poll request: Press ENTER to send a poll request: ");
    ASSERT_EQ(client.log.writes.size(), 3u);
    EXPECT_TRUE(client.log.writes[1].has_poll());
    EXPECT_TRUE(client.log.writes[2].has_poll());
    EXPECT_EQ(drainQueue(queue).size(), 4u);
  }
}

TEST(SubscribeErr, PollReadsOneLinePerPrompt) {
  ResponseQueue queue(16);
  ScriptedClient client({.responses = {"sync_response: true"}}, queue);
  PipeEnds out, in;
  ASSERT_EQ(::write(in.writer(), "one\ntwo\n", 8), 8);
  EXPECT_FALSE(SubscribeErr(base::Context::Background(), client, {.Mode = "poll"}, queue, out.writer(), in.reader()));
  char rest[8] = {};
  // One prompt must take "one\n" and leave the four bytes of "two\n" in the pipe, which rules out
  // reading ahead.
  EXPECT_EQ(::read(in.reader(), rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest), "two\n");
}

TEST(SubscribeErr, FailedPollEndsTheSubscription) {
  const base::Error failure = base::InternalError("rpc error: code = Internal desc = broken");
  ResponseQueue queue(16);
  // The second write is the poll after the sync response. Its failure must end the run before the
  // scripted update is queued.
  ScriptedClient client({.responses = {"sync_response: true", "update {}"}, .writeError = failure, .failingWrite = 2},
                        queue);
  PipeEnds out, in;
  in.closeWriter();
  EXPECT_EQ(SubscribeErr(base::Context::Background(), client, {.Mode = "poll"}, queue, out.writer(), in.reader()),
            failure);
  EXPECT_EQ(drainQueue(queue), (std::vector<std::string>{"sync_response: true"}));
  expectClosedThenCancelled(client, queue);
}

}  // namespace
}  // namespace gnmi
