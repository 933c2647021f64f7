#include "api/proto/definitionGzip.h"

#include <mutex>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "api/proto/quillonCLI.pb.h"
#include "api/proto/storedGzip.h"

namespace cliapi {

std::string_view DefinitionGzip() {
  static std::once_flag once;
  // Never freed: callers may hold the view while the process exits.
  static const std::string* gzip = nullptr;
  std::call_once(once, [] {
    // Copying the built file back out reproduces the bytes protoc embedded and
    // the runtime registered, without reaching into the runtime's internals.
    google::protobuf::FileDescriptorProto definition;
    proto::HelloRequest::descriptor()->file()->CopyTo(&definition);
    gzip = new std::string(StoredGzip(definition.SerializeAsString()));
  });
  return *gzip;
}

}  // namespace cliapi
