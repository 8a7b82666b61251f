#pragma once

// RtcMicrophoneTestException: how a microphone test or recording backend fails, by cause:
//   unsupported  the plugin or its engine cannot test the microphone at all;
//   busy         a call holds the microphone;
//   stale        the native side no longer knows the generation that was named;
//   failed       anything else the plugin refused.
// Errors that say the plugin's reply itself cannot be trusted (protocol and format errors) are not
// turned into this type: they reach the caller unchanged.
//
//     try { co_await backend.startRecording(); }
//     catch (const RtcMicrophoneTestException &e) { if (e.code() == RtcMicrophoneTestErrorCode::busy) ...; }

#include <QString>

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class RtcMicrophoneTestErrorCode { unsupported, busy, stale, failed };

template <>
struct EnumNames<RtcMicrophoneTestErrorCode> {
    static constexpr std::string_view type = "RtcMicrophoneTestErrorCode";
    static constexpr std::array<std::string_view, 4> values{"unsupported", "busy", "stale", "failed"};
};

class RtcMicrophoneTestException : public Error {
public:
    RtcMicrophoneTestException(RtcMicrophoneTestErrorCode code, QString message);

    RtcMicrophoneTestErrorCode code() const { return code_; }
    // "RtcMicrophoneTestException(<code>): <message>"
    QString toString() const override;

private:
    RtcMicrophoneTestErrorCode code_;
};

}  // namespace vexo
