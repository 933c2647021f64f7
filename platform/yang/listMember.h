#pragma once

// For generated bindings (and test records written like them): the bodies of
// a binding's list operations, so the generated code stays one line each. The
// rest of the library does not include it.

#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/yang/field.h"

namespace yang {

namespace detail {
template <ListKeyType Key>
std::string keyText(const Key& key) {
  if constexpr (std::same_as<Key, std::string>) return key;
  else return std::to_string(key);
}
}  // namespace detail

// A generated New<List>(key): stores a new member under a copy of key, with
// its key field set and every other field unset, and returns it. Fails with
// "duplicate key <key> for list <listField>" when key is present already,
// changing nothing.
template <ListKeyType Key, typename Member>
base::Result<Member*> NewListMember(KeyedList<Key, Member>& list, const Key& key,
                                    std::optional<Key> Member::*keyField, std::string_view listField) {
  auto [member, created] = list.Emplace(key);
  if (!created) {
    return base::UnknownError("duplicate key " + detail::keyText(key) + " for list " + std::string(listField));
  }
  (*member).*keyField = key;
  return member;
}

// A generated ListKeyMap(): {yangName: copy of the key}, or "nil value for key
// <fieldName>" when the key field is unset.
template <ScalarFieldType T>
base::Result<std::map<std::string, std::any>> ListKeyMapOf(const std::optional<T>& keyField,
                                                           std::string_view yangName,
                                                           std::string_view fieldName) {
  if (!keyField) return base::UnknownError("nil value for key " + std::string(fieldName));
  return std::map<std::string, std::any>{{std::string(yangName), std::any(*keyField)}};
}

}  // namespace yang
