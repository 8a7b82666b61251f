#include "vexo_notifications/center/vexo_notification_redactor.h"

#include <QRegularExpression>
#include <array>
#include <optional>

#include "platform/text/text.h"

namespace vexo {
namespace {

// The alternatives are tried in the order written at each position, so "proxy-authorization"
// wins where it starts earlier than the "authorization" inside it. A quote may close the key word
// before the separator, as in JSON error bodies and SIP MESSAGE bodies: {"password":"x"}. The
// Unicode option lets \s take a no-break space too; the byte-order mark, white space to the
// engines our texts come from but not to \s, is named beside it. The white space around the
// separator may cross a line break, so a key word at the end of a line also takes the next one:
// that redacts more, never less.
const QRegularExpression &secretValuePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((authorization|proxy-authorization|password|passwd|token|cookie|secret)["']?[\s\x{FEFF}]*[:=][\s\x{FEFF}]*[^\r\n]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

constexpr std::array<QStringView, 6> sensitiveKeyWords{u"authorization", u"password", u"passwd",
                                                       u"token",         u"cookie",   u"secret"};

std::optional<QString> trimmedAndRedacted(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    return VexoNotificationRedactor::redactText(text::trim(*text));
}

std::optional<QString> redacted(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    return VexoNotificationRedactor::redactText(*text);
}

}  // namespace

QString VexoNotificationRedactor::placeholder() {
    return QStringLiteral("<redacted>");
}

QString VexoNotificationRedactor::redactText(const QString &text) {
    QRegularExpressionMatchIterator matches = secretValuePattern().globalMatch(text);
    if (!matches.hasNext()) return text;
    QString out;
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(copied, match.capturedStart(0) - copied);
        out += match.capturedView(1);
        out += u'=';
        out += placeholder();
        copied = match.capturedEnd(0);
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool VexoNotificationRedactor::isSensitiveDetailKey(const QString &key) {
    const QString lower = text::toLowerCase(key);
    for (const QStringView word : sensitiveKeyWords) {
        if (lower.contains(word)) return true;
    }
    return false;
}

VexoNotificationDraft VexoNotificationRedactor::redactDraft(const VexoNotificationDraft &draft) {
    std::optional<VexoNotificationMessageAccent> accent;
    if (const auto &given = draft.messageAccent())
        accent = VexoNotificationMessageAccent{redactText(given->text), given->color};
    VexoNotificationDetails details;
    for (const auto &[key, value] : draft.details()) {
        details.set(key, isSensitiveDetailKey(key) ? placeholder() : redactText(value));
    }
    return VexoNotificationDraft(redactText(text::trim(draft.code())),
                                 redactText(text::trim(draft.message())),
                                 redactText(text::trim(draft.operation())), draft.severity(), draft.source(),
                                 {.fallbackTitle = trimmedAndRedacted(draft.fallbackTitle()),
                                  .correlationId = trimmedAndRedacted(draft.correlationId()),
                                  .aggregationKey = trimmedAndRedacted(draft.aggregationKey()),
                                  .stackTrace = redacted(draft.stackTrace()),
                                  .occurredAt = draft.occurredAt(),
                                  .messageAccent = std::move(accent),
                                  .details = std::move(details)});
}

}  // namespace vexo
