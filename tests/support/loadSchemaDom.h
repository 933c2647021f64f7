#pragma once

#include <memory>
#include <string_view>

#include "platform/base/result.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// LoadSchema through simdjson's DOM: slower, and kept as the reference that
// LoadSchema is checked against. Accepts and refuses the same documents and
// builds the same tree (error texts may differ).
base::Result<std::shared_ptr<SchemaTree>> LoadSchemaWithDom(std::string_view gzipBytes);

}  // namespace yang
