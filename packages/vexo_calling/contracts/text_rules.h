#pragma once

// The text rules the calling contracts share: "trimmed" removes Unicode white space (and the
// byte-order mark) at both ends; a single line holds neither CR nor LF.

#include <QString>
#include <optional>

namespace vexo::contracts_text {

QString trimmed(const QString &text);
inline bool hasLineBreak(const QString &text) {
    return text.contains(u'\r') || text.contains(u'\n');
}
// The trimmed text, or nothing when it is absent or empty after trimming.
std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text);

}  // namespace vexo::contracts_text
