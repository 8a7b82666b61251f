#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"

#include "platform/async/scheduler.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_services.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::MonitorServiceWatchPresencesRequest;
using ::vexo::v1alpha6::MonitorServiceWatchPresencesResponse;

bool isCancellation(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const api::ConnectException &connect) {
        return connect.code() == api::ConnectCode::canceled;
    } catch (...) {
        return false;
    }
}

// The forwarding between the procedure's stream and the updates handed out. The handlers of the
// inner stream own it while that stream runs; before the first listen the listen hook does.
struct Forwarding {
    async::StreamController<VexoPresenceUpdate> updates =
        async::StreamController<VexoPresenceUpdate>::singleSubscription(async::Delivery::synchronous);
    async::StreamSubscription inner;
};

}  // namespace

VexoPresenceValue presenceValueFromWire(int wire) {
    switch (wire) {
        case ::vexo::v1alpha6::MONITOR_PRESENCE_OFFLINE:
            return VexoPresenceValue::offline;
        case ::vexo::v1alpha6::MONITOR_PRESENCE_AVAILABLE:
            return VexoPresenceValue::available;
        case ::vexo::v1alpha6::MONITOR_PRESENCE_BUSY:
            return VexoPresenceValue::busy;
        case ::vexo::v1alpha6::MONITOR_PRESENCE_AWAY:
            return VexoPresenceValue::away;
        case ::vexo::v1alpha6::MONITOR_PRESENCE_UNAVAILABLE:
            return VexoPresenceValue::unavailable;
        default:
            return VexoPresenceValue::unspecified;
    }
}

VexoApiPresenceGateway::VexoApiPresenceGateway(std::shared_ptr<api::ConnectCallTransport> transport)
    : transport_(std::move(transport)) {}

async::Future<void> VexoApiPresenceGateway::close() {
    closed_ = true;
    return async::Future<void>::completed();
}

async::Stream<VexoPresenceUpdate> VexoApiPresenceGateway::watch(const PresenceWatchSelection &selection,
                                                                std::function<void()> onHeaders,
                                                                async::CancellationSignal cancellation) {
    if (closed_) throw StateError(QStringLiteral("Presence gateway is closed."));
    MonitorServiceWatchPresencesRequest request;
    for (const QString &id : selection.userIds()) request.add_user_ids(id.toLower().toStdString());
    for (const QString &id : selection.queueIds()) request.add_queue_ids(id.toStdString());

    auto forwarding = std::make_shared<Forwarding>();
    async::Stream<VexoPresenceUpdate> result = forwarding->updates.stream();
    std::weak_ptr<Forwarding> weak = forwarding;
    auto transport = transport_;
    forwarding->updates.setOnListen(
        [holder = forwarding, transport, request, onHeaders = std::move(onHeaders), cancellation]() mutable {
            auto self = std::move(holder);
            if (!self) return;
            api::MonitorServiceClient monitor(transport);
            api::ConnectCallOptions options{.signal = cancellation,
                                            .onHeaders = [onHeaders](const api::Http2Headers &) {
                                                if (onHeaders) onHeaders();
                                            }};
            Forwarding *raw = self.get();
            raw->inner = monitor.watchPresences(request, std::move(options))
                             .listen(
                                 [self](const MonitorServiceWatchPresencesResponse &response) {
                                     if (self->updates.isClosed()) return;
                                     const auto presence = presenceValueFromWire(response.presence());
                                     if (response.has_user_id()) {
                                         self->updates.add({.isQueue = false,
                                                            .id = QString::fromStdString(response.user_id()),
                                                            .presence = presence});
                                     } else if (response.has_queue_id()) {
                                         self->updates.add({.isQueue = true,
                                                            .id = QString::fromStdString(response.queue_id()),
                                                            .presence = presence});
                                     }
                                 },
                                 [self](const async::AsyncError &error) {
                                     if (self->updates.isClosed()) return;
                                     if (!isCancellation(error.exception)) self->updates.addError(error);
                                     self->updates.close().ignore();
                                 },
                                 [self] {
                                     if (!self->updates.isClosed()) self->updates.close().ignore();
                                 });
        });
    forwarding->updates.setOnCancel([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->inner.cancel().ignore();
        // The hook runs inside the controller: release it after this task, not from inside it.
        async::Scheduler::current().postMicrotask([self] {});
    });
    return result;
}

}  // namespace vexo
