/*
 * Checks the set command from its arguments to its answer. PATH=VALUE arguments are split, a set
 * response is written as text and as JSON, and the response is matched against the request to find
 * operations the device did not acknowledge. Requests and responses are built in memory, so no
 * device or connection is needed.
 */
#include <gtest/gtest.h>

#include "cmd/gnmi/set.h"
#include "gnmiclient/client.h"
#include "gnmiclient/path.h"

namespace probe {
namespace {

// An equals sign inside a key or after a backslash belongs to the path, and those after the split
// belong to the value. In /a[k=x=y]/b={"c":"d=e"} the split is therefore right after /b. In
// /a[k=\]=]=2 the escaped bracket does not close the key, so the next equals sign is still inside
// it and the value is 2. Escapes stay in the path as typed.
TEST(SplitPathValue, SplitsAtTheFirstEqualsSignOutsideKeys) {
  const struct {
    std::string text, path, value;
  } cases[] = {
      {"/interfaces/interface[name=Ethernet1]/config/mtu=9000", "/interfaces/interface[name=Ethernet1]/config/mtu",
       "9000"},
      {R"(/a[k=x=y]/b={"c":"d=e"})", "/a[k=x=y]/b", R"({"c":"d=e"})"},
      {R"(/a\=b=1)", R"(/a\=b)", "1"},
      {"/a[k=\\]=]=2", "/a[k=\\]=]", "2"},
      {"/a=", "/a", ""},
      {"=1", "", "1"},
  };
  for (const auto& c : cases) {
    auto split = SplitPathValue(c.text);
    ASSERT_TRUE(split.ok()) << c.text;
    EXPECT_EQ(split->path, c.path) << c.text;
    EXPECT_EQ(split->value, c.value) << c.text;
  }
  // In these texts no equals sign stands outside a key without a backslash, so there is nowhere to
  // split. An empty value is allowed, but a missing sign is not.
  for (const char* text : {"/a/b", "/a[k=1]", R"(/a\=b)", ""}) {
    auto split = SplitPathValue(text);
    ASSERT_FALSE(split.ok()) << text;
    EXPECT_EQ(split.error().message(), "expects PATH=VALUE");
  }
}

// One answer for both output forms: a delete with a key, an update whose name holds control
// characters, and a result with an unknown operation and no path. The paths are relative to the
// prefix.
gnmi::SetResponse answer() {
  gnmi::SetResponse response;
  response.set_timestamp(1500000000);
  response.mutable_prefix()->add_elem()->set_name("interfaces");
  gnmi::UpdateResult* deleted = response.add_response();
  deleted->set_op(gnmi::UpdateResult::DELETE);
  gnmi::PathElem* elem = deleted->mutable_path()->add_elem();
  elem->set_name("interface");
  (*elem->mutable_key())["name"] = "e2";
  gnmi::UpdateResult* updated = response.add_response();
  updated->set_op(gnmi::UpdateResult::UPDATE);
  updated->mutable_path()->add_elem()->set_name("x\x1b]0;owned\a");
  // The enum has no name for 9, so the number itself is printed. With no path of its own, the
  // result shows just the prefix, /interfaces.
  response.add_response()->set_op(static_cast<gnmi::UpdateResult::Operation>(9));
  return response;
}

TEST(SetResponse, OneLinePerResultThenTheTimestamp) {
  EXPECT_EQ(SetResponseText(answer()),
            "DELETE /interfaces/interface[name=e2]\n"
            "UPDATE /interfaces/x\\x1b]0;owned\\a\n"
            "9 /interfaces\n"
            "timestamp: 1500000000 (1970-01-01T00:00:01.5Z)\n");
  EXPECT_EQ(SetResponseJson(answer()),
            R"({"timestamp":1500000000,"time":"1970-01-01T00:00:01.5Z","results":[)"
            R"({"op":"DELETE","path":"/interfaces/interface[name=e2]"},)"
            R"({"op":"UPDATE","path":"/interfaces/x\u001b]0;owned\u0007"},)"
            R"({"op":"9","path":"/interfaces"}]})"
            "\n");
}

// Every operation must come back with its own op and path; prefixes on
// either side are joined before paths are compared.
TEST(SetResponse, UnacknowledgedOperationsAreNamed) {
  // The last two changes are identical on purpose, to show that each needs a result of its own.
  auto request = gnmi::NewSetRequest({.Prefix = "/interfaces",
                                      .Changes = {{gnmi::SetOperation::Delete, "/interface[name=e2]"},
                                                  {gnmi::SetOperation::Replace, "/interface[name=e1]", "{}"},
                                                  {gnmi::SetOperation::Update, "/interface[name=e1]/config", "{}"},
                                                  {gnmi::SetOperation::Update, "/interface[name=e1]/config", "{}"}}});
  ASSERT_TRUE(request.ok());
  auto result = [](gnmi::UpdateResult::Operation op, std::string_view path) {
    gnmi::UpdateResult r;
    r.set_op(op);
    *r.mutable_path() = *gnmi::ParseGNMIElements(gnmi::SplitPath(path));
    return r;
  };
  using R = gnmi::UpdateResult;
  // In the last case INVALID does not acknowledge the delete, and UPDATE on e1 does not
  // acknowledge its replace. The single update result for config settles one of the two equal
  // updates, so the other is still missing.
  const struct {
    std::string name;
    std::vector<R> results;
    std::vector<std::string> missing;
  } cases[] = {
      {"all, paths in full",
       {result(R::DELETE, "/interfaces/interface[name=e2]"), result(R::REPLACE, "/interfaces/interface[name=e1]"),
        result(R::UPDATE, "/interfaces/interface[name=e1]/config"),
        result(R::UPDATE, "/interfaces/interface[name=e1]/config")},
       {}},
      {"none", {}, {"DELETE /interfaces/interface[name=e2]", "REPLACE /interfaces/interface[name=e1]",
                    "UPDATE /interfaces/interface[name=e1]/config", "UPDATE /interfaces/interface[name=e1]/config"}},
      {"INVALID and a wrong op do not count, one result counts once",
       {result(R::INVALID, "/interfaces/interface[name=e2]"), result(R::UPDATE, "/interfaces/interface[name=e1]"),
        result(R::UPDATE, "/interfaces/interface[name=e1]/config")},
       {"DELETE /interfaces/interface[name=e2]", "REPLACE /interfaces/interface[name=e1]",
        "UPDATE /interfaces/interface[name=e1]/config"}},
  };
  for (const auto& c : cases) {
    gnmi::SetResponse response;
    for (const R& r : c.results) *response.add_response() = r;
    // The missing operations are expected in the order of the request.
    EXPECT_EQ(UnacknowledgedOperations(*request, response), c.missing) << c.name;
  }
  // The answer's own prefix joins its result paths.
  gnmi::SetResponse prefixed;
  *prefixed.mutable_prefix() = *gnmi::ParseGNMIElements({"interfaces"});
  // Listed twice so that both equal updates are acknowledged.
  for (const char* path : {"/interface[name=e1]/config", "/interface[name=e1]/config"}) {
    *prefixed.add_response() = result(R::UPDATE, path);
  }
  *prefixed.add_response() = result(R::REPLACE, "/interface[name=e1]");
  *prefixed.add_response() = result(R::DELETE, "/interface[name=e2]");
  // The results arrive in another order than the operations, which must not matter for the match.
  EXPECT_TRUE(UnacknowledgedOperations(*request, prefixed).empty());
}

}  // namespace
}  // namespace probe
