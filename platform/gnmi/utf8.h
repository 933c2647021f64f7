#pragma once

#include <string_view>

namespace gnmi {

// Whether text is well-formed UTF-8, as protobuf demands of string fields: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
bool ValidUtf8(std::string_view text);

}  // namespace gnmi
