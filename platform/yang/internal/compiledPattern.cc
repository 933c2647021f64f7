#include "platform/yang/internal/compiledPattern.h"

#include <re2/re2.h>

#include <memory>

namespace yang {

const re2::RE2& CompiledPattern(std::atomic<const re2::RE2*>& slot, std::string_view pattern) {
  if (const re2::RE2* ready = slot.load(std::memory_order_acquire)) return *ready;
  auto fresh = std::make_unique<re2::RE2>(pattern, re2::RE2::Quiet);
  const re2::RE2* expected = nullptr;
  // Another thread may have compiled it first; then its copy wins and ours goes.
  if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
  return *expected;
}

}  // namespace yang
