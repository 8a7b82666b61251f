#pragma once

// ClientMicrophoneTestState: what the microphone test publishes and the settings panel shows. The
// panel keeps its buttons off while the status is starting, running, recording, stopping or playing,
// and shows `processedLevel` on its meter and `message` under it.

#include <QString>
#include <optional>
#include <ostream>

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class ClientMicrophoneTestStatus {
    idle,         // nothing runs and no sample is kept
    unavailable,  // no test is possible now; the message says why
    starting,     // a test is being started, or runs without a level yet
    running,      // a level test without recording runs
    recording,    // a sample is being recorded
    stopping,     // what ran is being stopped, or the sample prepared
    ready,        // nothing runs and a sample is kept
    playing,      // the kept sample plays
    failed        // the last test, recording or playback failed; the message says why
};

template <>
struct EnumNames<ClientMicrophoneTestStatus> {
    static constexpr std::string_view type = "ClientMicrophoneTestStatus";
    static constexpr std::array<std::string_view, 9> values{
        "idle", "unavailable", "starting", "running", "recording", "stopping", "ready", "playing", "failed"};
};

struct ClientMicrophoneTestState {
    ClientMicrophoneTestStatus status = ClientMicrophoneTestStatus::idle;
    std::optional<double> inputLevel;      // meter position 0..1 of the raw input
    std::optional<double> processedLevel;  // meter position 0..1: processed input, or the sample's level
    std::optional<QString> message;
    std::optional<QString> profile;  // the capture profile reported for the recording
    bool canStart = false;           // the panel may offer to start (and to play)
    bool recordingMode = false;      // the test records a sample rather than only measuring levels
    bool isSupported = false;        // the plugin has not reported the feature as unsupported
    bool hasRecording = false;       // a finished sample is kept and can be played

    friend bool operator==(const ClientMicrophoneTestState &, const ClientMicrophoneTestState &) = default;
};

// "ClientMicrophoneTestState(recording, input 0.5, level 0.75, message ..., profile ..., canStart, ...)":
// for test output and diagnostics.
QString describe(const ClientMicrophoneTestState &state);
std::ostream &operator<<(std::ostream &out, const ClientMicrophoneTestState &state);
std::ostream &operator<<(std::ostream &out, ClientMicrophoneTestStatus status);

}  // namespace vexo
