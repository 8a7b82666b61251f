#pragma once

// CallHistoryV2ChainIndex: groups the records of a call-history result into call chains (a call
// with the calls transferred or consulted from it), a union-find forest over chain keys. A record's
// key is "call:<callId>", or "record:<id>" when it has no call id; a parent call id joins the
// record's chain with "call:<parentCallId>". Of two chains joined, the one with fewer members goes
// below the other; on equal sizes the record's own chain keeps its root.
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
    void ensureKey(const QString &key);
    QString rootOf(const QString &key);
    void join(const QString &ownKey, const QString &otherKey);

    QHash<QString, QString> parentOf_;
    QHash<QString, QSet<QString>> membersOf_;
    QHash<QString, QString> keyOf_;
};

}  // namespace vexo
