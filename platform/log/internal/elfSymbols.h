#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace logging {

// The function symbol that holds an address, and how far into it the address lies.
struct SymbolName {
  std::string name;  // as the symbol table spells it (mangled for C++)
  uint64_t offset = 0;
};

// Bounds on what one look-up reads, so that a damaged file cannot make it
// read without end.
inline constexpr size_t kSymbolTableLimit = 64 << 20;
inline constexpr size_t kSymbolNameLimit = 64 << 10;

// For each link-time address, the function symbol of the static symbol table
// (.symtab) of the ELF file at path that holds it: an address lies in a symbol
// from its start up to, not including, its end, or equals the start of a
// symbol without a size; of several, the one that starts last wins.
//
// Never fails and never blocks: a path that is not a regular file, a file
// that is not an ELF file of this machine's class and byte order, one without
// a static symbol table (stripped) and one whose headers or tables are
// truncated or inconsistent yield no symbol for any address. A symbol whose
// name lies outside the string table, or runs past kSymbolNameLimit without a
// terminating NUL, counts as absent.
std::vector<std::optional<SymbolName>> FindStaticSymbols(const std::string& path,
                                                         std::span<const uint64_t> addresses);

}  // namespace logging
