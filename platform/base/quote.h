#pragma once

#include <string>
#include <string_view>

namespace base {

// Quote returns s in double quotes with backslash escapes, the %q form:
// \" and \\; \a \b \f \n \r \t \v; \xhh for other control bytes (below 0x20
// and 0x7f) and for every byte that does not start a valid UTF-8 sequence;
// \uhhhh or \Uhhhhhhhh for valid code points that are not printable. Printable
// means a graphic letter, mark, number, punctuation or symbol, or U+0020.
// Which code points are not printable is decided by a fixed table: the C1
// controls, the non-ASCII spaces, line and paragraph separators, format
// characters (soft hyphen, zero-width and bidirectional marks, byte order mark,
// tags, ...), private-use code points and the noncharacters. Unassigned code
// points count as printable. Never fails.
std::string Quote(std::string_view s);

}  // namespace base
