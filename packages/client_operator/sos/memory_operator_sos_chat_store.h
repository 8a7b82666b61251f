#pragma once

// The SOS chat in memory: at most `capacity` messages, ordered by their sending time (oldest first;
// equal times keep their order), the oldest cut beyond it. Each change publishes one snapshot;
// an operation that changes nothing publishes nothing, and after close() nothing changes.
// A received message never replaces one of the user's own: its id comes from the peer, and the
// ids of own messages are easy to guess, so such a message is dropped.
//
//     MemoryOperatorSosChatStore store;
//     store.upsert(received);
//     store.snapshot().unreadCount();   // 1

#include <QList>
#include <optional>

#include "client_operator/sos/operator_sos_chat_store.h"

namespace vexo {

class MemoryOperatorSosChatStore final : public OperatorSosChatStore {
public:
    static constexpr qsizetype capacity = 200;

    MemoryOperatorSosChatStore();
    ~MemoryOperatorSosChatStore() override;
    MemoryOperatorSosChatStore(const MemoryOperatorSosChatStore &) = delete;
    MemoryOperatorSosChatStore &operator=(const MemoryOperatorSosChatStore &) = delete;

    OperatorSosChatSnapshot snapshot() const override { return OperatorSosChatSnapshot(messages_); }
    async::Stream<OperatorSosChatSnapshot> snapshots() const override { return snapshots_.stream(); }
    void upsert(const OperatorSosMessage &message) override;
    void remove(const QString &messageId) override;
    void markRead(const QString &messageId) override;
    void clear() override;
    // Once: empties the chat and ends the stream; later calls give the same future.
    async::Future<void> close() override;

    bool isClosed() const { return closed_; }

private:
    void publish();

    QList<OperatorSosMessage> messages_;
    async::StreamController<OperatorSosChatSnapshot> snapshots_;
    bool closed_ = false;
    std::optional<async::Future<void>> closing_;
};

}  // namespace vexo
