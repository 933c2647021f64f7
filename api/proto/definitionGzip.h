#pragma once

#include <string_view>

namespace cliapi {

// DefinitionGzip returns the serialized definition of "quillonCLI.proto" (its
// FileDescriptorProto, as registered) wrapped by StoredGzip. The first call
// builds the bytes; concurrent first callers wait for that one build, and
// every call returns a view of the same bytes, valid until the process ends.
std::string_view DefinitionGzip();

}  // namespace cliapi
