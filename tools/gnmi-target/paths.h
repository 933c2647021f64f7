#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"

namespace gnmitarget {

// A node a request path names, with its concrete path (elements only, every
// list element keyed with the entry's keys).
struct Match {
  const yang::Node* node;
  gnmi::Path path;
};

// Resolves prefix + path against the tree. Path elements come from `elem`, or
// from the older `element` texts ("interface[name=X]") when `elem` is empty.
// Names may carry their module ("openconfig-interfaces:interfaces"). A key
// "*", a list element without keys and an element named "*" match every
// member; a path ending at a list names each entry. The origin (the path's,
// else the prefix's) is "", "openconfig" or a top-level module's name.
// InvalidArgument for a malformed path, NotFound when it names nothing.
base::Result<std::vector<Match>> Resolve(const yang::DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path);

// The most elements prefix + path may have: twice OpenConfig's deepest path.
inline constexpr size_t kMaxPathElems = 64;

// The elements of prefix + path, from `elem` or the older `element` texts,
// checked as Resolve checks them: at most kMaxPathElems, each named, keys
// with names and values; key values as the tree's concrete paths write them
// where the catalogue tells their type.
base::Result<std::vector<gnmi::PathElem>> RequestElems(const gnmi::Path& prefix, const gnmi::Path& path);

// The module an origin restricts the top level to: "" for none ("" or
// "openconfig"), else the module of one of the catalogue's top-level
// containers; NotFound for other origins.
base::Result<std::string_view> OriginModule(const std::string& origin);

// Whether two path elements have the same name and keys.
bool SameElem(const gnmi::PathElem& a, const gnmi::PathElem& b);

// Whether a concrete path and a request's elements (with "*" names and keys)
// lie on one branch: either names the other or something below it.
bool OnOneBranch(const std::vector<gnmi::PathElem>& pattern, const gnmi::Path& concrete);

// Text the target echoes from a request (a path, a name) cut to kEchoLimit
// characters plus "…", so an error never carries a client's whole input back.
inline constexpr size_t kEchoLimit = 200;
std::string Echo(std::string_view text);
// Echo's text in double quotes.
std::string Quoted(std::string_view text);

// A member name split at its first colon: {module, name}; {"", name} without one.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name);

// The path in the textual form /a/b[k=v]/c, for messages; cut as Echo cuts.
std::string PathText(const gnmi::Path& path);

}  // namespace gnmitarget
