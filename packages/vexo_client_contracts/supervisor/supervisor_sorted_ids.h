#pragma once

// The one ordering of the supervisor snapshots: items sorted by their id in canonical form
// (trimmed, lower-cased) in code-unit order, no two with the same such id. A clash is an
// ArgumentError naming the snapshot's field, with one of the clashing ids as its value.
//
//     auto limits = sortedByCanonicalId(list, [](const SupervisorCallLimit &l) { return l.userId(); },
//                                       "limits", "Duplicate user id.");
//
// Pure; safe from any thread.

#include <QList>
#include <QString>
#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

template <class T, class IdOf>
QList<T> sortedByCanonicalId(QList<T> items, IdOf idOf, const QString &field, const QString &message) {
    std::stable_sort(items.begin(), items.end(), [&idOf](const T &left, const T &right) {
        return text::compareCodeUnits(canonicalId(idOf(left)), canonicalId(idOf(right))) < 0;
    });
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (canonicalId(idOf(items[i - 1])) == canonicalId(idOf(items[i]))) {
            throw ArgumentError(message, field, ArgumentError::quoted(idOf(items[i])));
        }
    }
    return items;
}

}  // namespace vexo
