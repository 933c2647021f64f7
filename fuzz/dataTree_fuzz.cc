// RFC 7951 (or json_val) documents of arbitrary bytes decoded into the
// catalogue's data tree, validated and written again. The oracle: what the
// tree writes reads back into the same tree, so writing that gives the same
// text byte for byte. The first byte chooses the flavour (bit 0: json_val) and
// whether state data is refused (bit 1).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "generated/openconfig/yang.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"
#include "platform/yang/dataValidate.h"

namespace {

const yang::DataModel* model = nullptr;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  openconfig::Init();
  model = new yang::DataModel(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const yang::DataDecodeOptions options{.ietf = (data[0] & 1) == 0, .configOnly = (data[0] & 2) != 0};
  const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
  yang::DataTree tree(*model);
  (void)yang::DecodeJson(tree, gnmi::Path(), gnmi::Path(), json, yang::DecodeMode::kMerge, options);
  (void)yang::ValidateTree(tree, {.configOnly = options.configOnly, .complete = true});
  const std::string written = yang::EncodeJsonTree(tree, tree.root());

  yang::DataTree again(*model);
  const yang::Violations violations =
      yang::DecodeJson(again, gnmi::Path(), gnmi::Path(), written, yang::DecodeMode::kMerge);
  if (!violations.empty()) fail("the tree's own text does not read back:", violations.front().Text() + "\n" + written);
  const std::string rewritten = yang::EncodeJsonTree(again, again.root());
  if (rewritten != written) fail("the text read back writes differently:", written + "\n" + rewritten);
  return 0;
}
