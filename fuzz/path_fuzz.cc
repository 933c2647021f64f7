// Path text: splitting, parsing and the render round trip. Where rendering is
// meant to be read back (names without "[", key names without "=", "]" or a
// backslash, no empty key or value, no empty name before keys or at the end,
// valid UTF-8), splitting and parsing the rendered text must give back the
// same names and keys.
#include <simdjson.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gnmiclient/path.h"

namespace {

bool validUtf8(std::string_view s) { return simdjson::validate_utf8(s.data(), s.size()); }

bool renderReadsBack(const gnmi::Path& path) {
  if (path.elem_size() == 0 || path.elem(path.elem_size() - 1).name().empty()) return false;
  for (const gnmi::PathElem& elem : path.elem()) {
    if (elem.name().empty() && elem.key_size() > 0) return false;
    if (elem.name().find('[') != std::string::npos || !validUtf8(elem.name())) return false;
    for (const auto& [key, value] : elem.key()) {
      if (key.empty() || value.empty() || key.find_first_of("=]\\") != std::string::npos || !validUtf8(key) ||
          !validUtf8(value))
        return false;
    }
  }
  return true;
}

bool sameElems(const gnmi::Path& a, const gnmi::Path& b) {
  if (a.elem_size() != b.elem_size()) return false;
  for (int i = 0; i < a.elem_size(); ++i) {
    const gnmi::PathElem& x = a.elem(i);
    const gnmi::PathElem& y = b.elem(i);
    if (x.name() != y.name() || x.key_size() != y.key_size()) return false;
    for (const auto& [key, value] : x.key()) {
      auto found = y.key().find(key);
      if (found == y.key().end() || found->second != value) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> elements = gnmi::SplitPath(text);
  for (const std::string& element : elements) {
    if (element.find('/') == std::string::npos) continue;
    // A slash survives splitting only inside brackets or after a backslash.
    if (element.find_first_of("[\\") == std::string::npos) abort();
  }
  base::Result<gnmi::Path> parsed = gnmi::ParseGNMIElements(elements);
  if (!parsed.ok()) return 0;
  const std::string rendered = gnmi::StrPath(&*parsed);
  if (rendered.empty() || rendered[0] != '/') abort();
  if (!renderReadsBack(*parsed)) return 0;
  base::Result<gnmi::Path> again = gnmi::ParseGNMIElements(gnmi::SplitPath(rendered));
  if (!again.ok() || !sameElems(*parsed, *again)) abort();
  return 0;
}
