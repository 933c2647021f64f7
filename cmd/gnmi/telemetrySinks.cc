#include "cmd/gnmi/telemetrySinks.h"

#include "cmd/gnmi/updateJson.h"
#include "generated/openconfig/yang.h"

namespace probe {

base::Result<std::unique_ptr<TelemetrySinks>> TelemetrySinks::Start(const TelemetrySettings& settings) {
  std::unique_ptr<TelemetrySinks> outputs(new TelemetrySinks());
  if (!settings.prometheus.empty()) {
    auto endpoint = telemetry::MetricsEndpoint::Start(settings.prometheus);
    if (!endpoint.ok()) return base::UnavailableError("--prometheus: " + endpoint.error().message());
    outputs->endpoint_ = std::move(*endpoint);
    const yang::SchemaTree* schema = openconfig::SchemaTree();
    outputs->prometheus_ = std::make_shared<telemetry::PrometheusSink>(schema != nullptr ? &schema->Root() : nullptr,
                                                                       &openconfig::EnumTypes());
    outputs->endpoint_->Add(outputs->prometheus_);
    outputs->endpoint_->Add(outputs->figures_);
  }
  if (settings.nats) {
    auto nats = telemetry::NatsConnection::Connect(*settings.nats, *outputs->figures_);
    if (!nats.ok()) return base::UnavailableError("--nats: " + nats.error().message());
    outputs->nats_ = std::move(*nats);
    auto sink = telemetry::JetStreamSink::Start(*outputs->nats_,
                                                {.subjectPrefix = settings.subject,
                                                 .streams = settings.natsStreams,
                                                 .bufferLimit = settings.natsBuffer,
                                                 .replicas = settings.natsReplicas},
                                                UpdateJson, *outputs->figures_);
    if (!sink.ok()) return sink.error();
    outputs->jetStream_ = std::move(*sink);
  }
  return outputs;
}

void TelemetrySinks::Receive(std::string_view target, const gnmi::SubscribeResponse& response) {
  if (response.response_case() != gnmi::SubscribeResponse::kUpdate) return;
  const gnmi::Notification& notification = response.update();
  figures_->CountUpdates(static_cast<uint64_t>(notification.update_size() + notification.delete__size()));
  telemetry::ForEachUpdate(target, notification, [&](const telemetry::Update& update) {
    if (prometheus_) prometheus_->Receive(update);
    if (jetStream_) jetStream_->Receive(update);
  });
}

void TelemetrySinks::StreamOpened(std::string_view target) {
  figures_->StreamOpened();
  std::lock_guard lock(mutex_);
  auto found = streams_.find(target);
  if (found == streams_.end()) found = streams_.emplace(std::string(target), 0).first;
  ++found->second;
}

void TelemetrySinks::StreamEnded(std::string_view target) {
  figures_->StreamClosed();
  {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(target);
    if (found != streams_.end() && --found->second > 0) return;  // another stream still feeds its series
    if (found != streams_.end()) streams_.erase(found);
  }
  if (prometheus_) prometheus_->StreamEnded(target);
  if (jetStream_) jetStream_->StreamEnded(target);
}

bool TelemetrySinks::Drain(std::chrono::milliseconds limit) { return !jetStream_ || jetStream_->Drain(limit); }

}  // namespace probe
