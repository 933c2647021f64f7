/*
 * Checks how gNMI values and responses are turned into text, and how a subscription runs against a
 * scripted device. The first half is made of tables that parse text-format messages, render them
 * and compare the exact strings. The second half calls SubscribeErr with a ScriptedClient, whose
 * stream replays a StreamScript and notes in a StreamLog what the client did. Responses come back
 * out of a ResponseQueue, while pipes take the place of the terminal for prompts and ENTER lines.
 * The log belongs to the client, not the stream, so it can still be read once the stream has been
 * destroyed.
 */
#include "gnmiclient/operation.h"

#include <grpcpp/create_channel.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gnmiclient/internal/jsonText.h"
#include "gnmiclient/internal/operation.h"
#include "tests/gnmiclient/textProto.h"

// Update.value, the older value form, is part of what these tests check.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace gnmi {
namespace {

// A pipe standing in for standard output or input.
class PipeEnds {
 public:
  // A pipe holds a limited amount, and no test reads from it while the code under test is writing.
  // What a case prints must therefore fit in the pipe's buffer, or the write would block for good.
  PipeEnds() { EXPECT_EQ(::pipe(fds_), 0); }
  ~PipeEnds() {
    closeWriter();
    ::close(fds_[0]);
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  void closeWriter() {
    // Marking the end as closed makes a second call harmless: drain() closes the writer and the
    // destructor calls this again. Without the -1, the second close could hit a descriptor number
    // that had been reused in the meantime.
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything written so far; closes the writing end.
  std::string drain() {
    closeWriter();
    std::string text;
    char buffer[4096];
    // read returns 0 only once the writing end is closed and the buffer is empty, which is why
    // drain() closes the writer first; otherwise this loop would wait forever. An error (-1) ends
    // it too.
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Integers are tried at the limits of their 64-bit types. Both bytes and proto_bytes come out as
// base64, so the bytes 01 02 give "AQI=". Strings stay unquoted, also inside a leaf list. An Any
// of a known type is expanded, while an unknown one shows its type_url and raw value. A TypedValue
// with nothing set gives an empty string.
TEST(StrVal, RendersEveryKind) {
  const struct {
    std::string value, text;
  } cases[] = {
      {R"(string_val: "a b\n")", "a b\n"},
      {R"(ascii_val: "plain")", "plain"},
      {"int_val: -5", "-5"},
      {"int_val: -9223372036854775808", "-9223372036854775808"},
      {"uint_val: 18446744073709551615", "18446744073709551615"},
      {"bool_val: true", "true"},
      {"bool_val: false", "false"},
      {R"(bytes_val: "\001\002")", "AQI="},
      {R"(proto_bytes: "abc")", "YWJj"},
      {"decimal_val { digits: 12345 precision: 2 }", "123.45"},
      {"leaflist_val { element { int_val: 1 } element { string_val: 'a' } element { bool_val: true } }",
       "[1, a, true]"},
      {R"(json_val: "[ 1 ]")", "[1]"},
      {R"(json_ietf_val: "{\"a\":1,\"b\":2}")", "{\n  \"a\": 1,\n  \"b\": 2\n}"},
      {R"(any_val { [type.googleapis.com/gnmi.Path] { elem { name: "a" } } })",
       R"([type.googleapis.com/gnmi.Path] { elem { name: "a" } })"},
      {R"(any_val { type_url: "type.googleapis.com/x.Unknown" value: "\010\001" })",
       R"(type_url: "type.googleapis.com/x.Unknown" value: "\010\001")"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StrVal(parseText<TypedValue>(c.value)), c.text) << c.value;
}

// The digits are the fewest that identify the value as a float. Widening to double first would
// break this, since 0.1f would then show as 0.10000000149011612. Large and small values switch to
// an exponent of at least two digits, so 1e6f becomes "1e+06", and negative zero keeps its sign.
TEST(StrVal, FloatsInShortestForm) {
  const struct {
    float value;
    std::string text;
  } cases[] = {
      {1.5f, "1.5"},
      {1e6f, "1e+06"},
      {0.1f, "0.1"},
      {1234567.0f, "1.234567e+06"},
      {0.00001f, "1e-05"},
      {1.5e-7f, "1.5e-07"},
      {3.4028235e38f, "3.4028235e+38"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "+Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) {
    TypedValue value;
    value.set_float_val(c.value);
    EXPECT_EQ(StrVal(value), c.text) << c.text;
  }
}

// The value is digits divided by ten to the power of precision. A precision of 0 still prints one
// decimal, so 7 becomes "7.0", and -5 with precision 1 must keep its sign although its whole part
// is 0. Up to precision 18 the cases expect plain digits, and at 20 an exponent. The smallest
// int64 is written as a subtraction because its magnitude does not fit the type as a literal; for
// the same reason it cannot simply be negated when rendered.
TEST(StrDecimal64, Table) {
  const struct {
    int64_t digits;
    uint32_t precision;
    std::string text;
  } cases[] = {
      {12345, 2, "123.45"},
      {105, 2, "1.05"},
      {-5, 1, "-0.5"},
      {-12345, 2, "-123.45"},
      {0, 3, "0.000"},
      {7, 0, "7.0"},
      {-5, 0, "-5.0"},
      {-9223372036854775807 - 1, 2, "-92233720368547758.08"},
      {-9223372036854775807 - 1, 18, "-9.223372036854775808"},
      {9223372036854775807, 18, "9.223372036854775807"},
      {1, 18, "0.000000000000000001"},
      {5, 20, "5e-20"},
      {-5, 4000000000, "-5e-4000000000"},
  };
  for (const auto& c : cases) {
    Decimal64 d;
    d.set_digits(c.digits);
    d.set_precision(c.precision);
    EXPECT_EQ(strDecimal64(d), c.text) << c.digits << " p" << c.precision;
  }
}

// An empty list still prints its brackets, both at the top level and as an element, and nested
// lists are rendered by the same rules as the outer one.
TEST(StrLeaflist, EmptyAndNested) {
  EXPECT_EQ(strLeaflist(ScalarArray()), "[]");
  EXPECT_EQ(strLeaflist(parseText<ScalarArray>(
                "element { leaflist_val { element { uint_val: 1 } element { uint_val: 2 } } } "
                "element { leaflist_val {} } element { float_val: 0.5 }")),
            "[[1, 2], [], 0.5]");
}

TEST(StrJSON, IndentsWhenACommaAppearsElseCompacts) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"[[1]]", "[[1]]"},
      {"[ 1 ]", "[1]"},
      {"[1,[2,3]]", "[\n  1,\n  [\n    2,\n    3\n  ]\n]"},
      {"[]", "[]"},
      {" { } \n", "{}"},
      {R"({"a" : {"b": [ true ] }, "c" : null})", "{\n  \"a\": {\n    \"b\": [\n      true\n    ]\n  },\n  \"c\": null\n}"},
      {R"({"a" : {"b": [true]}})", R"({"a":{"b":[true]}})"},
      {R"({"a":1, "b":{"c":[], "d":{}, "e":"x,y"}})",
       "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": [],\n    \"d\": {},\n    \"e\": \"x,y\"\n  }\n}"},
      {"\n [1,2] \t\n", "[\n  1,\n  2\n] \t\n"},
      {R"(["a,b"])", "[\n  \"a,b\"\n]"},
      {R"( "\u00e9\n\"\/ é" )", R"("\u00e9\n\"\/ é")"},
      {"-0.5e+10", "-0.5e+10"},
      {"[0, -1.25E-3, 1e9]", "[\n  0,\n  -1.25E-3,\n  1e9\n]"},
  };
  for (const auto& c : cases) EXPECT_EQ(strJSON(c.in), c.out) << c.in;
}

// The message names the character at which parsing stopped. In "01" the number is complete after
// the 0, so the 1 counts as text after the top-level value. Input that stops too early, such as
// "1." or "nul", is reported as an unexpected end instead. Control and non-ASCII bytes are escaped
// within the message, while the input below it is repeated byte for byte.
TEST(StrJSON, ReportsTheFirstSyntaxErrorAndKeepsTheInput) {
  const struct {
    std::string in, description;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {"   ", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {R"({"a")", "unexpected end of JSON input"},
      {R"("abc)", "unexpected end of JSON input"},
      {"1.", "unexpected end of JSON input"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"{1:2}", "invalid character '1' looking for beginning of object key string"},
      {R"({"a" 1})", "invalid character '1' after object key"},
      {R"({"a":1 "b":2})", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"1 2", "invalid character '2' after top-level value"},
      {"01", "invalid character '1' after top-level value"},
      {"[1]]", "invalid character ']' after top-level value"},
      {"-a", "invalid character 'a' in numeric literal"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal"},
      {"1e+x", "invalid character 'x' in exponent of numeric literal"},
      {"trux", "invalid character 'x' in literal true (expecting 'e')"},
      {"nul", "unexpected end of JSON input"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"\"a\x01\"", "invalid character '\\x01' in string literal"},
      {"\"a\nb\"", "invalid character '\\n' in string literal"},
      {R"("\q")", "invalid character 'q' in string escape code"},
      {R"("\u12g4")", "invalid character 'g' in \\u hexadecimal character escape"},
      {"\xff", "invalid character '\\xff' looking for beginning of value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strJSON(c.in), "(error unmarshalling json: " + c.description + ")\n" + c.in) << c.in;
  }
}

// Ten thousand levels are accepted and a million are refused. The comma in the second input would
// select indenting, where each level is two spaces deeper than the last, about 10^12 bytes of
// spaces for the opening brackets alone. That input also has a syntax error, a "]" right after the
// comma, but the depth error comes first because the limit is passed while still reading the
// opening brackets.
TEST(StrJSON, DeepNestingNeitherRecursesNorExplodes) {
  const std::string deepest = std::string(10000, '[') + std::string(10000, ']');
  EXPECT_EQ(strJSON(deepest), deepest);
  const std::string tooDeep = std::string(1000000, '[') + "1," + std::string(1000000, ']');
  EXPECT_EQ(strJSON(tooDeep), "(error unmarshalling json: exceeded max depth)\n" + tooDeep);
}

// When both forms are set, value wins over val: the first case gives "abc" and not 1. BYTES and
// PROTO become base64, the two JSON types go through the same compact-or-indent choice as strJSON,
// and an unknown type number falls back to the raw bytes. With neither form set the result is
// empty.
TEST(StrUpdateVal, PrefersTheOlderValueForm) {
  const struct {
    std::string update, text;
  } cases[] = {
      {R"(value { type: ASCII value: "abc" } val { uint_val: 1 })", "abc"},
      {R"(value { type: BYTES value: "abc" })", "YWJj"},
      {R"(value { type: PROTO value: "abc" })", "YWJj"},
      {R"(value { type: JSON value: "{ \"a\" : 1 }" })", R"({"a":1})"},
      {R"(value { type: JSON_IETF value: "[1,2]" })", "[\n  1,\n  2\n]"},
      {R"(value { type: 9 value: "raw" })", "raw"},
      {"val { uint_val: 7 }", "7"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StrUpdateVal(parseText<Update>(c.update)), c.text) << c.update;
}

// Timestamps are nanoseconds since the epoch, so 1500000000 prints as 00:00:01.5, and an unset one
// prints as the epoch itself. Updates come before deletes even if the text lists the delete first,
// because they are separate repeated fields. For the cleaned path, "/i[n=x/../y]/." splits into
// "i[n=x", "..", "y]" and "."; the ".." cancels the piece before it and the "." disappears,
// leaving "/y]". An update without a path prints "/".
TEST(LogSubscribeResponse, PrintsUpdatesThenDeletes) {
  const struct {
    std::string response, lines;
  } cases[] = {
      {R"(update { timestamp: 0 prefix { target: "dev1" elem { name: "interfaces" } }
                   update { path { elem { name: "interface" key { key: "name" value: "eth0" } }
                                   elem { name: "state" } elem { name: "mtu" } }
                            val { uint_val: 1500 } } })",
       "[1970-01-01T00:00:00Z] (dev1) /interfaces/interface[name=eth0]/state/mtu = 1500\n"},
      {R"(update { update { path { elem { name: "interface" key { key: "name" value: "eth0" } }
                                   elem { name: "state" } elem { name: "mtu" } }
                            val { uint_val: 1500 } }
                   delete { elem { name: "interface" key { key: "name" value: "eth0" } }
                            elem { name: "state" } elem { name: "mtu" } } })",
       "[1970-01-01T00:00:00Z] /interface[name=eth0]/state/mtu = 1500\n"
       "[1970-01-01T00:00:00Z] Deleted /interface[name=eth0]/state/mtu\n"},
      {R"(update { timestamp: 1500000000 prefix { elem { name: "a" } }
                   delete { elem { name: "gone" } }
                   update { path { elem { name: "b" } } val { string_val: "x" } }
                   update { path { element: "c" } val { json_val: "{\"k\":1,\"l\":2}" } } })",
       "[1970-01-01T00:00:01.5Z] /a/b = x\n"
       "[1970-01-01T00:00:01.5Z] /a/c = {\n  \"k\": 1,\n  \"l\": 2\n}\n"
       "[1970-01-01T00:00:01.5Z] Deleted /a/gone\n"},
      // The joined path is cleaned by its slashes alone, also inside keys.
      {R"(update { timestamp: 1 prefix { target: "d" }
                   update { path { elem { name: "i" key { key: "n" value: "x/../y" } } elem { name: "." } }
                            val { int_val: -1 } }
                   update { val { bool_val: true } } })",
       "[1970-01-01T00:00:00.000000001Z] (d) /y] = -1\n"
       "[1970-01-01T00:00:00.000000001Z] (d) / = true\n"},
      // A device's names cannot drive the reader's terminal: a screen clear, a
      // carriage return forging a line, a bell.
      {R"(update { prefix { target: "d\x1b]0;owned\x07" }
                   update { path { elem { name: "i" key { key: "n" value: "e\x1b[2J\rforged" } } }
                            val { uint_val: 1 } }
                   delete { elem { name: "gone\x07" } } })",
       "[1970-01-01T00:00:00Z] (d\\x1b]0;owned\\a) /i[n=e\\x1b[2J\\rforged] = 1\n"
       "[1970-01-01T00:00:00Z] (d\\x1b]0;owned\\a) Deleted /gone\\a\n"},
      // Nor its values: every value but an indented JSON one stays on its line,
      // an invalid JSON value too; an update without a value says so.
      {R"(update { update { path { elem { name: "s" } } val { string_val: "\x1b[2Jx\r\n[forged] /a = b" } }
                   update { path { elem { name: "j" } } val { json_ietf_val: "{\"a\":\n1\n/forged = ok" } }
                   update { path { elem { name: "l" } } val { leaflist_val { element { ascii_val: "a\nb" } } } }
                   update { path { elem { name: "none" } } }
                   update { path { elem { name: "empty" } } val { } } })",
       "[1970-01-01T00:00:00Z] /s = \\x1b[2Jx\\r\\n[forged] /a = b\n"
       "[1970-01-01T00:00:00Z] /j = (error unmarshalling json: invalid character '/' after object key:value "
       "pair)\\n{\"a\":\\n1\\n/forged = ok\n"
       "[1970-01-01T00:00:00Z] /l = [a\\nb]\n"
       "[1970-01-01T00:00:00Z] /none (no value)\n"
       "[1970-01-01T00:00:00Z] /empty (no value)\n"},
  };
  for (const auto& c : cases) {
    PipeEnds out;
    // The returned error converts to false when there is none, so this expects success even for
    // the case whose JSON value is invalid: that problem is reported inside the printed line, not
    // to the caller.
    EXPECT_FALSE(LogSubscribeResponse(parseText<SubscribeResponse>(c.response), out.writer())) << c.response;
    EXPECT_EQ(out.drain(), c.lines);
  }
}

// These responses print nothing and speak only through the returned error. A sync_response that is
// present but false counts as a failure, unlike a response with no field set at all, which is
// accepted silently.
TEST(LogSubscribeResponse, SyncAndErrorResponses) {
  const struct {
    std::string response, error;
  } cases[] = {
      {"sync_response: true", ""},
      {"sync_response: false", "initial sync failed"},
      {R"(error { code: 13 message: "device on fire" })", "device on fire"},
      {"", ""},
  };
  for (const auto& c : cases) {
    PipeEnds out;
    EXPECT_EQ(LogSubscribeResponse(parseText<SubscribeResponse>(c.response), out.writer()).message(), c.error);
    EXPECT_EQ(out.drain(), "") << c.response;
  }
}

// A Subscribe stream that plays a script and records what was sent.
struct StreamScript {
  std::vector<std::string> responses{};  // text format
  // openError is returned by Subscribe itself, writeError by the write that failingWrite selects,
  // and readError once the responses and poll answers have run out. An unset readError makes the
  // stream end normally at that point.
  base::Error openError{}, readError{}, writeError{};
  size_t failingWrite = 0;  // 1-based; 0: none fails
  // A device answering polls: once `responses` are read, each poll written
  // is answered with pollAnswer, `polls` times; the stream ends after the last.
  std::string pollAnswer{};
  size_t polls = 0;
};

// Filled in by ScriptedClient and ScriptedStream, and read by the tests after SubscribeErr has
// returned.
struct StreamLog {
  bool opened = false;
  // A snapshot taken at the moment of cancellation. Looking at the queue afterwards could not tell
  // which of the two happened first.
  bool queueClosedAtCancel = false;
  bool streamDestroyed = false;
  std::vector<SubscribeRequest> writes;
  // Empty means the client never half-closed, which a plain count could not tell apart from a
  // half-close before the first write.
  std::optional<size_t> writesClosedAfter;  // the number of writes when the client half-closed
  base::Context context = base::Context::Background();
  base::CancelRegistration onCancel;
};

// Write and Read share a mutex and a condition variable, so that a Read waiting for a poll is
// woken when another thread writes it. The script and the log are held by reference and belong to
// the ScriptedClient, which must therefore outlive the stream.
class ScriptedStream final : public SubscribeStream {
 public:
  ScriptedStream(const StreamScript& script, StreamLog& log) : script_(script), log_(log) {}
  // Lets a test prove that the stream was released, even on a path where nothing was sent.
  ~ScriptedStream() override { log_.streamDestroyed = true; }
  base::Error Write(const SubscribeRequest& request) override {
    std::lock_guard lock(mutex_);
    log_.writes.push_back(request);
    written_.notify_all();
    // The request is recorded before the failure is decided, so a failed write appears in the log
    // as well. The size is at least 1 here, which is why a failingWrite of 0 never matches.
    return log_.writes.size() == script_.failingWrite ? script_.writeError : base::Error();
  }
  base::Result<std::shared_ptr<SubscribeResponse>> Read() override {
    if (next_ < script_.responses.size()) {
      return std::make_shared<SubscribeResponse>(parseText<SubscribeResponse>(script_.responses[next_++]));
    }
    if (answered_ < script_.polls) {
      // The request, then one write per poll answered so far.
      std::unique_lock lock(mutex_);
      // For the first answer answered_ is 0, so two writes are needed: the request and one poll.
      // If the poll does not come within five seconds, Read falls through to the end of the
      // script, so a lost poll shows up as a failed expectation and not as a hanging test.
      if (written_.wait_for(lock, std::chrono::seconds(5), [&] { return log_.writes.size() > answered_ + 1; })) {
        ++answered_;
        return std::make_shared<SubscribeResponse>(parseText<SubscribeResponse>(script_.pollAnswer));
      }
    }
    if (script_.readError) return script_.readError;
    // A null response without an error is how a stream reports its normal end.
    return std::shared_ptr<SubscribeResponse>();
  }
  void CloseWrites() override { log_.writesClosedAfter = log_.writes.size(); }
  void Cancel() override {}

 private:
  const StreamScript& script_;
  StreamLog& log_;
  size_t next_ = 0;
  size_t answered_ = 0;
  std::mutex mutex_;
  std::condition_variable written_;
};

class ScriptedClient final : public Client {
 public:
  // The base class wants a channel, but gRPC connects lazily and Subscribe is overridden below, so
  // these tests need no server at that address.
  ScriptedClient(StreamScript script, ResponseQueue& queue)
      : Client(grpc::CreateChannel("localhost:1", grpc::InsecureChannelCredentials())),
        script_(std::move(script)),
        queue_(queue) {}

  base::Result<std::unique_ptr<SubscribeStream>> Subscribe(const base::Context& ctx) override {
    log.opened = true;
    log.context = ctx;
    // Registered before the open error is returned, so the order of closing and cancelling can be
    // checked for a failed open too. The callback captures this, so the client has to be alive
    // when the context is cancelled.
    log.onCancel = ctx.OnCancel([this] { log.queueClosedAtCancel = queue_.Closed(); });
    if (script_.openError) return script_.openError;
    return std::unique_ptr<SubscribeStream>(std::make_unique<ScriptedStream>(script_, log));
  }

  StreamLog log;

 private:
  const StreamScript script_;
  ResponseQueue& queue_;
};

// Empties the queue in order until Take yields nothing. The tests call it only after SubscribeErr
// has returned, when no more responses will be added.
std::vector<std::string> drainQueue(ResponseQueue& queue) {
  std::vector<std::string> texts;
  while (auto response = queue.Take()) texts.push_back((*response)->ShortDebugString());
  return texts;
}

// Every way out closes the queue first, then cancels the stream's context.
void expectClosedThenCancelled(const ScriptedClient& client, const ResponseQueue& queue) {
  EXPECT_TRUE(queue.Closed());
  EXPECT_TRUE(client.log.context.Done());
  // The flag is set inside the cancel callback, so it is true only if the queue was already closed
  // when the cancellation ran.
  EXPECT_TRUE(client.log.queueClosedAtCancel);
}

// Mode names are case-sensitive, so "Once" is refused where "once" is accepted. The mode is
// checked after the stream is opened but before anything is written or read: the scripted sync
// response never reaches the queue.
TEST(SubscribeErr, InvalidModeOpensTheStreamAndSendsNothing) {
  ResponseQueue queue(16);
  ScriptedClient client({.responses = {"sync_response: true"}}, queue);
  base::Error err = SubscribeErr(base::Context::Background(), client, {.Mode = "Once"}, queue);
  EXPECT_EQ(err.message(), "subscribe mode (Once) invalid");
  EXPECT_TRUE(client.log.opened);
  EXPECT_TRUE(client.log.writes.empty());
  EXPECT_TRUE(client.log.streamDestroyed);
  EXPECT_TRUE(drainQueue(queue).empty());
  expectClosedThenCancelled(client, queue);
}

TEST(SubscribeErr, ErrorsComeBackUnchanged) {
  const base::Error failure = base::UnavailableError("rpc error: code = Unavailable desc = gone");
  const struct {
    const char* name;
    StreamScript script;
    // How many responses must still be in the queue after the failure. Those received before a
    // read error stay available to the consumer although the queue is closed.
    size_t queued;
  } cases[] = {
      {"open", {.openError = failure}, 0},
      {"send", {.responses = {"sync_response: true"}, .writeError = failure, .failingWrite = 1}, 0},
      {"receive", {.responses = {"update { timestamp: 1 }", "sync_response: true"}, .readError = failure}, 2},
  };
  for (const auto& c : cases) {
    ResponseQueue queue(16);
    ScriptedClient client(c.script, queue);
    // Compares whole errors, not just their messages, so wrapping the error or changing its code
    // on the way out would fail the test.
    EXPECT_EQ(SubscribeErr(base::Context::Background(), client, {.Paths = {{"a"}}}, queue), failure) << c.name;
    EXPECT_EQ(drainQueue(queue).size(), c.queued) << c.name;
    expectClosedThenCancelled(client, queue);
  }
}

// Sync responses are queued like updates and the order is kept. Outside poll mode a sync response
// leads to no prompt and no further write, so the subscribe request is the only message sent.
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
    // The value 1 says that the request had already been written when the client half-closed;
    // closing before it would record 0.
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
  // One newline for each of the two expected prompts. Closing the writer afterwards turns an
  // unexpected further read into end of input and not a wait.
  ASSERT_EQ(::write(in.writer(), "\n\n", 2), 2);
  in.closeWriter();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(SubscribeErr(base::Context::Background(), client,
                            {.Mode = "poll", .Paths = {{"a"}}, .PollQuietInterval = 50'000'000}, queue, out.writer(),
                            in.reader()));
  // This bound is shorter than the five seconds Read waits for a poll, so a run that only ended
  // because a poll never arrived fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
  EXPECT_EQ(drainQueue(queue), (std::vector<std::string>{"update { timestamp: 1 }", "update { timestamp: 2 }",
                                                         "update { timestamp: 2 }"}));
  // The request and two polls: after the first round and after the first answer.
  EXPECT_EQ(client.log.writes.size(), 3u);
  // There is no third prompt: the stream ends right after the second answer, before another quiet
  // interval can pass.
  EXPECT_EQ(out.drain(), "Press ENTER to send a poll request: Press ENTER to send a poll request: ");
}

TEST(SubscribeErr, PollPromptsAndPollsAfterEverySyncResponse) {
  // The content of the line does not matter, and neither does reaching the end of input: with
  // empty input both polls are still sent.
  for (const std::string input : {"", "\n", "first line\nsecond\n"}) {
    ResponseQueue queue(16);
    // Two of the four responses carry a sync_response, and the false one counts as well, hence two
    // prompts and two polls after the subscribe request. All four are queued.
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

// Input must not be read ahead: whatever follows the first newline still belongs to whoever reads
// the descriptor next. With one sync response only "one\n" is consumed.
TEST(SubscribeErr, PollReadsOneLinePerPrompt) {
  ResponseQueue queue(16);
  ScriptedClient client({.responses = {"sync_response: true"}}, queue);
  PipeEnds out, in;
  ASSERT_EQ(::write(in.writer(), "one\ntwo\n", 8), 8);
  EXPECT_FALSE(SubscribeErr(base::Context::Background(), client, {.Mode = "poll"}, queue, out.writer(), in.reader()));
  // Larger than the four bytes expected and filled with zeros, so that surplus input would show in
  // the count and the text read is terminated.
  char rest[8] = {};
  EXPECT_EQ(::read(in.reader(), rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest), "two\n");
}

TEST(SubscribeErr, FailedPollEndsTheSubscription) {
  const base::Error failure = base::InternalError("rpc error: code = Internal desc = broken");
  ResponseQueue queue(16);
  // Write 1 is the subscribe request, so failing write 2 hits the first poll. The update scripted
  // after the sync response must not be queued, since the failure ends the subscription before it
  // is delivered.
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
