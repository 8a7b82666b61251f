#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"

#include <QRegularExpression>
#include <array>
#include <utility>

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {
namespace {

struct Replacement {
    QRegularExpression pattern;
    QString with;
};

QRegularExpression caseless(const QString &pattern, QRegularExpression::PatternOptions more = {}) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption | more);
}

const std::array<Replacement, 4> &replacements() {
    // (*ANYCRLF): a carriage return ends a line too, so "$" stops before the "\r" of a SIP line
    // and the line break survives the replacement.
    static const std::array<Replacement, 4> rules{
        Replacement{
            caseless(
                QStringLiteral(R"((*ANYCRLF)^(authorization|proxy-authorization|cookie|set-cookie)\s*:.*$)"),
                QRegularExpression::MultilineOption),
            QStringLiteral("\\1: <redacted>")},
        Replacement{
            caseless(QStringLiteral(
                R"((["']?(?:authorization|proxy-authorization|password|passwd|token|secret|cookie|nats_password)["']?)\s*[:=]\s*(?:"[^"]*"|'[^']*'|(["']?)[^\s,;\}\]]+\2))")),
            QStringLiteral("\\1=<redacted>")},
        Replacement{caseless(QStringLiteral(R"((basic|bearer|digest)\s+[^\s,;]+)")),
                    QStringLiteral("<redacted-auth>")},
        Replacement{caseless(QStringLiteral(R"((nats://[^:/\s]+:)[^@\s]+@)")),
                    QStringLiteral("\\1<redacted>@")},
    };
    return rules;
}

nlohmann::ordered_json textOrNull(const std::optional<QString> &text) {
    if (!text) return nullptr;
    return redactCallingDiagnosticText(*text).toStdString();
}

}  // namespace

QString redactCallingDiagnosticText(const QString &text) {
    QString result = text;
    for (const auto &rule : replacements()) result.replace(rule.pattern, rule.with);
    return result;
}

nlohmann::ordered_json toFileRecord(const CallingDiagnostic &diagnostic) {
    nlohmann::ordered_json record;
    record["timestamp"] = diagnostic.occurredAt.toUtc().toIso8601String().toStdString();
    record["severity"] = wireName(diagnostic.severity).toStdString();
    record["category"] = wireName(diagnostic.category).toStdString();
    record["message"] = redactCallingDiagnosticText(diagnostic.message).toStdString();
    record["runtime_state"] = diagnostic.runtimeState
                                  ? nlohmann::ordered_json(wireName(*diagnostic.runtimeState).toStdString())
                                  : nullptr;
    if (diagnostic.ping) {
        const auto &ping = *diagnostic.ping;
        nlohmann::ordered_json heartbeat;
        heartbeat["sequence"] = ping.sequence;
        heartbeat["worker_processing_micros"] = ping.workerProcessing().count();
        heartbeat["round_trip_micros"] = ping.roundTrip().count();
        record["ping"] = std::move(heartbeat);
    } else {
        record["ping"] = nullptr;
    }
    record["error"] = textOrNull(diagnostic.error);
    record["stack_trace"] = textOrNull(diagnostic.stackTrace);
    return record;
}

}  // namespace vexo
