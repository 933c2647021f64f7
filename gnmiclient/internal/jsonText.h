#pragma once

#include <string>
#include <string_view>

namespace gnmi {

// strJSON returns inJSON indented by two spaces per level when it holds a
// comma anywhere, else compacted; strings are copied byte for byte. Input that
// is not exactly one JSON value (RFC 8259) gives
// "(error unmarshalling json: <first syntax error>)\n" and the input unchanged.
// Nesting deeper than 10000 levels counts as an error. Never fails.
std::string strJSON(std::string_view inJSON);

}  // namespace gnmi
