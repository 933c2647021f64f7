/*
 * Puts together the version text, with a second line only when the revision is not empty.
 */
#include "cmd/gnmi/version.h"

#include "cmd/gnmi/sourceRevision.h"

namespace probe {

std::string VersionText() {
  // GNMI_VERSION must be a string literal to join its neighbours.
  std::string text = "gnmi " GNMI_VERSION " (gNMI 0.7.0)\n";
  const std::string revision = GNMI_SOURCE_REVISION;
  if (!revision.empty()) {
    text += "built from git revision " + revision + (GNMI_SOURCE_MODIFIED ? " with uncommitted changes" : "") + "\n";
  }
  return text;
}

}  // namespace probe
