/*
 * Writes an encoded Get answer piece by piece in text, JSON or prototext. WriteGetAnswer lets the
 * answer drive an AnswerWriter through three callbacks: Begin for a notification's opening, Update
 * for each update, End for its deletes and closing. The writer carries the prefix and the parsed
 * deletes from Begin to the later two. Output collects in a buffer that must be flushed at the
 * end.
 */
#include "cmd/gnmi/getAnswer.h"

#include <google/protobuf/text_format.h>

#include <string>
#include <vector>

#include "cmd/gnmi/jsonOutput.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "platform/base/quote.h"

namespace probe {

namespace {

// One notification's state while its updates go by.
class AnswerWriter {
 public:
  AnswerWriter(OutputFormat format, const OutputSink& sink) : format_(format), out_(sink) {
    // Fields of an update or a path inside a notification: two levels in.
    printer_.SetInitialIndentLevel(2);
  }

  // Replaces what the last notification left: the prefix, its text, the deletes and updates_.
  // shown_ is kept, as it counts over the whole answer.
  base::Error Begin(const gnmi::NotificationView& notification) {
    gnmi::AssignPath(gnmi::PathView(), notification.prefix, prefix_);
    prefixText_ = gnmi::StrPath(&prefix_);
    updates_ = 0;
    // Deletes are parsed now though End writes them, so a malformed one fails the notification
    // before its opening is written.
    deletes_.resize(notification.deletes.size());
    for (size_t i = 0; i < deletes_.size(); ++i) {
      const std::string_view bytes = notification.deletes[i];
      if (!deletes_[i].ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        return base::InternalError("malformed GetResponse: a delete path does not parse");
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
      // Text has no opening: each of its lines carries the prefix within its path.
      default:
        return {};
    }
  }

  base::Error Update(const gnmi::UpdateView& view) {
    if (!update_.ParseFromArray(view.encoding.data(), static_cast<int>(view.encoding.size()))) {
      return base::InternalError("malformed GetResponse: an update does not parse");
    }
    ++shown_;
    switch (format_) {
      case OutputFormat::kJson:
        // updates_ is 0 at a notification's first update, so the comma goes only between updates.
        if (updates_++ > 0) out_.Add(",");
        return out_.Add(UpdateJson(prefixText_, update_));
      case OutputFormat::kPrototext:
        return out_.Add(message("update", update_));
      default:
        return out_.Add(gnmi::UpdateText(prefixText_, update_));
    }
  }

  base::Error End() {
    // Deletes count like updates: a notification with 2 updates and 1 delete adds 3. A result of 0
    // thus means that neither was there.
    shown_ += deletes_.size();
    std::string text;
    switch (format_) {
      case OutputFormat::kJson:
        // The only newline written for JSON, which keeps each notification on one line.
        text = NotificationJsonEnd(prefixText_, deletes_) + "\n";
        break;
      case OutputFormat::kPrototext:
        for (const gnmi::Path& path : deletes_) text += message("delete", path);
        text += "}\n";
        break;
      default:
        for (const gnmi::Path& path : deletes_) {
          text += "Deleted " + base::EscapeNonPrintable(gnmi::JoinedPath(prefixText_, &path)) + "\n";
        }
    }
    return out_.Add(text);
  }

  base::Error Flush() { return out_.Flush(); }
  size_t shown() const { return shown_; }

 private:
  // A field of the notification, in protobuf text form: its strings escaped.
  std::string message(std::string_view name, const google::protobuf::Message& value) {
    // The printer starts two levels in, so body is already indented to sit between the braces,
    // which are one level in.
    std::string body;
    printer_.PrintToString(value, &body);
    return "  " + std::string(name) + " {\n" + body + "  }\n";
  }

  const OutputFormat format_;
  BufferedOutput out_;
  google::protobuf::TextFormat::Printer printer_;
  gnmi::Path prefix_;
  std::string prefixText_;
  std::vector<gnmi::Path> deletes_;
  // Parsed into afresh for each update, so only one decoded update is held at a time.
  gnmi::Update update_;
  size_t updates_ = 0;
  size_t shown_ = 0;
};

}  // namespace

base::Result<size_t> WriteGetAnswer(const gnmi::EncodedGetResponse& answer, OutputFormat format,
                                    const OutputSink& sink) {
  AnswerWriter writer(format, sink);
  base::Error err = answer.ForEachNotification(
      [&](const gnmi::NotificationView& notification) { return writer.Begin(notification); },
      [&](const gnmi::NotificationView&, const gnmi::UpdateView& update) { return writer.Update(update); },
      [&](const gnmi::NotificationView&) { return writer.End(); });
  // What came before a damaged part is shown before the error.
  if (base::Error flushed = writer.Flush(); flushed) return flushed;
  if (err) return err;
  return writer.shown();
}

}  // namespace probe
