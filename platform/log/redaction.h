#pragma once

#include <string>
#include <string_view>

namespace logging {

// The process's secrets (password, token), which no record may show. Both
// loggers pass every message through Redacted before writing it; code that
// writes to standard error on its own does the same. Any thread may call these.

// RedactSecret registers secret for the life of the process; an empty one is
// ignored (it would match everywhere).
void RedactSecret(std::string secret);

// Redacted returns text with every occurrence of every registered secret
// replaced by "***". Occurrences that overlap (a secret that overlaps itself,
// or one secret inside another) are replaced as one, so no part of either
// shows; occurrences that merely touch are replaced one by one.
std::string Redacted(std::string_view text);

}  // namespace logging
