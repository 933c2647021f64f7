/*
 * Folds a list of violations into one error: texts "/a: x" and "/b: y" give "/a: x; /b: y".
 */
#include "platform/yang/violation.h"

namespace yang {

base::Error ViolationsError(const Violations& violations) {
  if (violations.empty()) return {};
  std::string message;
  for (const Violation& violation : violations) message.append(message.empty() ? "" : "; ").append(violation.Text());
  return base::InvalidArgumentError(std::move(message));
}

}  // namespace yang
