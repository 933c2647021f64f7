/*
 * Copies a file's bytes into an anonymous memory file and returns a path to it, for consumers that
 * accept only a path. Both entry points pass their bounded read, successful or not, to one helper,
 * which puts the option's name before any error. On success the descriptor stays open, because the
 * path resolves only while it does.
 */
#include "cmd/gnmi/stagedFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/boundedFile.h"
#include "platform/base/secretMemory.h"

namespace probe {

namespace {

// content into a memory file; content is wiped either way.
base::Result<std::string> stage(const std::string& option, base::Result<std::string> content) {
  if (!content.ok()) return base::InvalidArgumentError(option + ": " + content.error().message());
  auto failed = [&](const char* call) {
    return base::InternalError(option + ": " + call + ": " + std::strerror(errno));
  };
  // A key file's copy must not outlive the process on disk: a memory file has no name.
  const int fd = ::memfd_create("gnmi-pem", MFD_CLOEXEC);
  if (fd < 0) return failed("memfd_create");
  size_t written = 0;
  // A write may take fewer bytes than asked: if the first takes 4096 of 5000, the next starts at
  // offset 4096 with 904 left.
  while (written < content->size()) {
    const ssize_t n = ::write(fd, content->data() + written, content->size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      base::WipeSecret(*content);
      ::close(fd);
      return failed("write");
    }
    written += static_cast<size_t>(n);
  }
  base::WipeSecret(*content);
  // Opening this path starts at offset 0, wherever the writes left this descriptor.
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

base::Result<std::string> StagePemFile(const std::string& option, const std::string& path,
                                       std::chrono::milliseconds wait) {
  return stage(option, base::ReadBoundedFile(path, base::kPemFileLimit, wait));
}

base::Result<std::string> StageSecretFile(const std::string& option, const std::string& path, bool allowOpenMode) {
  return stage(option, base::ReadSecretFile(path, base::kCredentialsFileLimit, allowOpenMode));
}

}  // namespace probe
