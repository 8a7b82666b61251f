#pragma once

// VexoApiPresenceGateway: the presence stream over MonitorService.WatchPresences. The request
// asks for the selection's user ids lower-cased and its queue ids as they are; each response with
// a user id or else a queue id becomes one VexoPresenceUpdate, a response with neither is
// skipped. A stream cancelled (status canceled) ends quietly; any other error is passed on.
//
//     VexoApiPresenceGateway gateway(transport);
//     auto updates = gateway.watch(selection, [] { confirmed(); }, signal);
//
// Use on the transport's scheduler only.

#include <memory>

#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"

namespace vexo {

// MonitorPresence numbers 1 to 5; 0 and unknown numbers give unspecified.
VexoPresenceValue presenceValueFromWire(int wire);

class VexoApiPresenceGateway : public VexoPresenceGateway {
public:
    explicit VexoApiPresenceGateway(std::shared_ptr<api::ConnectCallTransport> transport);

    // StateError "Presence gateway is closed." once closed.
    async::Stream<VexoPresenceUpdate> watch(const PresenceWatchSelection &selection,
                                            std::function<void()> onHeaders,
                                            async::CancellationSignal cancellation) override;
    async::Future<void> close() override;

private:
    std::shared_ptr<api::ConnectCallTransport> transport_;
    bool closed_ = false;
};

}  // namespace vexo
