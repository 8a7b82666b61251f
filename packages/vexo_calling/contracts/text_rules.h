#pragma once

// The text rules the calling contracts share: what "trimmed" means and what a single line is.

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
