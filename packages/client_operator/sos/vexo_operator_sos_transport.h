#pragma once

// SOS messages over the calling controller's "sosmessage" MESSAGEs. Received ones become incoming,
// unread messages; a send first shows its pending copy, then either hands back the sent copy or
// shows the failed one and answers the failure. The stream delivers asynchronously, so a pending
// copy reaches its listener before the send's result reaches the caller. After close() nothing
// more is emitted, but a send already running still completes and answers.
// UI thread only; the calling controller must outlive the transport.
//
//     VexoOperatorSosTransport transport(callingController);
//     auto result = co_await transport.send(OperatorSosDraft("Help"), "manager-1", "op-7");
//     result.value().deliveryState();   // sent

#include <optional>

#include "client_operator/sos/operator_sos_transport.h"
#include "platform/async/lifetime.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"

namespace vexo {

// The SOS context of a call: its phone (the display information's, else the remote party's, else
// the initial party's, else the target's address) and its queue and campaign.
OperatorSosCallContext sosCallContextOf(const VexoCallContext &context);

// The context of the operator's current call: of the live calls that connected and have not
// ended, the first (oldest) that has a context; none when there is none.
std::optional<VexoCallContext> sosCurrentCallContext(const VexoCallingController &controller);

// The received message as the chat holds it.
OperatorSosMessage operatorSosMessageOf(const VexoSosMessageEvent &event);

class VexoOperatorSosTransport final : public OperatorSosTransport {
public:
    static inline const QString sendFailedCode = QStringLiteral("operator.sos.send_failed");
    static inline const QString sendFailedMessage = QStringLiteral("Не удалось отправить SOS-сообщение.");
    static inline const QString sendOperation = QStringLiteral("operator.sos.send");
    static inline const QString sendSource = QStringLiteral("sip");

    explicit VexoOperatorSosTransport(VexoCallingController &controller);
    ~VexoOperatorSosTransport() override;
    VexoOperatorSosTransport(const VexoOperatorSosTransport &) = delete;
    VexoOperatorSosTransport &operator=(const VexoOperatorSosTransport &) = delete;

    async::Stream<OperatorSosMessage> messages() const override { return messages_.stream(); }
    async::Future<VexoClientResult<OperatorSosMessage>> send(OperatorSosDraft draft, QString recipientId,
                                                             QString operatorId) override;
    // Once; later calls give the same future.
    async::Future<void> close() override;

private:
    void handleEvent(const VexoCallingIntegrationEvent &event);
    void publish(const OperatorSosMessage &message);

    VexoCallingController &controller_;
    async::StreamController<OperatorSosMessage> messages_{async::Delivery::asynchronous};
    async::StreamSubscription subscription_;
    bool closed_ = false;
    std::optional<async::Future<void>> closing_;
    async::Alive alive_;
};

}  // namespace vexo
