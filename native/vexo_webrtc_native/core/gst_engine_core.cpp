#include "native/vexo_webrtc_native/core/gst_engine_core.h"

#include <agent.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/vexo_webrtc_native/core/capture_source.h"
#include "native/vexo_webrtc_native/core/engine_loop.h"
#include "native/vexo_webrtc_native/core/engine_settings.h"
#include "native/vexo_webrtc_native/core/os_support.h"
#include "native/vexo_webrtc_native/core/sdp_text.h"

namespace vexo_webrtc_native::core {
namespace {

constexpr std::uint32_t kMaxLeases = 8;
constexpr std::uint64_t kSharedSourceRef = 1;
constexpr std::uint64_t kOwnSourceRefBase = 1000;
constexpr std::size_t kClosedCallsKept = 128;
// The sender's packet and byte counts come from webrtcbin's statistics, polled this often: at once a
// second a snapshot taken in a call's first second had none, and every later one lagged a second.
constexpr unsigned kStatsMillis = 200;
constexpr std::uint64_t kLevelEveryBlocks = 5;  // a capture level every 100 ms
constexpr std::uint32_t kRecordedFrames = kCaptureRateHz * 5;
constexpr std::uint32_t kRecordingCaptureFailed = 7;  // the recording record's error: capture failed

// Transition kinds and states as the event record carries them.
constexpr std::uint32_t kTransitionPeerConnection = 2;
constexpr std::uint32_t kTransitionCapture = 3;
constexpr std::uint32_t kTransitionSender = 6;
constexpr std::uint32_t kTransitionCaptureLevel = 9;
constexpr std::uint32_t kCaptureRunning = 3;
constexpr std::uint32_t kCaptureStopped = 6;
constexpr std::uint32_t kSenderActive = 3;
constexpr std::uint32_t kSenderInactive = 4;

// Call handles and generations are unique in the process, so that two engines in one process
// never name each other's calls alike.
std::atomic<std::uint64_t> nextCallHandle{1};
std::atomic<std::int64_t> nextCallGeneration{1};

std::uint32_t directionCode(const std::string &direction) {
    if (direction == "sendonly") return 2;
    if (direction == "recvonly") return 3;
    if (direction == "inactive") return 4;
    return 1;
}

// The elements every call needs; a build without one of them cannot carry a call.
constexpr const char *kRequiredElements[] = {"webrtcbin",    "nicesrc",      "nicesink",      "dtlsdec",
                                             "srtpenc",      "opusenc",      "opusdec",       "rtpopuspay",
                                             "rtpopusdepay", "appsrc",       "appsink",       "volume",
                                             "valve",        "audioconvert", "audioresample", "queue"};

std::once_flag gstInitOnce;
std::string gstInitError;

void initGStreamer() {
    std::call_once(gstInitOnce, [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            gstInitError = error != nullptr ? error->message : "GStreamer could not be initialised.";
            if (error != nullptr) g_error_free(error);
            return;
        }
        for (const char *name : kRequiredElements) {
            GstElementFactory *factory = gst_element_factory_find(name);
            if (factory == nullptr) {
                gstInitError = std::string("GStreamer element missing: ") + name;
                return;
            }
            gst_object_unref(factory);
        }
    });
    if (!gstInitError.empty()) throw std::runtime_error(gstInitError);
}

std::string descriptionText(const GstWebRTCSessionDescription *description) {
    if (description == nullptr || description->sdp == nullptr) return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

GstWebRTCSessionDescription *parseDescription(const std::string &text, GstWebRTCSDPType type) {
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(text.c_str(), &message) != GST_SDP_OK) {
        if (message != nullptr) gst_sdp_message_free(message);
        return nullptr;
    }
    return gst_webrtc_session_description_new(type, message);
}

// "" when the promise was answered without an error.
std::string promiseError(GstPromise *promise) {
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return "The request was interrupted.";
    const GstStructure *reply = gst_promise_get_reply(promise);
    if (reply == nullptr || !gst_structure_has_field(reply, "error")) return {};
    GError *error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string message = error != nullptr && error->message != nullptr ? error->message : "webrtcbin error";
    if (error != nullptr) g_error_free(error);
    return message.empty() ? "webrtcbin error" : message;
}

std::string promisedDescription(GstPromise *promise, const char *field) {
    const GstStructure *reply = gst_promise_get_reply(promise);
    if (reply == nullptr) return {};
    GstWebRTCSessionDescription *description = nullptr;
    gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    std::string text = descriptionText(description);
    if (description != nullptr) gst_webrtc_session_description_free(description);
    return text;
}

// Emits an action that takes no description; the promise's reference is ours to drop after it.
void request(GstElement *webrtc, const char *action, GstPromise *promise) {
    g_signal_emit_by_name(webrtc, action, nullptr, promise);
    gst_promise_unref(promise);
}

struct Call {
    std::uint64_t handle = 0;
    std::int64_t generation = 0;
    bool shared = false;
    CaptureSource *source = nullptr;
    std::unique_ptr<CaptureSource> ownSource;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    GstElement *feed = nullptr;
    GstElement *volume = nullptr;
    GstElement *gate = nullptr;
    GstBus *bus = nullptr;
    int opusPt = 111;
    std::string role;        // our DTLS role once the first exchange has fixed it
    std::string candidates;  // the first gathering's a=candidate lines
    bool gathered = false;
    std::function<void()> onGathered;
    bool muted = false;
    bool held = false;                // confirmed by the peer's answer
    std::optional<bool> pendingHeld;  // the hold target of a re-offer still out
    bool offerOut = false;            // a local offer waits for its answer
    std::string preparedOffer;        // a re-offer made but not installed in webrtcbin
    std::string negotiated = "sendrecv";
    bool negotiatedOnce = false;
    std::uint32_t peerState = 1;
    bool senderActive = false;
    bool fed = false;            // the capture pushes into the call's appsrc
    bool playoutLinked = false;  // streaming thread, before the playout exists
    std::FILE *playoutFile = nullptr;
    std::string playoutPath;
    bool closed = false;
    std::weak_ptr<Call> self;
};

using Done = std::function<void(const std::string &error)>;

bool gateOpen(const Call &call) {
    return !call.held && !call.pendingHeld && directionSends(call.negotiated);
}

struct SenderCounters {
    std::uint64_t ref = 0;
    std::uint64_t packets = 0;
    std::uint64_t bytes = 0;
    std::int64_t lastProgressMicros = 0;
    bool active = false;
    bool valid = false;
};

// A microphone test (input and webrtcdsp-processed level) or a recording of five seconds.
struct MicrophoneSession {
    bool recording = false;
    std::uint64_t generation = 0;
    GstElement *pipeline = nullptr;
    GstBus *bus = nullptr;
    std::mutex mutex;  // guards what follows: written on streaming threads
    double inputLevel = 0;
    double processedLevel = 0;
    bool sawInput = false;
    bool sawProcessed = false;
    bool failed = false;
    std::string error;
    std::vector<std::int16_t> samples;
};

class GstEngineCore final : public EngineCore {
public:
    explicit GstEngineCore(std::shared_ptr<EngineCoreHost> host)
        : host_(std::move(host)), settings_(readEngineSettings(std::getenv)) {
        initGStreamer();
        pinEngineModule();
        shared_ = std::make_unique<CaptureSource>(
            kSharedSourceRef, settings_, [this](const CaptureBlock &block) { onSharedBlock(block); });
        // The DTLS certificate is made once per process and takes up to 700 ms; made now, the
        // first call does not wait for it. Commands queue behind it.
        loop_.post([] {
            if (GstElement *dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(dtls);
        });
        loop_.every(kStatsMillis, [this] {
            if (stopped_) return false;
            pollSenderStats();
            return true;
        });
    }
    ~GstEngineCore() override { stop(); }

    std::uint32_t submit(CommandToken token, const CallCommand &command) override {
        if (stopping_) return 7;
        loop_.post([this, token, command] {
            if (!stopped_) execute(token, command);
        });
        return 0;
    }

    void readState(EngineState &state) override;
    std::uint32_t startMicrophoneTest(MicrophoneTestReading &reading) override;
    std::uint32_t microphoneTestSnapshot(std::uint64_t generation, MicrophoneTestReading &reading) override;
    std::uint32_t stopMicrophoneTest(std::uint64_t generation, MicrophoneTestReading &reading) override;
    std::uint32_t startRecording(RecordingReading &reading) override;
    std::uint32_t recordingSnapshot(std::uint64_t generation, RecordingReading &reading) override;
    std::uint32_t finishRecording(std::uint64_t generation, RecordingReading &reading,
                                  FinishedRecording &recording) override;
    std::uint32_t discardRecording(std::uint64_t generation, RecordingReading &reading) override;

    void stop() override {
        if (stopping_.exchange(true)) return;
        loop_.invoke([this] {
            for (auto &[handle, call] : calls_) teardown(*call);
            calls_.clear();
            shared_->stop();
            endSession(test_);
            endSession(recording_);
            stopped_ = true;
        });
        loop_.stop();
    }

private:
    // ---- Commands ----
    void execute(CommandToken token, const CallCommand &command);
    void createOffer(CommandToken token, const CallCommand &command);
    void createAnswer(CommandToken token, const CallCommand &command);
    void createReoffer(CommandToken token, const std::shared_ptr<Call> &call, bool held);
    void answerRemoteOffer(CommandToken token, const std::shared_ptr<Call> &call, const std::string &offer);
    void applyRemoteDescription(CommandToken token, const std::shared_ptr<Call> &call,
                                const std::string &answer);
    void applyReofferAnswer(CommandToken token, const std::shared_ptr<Call> &call,
                            const CallCommand &command);

    void complete(CommandToken token, const Call &call, std::uint32_t kind,
                  SessionDescription description = {});
    void fail(CommandToken token, std::uint32_t resultCode = 7) {
        if (stopped_) return;
        CallEvidence evidence;
        evidence.resultCode = resultCode;
        host_->complete(token, evidence);
    }
    CallEvidence evidenceOf(const Call &call, std::uint32_t kind) const;

    // ---- webrtcbin ----
    std::shared_ptr<Call> buildCall(bool shared, int opusPt, std::string &error);
    void teardown(Call &call);
    GstPromise *promise(std::function<void(GstPromise *)> reply);
    void installLocal(const std::shared_ptr<Call> &call, const std::string &sdp, GstWebRTCSDPType type,
                      Done done);
    void installRemote(const std::shared_ptr<Call> &call, const std::string &sdp, GstWebRTCSDPType type,
                       Done done);
    // Answers a remote offer on the call's webrtcbin; `done` gets the answer as we send it.
    void answer(const std::shared_ptr<Call> &call, const std::string &offer,
                std::function<void(const std::string &error, const std::string &text)> done);
    // Installs a remote answer to our offer: negotiated direction and DTLS role from it.
    void takeAnswer(const std::shared_ptr<Call> &call, const std::string &answer, Done done);
    std::string localText(const Call &call) const;
    void applyGates(Call &call);
    void onPadAdded(Call &call, GstPad *pad);
    void onPlayoutSamples(Call &call, GstElement *sink);
    void pollSenderStats();

    // ---- Capture ----
    void onSharedBlock(const CaptureBlock &block);
    void emitLevels(std::uint64_t sourceRef, const CaptureBlock &block);
    bool acquireSource(Call &call, std::string &error);
    void releaseSource(Call &call);
    void emit(Transition transition) {
        if (stopped_) return;
        if (transition.timestampMicros == 0)
            transition.timestampMicros = static_cast<std::uint64_t>(g_get_monotonic_time());
        host_->emitTransition(transition);
    }

    // ---- Microphone ----
    std::uint32_t startSession(std::unique_ptr<MicrophoneSession> &slot, bool recording, std::string &error);
    void endSession(std::unique_ptr<MicrophoneSession> &slot);
    void fillTest(MicrophoneSession &session, MicrophoneTestReading &reading, std::uint32_t state);
    void fillRecording(MicrophoneSession &session, RecordingReading &reading);
    std::string profile() const { return settings_.testAudio() ? "tone webrtcdsp" : "device webrtcdsp"; }

    std::shared_ptr<EngineCoreHost> host_;
    EngineSettings settings_;
    EngineLoop loop_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> stopped_{false};  // written on the engine thread; no host call after it

    // Engine thread only.
    std::unique_ptr<CaptureSource> shared_;
    std::map<std::uint64_t, std::shared_ptr<Call>> calls_;
    std::map<std::uint64_t, std::int64_t> closedCalls_;
    std::deque<std::uint64_t> closedOrder_;
    std::atomic<std::uint64_t> sourceGenerations_{0};

    std::mutex stateMutex_;  // guards the cached counters the snapshot reads
    SenderCounters sender_;
    std::uint32_t liveCalls_ = 0;
    std::uint32_t playingCalls_ = 0;

    std::mutex microphoneMutex_;  // guards the two slots against the caller's thread
    std::unique_ptr<MicrophoneSession> test_;
    std::unique_ptr<MicrophoneSession> recording_;
    std::uint64_t microphoneGenerations_ = 0;
};

// ---- Commands ----

void GstEngineCore::execute(CommandToken token, const CallCommand &command) {
    if (command.kind == 1) return createOffer(token, command);
    if (command.kind == 2) return createAnswer(token, command);
    const auto it = calls_.find(command.callHandle);
    if (it == calls_.end() || it->second->generation != command.callGeneration) {
        // A repeated close of a call already closed reports it closed again.
        const auto closed = closedCalls_.find(command.callHandle);
        if (command.kind == 9 && closed != closedCalls_.end() && closed->second == command.callGeneration) {
            Call gone;
            gone.handle = command.callHandle;
            gone.generation = closed->second;
            gone.closed = true;
            return complete(token, gone, 9);
        }
        return fail(token, 1);
    }
    const std::shared_ptr<Call> call = it->second;
    switch (command.kind) {
        case 3:
            return createReoffer(token, call, command.held);
        case 4:
            return answerRemoteOffer(token, call, command.first.sdp);
        case 5:
            return applyRemoteDescription(token, call, command.first.sdp);
        case 6:
            return applyReofferAnswer(token, call, command);
        case 7:
            // The confirmed state again: a re-offer that was refused or lost in glare was never
            // installed, so only the gates move.
            call->held = command.held;
            call->pendingHeld.reset();
            call->offerOut = false;
            call->preparedOffer.clear();
            applyGates(*call);
            return complete(token, *call, 7);
        case 8:
            // Mute is the volume element: RTP keeps flowing, as a disabled browser track does.
            call->muted = command.muted;
            g_object_set(call->volume, "mute", call->muted ? TRUE : FALSE, nullptr);
            applyGates(*call);
            return complete(token, *call, 8);
        case 9: {
            teardown(*call);
            calls_.erase(call->handle);
            closedCalls_[call->handle] = call->generation;
            closedOrder_.push_back(call->handle);
            if (closedOrder_.size() > kClosedCallsKept) {
                closedCalls_.erase(closedOrder_.front());
                closedOrder_.pop_front();
            }
            return complete(token, *call, 9);
        }
        default:
            return fail(token, 3);
    }
}

void GstEngineCore::createOffer(CommandToken token, const CallCommand &command) {
    std::string error;
    auto call = buildCall(command.sharedAudioCapture, 111, error);
    if (!call) return fail(token);
    request(call->webrtc, "create-offer", promise([this, token, call](GstPromise *reply) {
                const std::string offer =
                    promiseError(reply).empty() ? promisedDescription(reply, "offer") : std::string();
                if (offer.empty() || call->closed) {
                    teardown(*call);
                    calls_.erase(call->handle);
                    return fail(token);
                }
                installLocal(call, offer, GST_WEBRTC_SDP_TYPE_OFFER,
                             [this, token, call](const std::string &failure) {
                                 if (!failure.empty()) {
                                     teardown(*call);
                                     calls_.erase(call->handle);
                                     return fail(token);
                                 }
                                 call->offerOut = true;
                                 complete(token, *call, 1, {1, localText(*call)});
                             });
            }));
}

void GstEngineCore::createAnswer(CommandToken token, const CallCommand &command) {
    std::string error;
    // The sender pays the offer's Opus payload type, or webrtcbin makes a second transceiver.
    auto call = buildCall(command.sharedAudioCapture, opusPayloadType(command.first.sdp), error);
    if (!call) return fail(token);
    answer(call, command.first.sdp, [this, token, call](const std::string &failure, const std::string &text) {
        if (!failure.empty()) {
            teardown(*call);
            calls_.erase(call->handle);
            return fail(token);
        }
        complete(token, *call, 2, {3, text});
    });
}

void GstEngineCore::createReoffer(CommandToken token, const std::shared_ptr<Call> &call, bool held) {
    // Prepared only: webrtcbin stays stable, so a refused hold or glare needs nothing undone.
    request(call->webrtc, "create-offer", promise([this, token, call, held](GstPromise *reply) {
                if (call->closed) return fail(token);
                std::string offer =
                    promiseError(reply).empty() ? promisedDescription(reply, "offer") : std::string();
                if (offer.empty()) return fail(token);
                if (!call->role.empty()) offer = withSetupRole(offer, call->role);
                offer = withCandidates(withAudioDirection(offer, "sendrecv"), call->candidates);
                call->preparedOffer = offer;
                call->offerOut = true;
                call->pendingHeld.reset();
                if (held != call->held) call->pendingHeld = held;
                applyGates(*call);
                complete(token, *call, 3, {1, offer});
            }));
}

void GstEngineCore::answerRemoteOffer(CommandToken token, const std::shared_ptr<Call> &call,
                                      const std::string &offer) {
    answer(call, offer, [this, token, call](const std::string &failure, const std::string &text) {
        if (!failure.empty()) return fail(token);
        // The far end's offer sets the media now; a re-offer of ours that was out is void.
        call->held = false;
        call->pendingHeld.reset();
        call->offerOut = false;
        call->preparedOffer.clear();
        applyGates(*call);
        complete(token, *call, 4, {3, text});
    });
}

void GstEngineCore::applyRemoteDescription(CommandToken token, const std::shared_ptr<Call> &call,
                                           const std::string &answerText) {
    auto take = [this, token, call, answerText] {
        takeAnswer(call, answerText, [this, token, call](const std::string &failure) {
            if (!failure.empty()) return fail(token);
            if (call->pendingHeld) call->held = *call->pendingHeld;
            call->pendingHeld.reset();
            call->offerOut = false;
            call->preparedOffer.clear();
            applyGates(*call);
            complete(token, *call, 5);
        });
    };
    if (call->preparedOffer.empty()) return take();
    // The answer belongs to a prepared re-offer: install that first.
    installLocal(call, withAudioDirection(call->preparedOffer, "sendrecv"), GST_WEBRTC_SDP_TYPE_OFFER,
                 [this, token, take](const std::string &failure) {
                     if (!failure.empty()) return fail(token);
                     take();
                 });
}

void GstEngineCore::applyReofferAnswer(CommandToken token, const std::shared_ptr<Call> &call,
                                       const CallCommand &command) {
    const bool held = command.held;
    const std::string answerText = command.first.sdp;
    installLocal(call, withAudioDirection(command.second.sdp, "sendrecv"), GST_WEBRTC_SDP_TYPE_OFFER,
                 [this, token, call, held, answerText](const std::string &failure) {
                     if (!failure.empty()) return fail(token);
                     takeAnswer(call, answerText, [this, token, call, held](const std::string &refused) {
                         if (!refused.empty()) return fail(token);
                         call->held = held;
                         call->pendingHeld.reset();
                         call->offerOut = false;
                         call->preparedOffer.clear();
                         applyGates(*call);
                         complete(token, *call, 6);
                     });
                 });
}

void GstEngineCore::complete(CommandToken token, const Call &call, std::uint32_t kind,
                             SessionDescription description) {
    if (stopped_) return;
    CallEvidence evidence = evidenceOf(call, kind);
    evidence.description = std::move(description);
    host_->complete(token, std::move(evidence));
}

// The evidence comes from the engine's own state (gates, hold, mute, leases), not from webrtcbin,
// whose transceiver is always sendrecv.
CallEvidence GstEngineCore::evidenceOf(const Call &call, std::uint32_t kind) const {
    CallEvidence e;
    e.callHandle = call.handle;
    e.callGeneration = call.generation;
    e.mutePreference = call.muted;
    if (call.closed) {
        e.closed = true;
        e.signalingState = 4;
        e.peerConnectionState = 6;
        e.remainingObjects = 0;
        return e;
    }
    e.sourceRef = call.source->ref();
    e.senderRef = call.handle;
    // The pipeline, its webrtcbin, and the capture feed; the playout once the far end's audio came.
    e.remainingObjects = 3 + (call.playoutLinked ? 1 : 0);
    e.signalingState = call.offerOut ? 2 : 1;
    e.iceGatheringState = call.gathered ? 3 : 2;
    e.peerConnectionState = call.peerState;
    const bool deferred = call.held && !call.muted && kind == 8;
    e.unmuteDeferred = deferred ? Tri::yes : Tri::no;
    e.held = call.held ? Tri::yes : Tri::no;
    e.pendingHeld = !call.pendingHeld ? Tri::none : *call.pendingHeld ? Tri::yes : Tri::no;
    const bool track = !call.muted && (call.shared || !deferred);
    const bool sending = gateOpen(call) && !call.muted && !deferred;
    e.trackEnabled = track ? Tri::yes : Tri::no;
    e.senderEncodingActive = sending ? Tri::yes : Tri::no;
    e.preferredDirection = 1;
    e.currentDirection = directionCode(call.negotiated);
    e.sharedCaptureMode = call.shared ? 2 : 1;
    e.sharedCaptureLeases = call.shared ? call.source->leases.load() : 0;
    e.sourceGeneration = call.source->counters().generation;
    return e;
}

// ---- webrtcbin ----

GstPromise *GstEngineCore::promise(std::function<void(GstPromise *)> reply) {
    struct Hop {
        GstEngineCore *core;
        std::function<void(GstPromise *)> reply;
    };
    return gst_promise_new_with_change_func(
        [](GstPromise *answered, gpointer data) {
            auto *hop = static_cast<Hop *>(data);
            std::shared_ptr<GstPromise> held(gst_promise_ref(answered), gst_promise_unref);
            auto reply = hop->reply;
            GstEngineCore *core = hop->core;
            core->loop_.post([core, reply, held] {
                if (!core->stopped_) reply(held.get());
            });
        },
        new Hop{this, std::move(reply)}, [](gpointer data) { delete static_cast<Hop *>(data); });
}

std::shared_ptr<Call> GstEngineCore::buildCall(bool shared, int opusPt, std::string &error) {
    auto call = std::make_shared<Call>();
    call->self = call;
    call->handle = nextCallHandle++;
    call->generation = nextCallGeneration++;
    call->shared = shared;
    call->opusPt = opusPt;
    // The sender's SSRC is fixed before the first description, so every description names it:
    // the far end then maps our stream by SSRC, whether or not audio had flowed when it was made.
    const auto ssrc = static_cast<unsigned>(g_random_int_range(1, G_MAXINT32));
    char line[1024];
    std::snprintf(
        line, sizeof line,
        "appsrc name=feed is-live=true do-timestamp=true format=time max-bytes=19200 leaky-type=downstream "
        "caps=\"audio/x-raw,format=S16LE,layout=interleaved,rate=%u,channels=%u\" ! "
        "volume name=mute ! valve name=gate ! audioconvert ! audioresample ! "
        "opusenc audio-type=voice bitrate=32000 ! rtpopuspay pt=%d ssrc=%u ! queue ! "
        "webrtcbin name=peer bundle-policy=max-bundle latency=60",
        kCaptureRateHz, kCaptureChannels, opusPt, ssrc);
    GError *parseError = nullptr;
    call->pipeline = gst_parse_launch(line, &parseError);
    if (call->pipeline == nullptr || parseError != nullptr) {
        error = parseError != nullptr ? parseError->message : "call pipeline";
        if (parseError != nullptr) g_error_free(parseError);
        if (call->pipeline != nullptr) gst_object_unref(call->pipeline);
        call->pipeline = nullptr;
        return nullptr;
    }
    call->webrtc = gst_bin_get_by_name(GST_BIN(call->pipeline), "peer");
    call->feed = gst_bin_get_by_name(GST_BIN(call->pipeline), "feed");
    call->volume = gst_bin_get_by_name(GST_BIN(call->pipeline), "mute");
    call->gate = gst_bin_get_by_name(GST_BIN(call->pipeline), "gate");

    // ICE before any gathering: host candidates on the allowed addresses only, no UPnP (it sends
    // SSDP to the network and waits in every gathering), no TCP candidates.
    GObject *ice = nullptr;
    g_object_get(call->webrtc, "ice-agent", &ice, nullptr);
    if (ice != nullptr) {
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        GObject *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        if (agent != nullptr) {
            g_object_set(agent, "upnp", FALSE, nullptr);
            for (const std::string &text : settings_.iceAddresses) {
                NiceAddress address;
                nice_address_init(&address);
                if (nice_address_set_from_string(&address, text.c_str())) {
                    nice_agent_add_local_address(NICE_AGENT(agent), &address);
                }
            }
            g_object_unref(agent);
        }
        g_object_unref(ice);
    }

    // The codec as a browser expects it: the payload type in use, two channels in the rtpmap.
    if (GstPad *sink = gst_element_get_static_pad(call->webrtc, "sink_0")) {
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver != nullptr) {
            gchar *text = g_strdup_printf(
                "application/x-rtp,media=audio,encoding-name=OPUS,payload=%d,clock-rate=48000,"
                "encoding-params=(string)2,minptime=(string)10,useinbandfec=(string)1,ssrc=(uint)%u",
                opusPt, ssrc);
            GstCaps *caps = gst_caps_from_string(text);
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                         "codec-preferences", caps, nullptr);
            gst_caps_unref(caps);
            g_free(text);
            gst_object_unref(transceiver);
        }
        gst_object_unref(sink);
    }

    Call *raw = call.get();
    g_signal_connect(call->webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
                         auto *call = static_cast<Call *>(data);
                         if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(call->webrtc), "core"));
                         core->onPadAdded(*call, pad);
                     }),
                     raw);
    g_object_set_data(G_OBJECT(call->webrtc), "core", this);
    g_signal_connect(call->webrtc, "on-ice-candidate",
                     G_CALLBACK(+[](GstElement *webrtc, guint, gchar *candidate, gpointer data) {
                         if (candidate == nullptr || candidate[0] == '\0') return;
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
                         std::weak_ptr<Call> weak = static_cast<Call *>(data)->self;
                         const std::string line = std::string("a=") + candidate + "\r\n";
                         core->loop_.post([weak, line] {
                             if (auto call = weak.lock()) {
                                 if (!call->gathered) call->candidates += line;
                             }
                         });
                     }),
                     raw);
    g_signal_connect(call->webrtc, "notify::ice-gathering-state",
                     G_CALLBACK(+[](GstElement *webrtc, GParamSpec *, gpointer data) {
                         GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
                         g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
                         if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
                         std::weak_ptr<Call> weak = static_cast<Call *>(data)->self;
                         core->loop_.post([weak] {
                             auto call = weak.lock();
                             if (!call || call->gathered) return;
                             call->gathered = true;
                             if (auto next = std::move(call->onGathered)) {
                                 call->onGathered = nullptr;
                                 next();
                             }
                         });
                     }),
                     raw);
    g_signal_connect(call->webrtc, "notify::connection-state",
                     G_CALLBACK(+[](GstElement *webrtc, GParamSpec *, gpointer data) {
                         GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
                         g_object_get(webrtc, "connection-state", &state, nullptr);
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
                         std::weak_ptr<Call> weak = static_cast<Call *>(data)->self;
                         const auto code = static_cast<std::uint32_t>(state) + 1;
                         core->loop_.post([core, weak, code] {
                             auto call = weak.lock();
                             if (!call || call->closed || call->peerState == code) return;
                             call->peerState = code;
                             Transition t;
                             t.kind = kTransitionPeerConnection;
                             t.state = code;
                             t.callHandle = call->handle;
                             t.callGeneration = static_cast<std::uint64_t>(call->generation);
                             core->emit(t);
                         });
                     }),
                     raw);

    if (!acquireSource(*call, error)) {
        gst_object_unref(call->webrtc);
        gst_object_unref(call->feed);
        gst_object_unref(call->volume);
        gst_object_unref(call->gate);
        gst_object_unref(call->pipeline);
        call->pipeline = nullptr;
        return nullptr;
    }
    // Nobody else reads the pipeline's bus: its messages are taken here, or they would pile up
    // for the whole call. The capture feeds the call only once the pipeline plays: the appsrc
    // stamps each block with the pipeline's running time, which a pipeline not yet playing lacks,
    // and a sender started on such stamps was seen to stay silent for the whole call.
    call->bus = gst_element_get_bus(call->pipeline);
    gst_bus_add_watch(
        call->bus,
        [](GstBus *, GstMessage *message, gpointer data) -> gboolean {
            auto *call = static_cast<Call *>(data);
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STATE_CHANGED ||
                GST_MESSAGE_SRC(message) != GST_OBJECT(call->pipeline) || call->fed || call->closed) {
                return G_SOURCE_CONTINUE;
            }
            GstState now = GST_STATE_NULL;
            gst_message_parse_state_changed(message, nullptr, &now, nullptr);
            if (now == GST_STATE_PLAYING) {
                call->fed = true;
                call->source->addFeed(call->feed);
            }
            return G_SOURCE_CONTINUE;
        },
        call.get());
    calls_[call->handle] = call;
    applyGates(*call);
    if (gst_element_set_state(call->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = "The call pipeline could not be started.";
        teardown(*call);
        calls_.erase(call->handle);
        return nullptr;
    }

    {
        std::lock_guard lock(stateMutex_);
        ++liveCalls_;
        sender_.ref = call->handle;
    }
    return call;
}

void GstEngineCore::teardown(Call &call) {
    if (call.closed) return;
    call.closed = true;
    call.onGathered = nullptr;
    if (call.pipeline != nullptr) {
        releaseSource(call);
        gst_element_set_state(call.pipeline, GST_STATE_NULL);
        if (call.bus != nullptr) {
            gst_bus_remove_watch(call.bus);
            gst_object_unref(call.bus);
            call.bus = nullptr;
        }
        gst_object_unref(call.webrtc);
        gst_object_unref(call.feed);
        gst_object_unref(call.volume);
        gst_object_unref(call.gate);
        gst_object_unref(call.pipeline);
        call.pipeline = call.webrtc = call.feed = call.volume = call.gate = nullptr;
        std::lock_guard lock(stateMutex_);
        if (liveCalls_ > 0) --liveCalls_;
        if (call.playoutLinked && playingCalls_ > 0) --playingCalls_;
        if (sender_.ref == call.handle) sender_ = SenderCounters{};
    }
    if (call.playoutFile != nullptr) {
        std::fclose(call.playoutFile);
        call.playoutFile = nullptr;
    }
}

void GstEngineCore::installLocal(const std::shared_ptr<Call> &call, const std::string &sdp,
                                 GstWebRTCSDPType type, Done done) {
    const std::string text = call->role.empty() ? sdp : withSetupRole(sdp, call->role);
    GstWebRTCSessionDescription *description = parseDescription(text, type);
    if (description == nullptr) return done("The local description does not parse.");
    GstPromise *pending = promise([call, done](GstPromise *reply) {
        if (call->closed) return;
        if (const std::string error = promiseError(reply); !error.empty()) return done(error);
        // The first description gathers; every text after it carries that gathering's candidates.
        if (call->gathered) return done("");
        call->onGathered = [done] { done(""); };
    });
    g_signal_emit_by_name(call->webrtc, "set-local-description", description, pending);
    gst_promise_unref(pending);
    gst_webrtc_session_description_free(description);
}

void GstEngineCore::installRemote(const std::shared_ptr<Call> &call, const std::string &sdp,
                                  GstWebRTCSDPType type, Done done) {
    // webrtcbin cannot renegotiate a direction: it only ever sees sendrecv.
    GstWebRTCSessionDescription *description = parseDescription(withAudioDirection(sdp, "sendrecv"), type);
    if (description == nullptr) return done("The remote description does not parse.");
    GstPromise *pending = promise([call, done](GstPromise *reply) {
        if (call->closed) return;
        done(promiseError(reply));
    });
    g_signal_emit_by_name(call->webrtc, "set-remote-description", description, pending);
    gst_promise_unref(pending);
    gst_webrtc_session_description_free(description);
}

void GstEngineCore::answer(const std::shared_ptr<Call> &call, const std::string &offer,
                           std::function<void(const std::string &, const std::string &)> done) {
    const std::string direction = answerDirectionFor(audioDirection(offer));
    installRemote(
        call, offer, GST_WEBRTC_SDP_TYPE_OFFER, [this, call, direction, done](const std::string &error) {
            if (!error.empty()) return done(error, "");
            request(call->webrtc, "create-answer", promise([this, call, direction, done](GstPromise *reply) {
                        if (call->closed) return;
                        const std::string made = promiseError(reply).empty()
                                                     ? promisedDescription(reply, "answer")
                                                     : std::string();
                        if (made.empty()) return done("No answer was made.", "");
                        installLocal(call, made, GST_WEBRTC_SDP_TYPE_ANSWER,
                                     [this, call, direction, done](const std::string &failure) {
                                         if (!failure.empty()) return done(failure, "");
                                         std::string text = localText(*call);
                                         if (call->role.empty()) call->role = setupRole(text);
                                         call->negotiated = direction;
                                         call->negotiatedOnce = true;
                                         applyGates(*call);
                                         done("", withAudioDirection(text, direction));
                                     });
                    }));
        });
}

void GstEngineCore::takeAnswer(const std::shared_ptr<Call> &call, const std::string &answerText, Done done) {
    installRemote(call, answerText, GST_WEBRTC_SDP_TYPE_ANSWER,
                  [call, answerText, done](const std::string &error) {
                      if (!error.empty()) return done(error);
                      if (call->role.empty()) call->role = roleAgainst(setupRole(answerText));
                      call->negotiated = mirroredDirection(audioDirection(answerText));
                      call->negotiatedOnce = true;
                      done("");
                  });
}

std::string GstEngineCore::localText(const Call &call) const {
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(call.webrtc, "local-description", &description, nullptr);
    std::string text = descriptionText(description);
    if (description != nullptr) gst_webrtc_session_description_free(description);
    return withCandidates(text, call.candidates);
}

void GstEngineCore::applyGates(Call &call) {
    if (call.closed) return;
    const bool open = gateOpen(call);
    g_object_set(call.gate, "drop", open ? FALSE : TRUE, nullptr);
    const bool active = open && !call.muted;
    {
        std::lock_guard lock(stateMutex_);
        if (sender_.ref == call.handle) sender_.active = active;
    }
    if (active == call.senderActive) return;
    call.senderActive = active;
    Transition t;
    t.kind = kTransitionSender;
    t.state = active ? kSenderActive : kSenderInactive;
    t.callHandle = call.handle;
    t.callGeneration = static_cast<std::uint64_t>(call.generation);
    t.senderGeneration = static_cast<std::uint64_t>(call.generation);
    emit(t);
}

// On a streaming thread: the far end's audio is linked to the playout at once, or it is lost.
void GstEngineCore::onPadAdded(Call &call, GstPad *pad) {
    if (call.playoutLinked) return;
    std::string line = "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! ";
    const bool measured = settings_.testAudio() && !settings_.testPlayoutDirectory.empty();
    if (measured) {
        line +=
            "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1 ! appsink name=playout "
            "sync=false";
    } else if (settings_.testAudio()) {
        line += "fakesink sync=false";
    } else {
        line += std::string(playoutDeviceElement()) + " name=playout";
    }
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(line.c_str(), TRUE, &error);
    if (bin == nullptr || error != nullptr) {
        if (error != nullptr) g_error_free(error);
        return;
    }
    if (GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), "playout")) {
        if (measured) {
            call.playoutPath =
                settings_.testPlayoutDirectory + "/call-" + std::to_string(call.handle) + ".s16";
            call.playoutFile = std::fopen(call.playoutPath.c_str(), "ab");
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = [](GstAppSink *appsink, gpointer data) -> GstFlowReturn {
                auto *call = static_cast<Call *>(data);
                GstSample *sample = gst_app_sink_pull_sample(appsink);
                if (sample == nullptr) return GST_FLOW_OK;
                GstMapInfo map;
                GstBuffer *buffer = gst_sample_get_buffer(sample);
                if (call->playoutFile != nullptr && buffer != nullptr &&
                    gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    std::fwrite(map.data, 1, map.size, call->playoutFile);
                    std::fflush(call->playoutFile);
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(sample);
                return GST_FLOW_OK;
            };
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &call, nullptr);
        } else if (!settings_.playoutDevice.empty()) {
            g_object_set(sink, "device", settings_.playoutDevice.c_str(), nullptr);
        }
        gst_object_unref(sink);
    }
    gst_bin_add(GST_BIN(call.pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    call.playoutLinked = true;
    std::lock_guard lock(stateMutex_);
    ++playingCalls_;
}

void GstEngineCore::pollSenderStats() {
    std::uint64_t ref = 0;
    {
        std::lock_guard lock(stateMutex_);
        ref = sender_.ref;
    }
    const auto it = calls_.find(ref);
    if (it == calls_.end() || it->second->closed) return;
    const std::shared_ptr<Call> call = it->second;
    GstPromise *pending = promise([this, call](GstPromise *reply) {
        if (call->closed || !promiseError(reply).empty()) return;
        const GstStructure *stats = gst_promise_get_reply(reply);
        if (stats == nullptr) return;
        struct Sum {
            std::uint64_t packets = 0;
            std::uint64_t bytes = 0;
        } sum;
        gst_structure_foreach(
            stats,
            [](GQuark, const GValue *value, gpointer data) -> gboolean {
                if (!GST_VALUE_HOLDS_STRUCTURE(value)) return TRUE;
                const GstStructure *entry = gst_value_get_structure(value);
                GstWebRTCStatsType type = GST_WEBRTC_STATS_CODEC;
                if (!gst_structure_get(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr) ||
                    type != GST_WEBRTC_STATS_OUTBOUND_RTP) {
                    return TRUE;
                }
                guint64 packets = 0, bytes = 0;
                gst_structure_get_uint64(entry, "packets-sent", &packets);
                gst_structure_get_uint64(entry, "bytes-sent", &bytes);
                static_cast<Sum *>(data)->packets += packets;
                static_cast<Sum *>(data)->bytes += bytes;
                return TRUE;
            },
            &sum);
        std::lock_guard lock(stateMutex_);
        if (sender_.ref != call->handle) return;
        if (sum.packets != sender_.packets) sender_.lastProgressMicros = g_get_monotonic_time();
        sender_.packets = sum.packets;
        sender_.bytes = sum.bytes;
        sender_.valid = true;
    });
    g_signal_emit_by_name(call->webrtc, "get-stats", nullptr, pending);
    gst_promise_unref(pending);
}

// ---- Capture ----

bool GstEngineCore::acquireSource(Call &call, std::string &error) {
    if (call.shared) {
        if (shared_->leases >= kMaxLeases) {
            error = "Every lease of the shared capture source is taken.";
            return false;
        }
        if (shared_->leases == 0 && !shared_->counters().running) {
            const std::uint64_t generation = ++sourceGenerations_;
            if (!shared_->start(generation, error)) return false;
            Transition t;
            t.kind = kTransitionCapture;
            t.state = kCaptureRunning;
            t.sourceGeneration = generation;
            emit(t);
        }
        ++shared_->leases;
        call.source = shared_.get();
    } else {
        const std::uint64_t ref = kOwnSourceRefBase + call.handle;
        call.ownSource =
            std::make_unique<CaptureSource>(ref, settings_, [this, ref](const CaptureBlock &block) {
                if (block.sequence % kLevelEveryBlocks == 0)
                    loop_.post([this, ref, block] { emitLevels(ref, block); });
            });
        if (!call.ownSource->start(++sourceGenerations_, error)) {
            call.ownSource.reset();
            return false;
        }
        call.source = call.ownSource.get();
    }
    return true;
}

void GstEngineCore::releaseSource(Call &call) {
    if (call.source == nullptr) return;
    call.source->removeFeed(call.feed);
    if (call.shared) {
        if (shared_->leases > 0) --shared_->leases;
        if (shared_->leases == 0) {
            const std::uint64_t generation = shared_->counters().generation;
            shared_->stop();
            Transition t;
            t.kind = kTransitionCapture;
            t.state = kCaptureStopped;
            t.sourceGeneration = generation;
            emit(t);
        }
    } else {
        call.ownSource->stop();
    }
}

void GstEngineCore::onSharedBlock(const CaptureBlock &block) {
    if (block.sequence % kLevelEveryBlocks != 0) return;
    loop_.post([this, block] { emitLevels(kSharedSourceRef, block); });
}

// A level per call the source feeds: the call handle is what the listener coalesces levels by.
void GstEngineCore::emitLevels(std::uint64_t sourceRef, const CaptureBlock &block) {
    for (const auto &[handle, call] : calls_) {
        if (call->closed || call->source == nullptr || call->source->ref() != sourceRef) continue;
        Transition t;
        t.kind = kTransitionCaptureLevel;
        t.state = call->muted ? 2 : 1;
        t.callHandle = handle;
        t.callGeneration = static_cast<std::uint64_t>(call->generation);
        t.sourceId = sourceRef;
        t.sourceGeneration = block.generation;
        t.levelMillionths = static_cast<std::uint64_t>(block.level * 1'000'000.0);
        t.sampleTimeMicros = static_cast<std::uint64_t>(block.sampleMicros);
        t.sampleSequence = block.sequence;
        t.sampleStartMicros = static_cast<std::uint64_t>(block.startMicros);
        emit(t);
    }
}

void GstEngineCore::readState(EngineState &state) {
    const CaptureCounters capture = shared_->counters();
    state.validFields = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6);
    if (capture.lastProgressMicros != 0) state.validFields |= 1u << 5;
    state.captureState = capture.failed ? 7 : capture.running ? 3 : 1;
    state.captureFidelity = 1;
    state.captureSourceRef = kSharedSourceRef;
    state.captureSourceGeneration = capture.generation;
    state.capturedSampleFrames = capture.frames;
    state.captureLastProgressMicros = capture.lastProgressMicros;
    state.captureSampleRateHz = kCaptureRateHz;
    state.captureChannelCount = kCaptureChannels;
    state.sharedCaptureLeaseCount = shared_->leases;
    std::lock_guard lock(stateMutex_);
    state.routeState = playingCalls_ > 0 ? 3 : 1;
    state.senderState = sender_.ref == 0 ? 1 : sender_.active ? 3 : 4;
    if (sender_.ref != 0) {
        // The sender of the call created last: the state record has room for one.
        state.validFields |= (1u << 10) | (1u << 11) | (1u << 18);
        state.senderRef = sender_.ref;
        state.senderGeneration = sender_.ref;
        state.encodingActive = sender_.active ? 1 : 0;
        if (sender_.valid) {
            state.validFields |= (1u << 16) | (1u << 17);
            state.packetsSent = sender_.packets;
            state.bytesSent = sender_.bytes;
        }
        if (sender_.lastProgressMicros != 0) {
            state.validFields |= 1u << 19;
            state.senderLastProgressMicros = sender_.lastProgressMicros;
        }
    }
}

// ---- Microphone ----

std::uint32_t GstEngineCore::startSession(std::unique_ptr<MicrophoneSession> &slot, bool recording,
                                          std::string &error) {
    auto session = std::make_unique<MicrophoneSession>();
    session->recording = recording;
    session->generation = ++microphoneGenerations_;
    std::string source;
    if (settings_.testToneHz) {
        source = "audiotestsrc is-live=true wave=sine volume=0.5 samplesperbuffer=960 freq=" +
                 std::to_string(*settings_.testToneHz);
    } else {
        source = std::string(captureDeviceElement()) + " name=device";
    }
    // A recording keeps the raw input (taken before the processing) and meters the processed
    // signal as the level test does, so the panel's meter moves while it records.
    const std::string line =
        source +
        " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,"
        "channels=1 ! identity name=input ! webrtcdsp name=dsp echo-cancel=false ! identity name=processed ! "
        "fakesink sync=false";
    GError *parseError = nullptr;
    GstElement *pipeline = gst_parse_launch(line.c_str(), &parseError);
    if (pipeline == nullptr || parseError != nullptr) {
        error = parseError != nullptr ? parseError->message : "microphone pipeline";
        if (parseError != nullptr) g_error_free(parseError);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return 7;
    }
    if (!settings_.testAudio() && !settings_.captureDevice.empty()) {
        GstElement *device = gst_bin_get_by_name(GST_BIN(pipeline), "device");
        g_object_set(device, "device", settings_.captureDevice.c_str(), nullptr);
        gst_object_unref(device);
    }
    MicrophoneSession *raw = session.get();
    const auto probe = [raw](const char *name, bool processed, GstElement *pipeline) {
        GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), name);
        GstPad *pad = gst_element_get_static_pad(element, "src");
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            processed ? +[](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
                auto *session = static_cast<MicrophoneSession *>(data);
                GstMapInfo map;
                GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    const double level = rmsLevel(reinterpret_cast<const std::int16_t *>(map.data), map.size / 2);
                    gst_buffer_unmap(buffer, &map);
                    std::lock_guard lock(session->mutex);
                    session->processedLevel = level;
                    session->sawProcessed = true;
                }
                return GST_PAD_PROBE_OK;
            }
                      : +[](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
                auto *session = static_cast<MicrophoneSession *>(data);
                GstMapInfo map;
                GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    const auto *samples = reinterpret_cast<const std::int16_t *>(map.data);
                    const std::size_t count = map.size / 2;
                    const double level = rmsLevel(samples, count);
                    std::lock_guard lock(session->mutex);
                    session->inputLevel = level;
                    session->sawInput = true;
                    if (session->recording) {
                        const std::size_t room = kRecordedFrames - std::min<std::size_t>(session->samples.size(), kRecordedFrames);
                        session->samples.insert(session->samples.end(), samples, samples + std::min(room, count));
                    }
                    gst_buffer_unmap(buffer, &map);
                }
                return GST_PAD_PROBE_OK;
            },
            raw, nullptr);
        gst_object_unref(pad);
        gst_object_unref(element);
    };
    probe("input", false, pipeline);
    probe("processed", true, pipeline);
    session->bus = gst_element_get_bus(pipeline);
    gst_bus_add_watch(
        session->bus,
        [](GstBus *, GstMessage *message, gpointer data) -> gboolean {
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
            auto *session = static_cast<MicrophoneSession *>(data);
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            std::lock_guard lock(session->mutex);
            session->failed = true;
            session->error = error != nullptr ? error->message : "capture failed";
            if (error != nullptr) g_error_free(error);
            return G_SOURCE_CONTINUE;
        },
        raw);
    session->pipeline = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = "The capture device could not be started.";
        slot = std::move(session);
        endSession(slot);
        return 7;
    }
    slot = std::move(session);
    return 0;
}

void GstEngineCore::endSession(std::unique_ptr<MicrophoneSession> &slot) {
    if (!slot) return;
    if (slot->pipeline != nullptr) {
        gst_element_set_state(slot->pipeline, GST_STATE_NULL);
        gst_bus_remove_watch(slot->bus);
        gst_object_unref(slot->bus);
        gst_object_unref(slot->pipeline);
    }
    slot.reset();
}

void GstEngineCore::fillTest(MicrophoneSession &session, MicrophoneTestReading &reading,
                             std::uint32_t state) {
    std::lock_guard lock(session.mutex);
    reading.generation = session.generation;
    reading.state = session.failed ? 4 : state == 2 && !session.sawProcessed ? 1 : state;
    reading.presentFlags = (session.sawInput ? 1u : 0u) | (session.sawProcessed ? 2u : 0u);
    reading.inputLevel = session.inputLevel;
    reading.processedLevel = session.processedLevel;
    reading.inputRateHz = kCaptureRateHz;
    reading.processedRateHz = kCaptureRateHz;
    reading.inputChannels = kCaptureChannels;
    reading.processedChannels = kCaptureChannels;
    reading.profile = profile();
    reading.error = session.error;
}

void GstEngineCore::fillRecording(MicrophoneSession &session, RecordingReading &reading) {
    std::lock_guard lock(session.mutex);
    const auto frames =
        static_cast<std::uint32_t>(std::min<std::size_t>(session.samples.size(), kRecordedFrames));
    reading.generation = session.generation;
    reading.durationMillis = frames / (kCaptureRateHz / 1000);
    // Recording once both levels flow, as the level test runs once the processed one does.
    reading.state = session.failed                             ? 4
                    : frames >= kRecordedFrames                ? 3
                    : session.sawInput && session.sawProcessed ? 2
                                                               : 1;
    reading.error = session.failed ? kRecordingCaptureFailed : 0;
    reading.rateHz = kCaptureRateHz;
    reading.channels = kCaptureChannels;
    reading.presentFlags = (session.sawInput ? 1u : 0u) | (session.sawProcessed ? 2u : 0u);
    reading.inputLevel = session.inputLevel;
    reading.processedLevel = session.processedLevel;
    reading.inputRateHz = kCaptureRateHz;
    reading.inputChannels = kCaptureChannels;
    reading.profile = profile();
}

std::uint32_t GstEngineCore::startMicrophoneTest(MicrophoneTestReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (test_) return 6;
    std::uint32_t status = 0;
    std::string error;
    loop_.invoke([&] { status = startSession(test_, false, error); });
    if (status != 0) {
        reading.state = 4;
        reading.error = error;
        reading.profile = profile();
        return status;
    }
    fillTest(*test_, reading, 1);
    return 0;
}

std::uint32_t GstEngineCore::microphoneTestSnapshot(std::uint64_t generation,
                                                    MicrophoneTestReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!test_ || test_->generation != generation) return 6;
    fillTest(*test_, reading, 2);
    return 0;
}

std::uint32_t GstEngineCore::stopMicrophoneTest(std::uint64_t generation, MicrophoneTestReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!test_ || test_->generation != generation) return 6;
    fillTest(*test_, reading, 3);
    reading.state = 3;
    loop_.invoke([&] { endSession(test_); });
    return 0;
}

std::uint32_t GstEngineCore::startRecording(RecordingReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (recording_) return 6;
    std::uint32_t status = 0;
    std::string error;
    loop_.invoke([&] { status = startSession(recording_, true, error); });
    if (status != 0) {
        reading.state = 4;
        reading.profile = profile();
        return status;
    }
    fillRecording(*recording_, reading);
    return 0;
}

std::uint32_t GstEngineCore::recordingSnapshot(std::uint64_t generation, RecordingReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!recording_ || recording_->generation != generation) return 6;
    fillRecording(*recording_, reading);
    return 0;
}

std::uint32_t GstEngineCore::finishRecording(std::uint64_t generation, RecordingReading &reading,
                                             FinishedRecording &recording) {
    std::lock_guard lock(microphoneMutex_);
    if (!recording_ || recording_->generation != generation) return 6;
    fillRecording(*recording_, reading);
    if (reading.state != 3) return reading.state == 4 ? 7 : 9;
    recording.rateHz = kCaptureRateHz;
    recording.channels = kCaptureChannels;
    std::lock_guard samples(recording_->mutex);
    recording.samples.assign(recording_->samples.begin(), recording_->samples.begin() + kRecordedFrames);
    return 0;
}

std::uint32_t GstEngineCore::discardRecording(std::uint64_t generation, RecordingReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!recording_ || recording_->generation != generation) return 6;
    fillRecording(*recording_, reading);
    reading.state = 5;
    loop_.invoke([&] { endSession(recording_); });
    return 0;
}

}  // namespace

std::unique_ptr<EngineCore> createGstEngineCore(std::shared_ptr<EngineCoreHost> host) {
    return std::make_unique<GstEngineCore>(std::move(host));
}

}  // namespace vexo_webrtc_native::core

namespace vexo_webrtc_native {

EngineCoreIdentity engineCoreIdentity() {
    // Transitions, the capture clock, sender statistics, mute, several calls, capture levels.
    return {core::kImplementation,
            (1u << 2) | (1u << 3) | (1u << 4) | (1u << 8) | (1u << 10) | (1u << 11) | (1u << 12)};
}

std::unique_ptr<EngineCore> createEngineCore(std::shared_ptr<EngineCoreHost> host) {
    return core::createGstEngineCore(std::move(host));
}

}  // namespace vexo_webrtc_native
