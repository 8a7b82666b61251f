#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"

#include "platform/async/scheduler.h"
#include "platform/text/text.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_services/monitoring/vexo_api_monitor_call_mapper.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::MonitorServiceWatchCallsRequest;
using ::vexo::v1alpha6::MonitorServiceWatchCallsResponse;

bool isCancellation(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const api::ConnectException &connect) {
        return connect.code() == api::ConnectCode::canceled;
    } catch (...) {
        return false;
    }
}

// The update a response carries for the selection; nothing when it is to be skipped. Throws what
// the call mapper throws.
std::optional<VexoClientCallsUpdate> updateOf(const ClientCallsWatchSelection &selection,
                                              const MonitorServiceWatchCallsResponse &response) {
    const QString userId = QString::fromStdString(response.user_id());
    if (text::trim(userId).isEmpty() || !selection.contains(userId)) return std::nullopt;
    switch (response.event_case()) {
        case MonitorServiceWatchCallsResponse::kPresence:
            return VexoClientCallsPresenceUpdate{.userId = userId,
                                                 .presence = presenceValueFromWire(response.presence())};
        case MonitorServiceWatchCallsResponse::kActiveCall:
            return VexoClientCallsActiveCallUpdate{
                .userId = userId, .call = VexoApiMonitorCallMapper::decode(response.active_call())};
        case MonitorServiceWatchCallsResponse::kEndedCallId: {
            const QString callId = text::trim(QString::fromStdString(response.ended_call_id()));
            if (callId.isEmpty()) return std::nullopt;
            return VexoClientCallsEndedCallUpdate{.userId = userId, .callId = callId};
        }
        case MonitorServiceWatchCallsResponse::EVENT_NOT_SET:
            break;
    }
    return std::nullopt;
}

// The forwarding between the procedure's stream and the updates handed out. The handlers of the
// inner stream own it while that stream runs; before the first listen the listen hook does.
struct Forwarding {
    explicit Forwarding(ClientCallsWatchSelection selection) : selection(std::move(selection)) {}

    ClientCallsWatchSelection selection;
    async::StreamController<VexoClientCallsUpdate> updates =
        async::StreamController<VexoClientCallsUpdate>::singleSubscription(async::Delivery::synchronous);
    async::StreamSubscription inner;

    void forward(const MonitorServiceWatchCallsResponse &response) {
        if (updates.isClosed()) return;
        std::optional<VexoClientCallsUpdate> update;
        try {
            update = updateOf(selection, response);
        } catch (...) {
            // A call that cannot be read ends the stream: what follows may depend on it.
            updates.addError(std::current_exception());
            updates.close().ignore();
            inner.cancel().ignore();
            return;
        }
        if (update) updates.add(std::move(*update));
    }
};

}  // namespace

VexoApiClientCallsGateway::VexoApiClientCallsGateway(std::shared_ptr<api::ConnectCallTransport> transport)
    : transport_(std::move(transport)) {}

async::Future<void> VexoApiClientCallsGateway::close() {
    closed_ = true;
    return async::Future<void>::completed();
}

async::Stream<VexoClientCallsUpdate> VexoApiClientCallsGateway::watch(
    const ClientCallsWatchSelection &selection, std::function<void()> onHeaders,
    async::CancellationSignal cancellation) {
    if (closed_) throw StateError(QStringLiteral("Client calls gateway is closed."));
    MonitorServiceWatchCallsRequest request;
    for (const QString &id : selection.userIds()) request.add_user_ids(id.toLower().toStdString());

    auto forwarding = std::make_shared<Forwarding>(selection);
    async::Stream<VexoClientCallsUpdate> result = forwarding->updates.stream();
    std::weak_ptr<Forwarding> weak = forwarding;
    auto transport = transport_;
    forwarding->updates.setOnListen([holder = forwarding, transport, request,
                                     onHeaders = std::move(onHeaders), cancellation]() mutable {
        auto self = std::move(holder);
        if (!self) return;
        api::MonitorServiceClient monitor(transport);
        api::ConnectCallOptions options{.signal = cancellation,
                                        .onHeaders = [onHeaders](const api::Http2Headers &) {
                                            if (onHeaders) onHeaders();
                                        }};
        Forwarding *raw = self.get();
        raw->inner =
            monitor.watchCalls(request, std::move(options))
                .listen([self](const MonitorServiceWatchCallsResponse &response) { self->forward(response); },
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
