#pragma once

// How a call command ends: CallCompletion is what travels to the platform thread, either copied out
// of the engine's completion record during the engine's callback (the record's memory is the
// engine's and is never touched after the callback returns) or made by the worker for a command
// that failed before the engine accepted it (no record). The failure of either becomes one error
// code of the call commands.
//
//     CallCompletion done = readCallCompletion(record, abi::call_completion::kSizeV2, pendingId);
//     if (done.status != 0 || done.resultCode != 0) reply(callFailureCode(done.status, done.resultCode));

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "platform/value/value.h"
#include "plugins/vexo_webrtc/call_command.h"

namespace vexo_webrtc {

namespace abi = vexo_webrtc_native::abi;

struct CallCompletion {
    std::uint64_t pendingId = 0;
    // 0, the plugin's own failure (kStatusNoEngine, kStatusNotOffered, kStatusMalformedRecord) or
    // the status the engine answered read-state or submit with.
    std::uint32_t status = 0;
    bool recordArrived = false;
    // The record's, or kResultTimedOut for a command whose time ran out before submission.
    std::uint32_t resultCode = 0;
    // The size of the record as delivered (224, 312 or 392); 0 without one or when malformed.
    std::uint32_t recordSize = 0;
    std::array<std::byte, abi::call_completion::kSizeV3> record{};
    std::string sdp;
};

// A completion that never reached the engine.
CallCompletion localCallFailure(std::uint64_t pendingId, std::uint32_t status, std::uint32_t resultCode = 0);

// Engine thread: checks and copies the record the table's callback was given (null included). A
// record that is not of the table's size or names another command is malformed (kStatusMalformedRecord),
// and nothing of it is kept.
CallCompletion readCallCompletion(const void *record, std::uint32_t tableRecordSize, std::uint64_t pendingId);

// What a completion answers: the command as admission left it in the pending result.
struct CallCompletionTarget {
    std::uint32_t kind = 0;
    bool sharedCapture = false;  // the entry's, from its creating command
    std::int64_t requestId = 0;
    std::string callRef;
};

// Platform thread, for a well-formed record that reports success: whether the record proves that the
// command reached its postcondition on this call (the entry as it was before the completion).
bool callEvidenceHolds(const CallCompletion &done, const CallCompletionTarget &target,
                       const CallEntry &entry);

// The success answer of a proven completion, with its outcome ("alreadyClosed", "deferred" or
// "completed").
vexo::value::Value callReceipt(const CallCompletion &done, const CallCompletionTarget &target,
                               const char *outcome);

// Whether a setMuted's record reports the unmute deferred (held calls unmute when resumed).
bool unmuteDeferred(const CallCompletion &done);

// The error code of a failed completion: "backend_unavailable", "unsupported", "timeout",
// "cancelled", "operation_rejected" or "native_failure".
QString callFailureCode(std::uint32_t status, std::uint32_t resultCode);

inline constexpr char kCallFailureMessage[] = "Native call command did not reach its postcondition.";
inline constexpr char kCallEvidenceMessage[] = "Invalid native call completion evidence.";

}  // namespace vexo_webrtc
