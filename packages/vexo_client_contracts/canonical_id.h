#pragma once

// Canonical identifiers: the form in which identifiers that name the same entity compare equal,
// the text trimmed of surrounding white space (Unicode White_Space, the byte-order mark) and then
// lower-cased. Lists keyed by an identifier refuse two entries whose ids are equal in that form.
//
//     canonicalId(" Q1 ");                 // "q1"
//     canonicalId("ОПЕРАТОР");             // "оператор"
//     requireUniqueCanonicalIds(users, [](const User &u) { return u.userId(); },
//                               "users", "Duplicate user id.");   // ArgumentError (users) on " A"/"a"
//     canonicalIdList({" B ", "a", "b", ""});                         // {"a", "B"}
//
// Pure functions, safe from any thread.

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/errors/errors.h"

namespace vexo {

QString canonicalId(const QString &id);
inline bool canonicalIdsEqual(const QString &left, const QString &right) {
    return canonicalId(left) == canonicalId(right);
}

// A selection of ids as the server is asked for it: each id trimmed, empty ones dropped, of ids
// equal in canonical form the first spelling kept, sorted by canonical form in code-unit order
// (ties cannot occur: the canonical forms left are distinct).
QStringList canonicalIdList(const QStringList &ids);

// Throws ArgumentError(message, field) at the first item whose id, in canonical form, was already
// met.
template <class Range, class IdOf>
void requireUniqueCanonicalIds(const Range &items, IdOf idOf, const QString &field, const QString &message) {
    QSet<QString> seen;
    for (const auto &item : items) {
        const QString id = canonicalId(idOf(item));
        if (seen.contains(id)) throw ArgumentError(message, field);
        seen.insert(id);
    }
}

}  // namespace vexo
