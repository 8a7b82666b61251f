#include "vexo_notifications/center/vexo_notification_redactor.h"

#include <array>
#include <optional>

#include "platform/text/secret_redaction.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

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
    return text::redactSecrets(text);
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
