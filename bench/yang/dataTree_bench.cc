// The catalogue's data tree: RFC 7951 decoding with validation and encoding,
// in bytes of compact JSON per second on one core, and the decoded tree's
// memory against the compact text.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "generated/openconfig/yang.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"
#include "platform/yang/dataValidate.h"

namespace {

// Built on the first call and kept for the whole process: Init runs before the schema tree and
// enum types are read, and the model is never deleted, so a tree made from it can refer to it
// until exit.
const yang::DataModel& model() {
  static const yang::DataModel* built = [] {
    openconfig::Init();
    return new yang::DataModel(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  }();
  return *built;
}

// Numbers 48 ports to a slot, both counted from 1: 0 gives Ethernet1/1, 47 gives Ethernet1/48 and
// 48 gives Ethernet2/1. Names are list keys, so they must stay distinct; BM_DataSetLeaf calls this
// too, to address entries of the document.
std::string interfaceName(int i) { return "Ethernet" + std::to_string(i / 48 + 1) + "/" + std::to_string(i % 48 + 1); }

// A configuration of count interfaces, each with ethernet settings and two
// subinterfaces.
std::string interfaces(int count) {
  // The text carries no whitespace between tokens, because BM_DataEncode expects the compact
  // encoding to come out at exactly this length.
  std::string json = R"({"openconfig-interfaces:interfaces":{"interface":[)";
  for (int i = 0; i < count; ++i) {
    const std::string name = interfaceName(i);
    if (i > 0) json += ",";
    json += R"({"name":")" + name + R"(","config":{"description":"uplink to spine )" + std::to_string(i % 4) +
            R"(","enabled":true,"mtu":9214,"name":")" + name +
            R"(","type":"iana-if-type:ethernetCsmacd"},"openconfig-if-ethernet:ethernet":{"config":)"
            R"({"auto-negotiate":false,"port-speed":"openconfig-if-ethernet:SPEED_100GB"}},"subinterfaces":)"
            R"({"subinterface":[{"index":0,"config":{"description":"untagged","enabled":true,"index":0}},)"
            R"({"index":100,"config":{"description":"vlan 100","enabled":false,"index":100}}]}})";
  }
  // Closes the interface list, the interfaces container and the document, in that order;
  // allModules relies on the last character being the document's brace.
  return json + "]}}";
}

// Joins count entries with commas, none before the first. The entry callback is a plain function
// pointer, so its lambdas cannot capture; each overwrites the scratch string and returns a
// reference to it, which is used up before the next call reuses the buffer.
std::string list(int count, const std::string& (*entry)(int, std::string&)) {
  std::string out;
  std::string scratch;
  for (int i = 0; i < count; ++i) out += (i > 0 ? "," : "") + entry(i, scratch);
  return out;
}

// A document with data of every root module of the catalogue.
std::string allModules() {
  const std::string ifs = interfaces(2000);
  // Drops the document's closing brace so that further modules can follow as members beside the
  // interfaces; the final return puts it back.
  std::string json = ifs.substr(0, ifs.size() - 1);
  json += R"(,"openconfig-acl:acl":{"acl-sets":{"acl-set":[{"name":"EDGE","type":"openconfig-acl:ACL_IPV4",)"
          R"("config":{"name":"EDGE","type":"openconfig-acl:ACL_IPV4"},"acl-entries":{"acl-entry":[)";
  json += list(2000, [](int i, std::string& s) -> const std::string& {
    s = R"({"sequence-id":)" + std::to_string(i + 1) + R"(,"actions":{"config":{"forwarding-action":"openconfig-acl:)" +
        (i % 2 ? "DROP" : "ACCEPT") + R"("}},"config":{"sequence-id":)" + std::to_string(i + 1) +
        R"(},"ipv4":{"config":{"protocol":"openconfig-packet-match-types:IP_TCP","source-address":"10.)" +
        std::to_string(i / 256) + "." + std::to_string(i % 256) + R"(.0/24"}}})";
    return s;
  });
  json += R"(]}}]}},"openconfig-bgp:bgp":{"global":{"config":{"as":65000,"router-id":"192.0.2.1"}},)"
          R"("neighbors":{"neighbor":[)";
  json += list(500, [](int i, std::string& s) -> const std::string& {
    const std::string address = "198.51." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    s = R"({"neighbor-address":")" + address + R"(","config":{"description":"peer )" + std::to_string(i) +
        R"(","neighbor-address":")" + address + R"(","peer-as":)" + std::to_string(64512 + i) + "}}";
    return s;
  });
  json += R"(]}},"openconfig-platform:components":{"component":[)";
  json += list(1000, [](int i, std::string& s) -> const std::string& {
    const std::string name = "Linecard" + std::to_string(i);
    s = R"({"name":")" + name + R"(","config":{"name":")" + name + R"("},"properties":{"property":[{"name":"slot",)"
        R"("config":{"name":"slot","value":")" + std::to_string(i) + R"("}}]}})";
    return s;
  });
  json += R"(]},"openconfig-local-routing:local-routes":{"static-routes":{"static":[)";
  json += list(1000, [](int i, std::string& s) -> const std::string& {
    const std::string prefix = "172." + std::to_string(16 + i / 256) + "." + std::to_string(i % 256) + ".0/24";
    s = R"({"prefix":")" + prefix + R"(","config":{"description":"route )" + std::to_string(i) + R"(","prefix":")" +
        prefix + R"("}})";
    return s;
  });
  json += R"(]}},"openconfig-messages:messages":{"config":{"severity":"WARNING"}},)"
          R"("openconfig-network-instance:network-instances":{"network-instance":[{"name":"default","config":)"
          R"({"name":"default","type":"openconfig-network-instance-types:DEFAULT_INSTANCE"},"protocols":{"protocol":)"
          R"([{"identifier":"openconfig-policy-types:BGP","name":"bgp","bgp":{"global":{"config":{"as":65000}},)"
          R"("neighbors":{"neighbor":[)";
  json += list(1000, [](int i, std::string& s) -> const std::string& {
    const std::string address = "203.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    // AS numbers pass 65535 from i = 535 on, so these need the four-byte range. The timers are
    // quoted decimals, and their two fraction digits count towards the length BM_DataEncode
    // compares.
    s = R"({"neighbor-address":")" + address + R"(","config":{"enabled":true,"neighbor-address":")" + address +
        R"(","peer-as":)" + std::to_string(65001 + i) + R"(},"timers":{"config":{"hold-time":"90.00",)"
        R"("keepalive-interval":"30.00"}}})";
    return s;
  });
  json += R"(]}},"config":{"identifier":"openconfig-policy-types:BGP","name":"bgp"}}]}}]},)"
          R"("openconfig-routing-policy:routing-policy":{"defined-sets":{"prefix-sets":{"prefix-set":[)";
  json += list(500, [](int i, std::string& s) -> const std::string& {
    const std::string name = "SET" + std::to_string(i);
    s = R"({"name":")" + name + R"(","config":{"mode":"IPV4","name":")" + name + R"("},"prefixes":{"prefix":[)"
        R"({"ip-prefix":"10.)" + std::to_string(i % 256) + R"(.0.0/16","masklength-range":"16..24","config":)"
        R"({"ip-prefix":"10.)" + std::to_string(i % 256) + R"(.0.0/16","masklength-range":"16..24"}}]}})";
    return s;
  });
  json += R"(]}}},"openconfig-system:system":{"config":{"domain-name":"lab.example.net","hostname":"r1"},)"
          R"("dns":{"servers":{"server":[{"address":"192.0.2.53","config":{"address":"192.0.2.53","port":53}}]}},)"
          R"("ntp":{"config":{"enabled":true},"servers":{"server":[)";
  json += list(200, [](int i, std::string& s) -> const std::string& {
    const std::string address = "ntp" + std::to_string(i) + ".example.net";
    s = R"({"address":")" + address + R"(","config":{"address":")" + address + R"(","iburst":true}})";
    return s;
  });
  // Closes the server list, servers, ntp and system, then the document itself.
  return json + "]}}}}";
}

// Both documents are built on the first call, whichever is asked for. Callers fetch theirs before
// the timed loop, so this work is not measured, and the returned reference stays valid until exit.
const std::string& document(int which) {
  static const std::string kInterfaces = interfaces(10000);
  static const std::string kAllModules = allModules();
  return which == 0 ? kInterfaces : kAllModules;
}

// Merges the document at the root, as both paths are empty. A violation marks the run as skipped
// but still returns normally; when that happens before a benchmark's loop, the loop body does not
// run.
void decoded(yang::DataTree& tree, const std::string& json, benchmark::State& state) {
  const yang::Violations violations = yang::DecodeJson(tree, gnmi::Path(), gnmi::Path(), json, yang::DecodeMode::kMerge);
  if (!violations.empty()) state.SkipWithError(violations.front().Text().c_str());
}

void BM_DataDecodeValidate(benchmark::State& state) {
  const std::string& json = document(static_cast<int>(state.range(0)));
  size_t memory = 0;
  for (auto _ : state) {
    // A new tree each time, so that every iteration decodes into an empty one; its construction
    // and destruction are part of the measured time.
    yang::DataTree tree(model());
    decoded(tree, json, state);
    const yang::Violations violations = yang::ValidateTree(tree, {.configOnly = true});
    if (!violations.empty()) state.SkipWithError(violations.front().Text().c_str());
    memory = tree.MemoryBytes();
    benchmark::DoNotOptimize(violations);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
  state.counters["json_bytes"] = static_cast<double>(json.size());
  state.counters["tree_bytes"] = static_cast<double>(memory);
  // Bytes of tree per byte of compact text: 3.0 would mean a tree three times the size of its
  // JSON.
  state.counters["tree_per_json"] = static_cast<double>(memory) / static_cast<double>(json.size());
}
BENCHMARK(BM_DataDecodeValidate)->ArgName("all_modules")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DataEncode(benchmark::State& state) {
  const std::string& json = document(static_cast<int>(state.range(0)));
  yang::DataTree tree(model());
  // Decoded once, outside the loop, so only encoding is timed.
  decoded(tree, json, state);
  const bool indent = state.range(1) != 0;
  size_t written = 0;
  for (auto _ : state) {
    const std::string text = yang::EncodeJsonTree(tree, tree.root(), {.indent = indent});
    written = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // Compares lengths, not contents, and only for compact output, since indentation adds whitespace
  // that the source document lacks.
  if (!indent && written != json.size()) state.SkipWithError("the encoding differs from the canonical document");
  // Counts the bytes written, so an indented run's rate includes its whitespace.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
  state.counters["json_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_DataEncode)->ArgNames({"all_modules", "indent"})->Args({0, 0})->Args({1, 0})->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// One typed leaf set by its path in the tree of 10,000 interfaces, as a
// simulator updates a counter: the cost of the path and the entry's index.
void BM_DataSetLeaf(benchmark::State& state) {
  yang::DataTree tree(model());
  decoded(tree, document(0), state);
  std::vector<gnmi::Path> paths;
  // Every tenth interface, from 0 to 9990 (Ethernet1/1 to Ethernet209/7), so each path names an
  // entry of the 10,000 in the document. The paths are made beforehand to keep their construction
  // out of the timing.
  for (int i = 0; i < 1000; ++i) {
    gnmi::Path& path = paths.emplace_back();
    path.add_elem()->set_name("interfaces");
    gnmi::PathElem& entry = *path.add_elem();
    entry.set_name("interface");
    (*entry.mutable_key())["name"] = interfaceName(i * 10);
    for (const char* name : {"state", "counters", "in-octets"}) path.add_elem()->set_name(name);
  }
  uint64_t count = 0;
  for (auto _ : state) {
    // The count rises here, before it picks the path below: the first iteration writes 1 to
    // paths[1], the thousandth writes 1000 to paths[0]. Each write to a leaf therefore brings a
    // new value.
    const yang::LeafValue value{.kind = yang::TypeKind::kUint64, .unsignedInteger = ++count};
    if (base::Error error = tree.SetLeaf(gnmi::Path(), paths[count % paths.size()], value)) {
      state.SkipWithError(error.message().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetLeaf);

// What a command pays once before its first tree: the model over the catalogue.
void BM_DataModel(benchmark::State& state) {
  (void)model();
  for (auto _ : state) {
    // The call to model() above has already run Init, so the loop times only building and
    // destroying a model.
    yang::DataModel fresh(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
    benchmark::DoNotOptimize(&fresh);
  }
}
BENCHMARK(BM_DataModel)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
