/*
 * Cuts a violation's own path from its reason; the colon keeps "/a" from matching "/a/b: ...".
 */
#include "nucleus/violationText.h"

namespace nucleus {

yang::Violation SaidOnce(yang::Violation violation) {
  const std::string repeated = violation.path + ": ";
  if (violation.reason.starts_with(repeated)) violation.reason.erase(0, repeated.size());
  return violation;
}

}  // namespace nucleus
