/*
 * Places subjects in JetStream streams and brings the server in line with that placement. The
 * target token that follows the prefix is hashed to a stream number, so placement depends on the
 * prefix, the count and the subject alone and comes out the same in each process that shares them.
 * Ensure uses ensureOnce to create a stream or widen its subject list, while Check reads what the
 * server already has and refuses subjects the same hash would put elsewhere. Nothing is remembered
 * between calls: each Ensure asks the server again.
 */
#include "telemetry/streamLayout.h"

#include <nats/nats.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "telemetry/natsConnection.h"

namespace telemetry {

namespace {

// Ties the library's reply to a unique_ptr, so that the early returns below free it too.
struct InfoDeleter {
  void operator()(jsStreamInfo* info) const { jsStreamInfo_Destroy(info); }
};
using Info = std::unique_ptr<jsStreamInfo, InfoDeleter>;

base::Error streamError(const std::string& name, natsStatus status) {
  return base::UnavailableError("nats: stream " + name + ": " + NatsErrorText(status));
}

}  // namespace

std::string StreamNameOf(std::string_view prefix) {
  std::string name;
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can hold.
  for (char c : prefix) name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

uint32_t Fnv1a(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) {
    // Without the cast a byte beyond ASCII could be sign-extended and change the upper bits too,
    // giving another hash where char is signed. A changed hash moves targets to other streams, and
    // Check then refuses the existing ones.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string_view StreamLayout::TargetToken(std::string_view subject) const {
  // Skips the prefix and its dot by length, without comparing them. With prefix "gnmi",
  // "gnmi.r1.interfaces" loses 5 characters and is cut at the next dot, leaving "r1". The min
  // keeps substr from throwing on a subject shorter than that, such as the empty one, which gives
  // an empty token.
  const std::string_view rest = subject.substr(std::min(prefix.size() + 1, subject.size()));
  return rest.substr(0, rest.find('.'));
}

int StreamLayout::StreamOf(std::string_view subject) const {
  // The modulo is taken unsigned, as a hash above the int range would otherwise turn negative and
  // give a negative stream number.
  return count <= 1 ? 0 : static_cast<int>(Fnv1a(TargetToken(subject)) % static_cast<uint32_t>(count));
}

std::string StreamLayout::StreamName(int k) const { return count <= 1 ? name : name + "-" + std::to_string(k); }

std::string StreamLayout::SubjectsOf(std::string_view subject) const {
  return count <= 1 ? prefix + ".>" : prefix + "." + std::string(TargetToken(subject)) + ".>";
}

base::Error StreamLayout::Ensure(jsCtx* js, int k, const std::string& subjects) const {
  // A second turn when another collector made the stream meanwhile.
  for (int turn = 0;; ++turn) {
    // A stream that another collector has just made may hold only that collector's target, so the
    // second turn finds it and adds these subjects.
    base::Result<bool> done = ensureOnce(js, k, subjects);
    if (!done.ok()) return done.error();
    if (*done || turn > 0) return {};
  }
}

// True when the stream holds subjects; false when it was found missing but
// made by another first.
base::Result<bool> StreamLayout::ensureOnce(jsCtx* js, int k, const std::string& subjects) const {
  const std::string stream = StreamName(k);
  jsStreamInfo* raw = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s = js_GetStreamInfo(&raw, js, stream.c_str(), nullptr, &code);
  Info info(raw);
  if (s == NATS_OK) {
    // A single stream that exists is accepted as it is; its subjects are not compared.
    if (count <= 1) return true;
    const jsStreamConfig& config = *info->Config;
    // An update replaces the whole subject list, so the held subjects are sent along with the new
    // one. The copied pointers still belong to info, which must outlive the update call.
    std::vector<const char*> list(config.Subjects, config.Subjects + config.SubjectsLen);
    for (const char* held : list) {
      if (subjects == held) return true;
    }
    list.push_back(subjects.c_str());
    // Starting from the server's own configuration keeps the stream's other settings as they are.
    jsStreamConfig changed = config;
    changed.Subjects = list.data();
    changed.SubjectsLen = static_cast<int>(list.size());
    jsStreamInfo* updated = nullptr;
    s = js_UpdateStream(&updated, js, &changed, nullptr, &code);
    jsStreamInfo_Destroy(updated);
    if (s != NATS_OK) return streamError(stream, s);
    return true;
  }
  // Either the status or the error code may say that the stream is missing, and only then is it
  // made. Any other failure is returned, so an unreachable server does not lead to a creation
  // attempt.
  if (s != NATS_NOT_FOUND && code != JSStreamNotFoundErr) return streamError(stream, s);
  const char* subjectList[] = {subjects.c_str()};
  jsStreamConfig config;
  jsStreamConfig_Init(&config);
  config.Name = stream.c_str();
  config.Subjects = subjectList;
  config.SubjectsLen = 1;
  config.Storage = js_FileStorage;
  config.Replicas = replicas;
  jsStreamInfo* made = nullptr;
  s = js_AddStream(&made, js, &config, nullptr, &code);
  jsStreamInfo_Destroy(made);
  if (s == NATS_OK) return true;
  // Another collector made the stream between the lookup and this call.
  if (code == JSStreamNameExistErr) return false;
  return streamError(stream, s);
}

base::Error StreamLayout::Check(jsCtx* js) const {
  if (count <= 1) return {};
  const std::string all = prefix + ".>";
  jsOptions options;
  jsOptions_Init(&options);
  options.Stream.Info.SubjectsFilter = all.c_str();
  jsStreamNamesList* names = nullptr;
  natsStatus s = js_StreamNames(&names, js, &options, nullptr);
  if (s == NATS_NOT_FOUND) return {};  // no stream at all
  if (s != NATS_OK) return base::UnavailableError("nats: stream names: " + NatsErrorText(s));
  std::unique_ptr<jsStreamNamesList, void (*)(jsStreamNamesList*)> held(names, jsStreamNamesList_Destroy);
  for (int i = 0; i < names->Count; ++i) {
    const std::string stream = names->List[i];
    int k = -1;
    // Only exact names count. After a change from 4 streams to 2, a leftover NAME-2 or NAME-3
    // matches nothing, k stays -1 and the stream is refused.
    for (int j = 0; j < count && k < 0; ++j) {
      if (stream == StreamName(j)) k = j;
    }
    if (k < 0) {
      return base::FailedPreconditionError("nats: stream " + stream + " holds subjects of " + all +
                                           ", which the " + std::to_string(count) + " streams " + StreamName(0) +
                                           " .. " + StreamName(count - 1) + " are to hold");
    }
    jsStreamInfo* raw = nullptr;
    if ((s = js_GetStreamInfo(&raw, js, stream.c_str(), nullptr, nullptr)) != NATS_OK) return streamError(stream, s);
    Info info(raw);
    for (int j = 0; j < info->Config->SubjectsLen; ++j) {
      const std::string_view subjects = info->Config->Subjects[j];
      // The prefix is tested first because TargetToken skips it unseen. Rebuilding the subject
      // then proves its shape: "gnmi.r1.interfaces.>" comes back as "gnmi.r1.>" and "gnmi.>" as
      // "gnmi.>.>", so both are refused. What is left is one whole target, whose hash must give k.
      if (!subjects.starts_with(prefix + ".") || !subjects.ends_with(".>") || SubjectsOf(subjects) != subjects ||
          StreamOf(subjects) != k) {
        return base::FailedPreconditionError("nats: stream " + stream + " holds " + std::string(subjects) +
                                             ", not of its share among " + std::to_string(count) + " streams");
      }
    }
  }
  return {};
}

}  // namespace telemetry
