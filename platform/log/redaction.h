#pragma once

#include <string>
#include <string_view>

namespace logging {

// The process's secrets (password, token), which no record may show. Both
// loggers pass every message through Redacted before writing it; code that
// writes to standard error on its own does the same. Any thread may call these.

// Secrets shorter than this are never masked: they would match ordinary
// words, and "***" where a word stood would tell what the secret is.
inline constexpr size_t kShortestRedactedSecret = 4;

// RedactSecret registers secret for the life of the process; one shorter
// than kShortestRedactedSecret is ignored.
void RedactSecret(std::string secret);

// Redacted returns text with every occurrence of every registered secret
// that stands as a whole token replaced by "***": the bytes on either side
// are not both word bytes (letters, digits, "_", UTF-8 sequences), so a
// secret inside a longer word is no occurrence. Occurrences that overlap (a
// secret that overlaps itself, or one secret inside another) are replaced as
// one, so no part of either shows; occurrences that merely touch are
// replaced one by one.
std::string Redacted(std::string_view text);

}  // namespace logging
