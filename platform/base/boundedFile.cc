#include "platform/base/boundedFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/base/secretMemory.h"

namespace base {

namespace {

// "open /x: no such file or directory": the operation, the path and the
// system's reason in lower case, the form people know from other tools.
Error fileError(std::string_view operation, const std::string& path, std::string reason) {
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return InvalidArgumentError(std::string(operation) + " " + path + ": " + reason);
}

Error systemError(std::string_view operation, const std::string& path, int error) {
  return fileError(operation, path, std::error_code(error, std::generic_category()).message());
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// What a stream's read asks for at least once its first block is full.
constexpr size_t kReadChunk = 64 << 10;

struct ReadRule {
  size_t limit;
  bool firstLineOnly;  // stop at the first "\n"; the limit bounds the line
  bool secret;         // wipe what is dropped; refuse open modes unless allowOpenMode
  bool allowOpenMode;
  std::chrono::milliseconds wait;
};

std::string durationText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + "s";
  return std::to_string(wait.count()) + "ms";
}

// Waits until fd is readable or its writer has gone, at most until deadline.
// Only pipes and devices get here: a regular file is always readable.
bool awaitInput(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read that follows reports the cause
  }
}

// A FIFO opened without O_NONBLOCK would wait for a writer forever, so every
// open is non-blocking and the wait for input is bounded by poll instead.
Result<std::string> readBounded(const std::string& path, const ReadRule& rule) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return systemError("open", path, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return systemError("open", path, errno);
  if (S_ISDIR(status.st_mode)) return systemError("read", path, EISDIR);
  const bool regular = S_ISREG(status.st_mode);
  if (regular && rule.secret && !rule.allowOpenMode && (status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return fileError("open", path, std::string("readable by group or others (mode ") + mode + ")");
  }
  const std::string tooLarge =
      rule.firstLineOnly ? "first line longer than " + std::to_string(rule.limit) + " bytes"
                         : "larger than " + std::to_string(rule.limit) + " bytes";
  if (regular && !rule.firstLineOnly && static_cast<uint64_t>(status.st_size) > rule.limit) {
    return fileError("read", path, tooLarge);
  }

  // A secret gets one block of the final size, so it is never copied by a
  // reallocation. Anything else grows with what arrives: a large bound (an
  // inventory's) must not cost its size in memory for a small file.
  std::string data;
  size_t capacity = rule.limit + 1;
  if (!rule.secret) {
    capacity = std::min(capacity, regular ? static_cast<size_t>(status.st_size) + 1 : kReadChunk);
  }
  data.reserve(capacity);
  auto fail = [&](Error error) -> Result<std::string> {
    if (rule.secret) WipeSecret(data);
    return error;
  };
  const auto deadline = std::chrono::steady_clock::now() + rule.wait;
  for (;;) {
    if (!regular && !awaitInput(file.get(), deadline)) {
      return fail(fileError("read", path, "no input within " + durationText(rule.wait)));
    }
    const size_t offset = data.size();
    const size_t free = data.capacity() - offset;
    const size_t room = std::min(rule.limit + 1 - offset, free > 0 ? free : std::max(offset, kReadChunk));
    data.resize(offset + room);
    const ssize_t n = ::read(file.get(), data.data() + offset, room);
    const int readError = errno;
    data.resize(offset + static_cast<size_t>(n > 0 ? n : 0));
    if (n < 0) {
      if (readError == EINTR || readError == EAGAIN) continue;
      return fail(systemError("read", path, readError));
    }
    if (rule.firstLineOnly) {
      const size_t lineEnd = data.find('\n', offset);
      if (lineEnd != std::string::npos) {
        if (rule.secret) explicit_bzero(data.data() + lineEnd, data.size() - lineEnd);
        data.resize(lineEnd);
        break;
      }
    }
    if (data.size() > rule.limit) return fail(fileError("read", path, tooLarge));
    if (n == 0) break;
  }
  if (rule.firstLineOnly && !data.empty() && data.back() == '\r') data.pop_back();
  return data;
}

}  // namespace

Result<std::string> ReadBoundedFile(const std::string& path, size_t limit, std::chrono::milliseconds wait) {
  return readBounded(path,
                     {.limit = limit, .firstLineOnly = false, .secret = false, .allowOpenMode = true, .wait = wait});
}

Result<std::string> ReadSecretLine(const std::string& path, bool allowOpenMode, std::chrono::milliseconds wait) {
  return readBounded(path, {.limit = kSecretLineLimit,
                            .firstLineOnly = true,
                            .secret = true,
                            .allowOpenMode = allowOpenMode,
                            .wait = wait});
}

Result<std::string> ReadSecretFile(const std::string& path, size_t limit, bool allowOpenMode) {
  return readBounded(path, {.limit = limit, .firstLineOnly = false, .secret = true, .allowOpenMode = allowOpenMode});
}

}  // namespace base
