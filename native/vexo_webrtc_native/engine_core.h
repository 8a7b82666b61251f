#pragma once

// The engine's media machinery as the ABI layer drives it. A core knows nothing of byte layouts,
// function tables or handles: the layer checks every record the caller passes, turns it into the
// plain values below, and writes the core's answers back into the caller's records.
//
// Threads: the layer calls a core on the caller's thread (the plugin's worker), one call at a
// time. A core answers a submitted command later, from any thread of its own, through
// EngineCoreHost::complete, and reports changes through EngineCoreHost::emitTransition. Once stop() has
// returned, the core calls its host no more.
//
//     std::unique_ptr<EngineCore> core = createEngineCore(host);
//     if (core->submit(token, command) == 0) { /* host->complete(token, evidence) follows once */ }
//     core->stop();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexo_webrtc_native {

// 0 no value, 1 false, 2 true, as the completion record carries them.
enum class Tri : std::uint32_t { none = 0, no = 1, yes = 2 };

struct SessionDescription {
    std::uint32_t type = 0;  // 0 none, 1 offer, 3 answer
    std::string sdp;
};

struct CallCommand {
    std::uint32_t kind = 0;  // 1-9
    std::uint64_t callHandle = 0;
    std::int64_t callGeneration = 0;
    std::int64_t deadlineMicros = 0;  // the engine's clock
    bool muted = false;
    bool held = false;
    bool sharedAudioCapture = false;
    SessionDescription first;   // remote description or remote answer
    SessionDescription second;  // the local offer of kind 6
};

// What a core knows about a call after a command: the evidence the completion record carries.
struct CallEvidence {
    std::uint32_t resultCode = 0;  // 0 success, 1 rejected, 3 cancelled, 4 timed out, others failure
    std::uint64_t callHandle = 0;
    std::int64_t callGeneration = 0;
    std::uint64_t sourceRef = 0;
    std::uint64_t senderRef = 0;
    bool closed = false;
    bool mutePreference = false;
    Tri trackEnabled = Tri::none;
    Tri senderEncodingActive = Tri::none;
    std::uint32_t signalingState = 0;       // 1 stable, 2 have local offer, 4 closed
    std::uint32_t iceGatheringState = 0;    // 1 new, 2 gathering, 3 complete
    std::uint32_t peerConnectionState = 0;  // 1 new ... 6 closed
    std::uint32_t remainingObjects = 0;
    SessionDescription description;
    Tri held = Tri::none;
    Tri pendingHeld = Tri::none;
    Tri unmuteDeferred = Tri::none;
    std::uint32_t preferredDirection = 0;  // 1 sendrecv ... 5 stopped
    std::uint32_t currentDirection = 0;
    std::uint32_t sharedCaptureMode = 0;  // 0 none, 1 per call, 2 shared
    std::uint32_t sharedCaptureLeases = 0;
    std::uint64_t sourceGeneration = 0;
};

// A change of the audio machinery; the layer stamps the sequence.
struct Transition {
    std::uint64_t timestampMicros = 0;  // the engine's clock
    std::uint32_t kind = 0;
    std::uint32_t state = 0;
    std::uint32_t unavailableReason = 0;
    std::uint64_t sourceGeneration = 0;
    std::uint64_t trackGeneration = 0;
    std::uint64_t senderGeneration = 0;
    std::uint64_t routeGeneration = 0;
    std::uint64_t operationId = 0;
    std::uint64_t callHandle = 0;
    std::uint64_t callGeneration = 0;
    std::uint64_t sourceId = 0;
    std::uint64_t levelMillionths = 0;
    std::uint64_t sampleTimeMicros = 0;
    std::uint64_t sampleSequence = 0;
    std::uint64_t sampleStartMicros = 0;
};

// The core's part of the state record; the layer adds the clock and the pending operations.
struct EngineState {
    std::uint64_t validFields = 0;  // the record's valid-field mask bits
    std::uint32_t captureState = 0;
    std::uint32_t captureFidelity = 0;
    std::uint32_t captureUnavailableReason = 0;
    std::uint64_t captureSourceRef = 0;
    std::uint64_t captureSourceGeneration = 0;
    std::uint32_t captureSampleRateHz = 0;
    std::uint32_t captureChannelCount = 0;
    std::uint32_t sharedCaptureLeaseCount = 0;
    std::uint64_t capturedSampleFrames = 0;
    std::int64_t captureLastProgressMicros = 0;
    std::uint32_t routeState = 0;
    std::uint32_t senderState = 0;
    std::uint64_t senderRef = 0;
    std::uint64_t senderGeneration = 0;
    std::uint64_t packetsSent = 0;
    std::uint64_t bytesSent = 0;
    std::uint32_t encodingActive = 0;
    std::int64_t senderLastProgressMicros = 0;
};

struct MicrophoneTestReading {
    std::uint64_t generation = 0;
    std::uint32_t state = 0;  // 1 starting, 2 running, 3 stopped, others failed
    std::uint32_t presentFlags = 0;
    double inputLevel = 0;
    double processedLevel = 0;
    std::uint32_t inputRateHz = 0;
    std::uint32_t processedRateHz = 0;
    std::uint32_t inputChannels = 0;
    std::uint32_t processedChannels = 0;
    std::string profile;  // cut to its field by the layer
    std::string error;
};

struct RecordingReading {
    std::uint64_t generation = 0;
    std::uint32_t state = 0;  // 1 starting, 2 recording, 3 ready, 5 stopped, others failed
    std::uint32_t durationMillis = 0;
    std::uint32_t rateHz = 0;
    std::uint32_t channels = 0;
    std::uint32_t error = 0;
    std::uint32_t presentFlags = 0;
    double inputLevel = 0;
    double processedLevel = 0;
    std::uint32_t inputRateHz = 0;
    std::uint32_t inputChannels = 0;
    std::string profile;
};

// Five seconds of 16-bit interleaved samples; the layer writes the WAV file around them.
struct FinishedRecording {
    std::uint32_t rateHz = 0;
    std::uint32_t channels = 0;
    std::vector<std::int16_t> samples;
};

using CommandToken = std::uint64_t;

class EngineCoreHost {
public:
    virtual ~EngineCoreHost() = default;
    // Answers a submitted command; a second answer, or one after the command's deadline, is dropped.
    virtual void complete(CommandToken token, CallEvidence evidence) = 0;
    virtual void emitTransition(const Transition &transition) = 0;
    virtual std::int64_t nowMicros() const = 0;
};

class EngineCore {
public:
    virtual ~EngineCore() = default;
    // 0 accepted (complete follows), or the refusal's status (3 not supported, 6 busy, 7 failure).
    virtual std::uint32_t submit(CommandToken token, const CallCommand &command) = 0;
    // The caller has answered a creating command without the core's success (its deadline passed,
    // or the core's evidence did not prove it): whatever the command made goes, so that the
    // caller's "closed" is true. Called on any thread, never from inside a call of the core into
    // its host; a core only takes note here and tears down on its own thread.
    virtual void abandon(CommandToken token) { (void)token; }
    virtual void readState(EngineState &state) = 0;
    // Microphone calls answer a status (0, 6 busy or stale, 7 failure) and fill the reading.
    virtual std::uint32_t startMicrophoneTest(MicrophoneTestReading &reading) = 0;
    virtual std::uint32_t microphoneTestSnapshot(std::uint64_t generation,
                                                 MicrophoneTestReading &reading) = 0;
    virtual std::uint32_t stopMicrophoneTest(std::uint64_t generation, MicrophoneTestReading &reading) = 0;
    virtual std::uint32_t startRecording(RecordingReading &reading) = 0;
    virtual std::uint32_t recordingSnapshot(std::uint64_t generation, RecordingReading &reading) = 0;
    // 9 while fewer than five seconds are recorded.
    virtual std::uint32_t finishRecording(std::uint64_t generation, RecordingReading &reading,
                                          FinishedRecording &recording) = 0;
    virtual std::uint32_t discardRecording(std::uint64_t generation, RecordingReading &reading) = 0;
    // After this returns the core calls its host no more and holds no thread.
    virtual void stop() = 0;
};

struct EngineCoreIdentity {
    const char *implementation;  // at most 31 bytes
    // Capability bits beyond 0 and 1 that the core honours.
    std::uint64_t capabilities;
};

// Provided by the one core linked into the library.
EngineCoreIdentity engineCoreIdentity();
std::unique_ptr<EngineCore> createEngineCore(std::shared_ptr<EngineCoreHost> host);

}  // namespace vexo_webrtc_native
