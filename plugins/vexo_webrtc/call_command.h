#pragma once

// The call media commands as the engine receives them: the nine "call.v1." methods with their kind
// numbers, the per-call registry entry, and the call command record written for the submit function
// of a call table. A command is admitted on the platform thread into a CallCommand that owns copies
// of everything the worker needs (the SDP texts included), so nothing of the method call is touched
// once it travels; the worker writes the record for the table it submits to, pointing the
// descriptions at those copies, which live until submit has returned.
//
//     const CallCommandKind *kind = callCommandKind(QStringLiteral("call.v1.setMuted"));  // kind 8
//     std::array<std::byte, abi::call_command::kSizeV3> record{};
//     writeCallCommandRecord(record, abi::call_command::kSizeV1, command, deadline);

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "native/vexo_webrtc_native/abi/engine_abi.h"

namespace vexo_webrtc {

namespace abi = vexo_webrtc_native::abi;

// What admission reads besides callRef, per kind.
enum class CallDescriptions : std::uint8_t {
    none,
    remoteOffer,               // remoteDescription, an offer
    remoteAnswer,              // remoteDescription, an answer
    remoteAnswerAndLocalOffer  // remoteAnswer, then localOffer
};

struct CallCommandKind {
    std::uint32_t kind;  // 1-9, the bit of the table's supported-command mask
    const char *method;
    bool creates;    // kinds 1 and 2: a new registry entry
    bool readsHeld;  // kinds 3, 6 and 7: held is the hold target
    CallDescriptions descriptions;
};

// The kind of a method name; null for a name outside the nine.
const CallCommandKind *callCommandKind(const QString &method);

inline constexpr std::size_t kMaxCallRefBytes = 1024;
inline constexpr std::size_t kMaxLiveCalls = 8;
inline constexpr std::size_t kMaxClosedCalls = 64;

// One call of the registry, keyed by the call reference's UTF-8 bytes.
struct CallEntry {
    std::uint64_t nativeCallHandle = 0;  // 0 until the engine's first completion for the call
    std::int64_t callGeneration = 0;     // 0 until the creation completed
    bool busy = false;                   // a command is on its way through the worker and the engine
    bool closed = false;                 // a close has completed
    bool sharedCapture = false;          // sharedAudioCapture of the creating command
    std::uint64_t sourceReference = 0;
    std::uint64_t sourceGeneration = 0;
};

// An admitted command, owning every byte the worker hands the engine.
struct CallCommand {
    std::uint32_t kind = 0;
    std::uint64_t pendingId = 0;
    std::uint64_t nativeCallHandle = 0;
    std::uint64_t callGeneration = 0;
    bool muteTarget = false;
    bool holdTarget = false;
    bool creates = false;
    bool sharedAudioCapture = false;  // false for all but a creating command
    std::uint32_t firstType = abi::description::kTypeNone;
    std::string firstText;  // remoteDescription, or remoteAnswer for kind 6
    std::uint32_t secondType = abi::description::kTypeNone;
    std::string secondText;             // localOffer of kind 6
    std::int64_t admittedAtMicros = 0;  // the plugin's monotonic clock
    std::int64_t timeoutMicros = 0;
};

// The record size of call table 2, 3 or 4 (kSizeV1, kSizeV2, kSizeV3).
std::uint32_t callCommandRecordSize(abi::TableId table);

// Writes the record of the given size (184, 328 or 400) into the zeroed buffer: what a smaller
// table does not know stays out of it. The description pointers refer to command's texts.
void writeCallCommandRecord(std::span<std::byte, abi::call_command::kSizeV3> record, std::uint32_t size,
                            const CallCommand &command, std::int64_t deadlineMicros);

// The deadline on the engine's clock: its time plus what remains of the command's, saturated so
// that an engine clock near the end of its range gives the farthest deadline, not a wrapped one.
std::int64_t callCommandDeadline(std::int64_t engineMicros, std::int64_t remainingMicros);

}  // namespace vexo_webrtc
