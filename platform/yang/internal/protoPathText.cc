#include "platform/yang/internal/protoPathText.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/quote.h"

namespace yang {

namespace {

void appendField(std::string& out, std::string_view name, std::string_view value) {
  if (!out.empty()) out += ' ';
  out.append(name).append(":").append(base::Quote(value));
}

}  // namespace

std::string ProtoPathText(const gnmi::Path& path) {
  std::string out;
  // The deprecated element texts are shown too, so a path that has only them is not rendered empty.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  for (const std::string& element : path.element()) appendField(out, "element", element);
#pragma GCC diagnostic pop
  if (!path.origin().empty()) appendField(out, "origin", path.origin());
  for (const gnmi::PathElem& elem : path.elem()) {
    if (!out.empty()) out += ' ';
    out += "elem:{name:" + base::Quote(elem.name());
    // Map order is unspecified on the wire; sorting keeps the text stable.
    std::vector<std::pair<std::string_view, std::string_view>> keys(elem.key().begin(), elem.key().end());
    std::sort(keys.begin(), keys.end());
    for (const auto& [key, value] : keys) {
      out += " key:{key:" + base::Quote(key) + " value:" + base::Quote(value) + "}";
    }
    out += "}";
  }
  if (!path.target().empty()) appendField(out, "target", path.target());
  return out;
}

}  // namespace yang
