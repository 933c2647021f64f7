#include "api/proto/registration.h"

#include <cstdio>
#include <cstdlib>

#include <google/protobuf/descriptor.h>

#include "api/proto/quillonCLI.pb.h"

namespace cliapi {

void RegisterCliApi() {
  // Asking for one message's descriptor builds the whole file into the
  // generated pool and fills every message's type slot; it also keeps the
  // linker from dropping the generated code of a static library.
  const google::protobuf::FileDescriptor* file = proto::HelloRequest::descriptor()->file();
  if (google::protobuf::DescriptorPool::generated_pool()->FindFileByName("quillonCLI.proto") != file) {
    std::fprintf(stderr, "quillonCLI.proto is not registered as \"quillonCLI.proto\" but as \"%s\"\n",
                 file->name().c_str());
    std::abort();
  }
}

}  // namespace cliapi
