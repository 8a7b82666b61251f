#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"

#include <utility>

#include "platform/text/secret_redaction.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {
namespace {

nlohmann::ordered_json textOrNull(const std::optional<QString> &text) {
    if (!text) return nullptr;
    return redactCallingDiagnosticText(*text).toStdString();
}

}  // namespace

QString redactCallingDiagnosticText(const QString &text) {
    return text::redactSecrets(text);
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
