#pragma once

// What the workspace and the SOS page use of the SOS chat: the current chat, whether a message can
// be sent now, sending one, and reading, removing and clearing messages. One send runs at a time.
// The transport's copies go into the store as they come; the sent copy is stored when the send
// answers. changes() tells its listeners (synchronously) of every change of the chat or of
// sending(). The store belongs to the caller and outlives the controller; the transport is the
// controller's and is closed by dispose(). UI thread only.
//
//     ClientOperatorSosController sos(profile.managerId, notify, profile.userId, store,
//                                     std::make_unique<VexoOperatorSosTransport>(calling));
//     sos.changes().listen(lifetime, [&](const auto &) { repaint(); });
//     const bool sent = co_await sos.send("Нужна помощь");

#include <QString>
#include <functional>
#include <memory>
#include <variant>

#include "client_operator/sos/operator_sos_chat_store.h"
#include "client_operator/sos/operator_sos_transport.h"
#include "platform/async/lifetime.h"

namespace vexo {

class ClientOperatorSosController {
public:
    using FailureCallback = std::function<void(const VexoClientFailure &)>;

    ClientOperatorSosController(QString recipientId, FailureCallback onFailure, QString operatorId,
                                OperatorSosChatStore &store, std::unique_ptr<OperatorSosTransport> transport);
    ~ClientOperatorSosController();
    ClientOperatorSosController(const ClientOperatorSosController &) = delete;
    ClientOperatorSosController &operator=(const ClientOperatorSosController &) = delete;

    OperatorSosChatSnapshot snapshot() const { return store_.snapshot(); }
    bool sending() const { return sending_; }
    bool canSend() const { return !sending_ && !recipientId_.trimmed().isEmpty(); }
    const QString &recipientId() const { return recipientId_; }
    const QString &operatorId() const { return operatorId_; }
    async::Stream<std::monostate> changes() const { return changes_.stream(); }

    // Whether the message was sent; false at once when it cannot be sent or the text is blank.
    async::Future<bool> send(QString text);
    void clear() { store_.clear(); }
    void markRead(const QString &messageId) { store_.markRead(messageId); }
    void removeMessage(const QString &messageId) { store_.remove(messageId); }
    // Once: ends both subscriptions, closes the transport and tells nobody any more.
    void dispose();

private:
    void notify();

    OperatorSosChatStore &store_;
    std::unique_ptr<OperatorSosTransport> transport_;
    QString recipientId_;
    QString operatorId_;
    FailureCallback onFailure_;
    bool sending_ = false;
    bool disposed_ = false;
    async::StreamController<std::monostate> changes_{async::Delivery::synchronous};
    async::StreamSubscription messageSubscription_;
    async::StreamSubscription snapshotSubscription_;
    async::Alive alive_;
};

}  // namespace vexo
