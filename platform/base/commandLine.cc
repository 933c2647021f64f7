/*
 * Copies the arguments in order, cutting an empty option value into its own argument until a bare
 * "--" is met.
 */
#include "platform/base/commandLine.h"

namespace base {

std::vector<std::string> SplitEmptyOptionValues(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (arg == "--") optionsEnded = true;
    // The first '=' must be the last byte, so "--a=b=" stays whole; the size test keeps "--=" from
    // turning into a bare "--".
    if (!optionsEnded && arg.size() > 3 && arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
      out.push_back(arg.substr(0, arg.size() - 1));
      out.emplace_back();
      continue;
    }
    out.push_back(arg);
  }
  return out;
}

}  // namespace base
