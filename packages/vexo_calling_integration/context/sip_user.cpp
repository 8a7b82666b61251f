#include "vexo_calling_integration/context/sip_user.h"

#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

std::optional<QString> sipUserOf(const QString &text) {
    QString user = contracts_text::trimmed(text);
    if (user.isEmpty()) return std::nullopt;
    const qsizetype open = user.indexOf(u'<');
    const qsizetype close = user.indexOf(u'>');
    if (open >= 0 && close >= 0 && open < close)
        user = contracts_text::trimmed(user.mid(open + 1, close - open - 1));
    if (const qsizetype colon = user.indexOf(u':'); colon >= 0) user = user.mid(colon + 1);
    if (const qsizetype at = user.indexOf(u'@'); at >= 0) user.truncate(at);
    if (const qsizetype semicolon = user.indexOf(u';'); semicolon >= 0) user.truncate(semicolon);
    user = contracts_text::trimmed(user);
    if (user.isEmpty()) return std::nullopt;
    return user;
}

}  // namespace vexo
