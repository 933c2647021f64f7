/*
 * Checks text one rune at a time, stopping at the first that base::DecodeRune finds invalid.
 */
#include "platform/gnmi/internal/utf8.h"

#include "platform/base/utf8.h"

namespace gnmi {

bool ValidUtf8From(std::string_view text) {
  while (!text.empty()) {
    const base::Rune rune = base::DecodeRune(text);
    if (!rune.valid) return false;
    text.remove_prefix(rune.length);
  }
  return true;
}

}  // namespace gnmi
