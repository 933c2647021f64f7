/*
 * Turns nodes of a device's data tree into gNMI values and updates. The encoding decides the
 * shape: PROTO takes one typed value per leaf, while the JSON encodings write a node as one text,
 * be it a leaf or a whole subtree. Matches come in through AppendMatchUpdates, which hands over to
 * AppendLeafUpdates when PROTO meets a node that is not a leaf.
 */
#include "tools/gnmi-target/encode.h"

#include "platform/yang/dataEncode.h"

namespace gnmitarget {

namespace {

bool isLeaf(const yang::Node& node) {
  return node.shape() == yang::Node::Shape::kLeaf || node.shape() == yang::Node::Shape::kLeafList;
}

gnmi::TypedValue jsonOf(const yang::DataTree& tree, const yang::Node& node, gnmi::Encoding encoding) {
  gnmi::TypedValue typed;
  yang::DataEncodeOptions options;
  options.qualified = encoding == gnmi::JSON_IETF;
  std::string text = yang::EncodeJsonTree(tree, node, options);
  if (encoding == gnmi::JSON_IETF) typed.set_json_ietf_val(std::move(text));
  else typed.set_json_val(std::move(text));
  return typed;
}

}  // namespace

gnmi::TypedValue EncodedLeaf(const yang::DataTree& tree, const yang::Node& leaf, gnmi::Encoding encoding) {
  return encoding == gnmi::PROTO ? yang::LeafTypedValue(tree, leaf) : jsonOf(tree, leaf, encoding);
}

void AppendLeafUpdates(const yang::DataTree& tree, const yang::Node& node, const gnmi::Path& path,
                       gnmi::Encoding encoding, uint64_t since, gnmi::Notification& notification) {
  yang::WalkLeaves(tree, node, path, since, [&](const gnmi::Path& leafPath, const yang::Node& leaf) {
    gnmi::Update* update = notification.add_update();
    *update->mutable_path() = leafPath;
    *update->mutable_val() = EncodedLeaf(tree, leaf, encoding);
  });
}

void AppendMatchUpdates(const yang::DataTree& tree, Match&& match, gnmi::Encoding encoding,
                        gnmi::Notification& notification) {
  const yang::Node& node = *match.node;
  // An inner node with no leaves below it adds no update here, where JSON would still add one for
  // it.
  if (encoding == gnmi::PROTO && !isLeaf(node)) {
    AppendLeafUpdates(tree, node, match.path, encoding, 0, notification);
    return;
  }
  gnmi::Update* update = notification.add_update();
  // Swap leaves match.path empty, so nothing may read it after this line.
  update->mutable_path()->Swap(&match.path);
  *update->mutable_val() = encoding == gnmi::PROTO ? yang::LeafTypedValue(tree, node) : jsonOf(tree, node, encoding);
}

}  // namespace gnmitarget
