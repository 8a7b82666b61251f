#pragma once

// The fixed terms of the runtime protocol between the application side and the SIP engine worker:
// the protocol version of "ready", how long the application side waits for each reply, the
// request-identifier rule, and how the worker turns the error of a failed command into the
// CallingFailure of its "commandFailed" reply.
//
//     RuntimeRequestCounter requests;           // one per runtime object, never reset
//     const qint64 id = requests.next();        // 1, 2, 3 ... for commands, "sendMessage" and pings alike
//     reply("commandFailed", id, runtimeCommandFailure(std::current_exception()));
//
// Constants and pure functions; the counter belongs to one thread.

#include <QString>
#include <chrono>
#include <exception>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_failure.h"

namespace vexo {

inline constexpr qint64 runtimeProtocolVersion = 3;
inline constexpr const char *sipEngineWorkerDebugName = "vexo_sip_engine";
// A "diagnostics" message carries at most this many records.
inline constexpr int maxDiagnosticsPerBatch = 20;

// How long the application side waits for the reply to each message.
namespace runtime_waits {
using namespace std::chrono_literals;
inline constexpr Duration ready = 5s;
// "register" waits the configuration's signalling connect time-out plus this.
inline constexpr Duration registerBeyondConnectTimeout = 250s;
inline constexpr Duration stopRegistration = 180s;
// "setIncomingCallAdmissionPolicy", "answerIncomingCall", "rejectIncomingCall", "answerRemoteOffer",
// "rejectRemoteOffer".
inline constexpr Duration defaultCommand = 5s;
inline constexpr Duration startOutgoingCall = 120s;
inline constexpr Duration cancelCall = 120s;
inline constexpr Duration hangupCall = 120s;
inline constexpr Duration setCallHeld = 185s;
// After "cancelCallHeld", for the pending "setCallHeld" to be answered.
inline constexpr Duration canceledHoldSettle = 40s;
// The worker's hold operation ends at now + this ("operationDeadlineMicros"), before the 185 s wait.
inline constexpr Duration holdOperationDeadline = 180s;
inline constexpr Duration sendDtmfPerTone = 120s;
inline constexpr Duration attendedTransfer = 180s;
inline constexpr Duration sendMessage = 120s;
inline constexpr Duration ping = 5s;
inline constexpr Duration stop = 180s;
// The worker's wait for a token answer; "tokenDeadlineMicros" is now + this.
inline constexpr Duration tokenRequest = 20s;

inline Duration registerCommand(Duration signalingConnectTimeout) {
    return signalingConnectTimeout + registerBeyondConnectTimeout;
}
}  // namespace runtime_waits

// One counter numbers every command, "sendMessage" and ping of a runtime object (first value 1,
// never reset, so a restart continues the sequence). The worker numbers its token requests with a
// counter of its own, and its token generations with another.
class RuntimeRequestCounter {
public:
    qint64 next() { return ++last_; }
    qint64 last() const { return last_; }

private:
    qint64 last_ = 0;
};

// The failure the worker reports for a command that failed with `error`, first match wins:
// a CallingException gives its own failure; a StateError "runtime.invalid_state" (invalidState, its
// message); a FormatError or ArgumentError (index and range errors included) "runtime.invalid_command"
// (protocol, "The SIP runtime command is invalid."); anything else "registration.failed"
// (registration, "SIP registration failed. See the registration snapshot."). The last three are
// not recoverable and have no details.
CallingFailure runtimeCommandFailure(const std::exception_ptr &error);

// A "tokenFailure" code as the worker reads it: one of "provider_missing", "provider_unavailable",
// "request_invalid", "request_expired", or else "unknown".
QString knownTokenFailureCode(const QString &code);

}  // namespace vexo
