#pragma once

// The microphone test and the microphone recording: seven commands that the plugin forwards to the
// engine's tables 5 and 6 on its worker thread. Every session lives in the engine and is named by
// the generation the engine hands out at start; the plugin keeps nothing between commands, and only
// turns the engine's result record (or, for a finished recording, the WAV bytes) into the reply map.
//
//     const auto command = microphoneCommandNamed(call.method);  // router, platform thread
//     MicrophoneOutcome outcome = runMicrophoneCommand(loader, engine, *command, generation);  // worker
//     outcome.success ? result.success(*outcome.success) : result.error(outcome.code, outcome.message);

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/value/value.h"
#include "plugins/vexo_webrtc/native_engine_loader.h"

namespace vexo_webrtc {

enum class MicrophoneCommand {
    testStart,
    testSnapshot,
    testStop,
    recordingStart,
    recordingSnapshot,
    recordingFinish,
    recordingDiscard,
};

// "microphone.v1.start" -> testStart, ... "microphoneRecording.v1.discard" -> recordingDiscard;
// nothing for any other name.
std::optional<MicrophoneCommand> microphoneCommandNamed(const QString &method);
bool isRecordingCommand(MicrophoneCommand command);
// Every command but the two starts names the session by its generation.
bool takesGeneration(MicrophoneCommand command);
// "Invalid microphone request." or "Invalid microphone recording request.".
QString invalidMicrophoneRequestMessage(MicrophoneCommand command);

// A success map, or an error code and message.
struct MicrophoneOutcome {
    std::optional<vexo::value::Value> success;
    QString code;
    QString message;
};

// Worker thread. generation is 0 for the starts. The engine is asked only when the library is
// loaded, offers the command's table and has an instance; otherwise the answer is "unsupported".
MicrophoneOutcome runMicrophoneCommand(const NativeEngineLoader &loader, abi::EngineHandle engine,
                                       MicrophoneCommand command, std::uint64_t generation);

}  // namespace vexo_webrtc
