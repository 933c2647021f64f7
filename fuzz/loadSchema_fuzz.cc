// Schema loading from arbitrary bytes. The first byte chooses the form: even,
// the rest is taken as gzip bytes; odd, the rest is JSON text that the harness
// wraps in gzip so that the JSON reader and the tree builder are reached. A
// loaded tree must hold together: every structname finds its node, and every
// child's parent link points at the directory that holds it. The DOM reader is
// the reference: it must accept and refuse the same inputs and build the same
// tree, node by node.
#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/schemaDiff.h"
#include "platform/yang/schemaTree.h"
#include "tests/support/loadSchemaDom.h"

namespace {

std::string gzipped(std::string_view text) {
  static libdeflate_compressor* const compressor = libdeflate_alloc_compressor(1);
  std::string out(libdeflate_gzip_compress_bound(compressor, text.size()), '\0');
  out.resize(libdeflate_gzip_compress(compressor, text.data(), text.size(), out.data(), out.size()));
  return out;
}

void checkLinks(const yang::SchemaNode& root) {
  std::vector<const yang::SchemaNode*> pending = {&root};
  if (root.Parent != nullptr) abort();
  while (!pending.empty()) {
    const yang::SchemaNode* node = pending.back();
    pending.pop_back();
    for (const yang::SchemaNode* child : node->Dir) {
      if (child->Parent != node || node->Child(child->Name) == nullptr) abort();
      pending.push_back(child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string document = (data[0] & 1) != 0 ? gzipped(rest) : std::string(rest);
  base::Result<std::shared_ptr<yang::SchemaTree>> tree = yang::LoadSchema(document);
  base::Result<std::shared_ptr<yang::SchemaTree>> reference = yang::LoadSchemaWithDom(document);
  if (tree.ok() != reference.ok()) abort();
  if (!tree.ok()) return 0;
  if (!yang::DiffSchemaTrees(**tree, **reference).empty()) abort();
  checkLinks((*tree)->Root());
  for (const auto& [name, node] : (*tree)->entries()) {
    if ((*tree)->Find(name) != node || node->Annotation->structname != name) abort();
  }
  return 0;
}
