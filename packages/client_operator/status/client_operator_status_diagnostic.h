#pragma once

// ClientOperatorStatusDiagnostic: one structured record of what the operator status controller or
// the call workflow did: when (always UTC), which event, how severe, and a few fields. Only the
// known field keys are kept, so nothing else (a phone number, a comment) can reach a log; a
// "causeType" that is not a plain identifier is dropped too. The one-line form is
//
//     [operator][status] 2026-01-05T09:00:00.000Z INFO event=mutationQueued generation=1 owner=operator
//
// with the fields sorted by key, an absent value written as "null".
//
//     ClientOperatorStatusDiagnostic diagnostic(now, ClientOperatorStatusDiagnosticEvent::mutationQueued,
//                                               ClientOperatorStatusDiagnosticSeverity::info,
//                                               {{"owner", "operator"}, {"generation", 1}});
//     formatOperatorStatusDiagnostic(diagnostic);
//
// Building, formatting and the default sink never throw. Values are immutable and may be copied to
// any thread.

#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/time/date_time.h"
#include "platform/value/value.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

enum class ClientOperatorStatusDiagnosticEvent {
    reconcileStarted,
    reconcileSnapshot,
    reconcileDecision,
    mutationQueued,
    mutationAttempt,
    mutationDeferred,
    mutationSucceeded,
    mutationFailed,
    mutationTerminalFailure,
    callCycleLastCallEnded,
    callCycleProcessingRequested,
    callCycleRestoreRequested,
    callCycleRestoreFinished
};

enum class ClientOperatorStatusDiagnosticSeverity { trace, info, warning, error };

template <>
struct ClientEnumNames<ClientOperatorStatusDiagnosticEvent> {
    static constexpr std::string_view type = "ClientOperatorStatusDiagnosticEvent";
    static constexpr std::array<std::string_view, 13> values{"reconcileStarted",
                                                             "reconcileSnapshot",
                                                             "reconcileDecision",
                                                             "mutationQueued",
                                                             "mutationAttempt",
                                                             "mutationDeferred",
                                                             "mutationSucceeded",
                                                             "mutationFailed",
                                                             "mutationTerminalFailure",
                                                             "callCycleLastCallEnded",
                                                             "callCycleProcessingRequested",
                                                             "callCycleRestoreRequested",
                                                             "callCycleRestoreFinished"};
};

template <>
struct ClientEnumNames<ClientOperatorStatusDiagnosticSeverity> {
    static constexpr std::string_view type = "ClientOperatorStatusDiagnosticSeverity";
    static constexpr std::array<std::string_view, 4> values{"trace", "info", "warning", "error"};
};

// The keys a diagnostic keeps, in no particular order.
inline constexpr std::array<std::string_view, 20> clientOperatorStatusDiagnosticKeys{"intentId",
                                                                                     "sequence",
                                                                                     "owner",
                                                                                     "target",
                                                                                     "generation",
                                                                                     "attempt",
                                                                                     "maxAttempts",
                                                                                     "failureCode",
                                                                                     "retryability",
                                                                                     "causeType",
                                                                                     "trigger",
                                                                                     "serverStatus",
                                                                                     "phaseTarget",
                                                                                     "desiredTarget",
                                                                                     "decision",
                                                                                     "durationSeconds",
                                                                                     "action",
                                                                                     "applied",
                                                                                     "awaitingRegistration",
                                                                                     "currentStatus"};

// A field value: an enumeration of ours is given by its name (clientEnumName), so the record reads
// the same as the line.
using ClientOperatorStatusDiagnosticField = std::pair<QString, value::Value>;

class ClientOperatorStatusDiagnostic {
public:
    ClientOperatorStatusDiagnostic(const DateTime &time, ClientOperatorStatusDiagnosticEvent event,
                                   ClientOperatorStatusDiagnosticSeverity severity,
                                   const QList<ClientOperatorStatusDiagnosticField> &fields = {});

    const DateTime &time() const { return time_; }
    ClientOperatorStatusDiagnosticEvent event() const { return event_; }
    ClientOperatorStatusDiagnosticSeverity severity() const { return severity_; }
    // The kept fields, sorted by key.
    const QMap<QString, value::Value> &fields() const { return fields_; }

    friend bool operator==(const ClientOperatorStatusDiagnostic &,
                           const ClientOperatorStatusDiagnostic &) = default;

private:
    DateTime time_;
    ClientOperatorStatusDiagnosticEvent event_;
    ClientOperatorStatusDiagnosticSeverity severity_;
    QMap<QString, value::Value> fields_;
};

// A "causeType" worth writing: an identifier of at most 64 characters.
bool isClientOperatorStatusCauseType(const QString &text);

// The "causeType" of a failure: its detail "causeType" when that is a valid name, else the class
// name of its cause ("ConnectException", "ArgumentError") when valid, else none.
std::optional<QString> clientOperatorStatusCauseType(const VexoClientFailure &failure);

QString formatOperatorStatusDiagnostic(const ClientOperatorStatusDiagnostic &diagnostic);

// The sink the application uses: the one-line form on stderr.
void debugPrintApplicationOperatorStatusDiagnostic(const ClientOperatorStatusDiagnostic &diagnostic);

}  // namespace vexo
