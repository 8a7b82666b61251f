#include "client_operator/sos/memory_operator_sos_chat_store.h"

#include <algorithm>

namespace vexo {

MemoryOperatorSosChatStore::MemoryOperatorSosChatStore()
    : snapshots_(async::StreamController<OperatorSosChatSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                                OperatorSosChatSnapshot())) {}

MemoryOperatorSosChatStore::~MemoryOperatorSosChatStore() = default;

void MemoryOperatorSosChatStore::upsert(const OperatorSosMessage &message) {
    if (closed_) return;
    const auto sameId = [&](const OperatorSosMessage &held) {
        return held.messageId() == message.messageId();
    };
    if (message.incoming() &&
        std::any_of(messages_.cbegin(), messages_.cend(),
                    [&](const OperatorSosMessage &held) { return sameId(held) && !held.incoming(); }))
        return;
    const auto found = std::find_if(messages_.begin(), messages_.end(), sameId);
    if (found != messages_.end()) {
        *found = message;
    } else {
        messages_.append(message);
    }
    std::stable_sort(
        messages_.begin(), messages_.end(),
        [](const OperatorSosMessage &a, const OperatorSosMessage &b) { return a.sentAt() < b.sentAt(); });
    if (messages_.size() > capacity) messages_.erase(messages_.begin(), messages_.end() - capacity);
    publish();
}

void MemoryOperatorSosChatStore::remove(const QString &messageId) {
    if (closed_) return;
    if (messages_.removeIf([&](const OperatorSosMessage &held) { return held.messageId() == messageId; }) > 0)
        publish();
}

void MemoryOperatorSosChatStore::markRead(const QString &messageId) {
    if (closed_) return;
    const auto found = std::find_if(messages_.begin(), messages_.end(), [&](const OperatorSosMessage &held) {
        return held.messageId() == messageId;
    });
    if (found == messages_.end() || found->read()) return;
    *found = found->asRead();
    publish();
}

void MemoryOperatorSosChatStore::clear() {
    if (closed_ || messages_.isEmpty()) return;
    messages_.clear();
    publish();
}

async::Future<void> MemoryOperatorSosChatStore::close() {
    if (!closing_) {
        closed_ = true;
        messages_.clear();
        closing_ = snapshots_.close();
    }
    return *closing_;
}

void MemoryOperatorSosChatStore::publish() {
    if (!closed_) snapshots_.add(snapshot());
}

}  // namespace vexo
