#pragma once

// VexoApiClientCallsGateway: the client calls stream over MonitorService.WatchCalls. The request
// asks for the selection's user ids lower-cased. A response whose user id is blank or, in
// canonical form, not selected is skipped; otherwise its event becomes an update with the user id
// as sent: presence, an active call (VexoApiMonitorCallMapper; a call it refuses fails the stream
// with its ArgumentError), or an ended call whose id is not blank. A response without an event is
// skipped. A stream cancelled (status canceled) ends quietly; any other error is passed on.
//
//     VexoApiClientCallsGateway gateway(transport);
//     auto updates = gateway.watch(selection, [] { confirmed(); }, signal);
//
// Use on the transport's scheduler only.

#include <memory>

#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor.h"

namespace vexo {

class VexoApiClientCallsGateway : public VexoClientCallsGateway {
public:
    explicit VexoApiClientCallsGateway(std::shared_ptr<api::ConnectCallTransport> transport);

    // StateError "Client calls gateway is closed." once closed.
    async::Stream<VexoClientCallsUpdate> watch(const ClientCallsWatchSelection &selection,
                                               std::function<void()> onHeaders,
                                               async::CancellationSignal cancellation) override;
    async::Future<void> close() override;

private:
    std::shared_ptr<api::ConnectCallTransport> transport_;
    bool closed_ = false;
};

}  // namespace vexo
