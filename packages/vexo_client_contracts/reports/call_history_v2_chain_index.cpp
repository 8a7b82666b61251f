#include "vexo_client_contracts/reports/call_history_v2_chain_index.h"

#include <utility>

namespace vexo {

void CallHistoryV2ChainIndex::addAll(const QList<CallHistoryV2Record> &records) {
    for (const CallHistoryV2Record &record : records) {
        const int node = record.callId().isEmpty() ? nodeOf(QStringLiteral("record:") + record.id())
                                                   : nodeOf(QStringLiteral("call:") + record.callId());
        nodeOfRecord_.insert(record.id(), node);
        membersOf_[std::size_t(rootOf(node))].append(record.id());
        if (record.parentCallId().isEmpty()) continue;
        join(node, nodeOf(QStringLiteral("call:") + record.parentCallId()));
    }
}

QSet<QString> CallHistoryV2ChainIndex::chainOf(const QString &recordId) {
    const auto found = nodeOfRecord_.constFind(recordId);
    if (found == nodeOfRecord_.constEnd()) return {};
    const QStringList &members = membersOf_[std::size_t(rootOf(*found))];
    return QSet<QString>(members.begin(), members.end());
}

void CallHistoryV2ChainIndex::clear() {
    nodeOfKey_.clear();
    nodeOfRecord_.clear();
    parentOf_.clear();
    membersOf_.clear();
}

int CallHistoryV2ChainIndex::nodeOf(const QString &key) {
    const auto found = nodeOfKey_.constFind(key);
    if (found != nodeOfKey_.constEnd()) return *found;
    const int node = int(parentOf_.size());
    nodeOfKey_.insert(key, node);
    parentOf_.push_back(node);
    membersOf_.emplace_back();
    return node;
}

int CallHistoryV2ChainIndex::rootOf(int node) {
    int root = node;
    while (parentOf_[std::size_t(root)] != root) root = parentOf_[std::size_t(root)];
    // Path compression: every node on the way now points at the root directly.
    while (node != root) {
        const int next = parentOf_[std::size_t(node)];
        parentOf_[std::size_t(node)] = root;
        node = next;
    }
    return root;
}

void CallHistoryV2ChainIndex::join(int ownNode, int otherNode) {
    const int ownRoot = rootOf(ownNode);
    const int otherRoot = rootOf(otherNode);
    if (ownRoot == otherRoot) return;
    const bool ownStays =
        membersOf_[std::size_t(ownRoot)].size() >= membersOf_[std::size_t(otherRoot)].size();
    const int survivor = ownStays ? ownRoot : otherRoot;
    const int absorbed = ownStays ? otherRoot : ownRoot;
    parentOf_[std::size_t(absorbed)] = survivor;
    membersOf_[std::size_t(survivor)].append(std::exchange(membersOf_[std::size_t(absorbed)], {}));
}

}  // namespace vexo
