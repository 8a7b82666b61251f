#include "vexo_calling_integration/context/dial_destination.h"

#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

namespace {

bool isRefusedControl(char16_t c) {
    return (c <= 0x08) || (c >= 0x0A && c <= 0x1F) || c == 0x7F;
}

bool isPhoneSeparator(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case 0x00A0:
        case 0x2007:
        case 0x2009:
        case 0x202F:
        case u'(':
        case u')':
        case u'-':
            return true;
        default:
            return false;
    }
}

bool isDialable(const QString &number) {
    const qsizetype start = number.startsWith(u'+') ? 1 : 0;
    if (number.size() == start) return false;
    for (qsizetype i = start; i < number.size(); ++i) {
        const QChar c = number[i];
        if (!((c >= u'0' && c <= u'9') || c == u'*' || c == u'#')) return false;
    }
    return true;
}

[[noreturn]] void refuse() {
    throw CallingException(CallingFailure(QStringLiteral("call.invalid_target"), CallingFailureKind::protocol,
                                          QStringLiteral("The dialed destination is invalid."), true));
}

}  // namespace

QString normalizeDialDestination(const QString &text) {
    for (const QChar c : text) {
        if (isRefusedControl(c.unicode())) refuse();
    }
    const QString trimmed = contracts_text::trimmed(text);
    QString number;
    number.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (!isPhoneSeparator(c.unicode())) number.append(c);
    }
    if (isDialable(number)) return number;
    for (const QChar c : trimmed) {
        if (c.isSpace()) refuse();
    }
    return trimmed;
}

}  // namespace vexo
