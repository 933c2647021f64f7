/*
 * Carries out a SetRequest in two steps. Check turns each delete, replace and update into an
 * Operation with its joined path and tests it against the model without the device's tree; Apply
 * then runs the operations on that tree in the same order. A replace is decoded into a tree of its
 * own during Check; Apply has Absent compare the device's tree with it, deletes what the value
 * lacks and merges the value like an update. A CheckedSet keeps pointers to the request's paths,
 * values and prefix, so the request must outlive it.
 */
#include "tools/gnmi-target/setRequest.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/yang/dataDecode.h"
#include "tools/gnmi-target/catalogue.h"
#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

namespace {

using Shape = yang::Node::Shape;

// Puts the operation and its path before the message, as in "delete /a/b: ...", and keeps the
// error's code.
base::Error failed(std::string_view operation, const gnmi::Path& path, const base::Error& err) {
  return base::Error::New(std::string(operation) + " " + PathText(path) + ": " + err.message(), err.code());
}

std::string_view operationName(gnmi::UpdateResult::Operation op) {
  switch (op) {
    case gnmi::UpdateResult::DELETE: return "delete";
    case gnmi::UpdateResult::REPLACE: return "replace";
    default: return "update";
  }
}

// The path an operation works at: prefix and path joined, one node named,
// below one of the catalogue's top-level containers.
base::Result<gnmi::Path> targetPath(const gnmi::Path& prefix, const gnmi::Path& path) {
  auto elems = RequestElems(prefix, path);
  if (!elems.ok()) return elems.error();
  // Covers a prefix and a path that are both empty; the code below needs a first element.
  if (elems->empty()) return base::InvalidArgumentError("Set takes paths below the root");
  auto origin = OriginModule(path.origin().empty() ? prefix.origin() : path.origin());
  if (!origin.ok()) return origin.error();
  for (const gnmi::PathElem& elem : *elems) {
    // A "*" counts in the name, also behind a module, and in any key value.
    bool wildcard = SplitName(elem.name()).second == "*" ||
                    std::any_of(elem.key().begin(), elem.key().end(), [](const auto& key) { return key.second == "*"; });
    if (wildcard) return base::InvalidArgumentError("Set paths name one node; \"*\" is not allowed");
  }
  gnmi::PathElem& top = elems->front();
  auto [module, name] = SplitName(top.name());
  // A module written in the name wins over the origin. With neither, the look-up goes by name
  // alone.
  if (CatalogueTopModule(module.empty() ? *origin : module, name).empty())
    return base::NotFoundError("no model holds " + Quoted(top.name()));
  // The joined path has no origin, so the origin moves into the name: origin "openconfig-system"
  // with "system" becomes "openconfig-system:system". module and name are views into the old text,
  // so do not use them after this.
  if (module.empty() && !origin->empty()) top.set_name(std::string(*origin) + ":" + top.name());
  gnmi::Path joined;
  for (gnmi::PathElem& elem : *elems) *joined.add_elem() = std::move(elem);
  return joined;
}

// A value is accepted only in an encoding the target serves. Scalars count as PROTO, the two JSON
// fields each as their own encoding.
base::Error checkValue(const gnmi::TypedValue& value, const Encodings& encodings) {
  switch (value.value_case()) {
    case gnmi::TypedValue::kJsonIetfVal: return encodings.Check(gnmi::JSON_IETF);
    case gnmi::TypedValue::kJsonVal: return encodings.Check(gnmi::JSON);
    case gnmi::TypedValue::kFloatVal:
      // JSON has no text for these, and every answer is JSON or typed from it.
      if (!std::isfinite(value.float_val())) return base::InvalidArgumentError("a float value must be finite");
      // A finite float goes on to the same PROTO check as the other scalars.
      [[fallthrough]];
    case gnmi::TypedValue::kStringVal:
    case gnmi::TypedValue::kIntVal:
    case gnmi::TypedValue::kUintVal:
    case gnmi::TypedValue::kBoolVal:
    case gnmi::TypedValue::kDecimalVal:
    case gnmi::TypedValue::kLeaflistVal:
      return encodings.Check(gnmi::PROTO);
    default:
      return base::InvalidArgumentError("a value of this type is not accepted; give json_ietf_val, json_val or a scalar");
  }
}

// Merges value into tree at path, as configuration.
yang::Violations merge(yang::DataTree& tree, const gnmi::Path& path, const gnmi::TypedValue& value, bool dryRun) {
  yang::DataDecodeOptions options;
  options.configOnly = true;
  options.dryRun = dryRun;
  if (value.value_case() == gnmi::TypedValue::kJsonIetfVal || value.value_case() == gnmi::TypedValue::kJsonVal) {
    // One flag picks both the decoder's JSON rules and the field the text is read from, so they
    // cannot disagree.
    options.ietf = value.value_case() == gnmi::TypedValue::kJsonIetfVal;
    return yang::DecodeJson(tree, {}, path, options.ietf ? value.json_ietf_val() : value.json_val(),
                            yang::DecodeMode::kMerge, options);
  }
  gnmi::Update scalar;  // at path itself, the update's own path empty
  *scalar.mutable_val() = value;
  return yang::DecodeUpdate(tree, path, scalar, yang::DecodeMode::kMerge, options);
}

// Compares addresses, not names, so node must belong to the catalogue's own model.
bool isKeyLeaf(const yang::SchemaNode& node) {
  if (!node.IsLeaf() || node.Parent == nullptr || !node.Parent->IsList()) return false;
  auto keys = Catalogue().KeyLeaves(*node.Parent);
  return std::find(keys.begin(), keys.end(), &node) != keys.end();
}

// Order counts: 1,2 and 2,1 differ. The return after the loop catches the case where a has more
// items than b.
bool sameItems(const yang::Node& a, const yang::Node& b) {
  auto at = a.children().begin();
  for (const yang::Node& item : b.children()) {
    if (at == a.children().end() || !(at->value() == item.value())) return false;
    ++at;
  }
  return at == a.children().end();
}

// What a replace removes: the nodes at or below have (the tree's node at
// path) that want (the value's node there, or nullptr) lacks, as paths to
// delete, outermost first. Key leaves stay with their entries.
class Absent {
 public:
  // gone belongs to the caller and is only appended to; value is the tree the replace's value was
  // decoded into.
  Absent(const yang::DataTree& value, std::vector<gnmi::Path>& gone) : value_(value), gone_(gone) {}

  // path must already name have. It is extended during the walk and is as before on return.
  void node(const yang::Node& have, const yang::Node* want, gnmi::Path& path) {
    switch (have.shape()) {
      case Shape::kLeaf: return;  // the value overwrites it
      case Shape::kLeafList:
        // A list that differs is removed whole, and the later merge writes the value's items
        // afresh.
        if (want == nullptr || !sameItems(have, *want)) gone_.push_back(path);
        return;
      case Shape::kList: return entries(have, want, path);
      case Shape::kContainer:
      case Shape::kEntry: return members(have, want, path);
    }
  }

 private:
  void members(const yang::Node& have, const yang::Node* want, gnmi::Path& path) {
    // An entry's first children are its key leaves; keys counts how many to pass over. For a
    // container it is 0 and no child is skipped.
    size_t keys = have.shape() == Shape::kEntry ? Catalogue().KeyLeaves(have.schema()).size() : 0;
    for (const yang::Node& child : have.children()) {
      if (keys > 0) {
        --keys;
        continue;
      }
      const yang::Node* counterpart = want == nullptr ? nullptr : want->Child(child.schema().Name);
      path.add_elem()->set_name(std::string(child.schema().Name));
      // A child the value lacks is one path to delete, with no descent into it. If the tree has a
      // and b with c and d below b, and the value has only b with c, the paths are a and b/d.
      if (counterpart == nullptr) gone_.push_back(path);
      else node(child, counterpart, path);
      path.mutable_elem()->RemoveLast();
    }
  }

  void entries(const yang::Node& list, const yang::Node* want, gnmi::Path& path) {
    if (want == nullptr) {
      // Nothing in the value for this list: its own path, without keys, stands for all entries.
      gone_.push_back(path);
      return;
    }
    std::span<const yang::SchemaNode* const> keyLeaves = Catalogue().KeyLeaves(list.schema());
    std::vector<yang::LeafValue> keys;
    // Stays valid while members adds elements below it, since protobuf keeps repeated messages
    // behind pointers that adding does not move.
    gnmi::PathElem& elem = *path.mutable_elem(path.elem_size() - 1);
    for (const yang::Node& entry : list.children()) {
      keys.clear();
      // Drops the previous entry's keys, so that elem names this entry alone.
      elem.clear_key();
      for (const yang::Node& key : entry.children()) {
        if (keys.size() == keyLeaves.size()) break;
        keys.push_back(key.value());
        (*elem.mutable_key())[std::string(keyLeaves[keys.size() - 1]->Name)] = yang::LeafValueText(key.value());
      }
      // Looked up by key values, so entries in another order are still paired.
      const yang::Node* counterpart = value_.Entry(*want, keys);
      if (counterpart == nullptr) gone_.push_back(path);
      else members(entry, counterpart, path);
    }
    // Gives the caller back the list's path without the last entry's keys.
    elem.clear_key();
  }

  const yang::DataTree& value_;
  std::vector<gnmi::Path>& gone_;
};

int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Check has accepted the operation, so a refusal by the tree is not the client's error: the tree's
// code is replaced by Internal and its message kept.
base::Error CheckedSet::refused(const Operation& operation, const base::Error& err) {
  return base::InternalError("the tree refused what the model accepted: " +
                             failed(operationName(operation.op), *operation.requested, err).message());
}

base::Result<CheckedSet> CheckedSet::Check(const gnmi::SetRequest& request, const Encodings& encodings) {
  CheckedSet set(request);
  // The model's verdicts depend on the values alone, never on the tree: a
  // replace's value is decoded on its own, for Apply to compare the tree
  // with; an update's only checked. Dry runs and schema look-ups leave the
  // scratch tree empty, so each thread keeps one.
  thread_local yang::DataTree scratch(Catalogue());
  auto verdict = [&](Operation& operation) -> base::Error {
    if (operation.op == gnmi::UpdateResult::DELETE) {
      // Find reads the path as Delete does (every key of an entry given); FindSchema then names its node.
      auto found = scratch.Find({}, operation.path);
      // An error from Find, such as a missing key, is passed on in place of the schema, so the
      // next line reports either failure.
      auto schema = found.ok() ? scratch.FindSchema({}, operation.path) : found.error();
      if (!schema.ok()) return schema.error();
      // The entry is found by its keys, so it cannot lose one; delete the entry instead.
      if (isKeyLeaf(**schema)) return base::InvalidArgumentError("a list entry's key leaf cannot be deleted");
      return {};
    }
    if (operation.op == gnmi::UpdateResult::REPLACE) {
      operation.replacement = std::make_unique<yang::DataTree>(Catalogue());
      // Not a dry run: Apply needs the decoded tree to compare with. It starts empty, so it holds
      // just what the value gives.
      return yang::ViolationsError(merge(*operation.replacement, operation.path, *operation.value, false));
    }
    return yang::ViolationsError(merge(scratch, operation.path, *operation.value, true));
  };
  // Each operation whole before the next, so the first refused in request order answers.
  auto add = [&](gnmi::UpdateResult::Operation op, const gnmi::Path& path, const gnmi::TypedValue* value) {
    Operation operation{op, &path, {}};
    auto target = targetPath(request.prefix(), path);
    if (!target.ok()) return failed(operationName(op), path, target.error());
    if (value != nullptr) {
      if (base::Error err = checkValue(*value, encodings); err) return failed(operationName(op), path, err);
      operation.value = value;
    }
    // Must come before verdict, which reads operation.path.
    operation.path = std::move(*target);
    if (base::Error err = verdict(operation); err) return failed(operationName(op), path, err);
    set.operations_.push_back(std::move(operation));
    return base::Error();
  };
  // Deletes first, then replaces, then updates. Apply follows the order in which they are stored
  // here, so an update can write again what a delete removed.
  for (const gnmi::Path& path : request.delete_())
    if (base::Error err = add(gnmi::UpdateResult::DELETE, path, nullptr); err) return err;
  for (const gnmi::Update& update : request.replace())
    if (base::Error err = add(gnmi::UpdateResult::REPLACE, update.path(), &update.val()); err) return err;
  for (const gnmi::Update& update : request.update())
    if (base::Error err = add(gnmi::UpdateResult::UPDATE, update.path(), &update.val()); err) return err;
  return set;
}

base::Result<gnmi::SetResponse> CheckedSet::Apply(yang::DataTree& tree, Written& written) const {
  gnmi::SetResponse response;
  for (const Operation& operation : operations_) {
    // Told before the tree is touched, so the path is reported even when the operation is then
    // refused.
    written.Below(operation.path);
    if (operation.op == gnmi::UpdateResult::DELETE) {
      auto deleted = tree.Delete({}, operation.path);
      if (!deleted.ok()) return refused(operation, deleted.error());
    } else {
      if (operation.op == gnmi::UpdateResult::REPLACE) {
        auto have = tree.Find({}, operation.path);
        // A replace at a path that does not exist yet has nothing to remove and is just a merge.
        if (have.ok() && *have != nullptr) {
          auto want = operation.replacement->Find({}, operation.path);
          std::vector<gnmi::Path> gone;
          gnmi::Path path = operation.path;
          // A null want means the value decoded to nothing at the path; for a container all its
          // children are then listed.
          Absent(*operation.replacement, gone).node(**have, want.ok() ? *want : nullptr, path);
          // Deleting waits until the walk is over, since Absent iterates over the very children
          // that would go.
          for (const gnmi::Path& absent : gone)
            if (auto deleted = tree.Delete({}, absent); !deleted.ok()) return refused(operation, deleted.error());
        }
      }
      // Shared by replace and update; after the deletes above, a replace only has to add and
      // overwrite.
      if (base::Error err = yang::ViolationsError(merge(tree, operation.path, *operation.value, false)); err)
        return refused(operation, err);
    }
    // Answers with the path as the client wrote it, not the joined one, because the request's
    // prefix goes back beside it.
    gnmi::UpdateResult* result = response.add_response();
    *result->mutable_path() = *operation.requested;
    result->set_op(operation.op);
  }
  *response.mutable_prefix() = request_->prefix();
  response.set_timestamp(nowNanos());
  return response;
}

}  // namespace gnmitarget
