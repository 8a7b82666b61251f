#pragma once

// One summarised transition of the native audio engine (capture, playout, routes, senders, gaps
// ...), as the media engine passes it on for diagnostics. Nothing in the calling client acts on it.
//
//     engine.audioTransitions().listen([](const RtcNativeAudioTransition &t) { log(t.detail); });

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class RtcNativeAudioTransitionKind {
    capture,
    playout,
    recording,
    failure,
    route,
    binding,
    operation,
    backend,
    closed,
    gap
};

template <>
struct EnumNames<RtcNativeAudioTransitionKind> {
    static constexpr std::string_view type = "RtcNativeAudioTransitionKind";
    static constexpr std::array<std::string_view, 10> values{"capture", "playout", "recording", "failure",
                                                             "route",   "binding", "operation", "backend",
                                                             "closed",  "gap"};
};

struct RtcNativeAudioTransition {
    RtcNativeAudioTransitionKind kind = RtcNativeAudioTransitionKind::operation;
    // The call it belongs to, when the engine could tell.
    std::optional<CallId> callId;
    std::optional<qint64> generation;
    // The transition's kind name and state, then its unavailable reason and operation when present,
    // joined with ":".
    QString detail;
    // When the engine received it.
    DateTime observedAt;
};

}  // namespace vexo
