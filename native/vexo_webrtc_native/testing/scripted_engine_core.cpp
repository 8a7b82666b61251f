#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "native/vexo_webrtc_native/call_negotiation.h"

namespace vexo_webrtc_native::testing {

// ---- Control ----

void ScriptedEngineControl::respond(std::uint32_t kind, ScriptedResponse response, std::uint32_t resultCode) {
    std::lock_guard lock(mutex_);
    if (kind < 10) {
        scripts_[kind].response = response;
        scripts_[kind].resultCode = resultCode;
    }
}

void ScriptedEngineControl::respondToAll(ScriptedResponse response, std::uint32_t resultCode) {
    for (std::uint32_t kind = 1; kind < 10; ++kind) respond(kind, response, resultCode);
}

void ScriptedEngineControl::editEvidence(std::uint32_t kind, std::function<void(CallEvidence &)> edit) {
    std::lock_guard lock(mutex_);
    if (kind < 10) scripts_[kind].edit = std::move(edit);
}

void ScriptedEngineControl::refuseSubmit(std::uint32_t kind, std::uint32_t status) {
    std::lock_guard lock(mutex_);
    if (kind < 10) scripts_[kind].refuseStatus = status;
}

void ScriptedEngineControl::reset() {
    std::lock_guard lock(mutex_);
    for (auto &script : scripts_) script = Script{};
    held_.clear();
    recordedMillis_ = 0;
    rateHz_ = 16000;
    channels_ = 1;
}

std::size_t ScriptedEngineControl::heldCount() {
    std::lock_guard lock(mutex_);
    return held_.size();
}

bool ScriptedEngineControl::waitForHeld(std::size_t count, int timeoutMillis) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMillis),
                             [&] { return held_.size() >= count; });
}

bool ScriptedEngineControl::completeHeld(std::optional<std::uint32_t> resultCode) {
    HeldCommand command;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) return false;
        command = std::move(held_.front());
        held_.erase(held_.begin());
    }
    if (resultCode) command.evidence.resultCode = *resultCode;
    command.host->complete(command.token, command.evidence);
    return true;
}

std::vector<HeldCommand> ScriptedEngineControl::takeHeld() {
    std::lock_guard lock(mutex_);
    return std::exchange(held_, {});
}

void ScriptedEngineControl::emitTransition(const Transition &transition) {
    std::vector<std::shared_ptr<EngineCoreHost>> hosts;
    {
        std::lock_guard lock(mutex_);
        for (const auto &[core, host] : cores_) hosts.push_back(host);
    }
    for (const auto &host : hosts) host->emitTransition(transition);
}

std::size_t ScriptedEngineControl::liveCores() {
    std::lock_guard lock(mutex_);
    return cores_.size();
}

std::uint64_t ScriptedEngineControl::createdCores() {
    std::lock_guard lock(mutex_);
    return nextCore_ - 1;
}

void ScriptedEngineControl::setRecordedMillis(std::uint32_t millis) {
    std::lock_guard lock(mutex_);
    recordedMillis_ = millis;
}

void ScriptedEngineControl::setRecordingFormat(std::uint32_t rateHz, std::uint32_t channels) {
    std::lock_guard lock(mutex_);
    rateHz_ = rateHz;
    channels_ = channels;
}

ScriptedEngineControl::Script ScriptedEngineControl::scriptFor(std::uint32_t kind) {
    std::lock_guard lock(mutex_);
    return kind < 10 ? scripts_[kind] : Script{};
}

void ScriptedEngineControl::hold(HeldCommand command) {
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(command));
    changed_.notify_all();
}

std::uint64_t ScriptedEngineControl::coreStarted(std::shared_ptr<EngineCoreHost> host) {
    std::lock_guard lock(mutex_);
    const std::uint64_t core = nextCore_++;
    cores_.emplace_back(core, std::move(host));
    return core;
}

void ScriptedEngineControl::coreStopped(std::uint64_t core) {
    std::lock_guard lock(mutex_);
    std::erase_if(cores_, [&](const auto &entry) { return entry.first == core; });
    std::erase_if(held_, [&](const HeldCommand &command) { return command.core == core; });
}

std::uint32_t ScriptedEngineControl::recordedMillis() {
    std::lock_guard lock(mutex_);
    return recordedMillis_;
}

std::pair<std::uint32_t, std::uint32_t> ScriptedEngineControl::recordingFormat() {
    std::lock_guard lock(mutex_);
    return {rateHz_, channels_};
}

ScriptedEngineControl &scriptedEngineControl() {
    static ScriptedEngineControl control;
    return control;
}

namespace {

constexpr std::uint64_t kSharedSourceRef = 1;
constexpr std::uint32_t kMaxLeases = 8;

std::string audioDescription(std::uint64_t handle, const char *direction) {
    return "v=0\r\no=- " + std::to_string(handle) +
           " 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 127.0.0.1\r\n"
           "a=rtpmap:111 OPUS/48000/2\r\na=" +
           direction + "\r\na=candidate:1 1 UDP 2130706431 127.0.0.1 9 typ host\r\na=end-of-candidates\r\n";
}

// The audio direction an answer takes to a remote offer, as a real engine answers it (RFC 3264);
// the engine answers as if the call were not held, which the application adjusts for SIP.
const char *answerDirection(const std::string &offer) {
    if (offer.find("a=sendonly") != std::string::npos) return "recvonly";
    if (offer.find("a=recvonly") != std::string::npos) return "sendonly";
    if (offer.find("a=inactive") != std::string::npos) return "inactive";
    return "sendrecv";
}

struct ScriptedCall {
    std::int64_t generation = 0;
    bool shared = false;
    bool closed = false;
    CommandToken creatingToken = 0;
    // The same model as the real engine's: our hold (confirmed and pending), the negotiated
    // direction and mute kept apart, so the evidence follows the same rules.
    CallNegotiation negotiation;
};

class ScriptedEngineCore final : public EngineCore {
public:
    explicit ScriptedEngineCore(std::shared_ptr<EngineCoreHost> host) : host_(std::move(host)) {
        id_ = scriptedEngineControl().coreStarted(host_);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedEngineCore() override { stop(); }

    std::uint32_t submit(CommandToken token, const CallCommand &command) override {
        ScriptedEngineControl &control = scriptedEngineControl();
        const auto script = control.scriptFor(command.kind);
        if (script.refuseStatus != 0) return script.refuseStatus;
        CallEvidence evidence = apply(token, command);
        if (script.edit) script.edit(evidence);
        if (script.response == ScriptedResponse::fail) evidence.resultCode = script.resultCode;
        if (script.response == ScriptedResponse::hold) {
            control.hold({id_, token, command, std::move(evidence), host_});
            return 0;
        }
        std::lock_guard lock(mutex_);
        queue_.emplace_back(token, std::move(evidence));
        wake_.notify_all();
        return 0;
    }

    void abandon(CommandToken token) override {
        std::lock_guard lock(mutex_);
        for (auto &[handle, call] : calls_) {
            if (call.creatingToken == token && !call.closed) {
                call.closed = true;
                call.negotiation.close();
            }
        }
    }

    void readState(EngineState &state) override {
        std::lock_guard lock(mutex_);
        state.validFields = 0x1 | 0x2 | 0x8 | 0x10 | 0x40;
        state.captureState = leases() > 0 ? 3 : 1;
        state.captureSourceRef = kSharedSourceRef;
        state.captureSourceGeneration = sourceGeneration_;
        state.captureSampleRateHz = 48000;
        state.captureChannelCount = 1;
        state.sharedCaptureLeaseCount = leases();
        state.routeState = 3;
        state.senderState = 1;
    }

    std::uint32_t startMicrophoneTest(MicrophoneTestReading &reading) override {
        std::lock_guard lock(mutex_);
        if (testRunning_) return 6;
        testRunning_ = true;
        testGeneration_ = ++generations_;
        fillTest(reading, 1);
        return 0;
    }
    std::uint32_t microphoneTestSnapshot(std::uint64_t generation, MicrophoneTestReading &reading) override {
        std::lock_guard lock(mutex_);
        if (!testRunning_ || generation != testGeneration_) return 6;
        fillTest(reading, 2);
        return 0;
    }
    std::uint32_t stopMicrophoneTest(std::uint64_t generation, MicrophoneTestReading &reading) override {
        std::lock_guard lock(mutex_);
        if (!testRunning_ || generation != testGeneration_) return 6;
        testRunning_ = false;
        fillTest(reading, 3);
        return 0;
    }

    std::uint32_t startRecording(RecordingReading &reading) override {
        std::lock_guard lock(mutex_);
        // As the real engine: a finished recording gives way to the next start; one still
        // recording is busy.
        if (recordingGeneration_ != 0 && scriptedEngineControl().recordedMillis() < 5000) return 6;
        recordingGeneration_ = ++generations_;
        scriptedEngineControl().setRecordedMillis(0);
        fillRecording(reading);
        return 0;
    }
    std::uint32_t recordingSnapshot(std::uint64_t generation, RecordingReading &reading) override {
        std::lock_guard lock(mutex_);
        if (generation != recordingGeneration_) return 6;
        fillRecording(reading);
        return 0;
    }
    std::uint32_t finishRecording(std::uint64_t generation, RecordingReading &reading,
                                  FinishedRecording &recording) override {
        std::lock_guard lock(mutex_);
        if (generation != recordingGeneration_) return 6;
        fillRecording(reading);
        if (reading.durationMillis < 5000) return 9;
        const auto [rate, channels] = scriptedEngineControl().recordingFormat();
        recording.rateHz = rate;
        recording.channels = channels;
        recording.samples.assign(static_cast<std::size_t>(rate) * channels * 5, 0);
        for (std::size_t i = 0; i < recording.samples.size(); ++i) {
            recording.samples[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
        }
        return 0;
    }
    std::uint32_t discardRecording(std::uint64_t generation, RecordingReading &reading) override {
        std::lock_guard lock(mutex_);
        if (generation != recordingGeneration_) return 6;
        fillRecording(reading);
        reading.state = 5;
        recordingGeneration_ = 0;
        return 0;
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
        scriptedEngineControl().coreStopped(id_);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
            if (stopped_) return;
            auto [token, evidence] = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            host_->complete(token, std::move(evidence));
            lock.lock();
        }
    }

    std::uint32_t leases() const {
        std::uint32_t count = 0;
        for (const auto &[handle, call] : calls_) count += (call.shared && !call.closed) ? 1 : 0;
        return count;
    }

    // The call model after the command, and the evidence a completion reports.
    CallEvidence apply(CommandToken token, const CallCommand &command) {
        std::lock_guard lock(mutex_);
        CallEvidence e;
        std::uint64_t handle = command.callHandle;
        if (command.kind == 1 || command.kind == 2) {
            handle = nextHandle_++;
            ScriptedCall &call = calls_[handle];
            call.generation = ++generations_;
            call.shared = command.sharedAudioCapture;
            call.creatingToken = token;
            if (call.shared && leases() > kMaxLeases) {
                calls_.erase(handle);
                return closedFailure(handle);
            }
        }
        const auto it = calls_.find(handle);
        if (it == calls_.end()) return closedFailure(handle);
        ScriptedCall &call = it->second;
        e.callHandle = handle;
        e.callGeneration = call.generation;
        CallNegotiation &n = call.negotiation;
        switch (command.kind) {
            case 1:
                n.localOfferOut(std::nullopt);
                break;
            case 2:
                n.answeredRemoteOffer(parseDirection(answerDirection(command.first.sdp)));
                break;
            case 3:
                // The hold moves only once the peer has answered (6) or the confirmed state is
                // restored (7); until then the target is under negotiation, the sender closed.
                n.localOfferOut(command.held);
                break;
            case 5:
                n.answerTaken(parseDirection(answerDirection(command.first.sdp)));
                break;
            case 6:
                n.settle(command.held, parseDirection(answerDirection(command.first.sdp)));
                break;
            case 7:
                n.settle(command.held, std::nullopt);
                break;
            case 4:
                // A remote re-offer voids a re-offer of ours, never our hold.
                n.answeredRemoteOffer(parseDirection(answerDirection(command.first.sdp)));
                break;
            case 8:
                n.setMuted(command.muted);
                break;
            case 9:
                call.closed = true;
                n.close();
                break;
            default:
                break;
        }
        e.mutePreference = n.muted();
        if (call.closed) {
            e.closed = true;
            e.signalingState = 4;
            e.peerConnectionState = 6;
            return e;
        }
        e.sourceRef = call.shared ? kSharedSourceRef : 100 + handle;
        e.senderRef = 200 + handle;
        e.remainingObjects = 3;
        e.iceGatheringState = 3;
        e.peerConnectionState = command.kind == 1 || command.kind == 2 ? 1 : 3;
        n.fillEvidence(e, command.kind, call.shared);
        e.sharedCaptureMode = call.shared ? 2 : 1;
        e.sharedCaptureLeases = call.shared ? leases() : 0;
        e.sourceGeneration = call.shared ? sourceGeneration_ : 1;
        switch (command.kind) {
            case 1:
                e.description = {1, audioDescription(handle, "sendrecv")};
                break;
            case 2:
            case 4:
                e.description = {3, audioDescription(handle, answerDirection(command.first.sdp))};
                break;
            case 3:
                // The engine holds by closing the sender and keeps offering sendrecv; the direction
                // SIP announces is the application's to write.
                e.description = {1, audioDescription(handle, "sendrecv")};
                break;
            default:
                break;
        }
        return e;
    }

    static CallEvidence closedFailure(std::uint64_t handle) {
        CallEvidence e;
        e.resultCode = 7;
        e.callHandle = handle;
        e.closed = true;
        e.signalingState = 4;
        e.peerConnectionState = 6;
        return e;
    }

    void fillTest(MicrophoneTestReading &reading, std::uint32_t state) const {
        reading.generation = testGeneration_;
        reading.state = state;
        reading.presentFlags = 3;
        reading.inputLevel = 0.25;
        reading.processedLevel = 0.125;
        reading.inputRateHz = 48000;
        reading.processedRateHz = 48000;
        reading.inputChannels = 1;
        reading.processedChannels = 1;
        reading.profile = "scripted";
    }

    void fillRecording(RecordingReading &reading) const {
        const std::uint32_t millis = std::min<std::uint32_t>(scriptedEngineControl().recordedMillis(), 5000);
        const auto [rate, channels] = scriptedEngineControl().recordingFormat();
        reading.generation = recordingGeneration_;
        reading.state = millis >= 5000 ? 3 : 2;
        reading.durationMillis = millis;
        reading.rateHz = rate;
        reading.channels = channels;
        reading.presentFlags = 1;
        reading.inputLevel = 0.5;
        reading.inputRateHz = rate;
        reading.inputChannels = channels;
        reading.profile = "scripted";
    }

    std::shared_ptr<EngineCoreHost> host_;
    std::uint64_t id_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<CommandToken, CallEvidence>> queue_;
    bool stopped_ = false;
    std::thread thread_;
    std::map<std::uint64_t, ScriptedCall> calls_;
    std::uint64_t nextHandle_ = 1;
    std::int64_t generations_ = 0;
    std::uint64_t sourceGeneration_ = 1;
    bool testRunning_ = false;
    std::uint64_t testGeneration_ = 0;
    std::uint64_t recordingGeneration_ = 0;
};

}  // namespace
}  // namespace vexo_webrtc_native::testing

namespace vexo_webrtc_native {

EngineCoreIdentity engineCoreIdentity() {
    // Transitions, capture levels, mute and several calls at once are what this core scripts.
    return {"scripted", (1u << 2) | (1u << 8) | (1u << 10) | (1u << 11)};
}

std::unique_ptr<EngineCore> createEngineCore(std::shared_ptr<EngineCoreHost> host) {
    return std::make_unique<testing::ScriptedEngineCore>(std::move(host));
}

}  // namespace vexo_webrtc_native

vexo_webrtc_native::testing::ScriptedEngineControl *vexo_webrtc_native_scripted_control_v1() {
    return &vexo_webrtc_native::testing::scriptedEngineControl();
}
