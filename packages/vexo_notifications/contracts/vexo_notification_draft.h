#pragma once

// The request to raise one notification, built by any producer and handed to a
// VexoNotificationSink. The draft takes what it is given as it stands: trimming and redaction
// happen when the centre accepts it. An immutable value.
//
//     VexoNotificationDraft draft(u"call.invalid_dtmf"_s, u"DTMF digit refused"_s, u"call.dtmf"_s,
//                                 VexoNotificationSeverity::warning, VexoNotificationSource::sip,
//                                 {.correlationId = callId, .details = {{u"digit"_s, u"x"_s}}});
//     auto failed = VexoNotificationDraft::error(u"settings.save_failed"_s, text, u"settings.save"_s,
//                                                VexoNotificationSource::other);

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_notifications/contracts/vexo_notification_details.h"
#include "vexo_notifications/contracts/vexo_notification_enums.h"
#include "vexo_notifications/contracts/vexo_notification_message_accent.h"

namespace vexo {

// The optional fields of a draft, by name; every one may be left out.
struct VexoNotificationDraftOptions {
    // The title to show when the catalog has none of its own for the code.
    std::optional<QString> fallbackTitle = {};
    // Ties the event to a request or a call.
    std::optional<QString> correlationId = {};
    // Merges repeated events under this key rather than the centre's own.
    std::optional<QString> aggregationKey = {};
    std::optional<QString> stackTrace = {};
    // None means the moment the centre accepts the draft.
    std::optional<DateTime> occurredAt = {};
    std::optional<VexoNotificationMessageAccent> messageAccent = {};
    VexoNotificationDetails details = {};

    friend bool operator==(const VexoNotificationDraftOptions &,
                           const VexoNotificationDraftOptions &) = default;
};

// The optional fields of VexoNotificationDraft::error.
struct VexoNotificationErrorDraftOptions {
    VexoNotificationDetails details = {};
    std::optional<QString> fallbackTitle = {};
};

class VexoNotificationDraft {
public:
    using Options = VexoNotificationDraftOptions;

    VexoNotificationDraft(QString code, QString message, QString operation, VexoNotificationSeverity severity,
                          VexoNotificationSource source, Options options = {});

    // Always of severity error; the fields it does not take stay empty.
    static VexoNotificationDraft error(QString code, QString message, QString operation,
                                       VexoNotificationSource source,
                                       VexoNotificationErrorDraftOptions options = {});

    // The lower-case dotted code, the key of the catalog: "call.invalid_dtmf".
    const QString &code() const { return code_; }
    VexoNotificationSeverity severity() const { return severity_; }
    VexoNotificationSource source() const { return source_; }
    // The producer's own text; may be empty.
    const QString &message() const { return message_; }
    const std::optional<QString> &fallbackTitle() const { return options_.fallbackTitle; }
    // The dotted name of the operation: "operator.status_message.send"; may be empty.
    const QString &operation() const { return operation_; }
    const std::optional<QString> &correlationId() const { return options_.correlationId; }
    const std::optional<QString> &aggregationKey() const { return options_.aggregationKey; }
    const std::optional<QString> &stackTrace() const { return options_.stackTrace; }
    const std::optional<DateTime> &occurredAt() const { return options_.occurredAt; }
    const std::optional<VexoNotificationMessageAccent> &messageAccent() const {
        return options_.messageAccent;
    }
    const VexoNotificationDetails &details() const { return options_.details; }
    const Options &options() const { return options_; }

    friend bool operator==(const VexoNotificationDraft &, const VexoNotificationDraft &) = default;

private:
    QString code_;
    QString message_;
    QString operation_;
    VexoNotificationSeverity severity_;
    VexoNotificationSource source_;
    Options options_;
};

}  // namespace vexo
