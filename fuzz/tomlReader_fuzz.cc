// The TOML reader of the settings files. What it accepts must read back the
// same when written out again in its plainest form (every key and table name
// quoted, every string escaped, arrays on one line), and its errors must name
// the line first.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmd/gnmi/tomlReader.h"

namespace {

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed, and a byte from 0x80 up would then count as below 0x20 and index
    // kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string written(const std::vector<probe::TomlTable>& tables) {
  std::string out;
  for (const probe::TomlTable& table : tables) {
    // The unnamed table gets no header, so its entries stand before the first one.
    if (!table.name.empty()) {
      out += "[";
      // Each part is quoted by itself, so a dot inside a part cannot pass for a separator: the
      // parts a and b.c give "a"."b.c".
      for (size_t i = 0; i < table.name.size(); ++i) out += (i > 0 ? "." : "") + quoted(table.name[i]);
      out += "]\n";
    }
    for (const probe::TomlEntry& entry : table.entries) {
      out += quoted(entry.key) + " = ";
      if (entry.kind == probe::TomlEntry::Kind::kStrings) {
        out += "[";
        for (size_t i = 0; i < entry.items.size(); ++i) out += (i > 0 ? ", " : "") + quoted(entry.items[i]);
        out += "]";
      } else {
        // Other kinds go out bare, since quotes would turn them into strings.
        out += entry.kind == probe::TomlEntry::Kind::kString ? quoted(entry.value) : entry.value;
      }
      out += "\n";
    }
  }
  return out;
}

bool same(const std::vector<probe::TomlTable>& a, const std::vector<probe::TomlTable>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].entries.size() != b[i].entries.size()) return false;
    for (size_t j = 0; j < a[i].entries.size(); ++j) {
      const probe::TomlEntry& x = a[i].entries[j];
      const probe::TomlEntry& y = b[i].entries[j];
      // The kind counts too: the string "1" and a bare 1 may hold the same value text.
      if (x.key != y.key || x.value != y.value || x.items != y.items || x.kind != y.kind) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tables = probe::ReadToml(text);
  if (!tables.ok()) {
    const std::string& message = tables.error().message();
    const size_t colon = message.find(": ");
    // In "12: text" the first non-digit and the colon are both at 2. The other two tests catch a
    // message with no number and one of digits alone, where the positions would also agree.
    if (colon == 0 || colon == std::string::npos || message.find_first_not_of("0123456789") != colon) std::abort();
    return 0;
  }
  if (tables->empty() || !tables->front().name.empty()) std::abort();
  auto again = probe::ReadToml(written(*tables));
  if (!again.ok() || !same(*tables, *again)) std::abort();
  return 0;
}
