/*
 * Masks registered secrets in text. RedactSecret adds to one process-wide list guarded by a mutex.
 * Redacted collects the sorted byte ranges where listed secrets stand as whole tokens, then copies
 * the text once, putting the mask in place of each merged range. The lock covers just the search,
 * since the ranges are offsets into the caller's text.
 */
#include "platform/log/redaction.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace logging {
namespace {

constexpr std::string_view kMask = "***";

struct Registry {
  std::mutex mutex;
  std::vector<std::string> secrets;  // guarded by mutex
};

Registry& registry() {
  static Registry instance;
  return instance;
}

bool isWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || byte >= 0x80;
}

// Whether text breaks between at - 1 and at, as a word boundary does.
bool breaksAt(std::string_view text, size_t at) {
  if (at == 0 || at == text.size()) return true;
  // A secret "pass" is therefore not found in "passage", but is in "pass-age".
  return !isWordByte(text[at - 1]) || !isWordByte(text[at]);
}

// The byte ranges [first, second) that hold a registered secret as a whole token, sorted.
std::vector<std::pair<size_t, size_t>> occurrences(std::string_view text,
                                                   const std::vector<std::string>& secrets) {
  std::vector<std::pair<size_t, size_t>> found;
  for (const std::string& secret : secrets) {
    // Stepping by one byte, not by the secret's length, finds overlapping matches: "a--a" occurs
    // in "a--a--a" at 0 and 3.
    for (size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1)) {
      if (breaksAt(text, at) && breaksAt(text, at + secret.size())) found.emplace_back(at, at + secret.size());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

void RedactSecret(std::string secret) {
  if (secret.size() < kShortestRedactedSecret) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (std::find(r.secrets.begin(), r.secrets.end(), secret) == r.secrets.end()) {
    r.secrets.push_back(std::move(secret));
  }
}

std::string Redacted(std::string_view text) {
  Registry& r = registry();
  std::vector<std::pair<size_t, size_t>> found;
  {
    std::lock_guard lock(r.mutex);
    found = occurrences(text, r.secrets);
  }
  std::string out;
  out.reserve(text.size());
  size_t written = 0;  // text before this offset is in out
  for (size_t i = 0; i < found.size();) {
    auto [first, last] = found[i];
    // Ranges [0,4) and [3,7) merge into [0,7) and get one mask; [0,4) and [4,8) stay apart. The
    // max keeps a shorter range nested inside from pulling the end back.
    for (++i; i < found.size() && found[i].first < last; ++i) last = std::max(last, found[i].second);
    out.append(text.substr(written, first - written));
    out.append(kMask);
    written = last;
  }
  out.append(text.substr(written));
  return out;
}

}  // namespace logging
