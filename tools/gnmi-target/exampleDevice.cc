#include "tools/gnmi-target/exampleDevice.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace gnmitarget {

// exampleDevice.json, embedded by the build.
extern const unsigned char kExampleDeviceBytes[];
extern const std::size_t kExampleDeviceSize;

namespace {

// Texts go into the tree as shared copies, so an interface's name and type
// are held once however many leaves repeat them.
struct InterfaceData {
  Text name;
  Text type;  // an iana-if-type identity, "iana-if-type:ethernetCsmacd"
  int mtu;
  bool enabled;
  bool up;
  std::string_view description;
  uint64_t inOctets;
};

// Adds the members of an RFC 7951 object below parent, one node each.
class Writer {
 public:
  explicit Writer(Tree& tree) : tree_(tree) {}

  Node& container(Node& parent, std::string_view name) { return tree_.AddChild(parent, name, Node::Kind::kContainer); }
  Node& list(Node& parent, std::string_view name) { return tree_.AddChild(parent, name, Node::Kind::kList); }
  Node& entry(Node& list) { return tree_.AddChild(list, list.name, Node::Kind::kContainer); }
  void leaf(Node& parent, std::string_view name, Scalar value) {
    tree_.SetLeaf(tree_.AddChild(parent, name, Node::Kind::kLeaf), std::move(value));
  }

  void common(Node& parent, const InterfaceData& data) {
    leaf(parent, "name", data.name);
    leaf(parent, "type", data.type);
    leaf(parent, "mtu", int64_t{data.mtu});
    leaf(parent, "enabled", data.enabled);
    if (!data.description.empty()) leaf(parent, "description", std::string(data.description));
  }

  // One member of the interface list. 64-bit counters are strings, as RFC 7951 writes them.
  Node& interface(Node& interfaces, const InterfaceData& data, int ifindex) {
    Node& at = entry(interfaces);
    leaf(at, "name", data.name);
    common(container(at, "config"), data);
    Node& state = container(at, "state");
    common(state, data);
    leaf(state, "ifindex", int64_t{ifindex});
    leaf(state, "admin-status", std::string(data.enabled ? "UP" : "DOWN"));
    leaf(state, "oper-status", std::string(data.up ? "UP" : "DOWN"));
    uint64_t inPkts = data.inOctets / 512, outOctets = data.inOctets / 2, outPkts = outOctets / 512;
    Node& counters = container(state, "counters");
    const std::pair<std::string_view, uint64_t> values[] = {
        {"in-octets", data.inOctets}, {"in-pkts", inPkts},   {"in-errors", 0},  {"in-discards", 0},
        {"out-octets", outOctets},    {"out-pkts", outPkts}, {"out-errors", 0}, {"out-discards", 0}};
    for (const auto& [name, value] : values) leaf(counters, name, std::to_string(value));
    return at;
  }

  Node& interfaceList() {
    return list(tree_.AddTopLevel("openconfig-interfaces", "interfaces", Node::Kind::kContainer), "interface");
  }

 private:
  Tree& tree_;
};

}  // namespace

std::unique_ptr<Tree> ExampleDevice() {
  auto tree = Tree::Parse(std::string_view(reinterpret_cast<const char*>(kExampleDeviceBytes), kExampleDeviceSize));
  // The document is part of the build, and the tests load it.
  if (!tree.ok()) std::abort();
  return std::move(*tree);
}

std::unique_ptr<Tree> GeneratedDevice(int interfaces) {
  std::unique_ptr<Tree> tree = Tree::Empty();
  Writer writer(*tree);
  Node& list = writer.interfaceList();
  list.children.reserve(static_cast<size_t>(interfaces));
  const Text type("iana-if-type:ethernetCsmacd");
  for (int i = 1; i <= interfaces; ++i)
    writer.interface(list, {"Ethernet" + std::to_string(i), type, 1500, true, true, "",
                            static_cast<uint64_t>(i) * 1000},
                     i);
  return tree;
}

}  // namespace gnmitarget
