#pragma once

// What carries SOS messages: every copy of a message the chat should hold (the pending and failed
// copies of a send, each received message) on one stream, and sending a draft. A send never
// throws: its outcome is a result, whose success is the sent copy for the caller to store.
//
//     transport.messages().listen(lifetime, [&](const OperatorSosMessage &m) { store.upsert(m); });
//     auto result = co_await transport.send(OperatorSosDraft(text), managerId, operatorId);

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/operator/operator_sos.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class OperatorSosTransport {
public:
    virtual ~OperatorSosTransport() = default;

    virtual async::Stream<OperatorSosMessage> messages() const = 0;
    virtual async::Future<VexoClientResult<OperatorSosMessage>> send(OperatorSosDraft draft,
                                                                     QString recipientId,
                                                                     QString operatorId) = 0;
    virtual async::Future<void> close() = 0;
};

}  // namespace vexo
