#include "vexo_client_contracts/reports/call_history_v2_chain_index.h"

namespace vexo {

void CallHistoryV2ChainIndex::addAll(const QList<CallHistoryV2Record> &records) {
    for (const CallHistoryV2Record &record : records) {
        const QString key = record.callId().isEmpty() ? QStringLiteral("record:") + record.id()
                                                      : QStringLiteral("call:") + record.callId();
        ensureKey(key);
        keyOf_.insert(record.id(), key);
        membersOf_[rootOf(key)].insert(record.id());
        if (record.parentCallId().isEmpty()) continue;
        const QString parentKey = QStringLiteral("call:") + record.parentCallId();
        ensureKey(parentKey);
        join(key, parentKey);
    }
}

QSet<QString> CallHistoryV2ChainIndex::chainOf(const QString &recordId) {
    const auto found = keyOf_.constFind(recordId);
    if (found == keyOf_.constEnd()) return {};
    return membersOf_.value(rootOf(*found));
}

void CallHistoryV2ChainIndex::clear() {
    parentOf_.clear();
    membersOf_.clear();
    keyOf_.clear();
}

void CallHistoryV2ChainIndex::ensureKey(const QString &key) {
    if (parentOf_.contains(key)) return;
    parentOf_.insert(key, key);
    membersOf_.insert(key, {});
}

QString CallHistoryV2ChainIndex::rootOf(const QString &key) {
    QString root = key;
    while (parentOf_.value(root) != root) root = parentOf_.value(root);
    // Path compression: every key on the way now points at the root directly.
    QString current = key;
    while (current != root) {
        const QString next = parentOf_.value(current);
        parentOf_.insert(current, root);
        current = next;
    }
    return root;
}

void CallHistoryV2ChainIndex::join(const QString &ownKey, const QString &otherKey) {
    const QString ownRoot = rootOf(ownKey);
    const QString otherRoot = rootOf(otherKey);
    if (ownRoot == otherRoot) return;
    const bool ownStays = membersOf_.value(ownRoot).size() >= membersOf_.value(otherRoot).size();
    const QString &survivor = ownStays ? ownRoot : otherRoot;
    const QString &absorbed = ownStays ? otherRoot : ownRoot;
    parentOf_.insert(absorbed, survivor);
    membersOf_[survivor].unite(membersOf_.take(absorbed));
}

}  // namespace vexo
