/*
 * Compares two schema trees by walking them in step and returns a text naming the first mismatch,
 * or an empty string. Each node is checked member by member, then its type, its children and its
 * augments, with the path growing on the way down so that the message tells where the trees part.
 * Once the nodes agree, the index of structnames is compared entry by entry. An empty string means
 * "same" at each level, so a caller passes on the first non-empty result unchanged.
 */
#include "tests/support/schemaDiff.h"

#include <string_view>
#include <vector>

#include "platform/base/quote.h"

namespace yang {

namespace {

// Holds no state; the path travels as an argument. node and type call themselves for nested nodes
// and union members.
class Differ {
 public:
  std::string node(const SchemaNode& a, const SchemaNode& b, const std::string& path);

 private:
  std::string type(const YangType* a, const YangType* b, const std::string& path);
  static std::string differ(const std::string& path, std::string_view member) {
    return path + ": " + std::string(member) + " differs";
  }
};

bool same(const Statement& a, const Statement& b) {
  return a.Keyword == b.Keyword && a.HasArgument == b.HasArgument && a.Argument == b.Argument;
}
bool same(const Number& a, const Number& b) {
  return a.Kind == b.Kind && a.Value == b.Value && a.FractionDigits == b.FractionDigits;
}
bool same(const Interval& a, const Interval& b) { return same(a.Min, b.Min) && same(a.Max, b.Max); }
// Identities match by name alone; the values below an identity base are compared in Differ::type.
bool same(const Identity& a, const Identity& b) { return a.Name == b.Name; }
bool same(const Bit& a, const Bit& b) { return a.Name == b.Name && a.Position == b.Position; }
bool same(std::string_view a, std::string_view b) { return a == b; }

// Order counts: the same items in another order differ. Elements are compared through the
// overloads of same above, so a new element type needs its own overload.
template <typename T>
bool sameList(std::span<const T> a, std::span<const T> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

// Two absent types are equal and one absent type is a difference. Past these two checks both
// pointers can be followed.
std::string Differ::type(const YangType* a, const YangType* b, const std::string& path) {
  if ((a == nullptr) != (b == nullptr)) return differ(path, "presence of Type");
  if (a == nullptr) return "";
  const IdentityBase* ia = a->IdentityBase;
  const IdentityBase* ib = b->IdentityBase;
  // The whole table is computed before any entry is looked at, so an entry cannot rely on an
  // earlier one having matched. That is why IdentityBase tests for null within its own expression.
  // compiledPatterns is compared by presence only, while the pattern texts are compared in full.
  const struct {
    std::string_view member;
    bool same;
  } checks[] = {
      {"Type.Name", a->Name == b->Name},
      {"Type.Kind", a->Kind == b->Kind},
      {"Type.Range", sameList(a->Range, b->Range)},
      {"Type.Length", sameList(a->Length, b->Length)},
      {"Type.FractionDigits", a->FractionDigits == b->FractionDigits},
      {"Type.Units", a->Units == b->Units},
      {"Type.Path", a->Path == b->Path},
      {"Type.Pattern", sameList(a->Pattern, b->Pattern)},
      {"Type.POSIXPattern", sameList(a->POSIXPattern, b->POSIXPattern)},
      {"Type.IdentityBase", (ia == nullptr) == (ib == nullptr) &&
                                (ia == nullptr || (ia->Name == ib->Name && sameList(ia->Values, ib->Values)))},
      {"Type.Bit", sameList(a->Bits, b->Bits)},
      {"Type.Default", a->Default == b->Default},
      {"Type.compiledPatterns", (a->compiledPatterns == nullptr) == (b->compiledPatterns == nullptr)},
      {"Type.Type", a->Type.size() == b->Type.size()},
  };
  for (const auto& check : checks) {
    if (!check.same) return differ(path, check.member);
  }
  // The Type.Type entry has already shown equal sizes, so i is valid in both. A mismatch in the
  // second member reads like "/a/b union member 1: Type.Kind differs".
  for (size_t i = 0; i < a->Type.size(); ++i) {
    if (auto diff = type(a->Type[i], b->Type[i], path + " union member " + std::to_string(i)); !diff.empty()) {
      return diff;
    }
  }
  return "";
}

// Extras, Prefix and Annotation are followed without a null check, so both nodes must have them;
// ListAttr, Parent and Type may be null. The order of the table decides which of several
// differences is reported.
std::string Differ::node(const SchemaNode& a, const SchemaNode& b, const std::string& path) {
  const ListAttributes* la = a.ListAttr;
  const ListAttributes* lb = b.ListAttr;
  // Parent is compared by presence and name here, since descending into it would lead back up the
  // tree. The two sizes must match before the loops below index both sides with one counter.
  const struct {
    std::string_view member;
    bool same;
  } checks[] = {
      {"Name", a.Name == b.Name},
      {"Kind", a.Kind == b.Kind},
      {"Config", a.Config == b.Config},
      {"Mandatory", a.Mandatory == b.Mandatory},
      {"Conditional", a.Conditional == b.Conditional},
      {"Default", a.Extras->Default == b.Extras->Default},
      {"Prefix", a.Prefix->Name == b.Prefix->Name && same(a.Prefix->Source, b.Prefix->Source)},
      {"Description", a.Extras->Description == b.Extras->Description},
      {"Key", a.Key == b.Key},
      {"ListAttr", (la == nullptr) == (lb == nullptr) &&
                       (la == nullptr || (la->MinElements == lb->MinElements && la->MaxElements == lb->MaxElements &&
                                          la->OrderedByUser == lb->OrderedByUser))},
      {"Exts", sameList(a.Extras->Exts, b.Extras->Exts)},
      {"Annotation", a.Annotation->schemapath == b.Annotation->schemapath &&
                         a.Annotation->structname == b.Annotation->structname &&
                         a.Annotation->isFakeRoot == b.Annotation->isFakeRoot},
      {"Parent", (a.Parent == nullptr) == (b.Parent == nullptr) &&
                     (a.Parent == nullptr || a.Parent->Name == b.Parent->Name)},
      {"Dir size", a.Dir.size() == b.Dir.size()},
      {"Augmented size", a.Extras->Augmented.size() == b.Extras->Augmented.size()},
  };
  for (const auto& check : checks) {
    if (!check.same) return differ(path, check.member);
  }
  if (auto diff = type(a.Type, b.Type, path); !diff.empty()) return diff;
  for (size_t i = 0; i < a.Dir.size(); ++i) {
    const SchemaNode& ca = *a.Dir.children()[i];
    const SchemaNode& cb = *b.Dir.children()[i];
    // Pointer comparison within each tree: a child must point back to this very node, not merely
    // to one of the same name.
    if (ca.Parent != &a || cb.Parent != &b) return differ(path + "/" + std::string(ca.Name), "parent link");
    // Looking a child up by name must give the same object as its position does, which ties the
    // name lookup to the ordered list.
    if (a.Child(ca.Name) != &ca || b.Child(cb.Name) != &cb) return differ(path, "child index");
    if (auto diff = node(ca, cb, path + "/" + std::string(ca.Name)); !diff.empty()) return diff;
  }
  const auto augmentedA = a.Extras->Augmented;
  const auto augmentedB = b.Extras->Augmented;
  for (size_t i = 0; i < augmentedA.size(); ++i) {
    // Augments get the same parent check as children but no lookup by name, and their position
    // stands in the path, as in "/a augment 0".
    if (augmentedA[i]->Parent != &a || augmentedB[i]->Parent != &b) return differ(path, "augment's parent link");
    if (auto diff = node(*augmentedA[i], *augmentedB[i], path + " augment " + std::to_string(i)); !diff.empty()) {
      return diff;
    }
  }
  return "";
}

}  // namespace

// The nodes go first, so a difference inside the trees is reported ahead of one in the index.
std::string DiffSchemaTrees(const SchemaTree& a, const SchemaTree& b) {
  if (auto diff = Differ().node(a.Root(), b.Root(), ""); !diff.empty()) return diff;
  if (a.entries().size() != b.entries().size()) return "the number of structnames differs";
  for (size_t i = 0; i < a.entries().size(); ++i) {
    const auto& [name, node] = a.entries()[i];
    if (b.entries()[i].first != name) return "structname " + base::Quote(name) + " is not filed in the same order";
    // Nodes of different trees never share an address, so b's node is matched by schemapath,
    // whereas a's lookup must return the exact node filed in its entries.
    const SchemaNode* other = b.Find(name);
    if (other == nullptr || other->Annotation->schemapath != node->Annotation->schemapath ||
        a.Find(name) != node) {
      return "structname " + base::Quote(name) + " finds different nodes";
    }
  }
  return "";
}

}  // namespace yang
