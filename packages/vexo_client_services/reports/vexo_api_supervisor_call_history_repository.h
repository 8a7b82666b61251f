#pragma once

// VexoApiSupervisorCallHistoryRepository: the older supervisor call-history repository, which the
// session creates and closes but which offers no operation (searches go through the call-history
// v2 repository). It keeps neither the transport nor the endpoint it is offered; it holds a
// request counter at 0, its own root cancellation signal and a fixed time-out of 120 s. close()
// marks it closed once and fires the signal with a `canceled` Connect error "Supervisor call
// history repository closed."; it completes at once.
//
//     auto repository = std::make_shared<VexoApiSupervisorCallHistoryRepository>(transport, endpoint);
//     co_await repository->close();
//
// Use on the scheduler's thread only.

#include <QUrl>
#include <memory>

#include "platform/async/cancellation.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/close_once.h"

namespace vexo {

class VexoApiSupervisorCallHistoryRepository : public ClosableResource {
public:
    static constexpr async::Duration requestTimeout = std::chrono::seconds(120);

    VexoApiSupervisorCallHistoryRepository(const std::shared_ptr<api::ConnectCallTransport> &transport,
                                           const QUrl &endpoint);

    async::Future<void> close() override;

    bool isClosed() const { return closing_.isClosed(); }
    int requestCount() const { return requestCount_; }
    const async::CancellationSignal &cancellation() const { return cancellation_; }

private:
    int requestCount_ = 0;
    async::CancellationSignal cancellation_;
    CloseOnce closing_;
};

}  // namespace vexo
