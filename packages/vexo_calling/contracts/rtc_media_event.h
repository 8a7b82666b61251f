#pragma once

// What the media engine reports about each call's media, on its broadcast event stream
// (delivered asynchronously, in order). Every event carries the local time at which the engine
// raised it and the call concerned.
//
//     if (auto *state = std::get_if<RtcMediaStateChangedEvent>(&event); state && state->state ==
//     RtcMediaState::active) ... callIdOf(event);

#include <QString>
#include <variant>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/microphone_level.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

// preparing: a creating operation passed the backend check; active: the call's audio flows;
// closed: the call's media was closed.
enum class RtcMediaState { preparing, active, closed };

// Ordered; the calling client maps the first level to trace, `info` to info and later ones to warning.
enum class RtcMediaDiagnosticSeverity { debug, info, warning, error };

template <>
struct EnumNames<RtcMediaState> {
    static constexpr std::string_view type = "RtcMediaState";
    static constexpr std::array<std::string_view, 3> values{"preparing", "active", "closed"};
};

template <>
struct EnumNames<RtcMediaDiagnosticSeverity> {
    static constexpr std::string_view type = "RtcMediaDiagnosticSeverity";
    static constexpr std::array<std::string_view, 4> values{"debug", "info", "warning", "error"};
};

struct RtcMediaEventBase {
    DateTime at;
    CallId callId;
};

struct RtcMediaStateChangedEvent : RtcMediaEventBase {
    RtcMediaState state;
};

struct RtcMediaFailureEvent : RtcMediaEventBase {
    CallingFailure failure;
};

// The source is mediaSource exactly when the quality is measured.
struct RtcMicrophoneLevelChangedEvent : RtcMediaEventBase {
    double level = 0;
    MicrophoneLevelSource source = MicrophoneLevelSource::mediaSource;
    MicrophoneLevelQuality quality = MicrophoneLevelQuality::measured;
};

struct RtcMediaDiagnosticEvent : RtcMediaEventBase {
    QString code;
    RtcMediaDiagnosticSeverity severity = RtcMediaDiagnosticSeverity::info;
    TextMap details = {};
};

using RtcMediaEvent = std::variant<RtcMediaStateChangedEvent, RtcMediaFailureEvent,
                                   RtcMicrophoneLevelChangedEvent, RtcMediaDiagnosticEvent>;

inline const RtcMediaEventBase &baseOf(const RtcMediaEvent &event) {
    return std::visit([](const auto &e) -> const RtcMediaEventBase & { return e; }, event);
}
inline const CallId &callIdOf(const RtcMediaEvent &event) {
    return baseOf(event).callId;
}

}  // namespace vexo
