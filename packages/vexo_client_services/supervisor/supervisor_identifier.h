#pragma once

// The identifier rule the supervisor repositories hold operator and queue ids to before they send
// them: 2 to 64 characters, each an ASCII letter, digit, underscore or hyphen, the whole text
// (a caller trims first). Other letters (Cyrillic, accented) do not pass.
//
//     isSupervisorIdentifier("user_1");   // true
//     isSupervisorIdentifier("a");        // false
//
// Pure; safe from any thread.

#include <QString>

namespace vexo {

inline bool isSupervisorIdentifier(const QString &id) {
    if (id.size() < 2 || id.size() > 64) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace vexo
