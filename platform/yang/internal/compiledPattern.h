#pragma once

#include <atomic>
#include <string_view>

namespace re2 {
class RE2;
}

namespace yang {

// The expression compiled from pattern, kept in slot (one of a type's
// compiledPatterns) on first use and shared by every later caller; any
// thread may call it. Check ok() on the result: a pattern may not compile.
const re2::RE2& CompiledPattern(std::atomic<const re2::RE2*>& slot, std::string_view pattern);

}  // namespace yang
