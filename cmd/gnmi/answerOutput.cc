#include "cmd/gnmi/answerOutput.h"

#include <google/protobuf/text_format.h>

#include <string>
#include <vector>

#include "cmd/gnmi/jsonOutput.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"

namespace probe {

namespace {

// Pieces of at least this size go on apart, not copied into their line.
constexpr size_t kLargeValue = 64 << 10;

// One notification's state while its updates go by.
class AnswerWriter {
 public:
  // subscription: each text line starts with the notification's time and
  // target, as the subscription lines do.
  AnswerWriter(OutputFormat format, bool subscription, const OutputSink& sink)
      : format_(format), timed_(subscription), message_(subscription ? "SubscribeResponse" : "GetResponse"),
        out_(sink) {
    // Fields of an update or a path inside a notification: two levels in.
    printer_.SetInitialIndentLevel(2);
  }

  base::Error Begin(const gnmi::NotificationView& notification) {
    gnmi::AssignPath(gnmi::PathView(), notification.prefix, prefix_);
    prefixText_ = gnmi::StrPath(&prefix_);
    if (timed_) lead_ = gnmi::SubscriptionLineLead(notification.timestamp, prefix_.target());
    updates_ = 0;
    deletes_.resize(notification.deletes.size());
    for (size_t i = 0; i < deletes_.size(); ++i) {
      const std::string_view bytes = notification.deletes[i];
      if (!deletes_[i].ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        return base::InternalError("malformed " + message_ + ": a delete path does not parse");
      }
    }
    switch (format_) {
      case OutputFormat::kJson:
        return out_.Add(NotificationJsonBegin(notification.timestamp, prefixText_, prefix_.target()));
      case OutputFormat::kPrototext: {
        std::string text = "notification {\n";
        if (notification.timestamp != 0) text += "  timestamp: " + std::to_string(notification.timestamp) + "\n";
        if (prefix_.ByteSizeLong() != 0) text += message("prefix", prefix_);
        return out_.Add(text);
      }
      default:
        return {};
    }
  }

  base::Error Update(const gnmi::UpdateView& view) {
    ++shown_;
    if (format_ == OutputFormat::kJson && updates_++ > 0) (void)out_.Add(",");  // a failure comes back next
    // The views show what the lines show, but for the older value and the protobuf text form.
    if (view.older || format_ == OutputFormat::kPrototext) return parsedUpdate(view);
    gnmi::AssignPath(gnmi::PathView(), view.path, path_);
    if (format_ == OutputFormat::kJson) return line(UpdateJsonHead(prefixText_, &path_), ValueJson(view.val), "}");
    const bool hasValue = view.val.present && view.val.kind != gnmi::TypedValue::VALUE_NOT_SET;
    std::string head = lead_ + gnmi::UpdateTextHead(prefixText_, &path_, hasValue);
    return hasValue ? line(std::move(head), gnmi::ShownVal(view.val), "\n") : out_.Add(head);
  }

  base::Error End() {
    shown_ += deletes_.size();
    std::string text;
    switch (format_) {
      case OutputFormat::kJson:
        text = NotificationJsonEnd(prefixText_, deletes_) + "\n";
        break;
      case OutputFormat::kPrototext:
        for (const gnmi::Path& path : deletes_) text += message("delete", path);
        text += "}\n";
        break;
      default:
        for (const gnmi::Path& path : deletes_) text += lead_ + gnmi::DeleteText(prefixText_, path);
    }
    return out_.Add(text);
  }

  base::Error Flush() { return out_.Flush(); }
  size_t shown() const { return shown_; }

 private:
  base::Error parsedUpdate(const gnmi::UpdateView& view) {
    if (!update_.ParseFromArray(view.encoding.data(), static_cast<int>(view.encoding.size()))) {
      return base::InternalError("malformed " + message_ + ": an update does not parse");
    }
    switch (format_) {
      case OutputFormat::kJson:
        return out_.Add(UpdateJson(prefixText_, update_));
      case OutputFormat::kPrototext:
        return out_.Add(message("update", update_));
      default:
        return out_.Add(lead_ + gnmi::UpdateText(prefixText_, update_));
    }
  }

  // One line in one piece, so that lines of several writers never mix; a
  // large value goes on apart instead of being copied once more.
  base::Error line(std::string head, const std::string& value, std::string_view tail) {
    if (value.size() >= kLargeValue) {
      (void)out_.Add(head);
      (void)out_.Add(value);
      return out_.Add(tail);
    }
    head += value;
    head += tail;
    return out_.Add(head);
  }

  // A field of the notification, in protobuf text form: its strings escaped.
  std::string message(std::string_view name, const google::protobuf::Message& value) {
    std::string body;
    printer_.PrintToString(value, &body);
    return "  " + std::string(name) + " {\n" + body + "  }\n";
  }

  const OutputFormat format_;
  const bool timed_;
  const std::string message_;  // its name, for the errors
  BufferedOutput out_;
  google::protobuf::TextFormat::Printer printer_;
  gnmi::Path prefix_;
  std::string prefixText_;
  std::string lead_;
  std::vector<gnmi::Path> deletes_;
  gnmi::Path path_;
  gnmi::Update update_;
  size_t updates_ = 0;
  size_t shown_ = 0;
};

// A walk's notifications through writer; what came before a damaged part is
// shown before the error.
template <typename Answer>
base::Error writeWalk(const Answer& answer, AnswerWriter& writer) {
  base::Error err = answer.ForEachNotification(
      [&](const gnmi::NotificationView& notification) { return writer.Begin(notification); },
      [&](const gnmi::NotificationView&, const gnmi::UpdateView& update) { return writer.Update(update); },
      [&](const gnmi::NotificationView&) { return writer.End(); });
  if (base::Error flushed = writer.Flush(); flushed) return flushed;
  return err;
}

}  // namespace

base::Result<size_t> WriteGetAnswer(const gnmi::EncodedGetResponse& answer, OutputFormat format,
                                    const OutputSink& sink) {
  AnswerWriter writer(format, false, sink);
  if (base::Error err = writeWalk(answer, writer)) return err;
  return writer.shown();
}

base::Error WriteSubscribeNotification(const gnmi::EncodedSubscribeResponse& response, OutputFormat format,
                                       const OutputSink& sink) {
  AnswerWriter writer(format, true, sink);
  return writeWalk(response, writer);
}

}  // namespace probe
