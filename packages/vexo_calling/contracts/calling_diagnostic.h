#pragma once

// One diagnostic record of the calling runtime, for the application's diagnostics view and log.
// Records made by the SIP worker cross to the application side without runtimeState and ping;
// only the application side sets those two. The error and its stack trace travel as their texts.
//
//     CallingDiagnostic{.occurredAt = now, .severity = CallingDiagnosticSeverity::info,
//                       .category = CallingDiagnosticCategory::sip, .message = "OUTGOING " + frame};

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_runtime_state.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class CallingDiagnosticSeverity { trace, info, warning, error };

// Records of category sip whose message starts with "OUTGOING " or "INCOMING " carry a SIP frame.
enum class CallingDiagnosticCategory {
    lifecycle,
    runtime,
    heartbeat,
    transport,
    sip,
    registration,
    call,
    media
};

// How authorization header values are hidden in SIP frames before they become diagnostics.
enum class CallingSipAuthorizationDiagnosticMode { fullyRedacted, maskedDynamicRegisterBearerTokenEdges };

template <>
struct EnumNames<CallingDiagnosticSeverity> {
    static constexpr std::string_view type = "CallingDiagnosticSeverity";
    static constexpr std::array<std::string_view, 4> values{"trace", "info", "warning", "error"};
};

template <>
struct EnumNames<CallingDiagnosticCategory> {
    static constexpr std::string_view type = "CallingDiagnosticCategory";
    static constexpr std::array<std::string_view, 8> values{
        "lifecycle", "runtime", "heartbeat", "transport", "sip", "registration", "call", "media"};
};

template <>
struct EnumNames<CallingSipAuthorizationDiagnosticMode> {
    static constexpr std::string_view type = "CallingSipAuthorizationDiagnosticMode";
    static constexpr std::array<std::string_view, 2> values{"fullyRedacted",
                                                            "maskedDynamicRegisterBearerTokenEdges"};
};

// The result of one heartbeat.
struct CallingRuntimePing {
    qint64 sequence = 0;
    DateTime sentAt;       // the application side sent the ping
    DateTime receivedAt;   // the worker's handler took it
    DateTime respondedAt;  // the worker built the pong
    DateTime completedAt;  // the application side handled the pong

    Duration dispatchDelay() const { return receivedAt.difference(sentAt); }
    Duration workerProcessing() const { return respondedAt.difference(receivedAt); }
    Duration roundTrip() const { return completedAt.difference(sentAt); }

    friend bool operator==(const CallingRuntimePing &, const CallingRuntimePing &) = default;
};

struct CallingDiagnostic {
    DateTime occurredAt;
    CallingDiagnosticSeverity severity = CallingDiagnosticSeverity::info;
    CallingDiagnosticCategory category = CallingDiagnosticCategory::runtime;
    QString message;
    std::optional<CallingRuntimeState> runtimeState = {};
    std::optional<CallingRuntimePing> ping = {};
    std::optional<QString> error = {};       // the error's text form
    std::optional<QString> stackTrace = {};  // the stack trace's text

    friend bool operator==(const CallingDiagnostic &, const CallingDiagnostic &) = default;
};

}  // namespace vexo
