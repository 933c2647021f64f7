#include "cmd/gnmi/treeOutput.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmd/gnmi/output.h"
#include "nucleus/catalogueModel.h"
#include "nucleus/violationText.h"
#include "nucleus/gnmi_transport.h"
#include "platform/gnmi/updateView.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"

namespace probe {

namespace {

// How many distinct reasons the summary repeats.
constexpr size_t kSummaryReasons = 3;

std::string counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "1 of 10 updates decoded, 9 refused: REASON; REASON; and 2 more reasons"
std::string summary(size_t decoded, size_t refused, const std::vector<std::string>& reasons) {
  std::string text = std::to_string(decoded) + " of " + counted(decoded + refused, "update", "updates") +
                     " decoded, " + std::to_string(refused) + " refused: ";
  for (size_t i = 0; i < reasons.size() && i < kSummaryReasons; ++i) {
    if (i > 0) text += "; ";
    text += reasons[i];
  }
  if (reasons.size() > kSummaryReasons) {
    text += "; and " + counted(reasons.size() - kSummaryReasons, "more reason", "more reasons");
  }
  return text + "; the tree printed is partial";
}

}  // namespace

AnswerTree DecodeAnswerTree(const gnmi::EncodedGetResponse& answer) {
  AnswerTree out;
  yang::DataTree tree(nucleus::CatalogueModel());
  const gnmi::Path noPrefix;
  gnmi::Update own;
  size_t decoded = 0, refused = 0;
  std::vector<std::string> reasons;
  base::Error malformed =
      answer.ForEachUpdate([&](const gnmi::NotificationView& notification, const gnmi::UpdateView& update) {
        gnmi::AssignPath(notification.prefix, update.path, *own.mutable_path());
        if (update.val.present) {
          gnmi::AssignValue(update.val, *own.mutable_val());
        } else {
          own.clear_val();
        }
        const yang::Violations violations = yang::DecodeUpdate(tree, noPrefix, own, yang::DecodeMode::kMerge);
        if (violations.empty()) {
          ++decoded;
          return base::Error();
        }
        ++refused;
        for (const yang::Violation& refusal : violations) {
          const yang::Violation violation = nucleus::SaidOnce(refusal);
          out.errors.push_back(violation.Text());
          if (std::find(reasons.begin(), reasons.end(), violation.reason) == reasons.end()) {
            reasons.push_back(violation.reason);
          }
        }
        return base::Error();
      });
  if (malformed) {
    out.errors.push_back(malformed.message());
    reasons.push_back(malformed.message());
    ++refused;
  }
  if (refused > 0) out.errors.push_back(summary(decoded, refused, reasons));
  out.complete = refused == 0;
  out.json = yang::EncodeJsonTree(tree, tree.root(), {.indent = true});
  return out;
}

int PrintAnswerTree(const base::Context& ctx, const std::shared_ptr<gnmi::GetRequest>& request,
                    const OutputSink& sink) {
  auto answer = nucleus::GetWithRequest(ctx, request);
  if (!answer.ok()) {
    ReportError(answer.error().message());
    return 1;
  }
  const AnswerTree tree = DecodeAnswerTree(*std::any_cast<std::shared_ptr<gnmi::EncodedGetResponse>>(*answer));
  for (const std::string& error : tree.errors) ReportError(error);
  if (base::Error err = sink(tree.json + "\n"); err) {
    ReportError(err.message());
    return 1;
  }
  return tree.complete ? 0 : 1;
}

}  // namespace probe
