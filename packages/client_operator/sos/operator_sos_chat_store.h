#pragma once

// What keeps the SOS chat of one signed-in user: the messages, oldest first, and their changes.
// The transport's copies and the controller's sent copies both reach it through upsert(), keyed by
// the message id, so a later copy of a message replaces the earlier one. Use it on the UI thread.
//
//     store.snapshots().listen(lifetime, [&](const OperatorSosChatSnapshot &chat) { show(chat); });
//     store.upsert(message);
//     store.markRead(message.messageId());

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/operator/operator_sos.h"

namespace vexo {

class OperatorSosChatStore {
public:
    virtual ~OperatorSosChatStore() = default;

    virtual OperatorSosChatSnapshot snapshot() const = 0;
    // The current snapshot first, then every published one.
    virtual async::Stream<OperatorSosChatSnapshot> snapshots() const = 0;
    virtual void upsert(const OperatorSosMessage &message) = 0;
    virtual void remove(const QString &messageId) = 0;
    virtual void markRead(const QString &messageId) = 0;
    virtual void clear() = 0;
    virtual async::Future<void> close() = 0;
};

}  // namespace vexo
