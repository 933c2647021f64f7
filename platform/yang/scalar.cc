/*
 * Turns a ScalarValue into error text by probing the variant's alternatives in turn; only text
 * goes through base::Quote, and integers through std::to_string.
 */
#include "platform/yang/scalar.h"

#include "platform/base/quote.h"

namespace yang {

std::string ValueText(const ScalarValue& value) {
  if (auto* text = std::get_if<std::string_view>(&value)) return base::Quote(*text);
  if (auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  return std::to_string(std::get<uint64_t>(value));
}

}  // namespace yang
