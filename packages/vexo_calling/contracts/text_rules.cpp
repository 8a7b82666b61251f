#include "vexo_calling/contracts/text_rules.h"

#include "platform/text/text.h"

namespace vexo::contracts_text {

QString trimmed(const QString &text) {
    return text::trim(text);
}

std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString result = trimmed(*text);
    if (result.isEmpty()) return std::nullopt;
    return result;
}

}  // namespace vexo::contracts_text
