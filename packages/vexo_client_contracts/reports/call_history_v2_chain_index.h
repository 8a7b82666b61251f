#pragma once

// CallHistoryV2ChainIndex: groups the records of a call-history result into call chains (a call
// with the calls transferred or consulted from it), a union-find forest over chain keys. A record's
// key is "call:<callId>", or "record:<id>" when it has no call id; a parent call id joins the
// record's chain with "call:<parentCallId>". Of two chains joined, the one with fewer members goes
// below the other; on equal sizes the record's own chain keeps its root. Keys
// are numbered nodes: the forest itself is two arrays.
//
//     CallHistoryV2ChainIndex chains;
//     chains.addAll(snapshot.records());
//     chains.chainOf(record.id());   // the ids of every record in that record's chain
//
// Not thread-safe; use from one thread.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "vexo_client_contracts/reports/call_history_v2_record.h"

namespace vexo {

class CallHistoryV2ChainIndex {
public:
    // Adds the records one after the other; never fails.
    void addAll(const QList<CallHistoryV2Record> &records);
    // A copy of the ids in the record's chain; empty for an id never added.
    QSet<QString> chainOf(const QString &recordId);
    void clear();

private:
    // The node of a chain key, made on first use.
    int nodeOf(const QString &key);
    int rootOf(int node);
    void join(int ownNode, int otherNode);

    QHash<QString, int> nodeOfKey_;
    QHash<QString, int> nodeOfRecord_;
    std::vector<int> parentOf_;
    // A root's record ids, in the order they joined; empty for any other node.
    std::vector<QStringList> membersOf_;
};

}  // namespace vexo
