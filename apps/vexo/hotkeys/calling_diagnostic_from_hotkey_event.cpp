#include "apps/vexo/hotkeys/calling_diagnostic_from_hotkey_event.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace vexo {

namespace {

using Event = OperatorHotkeyDiagnosticEvent;

constexpr qsizetype longestText = 80;

// Only these characters reach the log as they are: a value can never forge another key=value.
QString safeText(const QString &text) {
    QString cut = text.left(longestText);
    for (QChar &c : cut) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u':' || u == u'-';
        if (!kept) c = u'_';
    }
    return cut;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

CallingDiagnosticSeverity severityOf(Event event) {
    switch (event) {
        case Event::registrationFailed:
        case Event::nativeRuntimeFailed:
        case Event::actionFailed:
            return CallingDiagnosticSeverity::warning;
        case Event::eventReceived:
        case Event::eventIgnored:
        case Event::actionStarted:
            return CallingDiagnosticSeverity::trace;
        default:
            return CallingDiagnosticSeverity::info;
    }
}

}  // namespace

CallingDiagnostic callingDiagnosticFromHotkeyEvent(const OperatorHotkeyDiagnostic &d) {
    std::vector<std::pair<QString, QString>> fields;
    const auto text = [&fields](const char *key, const QString &value) {
        fields.emplace_back(QString::fromLatin1(key), safeText(value));
    };
    const auto number = [&fields](const char *key, qint64 value) {
        fields.emplace_back(QString::fromLatin1(key), QString::number(value));
    };
    const auto flag = [&fields](const char *key, bool value) {
        fields.emplace_back(QString::fromLatin1(key), boolText(value));
    };

    if (d.action) text("action", wireName(*d.action));
    if (d.source) text("source", wireName(*d.source));
    if (d.decision) text("decision", wireName(*d.decision));
    if (d.policyIgnoreReason) text("ignore_reason", wireName(*d.policyIgnoreReason));
    if (d.dispatchIgnoreReason) text("dispatch_ignore_reason", wireName(*d.dispatchIgnoreReason));
    if (d.platform) text("platform", *d.platform);
    if (d.registrationStarted) flag("registration_started", *d.registrationStarted);
    if (d.registrationAttempt) number("registration_attempt", *d.registrationAttempt);
    if (d.retryDelay)
        number("retry_delay_ms",
               std::chrono::duration_cast<std::chrono::milliseconds>(*d.retryDelay).count());
    if (d.nativeStatus) text("native_status", *d.nativeStatus);
    if (d.nativeErrorCode) number("native_error_code", *d.nativeErrorCode);
    if (d.nativeGeneration) number("native_generation", *d.nativeGeneration);
    if (d.nativeDedicatedThread) flag("native_dedicated_thread", *d.nativeDedicatedThread);
    if (d.nativeCapturesForeground) flag("native_captures_foreground", *d.nativeCapturesForeground);
    text("event", wireName(d.event));
    number("configuration_revision", d.configurationRevision);
    std::sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QString message = QStringLiteral("operator.hotkey");
    for (const auto &[key, value] : fields) message += u' ' + key + u'=' + value;
    return CallingDiagnostic{.occurredAt = d.timestamp,
                             .severity = severityOf(d.event),
                             .category = CallingDiagnosticCategory::runtime,
                             .message = message};
}

}  // namespace vexo
