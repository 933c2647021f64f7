#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "api/proto/definitionGzip.h"
#include "api/proto/quillonCLI.pb.h"

// Operations on the seven CLI API messages. The generated classes live in
// namespace proto; these free functions add null-safety and the definition's
// gzip form on top of them.
namespace cliapi {

template <typename T>
concept CliMessage =
    std::same_as<T, proto::HelloRequest> || std::same_as<T, proto::HelloReply> ||
    std::same_as<T, proto::ShutdownRequest> || std::same_as<T, proto::ShutdownReply> ||
    std::same_as<T, proto::TAPIRequest> || std::same_as<T, proto::TAPIReply> ||
    std::same_as<T, proto::LogReply>;

// Reset empties every field and drops unknown fields and the cached size.
// A null message is left alone.
template <CliMessage T>
void Reset(T* message) {
  if (message != nullptr) message->Clear();
}

// String renders the message in protobuf text format on one line, for people
// to read only (the spacing may change); "<nil>" for a null message.
template <CliMessage T>
std::string String(const T* message) {
  return message == nullptr ? "<nil>" : message->ShortDebugString();
}

// The gzip form of the serialized definition (DefinitionGzip) and the
// message's index path in it: {0} for HelloRequest through {6} for LogReply.
struct DescriptorInfo {
  std::string_view gzip;
  std::vector<int> indexPath;
};

// Descriptor depends on the type only, so a null message answers as well.
template <CliMessage T>
DescriptorInfo Descriptor(const T* /*message*/) {
  return {DefinitionGzip(), {T::descriptor()->index()}};
}

// Field getters: the field's value, or "" on a null message.
template <CliMessage T>
  requires requires(const T& m) { m.name(); }
std::string_view GetName(const T* message) {
  if (message == nullptr) return {};
  return message->name();
}

template <CliMessage T>
  requires requires(const T& m) { m.message(); }
std::string_view GetMessage(const T* message) {
  if (message == nullptr) return {};
  return message->message();
}

template <CliMessage T>
  requires requires(const T& m) { m.quilloninfo(); }
std::string_view GetQuillonInfo(const T* message) {
  if (message == nullptr) return {};
  return message->quilloninfo();
}

template <CliMessage T>
  requires requires(const T& m) { m.log(); }
std::string_view GetLog(const T* message) {
  if (message == nullptr) return {};
  return message->log();
}

}  // namespace cliapi
