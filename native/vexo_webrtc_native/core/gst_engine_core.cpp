#include "native/vexo_webrtc_native/core/gst_engine_core.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "native/vexo_webrtc_native/core/capture_source.h"
#include "native/vexo_webrtc_native/core/dtls_fingerprint.h"
#include "native/vexo_webrtc_native/core/engine_loop.h"
#include "native/vexo_webrtc_native/core/engine_settings.h"
#include "native/vexo_webrtc_native/core/gst_call.h"
#include "native/vexo_webrtc_native/core/hand_over.h"
#include "native/vexo_webrtc_native/core/microphone_session.h"
#include "native/vexo_webrtc_native/core/os_support.h"
#include "native/vexo_webrtc_native/core/sdp_text.h"

namespace vexo_webrtc_native::core {
namespace {

using namespace abi::call_command;
using abi::kStatusFailure;
using abi::kStatusNotOffered;
using abi::kStatusNotReady;
using abi::kStatusOk;
using abi::kStatusRejected;
namespace completion = abi::call_completion;
namespace event = abi::event_record;

constexpr std::uint32_t kMaxLeases = 8;
constexpr std::uint64_t kSharedSourceRef = 1;
constexpr std::uint64_t kOwnSourceRefBase = 1000;
constexpr std::size_t kClosedCallsKept = 128;
// The sender's packet and byte counts come from webrtcbin's statistics, polled this often: at once a
// second a snapshot taken in a call's first second had none, and every later one lagged a second.
constexpr unsigned kStatsMillis = 200;
// The playback device's buffer and period for a call (GstAudioBaseSink, microseconds).
constexpr gint64 kPlayoutBufferMicros = 40000;
constexpr gint64 kPlayoutLatencyMicros = 10000;

using namespace abi::audio_state;

// Call handles and generations are unique in the process, so that two engines in one process
// never name each other's calls alike.
std::atomic<std::uint64_t> nextCallHandle{1};
std::atomic<std::int64_t> nextCallGeneration{1};

// The elements every call needs; a build without one of them cannot carry a call.
constexpr const char *kRequiredElements[] = {"webrtcbin",    "nicesrc",      "nicesink",      "dtlsdec",
                                             "srtpenc",      "opusenc",      "opusdec",       "rtpopuspay",
                                             "rtpopusdepay", "appsrc",       "appsink",       "volume",
                                             "valve",        "audioconvert", "audioresample", "queue"};

// The core's own reasons go to the engine's log (standard error): the completion record has no room
// for them, and the application sees only the failure.
void logReason(const std::string &what) {
    g_printerr("vexo_webrtc_native: %s\n", what.c_str());
}

void initGStreamer() {
    // Both made on first use, under the guard of a local static: the library may be loaded on one
    // thread and its first engine made on another.
    static std::once_flag gstInitOnce;
    static std::string gstInitError;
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

// The caps of one of webrtcbin's streams, for the log.
std::string padCaps(GstPad *pad) {
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    if (caps == nullptr) return "no caps";
    gchar *text = gst_caps_to_string(caps);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    gst_caps_unref(caps);
    return out;
}

// Whether a stream of webrtcbin's is the far end's Opus at the call's payload type.
bool isCallAudio(GstPad *pad, int opusPt) {
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    if (caps == nullptr) return false;
    bool audio = false;
    if (gst_caps_get_size(caps) == 1) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        const gchar *media = gst_structure_get_string(s, "media");
        const gchar *encoding = gst_structure_get_string(s, "encoding-name");
        gint payload = -1;
        audio = gst_structure_has_name(s, "application/x-rtp") && media != nullptr &&
                g_strcmp0(media, "audio") == 0 && encoding != nullptr &&
                g_ascii_strcasecmp(encoding, "OPUS") == 0 && gst_structure_get_int(s, "payload", &payload) &&
                payload == opusPt;
    }
    gst_caps_unref(caps);
    return audio;
}

using Done = std::function<void(const std::string &error)>;
using CallPtr = std::shared_ptr<GstCall>;

struct SenderCounters {
    std::uint64_t ref = 0;
    std::uint64_t packets = 0;
    std::uint64_t bytes = 0;
    std::int64_t lastProgressMicros = 0;
    bool active = false;
    bool valid = false;
};

// Writes a call's decoded audio to its file in test audio mode. Owned by the playout's appsink,
// which drops it (closing the file) once its streaming thread is gone.
struct PlayoutFile {
    std::FILE *file = nullptr;
    // Held by each write on the streaming thread and by the close: the appsink's thread is stopped
    // inside GStreamer, whose own ordering of the last write before the close is not ours to see.
    std::mutex mutex;
    static void drop(gpointer data) {
        auto *self = static_cast<PlayoutFile *>(data);
        {
            std::lock_guard lock(self->mutex);
            if (self->file != nullptr) std::fclose(self->file);
            self->file = nullptr;
        }
        delete self;
    }
};

class GstEngineCore final : public EngineCore {
public:
    explicit GstEngineCore(std::shared_ptr<EngineCoreHost> host)
        : host_(std::move(host)), settings_(readEngineSettings(std::getenv)) {
        initGStreamer();
        pinEngineModule();
        shared_ = std::make_unique<CaptureSource>(
            kSharedSourceRef, settings_, [this](const CaptureBlock &block) { onSharedBlock(block); });
        shared_->onFailure([this](const std::string &reason) { onCaptureFailed(*shared_, reason); });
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
        if (stopping_) return kStatusFailure;
        loop_.post([this, token, command] {
            if (!stopped_) execute(token, command);
        });
        return kStatusOk;
    }

    void abandon(CommandToken token) override {
        if (stopping_) return;
        loop_.post([this, token] {
            if (stopped_) return;
            for (auto &[handle, call] : calls_) {
                if (call->creatingToken != token) continue;
                // The caller was told the creation failed: nothing of the call may stay.
                closeCall(call);
                return;
            }
        });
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
            test_.reset();
            recording_.reset();
            stopped_ = true;
        });
        loop_.stop();
    }

private:
    // ---- Commands ----
    void execute(CommandToken token, const CallCommand &command);
    void createOffer(CommandToken token, const CallCommand &command);
    void createAnswer(CommandToken token, const CallCommand &command);
    void createReoffer(CommandToken token, const CallPtr &call, bool held);
    void answerRemoteOffer(CommandToken token, const CallPtr &call, const std::string &offer);
    void applyRemoteDescription(CommandToken token, const CallPtr &call, const std::string &answer);
    void applyReofferAnswer(CommandToken token, const CallPtr &call, const CallCommand &command);

    // The one place a completed exchange (or a restored state) lands: the negotiation settles,
    // a prepared re-offer is void, and the valves follow.
    void settleNegotiation(GstCall &call, bool held, std::optional<Direction> negotiated);

    void complete(CommandToken token, const GstCall &call, std::uint32_t kind,
                  SessionDescription description = {});
    void fail(CommandToken token, std::uint32_t resultCode = kStatusFailure) {
        if (stopped_) return;
        CallEvidence evidence;
        evidence.resultCode = resultCode;
        host_->complete(token, evidence);
    }
    // A creation that did not come about: its call goes, the caller hears the failure.
    void failCreation(CommandToken token, const CallPtr &call, const std::string &reason) {
        if (!reason.empty()) logReason(reason);
        closeCall(call);
        fail(token);
    }
    // By value: the caller's reference may be the table entry this erases.
    void closeCall(CallPtr call);

    // ---- webrtcbin ----
    CallPtr buildCall(CommandToken token, bool shared, int opusPt, std::string &error);
    void connectSignals(GstCall &call);
    void teardown(GstCall &call);
    GstPromise *promise(std::function<void(GstPromise *)> reply);
    void installLocal(const CallPtr &call, const std::string &sdp, GstWebRTCSDPType type, Done done);
    void installRemote(const CallPtr &call, const std::string &sdp, GstWebRTCSDPType type, Done done);
    // Answers a remote offer on the call's webrtcbin; `done` gets the answer as we send it and our
    // direction from it.
    void answer(const CallPtr &call, const std::string &offer,
                std::function<void(const std::string &error, const std::string &text, Direction ours)> done);
    // Installs a remote answer to our offer; `done` gets our direction from it.
    void takeAnswer(const CallPtr &call, const std::string &answer,
                    std::function<void(const std::string &error, Direction ours)> done);
    void applyGates(GstCall &call);
    void onPeerState(GstCall &call, std::uint32_t code);
    bool provePeer(GstCall &call);
    void watchDtls(GstCall &call);
    void onPadAdded(GstCall &call, GstPad *pad);
    // On a streaming thread: a stream of webrtcbin's that nobody plays, into a sink of its own.
    void drain(GstCall &call, GstPad *pad);
    // From a streaming thread: the call's playout failed; its peer connection fails for `reason`.
    void failPlayout(GstCall &call, const std::string &reason);
    // The call's pipeline stops and its peer connection fails, for `reason` (in the log).
    void failPeer(GstCall &call, const std::string &reason);
    void pollSenderStats();

    // ---- Capture ----
    void onSharedBlock(const CaptureBlock &block);
    void emitLevels(std::uint64_t sourceRef, const CaptureBlock &block);
    bool acquireSource(GstCall &call, std::string &error);
    // A microphone that dies mid-call: a failed capture with its reason, and the device's text in
    // the log.
    void onCaptureFailed(const CaptureSource &source, const std::string &reason);
    void releaseSource(GstCall &call);
    void emit(Transition transition) {
        if (stopped_) return;
        if (transition.timestampMicros == 0)
            transition.timestampMicros = static_cast<std::uint64_t>(g_get_monotonic_time());
        host_->emitTransition(transition);
    }

    std::shared_ptr<EngineCoreHost> host_;
    EngineSettings settings_;
    EngineLoop loop_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> stopped_{false};  // written on the engine thread; no host call after it

    // Engine thread only.
    std::unique_ptr<CaptureSource> shared_;
    std::map<std::uint64_t, CallPtr> calls_;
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
    if (command.kind == kCreateOffer) return createOffer(token, command);
    if (command.kind == kCreateAnswer) return createAnswer(token, command);
    const auto it = calls_.find(command.callHandle);
    if (it == calls_.end() || it->second->generation != command.callGeneration) {
        // A repeated close of a call already closed reports it closed again.
        const auto closed = closedCalls_.find(command.callHandle);
        if (command.kind == kClose && closed != closedCalls_.end() &&
            closed->second == command.callGeneration) {
            GstCall gone(loop_, command.callHandle, closed->second, false, 0);
            gone.closed = true;
            return complete(token, gone, kClose);
        }
        return fail(token, completion::kResultRejected);
    }
    const CallPtr call = it->second;
    switch (command.kind) {
        case kCreateReoffer:
            return createReoffer(token, call, command.held);
        case kAnswerRemoteOffer:
            return answerRemoteOffer(token, call, command.first.sdp);
        case kApplyRemoteDescription:
            return applyRemoteDescription(token, call, command.first.sdp);
        case kApplyReofferAnswer:
            return applyReofferAnswer(token, call, command);
        case kRestoreHeldDirection:
            // The confirmed state again: a re-offer that was refused or lost in glare was never
            // installed, so only the valves move; the negotiated direction stays what it was.
            settleNegotiation(*call, command.held, std::nullopt);
            return complete(token, *call, kRestoreHeldDirection);
        case kSetMuted:
            // Mute is the volume element: RTP keeps flowing, as a disabled browser track does.
            call->assertEngineThread();
            call->negotiation.setMuted(command.muted);
            applyGates(*call);
            return complete(token, *call, kSetMuted);
        case kClose:
            closeCall(call);
            return complete(token, *call, kClose);
        default:
            return fail(token, kStatusNotOffered);
    }
}

void GstEngineCore::closeCall(CallPtr call) {
    teardown(*call);
    if (calls_.erase(call->handle) == 0) return;
    closedCalls_[call->handle] = call->generation;
    closedOrder_.push_back(call->handle);
    if (closedOrder_.size() > kClosedCallsKept) {
        closedCalls_.erase(closedOrder_.front());
        closedOrder_.pop_front();
    }
}

void GstEngineCore::settleNegotiation(GstCall &call, bool held, std::optional<Direction> negotiated) {
    call.assertEngineThread();
    call.negotiation.settle(held, negotiated);
    call.preparedOffer.clear();
    applyGates(call);
}

void GstEngineCore::createOffer(CommandToken token, const CallCommand &command) {
    std::string error;
    auto call = buildCall(token, command.sharedAudioCapture, 111, error);
    if (!call) {
        logReason(error);
        return fail(token);
    }
    request(
        call->pipeline->webrtc(), "create-offer", promise([this, token, call](GstPromise *reply) {
            if (call->closed) return fail(token);
            const std::string failure = promiseError(reply);
            const std::string offer = failure.empty() ? promisedDescription(reply, "offer") : std::string();
            if (offer.empty()) return failCreation(token, call, "No offer was made: " + failure);
            installLocal(
                call, offer, GST_WEBRTC_SDP_TYPE_OFFER, [this, token, call](const std::string &refused) {
                    if (!refused.empty()) return failCreation(token, call, refused);
                    call->negotiation.localOfferOut(std::nullopt);
                    complete(token, *call, kCreateOffer, {abi::description::kTypeOffer, call->localText()});
                });
        }));
}

void GstEngineCore::createAnswer(CommandToken token, const CallCommand &command) {
    if (const std::string fault = carriageFault(command.first.sdp); !fault.empty()) {
        logReason(fault);
        return fail(token);
    }
    std::string error;
    // The sender pays the offer's Opus payload type, or webrtcbin makes a second transceiver.
    auto call = buildCall(token, command.sharedAudioCapture, opusPayloadType(command.first.sdp), error);
    if (!call) {
        logReason(error);
        return fail(token);
    }
    answer(call, command.first.sdp,
           [this, token, call](const std::string &failure, const std::string &text, Direction ours) {
               if (!failure.empty()) return failCreation(token, call, failure);
               settleNegotiation(*call, false, ours);
               complete(token, *call, kCreateAnswer, {abi::description::kTypeAnswer, text});
           });
}

void GstEngineCore::createReoffer(CommandToken token, const CallPtr &call, bool held) {
    // Prepared only: webrtcbin stays stable, so a refused hold or glare needs nothing undone.
    request(call->pipeline->webrtc(), "create-offer", promise([this, token, call, held](GstPromise *reply) {
                if (call->closed) return fail(token);
                std::string offer =
                    promiseError(reply).empty() ? promisedDescription(reply, "offer") : std::string();
                if (offer.empty()) return fail(token);
                if (!call->role.empty()) offer = withSetupRole(offer, call->role);
                offer = withRejectedSections(
                    withoutTrickle(withCandidates(withAudioDirection(offer, "sendrecv"), call->candidates)),
                    call->layout);
                call->assertEngineThread();
                call->preparedOffer = offer;
                call->negotiation.localOfferOut(held);
                applyGates(*call);
                complete(token, *call, kCreateReoffer, {abi::description::kTypeOffer, offer});
            }));
}

void GstEngineCore::answerRemoteOffer(CommandToken token, const CallPtr &call, const std::string &offer) {
    if (const std::string fault = carriageFault(offer); !fault.empty()) {
        logReason(fault);
        return fail(token);
    }
    answer(call, offer,
           [this, token, call](const std::string &failure, const std::string &text, Direction ours) {
               if (!failure.empty()) {
                   logReason(failure);
                   return fail(token);
               }
               // The far end's offer sets the media now and a re-offer of ours that was out is void; our
               // own hold stays, and the application keeps answering it.
               settleNegotiation(*call, call->negotiation.held(), ours);
               complete(token, *call, kAnswerRemoteOffer, {abi::description::kTypeAnswer, text});
           });
}

void GstEngineCore::applyRemoteDescription(CommandToken token, const CallPtr &call,
                                           const std::string &answerText) {
    auto take = [this, token, call, answerText] {
        takeAnswer(call, answerText, [this, token, call](const std::string &failure, Direction ours) {
            if (!failure.empty()) {
                logReason(failure);
                return fail(token);
            }
            const auto pending = call->negotiation.pendingHeld();
            settleNegotiation(*call, pending.value_or(call->negotiation.held()), ours);
            complete(token, *call, kApplyRemoteDescription);
        });
    };
    if (call->preparedOffer.empty()) return take();
    // The answer belongs to a prepared re-offer: install that first.
    installLocal(call, withAudioDirection(call->preparedOffer, "sendrecv"), GST_WEBRTC_SDP_TYPE_OFFER,
                 [this, token, take](const std::string &failure) {
                     if (!failure.empty()) {
                         logReason(failure);
                         return fail(token);
                     }
                     take();
                 });
}

void GstEngineCore::applyReofferAnswer(CommandToken token, const CallPtr &call, const CallCommand &command) {
    const bool held = command.held;
    const std::string answerText = command.first.sdp;
    installLocal(call, withAudioDirection(command.second.sdp, "sendrecv"), GST_WEBRTC_SDP_TYPE_OFFER,
                 [this, token, call, held, answerText](const std::string &failure) {
                     if (!failure.empty()) {
                         logReason(failure);
                         return fail(token);
                     }
                     takeAnswer(call, answerText,
                                [this, token, call, held](const std::string &refused, Direction ours) {
                                    if (!refused.empty()) {
                                        logReason(refused);
                                        return fail(token);
                                    }
                                    settleNegotiation(*call, held, ours);
                                    complete(token, *call, kApplyReofferAnswer);
                                });
                 });
}

void GstEngineCore::complete(CommandToken token, const GstCall &call, std::uint32_t kind,
                             SessionDescription description) {
    if (stopped_) return;
    CallEvidence evidence = call.evidence(kind);
    evidence.description = std::move(description);
    host_->complete(token, std::move(evidence));
}

// ---- webrtcbin ----

GstPromise *GstEngineCore::promise(std::function<void(GstPromise *)> reply) {
    struct Hop {
        GstEngineCore *core;
        std::function<void(GstPromise *)> reply;
    };
    auto *hop = new Hop{this, std::move(reply)};
    // webrtcbin answers on a thread of its own, after its queue (which the sanitizer cannot see)
    // has taken the promise from ours.
    handOverRelease(hop);
    return gst_promise_new_with_change_func(
        [](GstPromise *answered, gpointer data) {
            handOverAcquire(data);
            auto *hop = static_cast<Hop *>(data);
            std::shared_ptr<GstPromise> held(gst_promise_ref(answered), gst_promise_unref);
            auto reply = hop->reply;
            GstEngineCore *core = hop->core;
            core->loop_.post([core, reply, held] {
                if (!core->stopped_) reply(held.get());
            });
        },
        hop, [](gpointer data) { delete static_cast<Hop *>(data); });
}

CallPtr GstEngineCore::buildCall(CommandToken token, bool shared, int opusPt, std::string &error) {
    auto pipeline = CallPipeline::build(opusPt, settings_, error);
    if (!pipeline) return nullptr;
    auto call = std::make_shared<GstCall>(loop_, nextCallHandle++, nextCallGeneration++, shared, opusPt);
    call->self = call;
    call->creatingToken = token;
    call->pipeline = std::move(pipeline);
    connectSignals(*call);
    if (!acquireSource(*call, error)) {
        gst_element_set_state(call->pipeline->pipeline(), GST_STATE_NULL);
        call->streamingStopped();
        call->pipeline.reset();
        return nullptr;
    }
    // Nobody else reads the pipeline's bus: its messages are taken here, or they would pile up for
    // the whole call. The capture feeds the call only once the pipeline plays: the appsrc stamps
    // each block with the pipeline's running time, which a pipeline not yet playing lacks, and a
    // sender started on such stamps was seen to stay silent for the whole call.
    call->pipeline->watchBus(
        [](GstBus *, GstMessage *message, gpointer data) -> gboolean {
            auto *call = static_cast<GstCall *>(data);
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STATE_CHANGED ||
                GST_MESSAGE_SRC(message) != GST_OBJECT(call->pipeline->pipeline()) || call->fed ||
                call->closed) {
                return G_SOURCE_CONTINUE;
            }
            GstState now = GST_STATE_NULL;
            gst_message_parse_state_changed(message, nullptr, &now, nullptr);
            if (now == GST_STATE_PLAYING) {
                call->fed = true;
                call->source->addFeed(call->pipeline->feed());
            }
            return G_SOURCE_CONTINUE;
        },
        call.get());
    calls_[call->handle] = call;
    applyGates(*call);
    {
        std::lock_guard lock(stateMutex_);
        ++liveCalls_;
        sender_.ref = call->handle;
    }
    call->publish();
    if (gst_element_set_state(call->pipeline->pipeline(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = "The call pipeline could not be started.";
        closeCall(call);
        return nullptr;
    }
    return call;
}

// webrtcbin's signals come on its own threads: each posts to the engine loop, or (the playout)
// links at once and marks an atomic.
void GstEngineCore::connectSignals(GstCall &call) {
    GstElement *webrtc = call.pipeline->webrtc();
    g_object_set_data(G_OBJECT(webrtc), "core", this);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(+[](GstElement *webrtc, GstPad *pad, gpointer data) {
                         if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
                         auto *call = static_cast<GstCall *>(data);
                         call->streamingEntered();
                         std::lock_guard lock(call->streaming);
                         core->onPadAdded(*call, pad);
                     }),
                     &call);
    g_signal_connect(webrtc, "on-ice-candidate",
                     G_CALLBACK(+[](GstElement *webrtc, guint, gchar *candidate, gpointer data) {
                         if (candidate == nullptr || candidate[0] == '\0') return;
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
                         std::weak_ptr<GstCall> weak = static_cast<GstCall *>(data)->streamingSelf();
                         const std::string line = std::string("a=") + candidate + "\r\n";
                         core->loop_.post([weak, line] {
                             if (auto call = weak.lock()) {
                                 if (!call->gathered) call->candidates += line;
                             }
                         });
                     }),
                     &call);
    g_signal_connect(webrtc, "notify::ice-gathering-state",
                     G_CALLBACK(+[](GstElement *webrtc, GParamSpec *, gpointer data) {
                         GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
                         g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
                         if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
                         auto *core =
                             static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
                         std::weak_ptr<GstCall> weak = static_cast<GstCall *>(data)->streamingSelf();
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
                     &call);
    g_signal_connect(
        webrtc, "notify::connection-state", G_CALLBACK(+[](GstElement *webrtc, GParamSpec *, gpointer data) {
            GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
            g_object_get(webrtc, "connection-state", &state, nullptr);
            auto *core = static_cast<GstEngineCore *>(g_object_get_data(G_OBJECT(webrtc), "core"));
            std::weak_ptr<GstCall> weak = static_cast<GstCall *>(data)->streamingSelf();
            const auto code = static_cast<std::uint32_t>(state) + 1;
            core->loop_.post([core, weak, code] {
                if (auto call = weak.lock()) core->onPeerState(*call, code);
            });
        }),
        &call);
}

// DTLS has completed; whether it authenticated the far end is ours to check (RFC 5763 section 5):
// webrtcbin accepts any certificate, whatever the remote description's fingerprint says. Until the
// check has passed, our sender's valve and the playout's stay closed. False when it failed: the
// call's pipeline stops and the peer connection is failed.
bool GstEngineCore::provePeer(GstCall &call) {
    call.assertEngineThread();
    if (call.closed || call.peerVerified) return !call.closed;
    if (call.peerState == completion::kPeerConnectionFailed) return false;
    if (const std::string fault = remoteCertificateFault(call.pipeline->webrtc()); !fault.empty()) {
        failPeer(call, fault);
        return false;
    }
    call.openToPeer();
    return true;
}

// The DTLS transport says connected before webrtcbin's peer connection does (which waits for its
// own thread): the check runs from the first, so the first audio does not wait for the second.
void GstEngineCore::watchDtls(GstCall &call) {
    call.assertEngineThread();
    if (call.closed || call.dtlsWatched) return;
    // The far end's description is in: the encoder may run ahead of the proof.
    if (!call.remoteKnown) {
        call.remoteKnown = true;
        applyGates(call);
    }
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_signal_emit_by_name(call.pipeline->webrtc(), "get-transceiver", 0, &transceiver);
    if (transceiver == nullptr) return;
    GstWebRTCRTPReceiver *receiver = nullptr;
    g_object_get(transceiver, "receiver", &receiver, nullptr);
    gst_object_unref(transceiver);
    if (receiver == nullptr) return;
    GstWebRTCDTLSTransport *dtls = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(receiver), "transport") != nullptr)
        g_object_get(receiver, "transport", &dtls, nullptr);
    gst_object_unref(receiver);
    if (dtls == nullptr) return;
    call.dtlsWatched = true;
    g_object_set_data(G_OBJECT(dtls), "core", this);
    call.pipeline->holdTransport(
        GST_OBJECT(dtls),
        g_signal_connect(dtls, "notify::state", G_CALLBACK(+[](GObject *dtls, GParamSpec *, gpointer data) {
                             GstWebRTCDTLSTransportState state = GST_WEBRTC_DTLS_TRANSPORT_STATE_NEW;
                             g_object_get(dtls, "state", &state, nullptr);
                             if (state != GST_WEBRTC_DTLS_TRANSPORT_STATE_CONNECTED) return;
                             auto *core = static_cast<GstEngineCore *>(g_object_get_data(dtls, "core"));
                             std::weak_ptr<GstCall> weak = static_cast<GstCall *>(data)->streamingSelf();
                             core->loop_.post([core, weak] {
                                 if (auto call = weak.lock()) core->provePeer(*call);
                             });
                         }),
                         &call));
}

void GstEngineCore::onPeerState(GstCall &call, std::uint32_t code) {
    call.assertEngineThread();
    if (call.closed || call.peerState == code || call.peerState == completion::kPeerConnectionFailed) return;
    if (code == completion::kPeerConnectionConnected && !provePeer(call)) return;
    call.peerState = code;
    Transition t;
    t.kind = event::kKindPeerConnection;
    t.state = code;
    t.callHandle = call.handle;
    t.callGeneration = static_cast<std::uint64_t>(call.generation);
    emit(t);
}

void GstEngineCore::teardown(GstCall &call) {
    if (call.closed) return;
    call.closed = true;
    call.negotiation.close();
    call.onGathered = nullptr;
    if (!call.pipeline) return;
    releaseSource(call);
    // The streaming threads stop while the call still holds its pipeline: resetting the owner first
    // would leave a pad-added on one of them reading an empty pointer until the state change to NULL
    // has joined them.
    gst_element_set_state(call.pipeline->pipeline(), GST_STATE_NULL);
    call.streamingStopped();
    call.pipeline.reset();
    std::lock_guard lock(stateMutex_);
    if (liveCalls_ > 0) --liveCalls_;
    if (call.playoutCounted && playingCalls_ > 0) --playingCalls_;
    if (sender_.ref == call.handle) sender_ = SenderCounters{};
}

void GstEngineCore::installLocal(const CallPtr &call, const std::string &sdp, GstWebRTCSDPType type,
                                 Done done) {
    // A re-offer of ours as sent carries the far end's rejected sections, which webrtcbin never saw.
    const std::string audio = carriedAudioOnly(sdp);
    const std::string text = call->role.empty() ? audio : withSetupRole(audio, call->role);
    GstWebRTCSessionDescription *description = parseDescription(text, type);
    if (description == nullptr) return done("The local description does not parse.");
    GstPromise *pending = promise([call, done](GstPromise *reply) {
        if (call->closed) return;
        if (const std::string error = promiseError(reply); !error.empty()) return done(error);
        // The first description gathers; every text after it carries that gathering's candidates.
        if (call->gathered) return done("");
        call->onGathered = [done] { done(""); };
    });
    g_signal_emit_by_name(call->pipeline->webrtc(), "set-local-description", description, pending);
    gst_promise_unref(pending);
    gst_webrtc_session_description_free(description);
}

void GstEngineCore::installRemote(const CallPtr &call, const std::string &sdp, GstWebRTCSDPType type,
                                  Done done) {
    // webrtcbin cannot renegotiate a direction: it only ever sees sendrecv. Nor does it see the
    // sections we do not carry: it would answer them accepted and give us their streams.
    GstWebRTCSessionDescription *description =
        parseDescription(withAudioDirection(carriedAudioOnly(sdp), "sendrecv"), type);
    if (description == nullptr) return done("The remote description does not parse.");
    GstPromise *pending = promise([call, done](GstPromise *reply) {
        if (call->closed) return;
        done(promiseError(reply));
    });
    g_signal_emit_by_name(call->pipeline->webrtc(), "set-remote-description", description, pending);
    gst_promise_unref(pending);
    gst_webrtc_session_description_free(description);
}

void GstEngineCore::answer(const CallPtr &call, const std::string &offer,
                           std::function<void(const std::string &, const std::string &, Direction)> done) {
    const std::string direction = answerDirectionFor(audioDirection(offer));
    // Every section of the offer but its audio is answered rejected in its place.
    MediaLayout layout = mediaLayout(offer);
    call->assertEngineThread();
    call->negotiation.remoteOfferIn();
    installRemote(call, offer, GST_WEBRTC_SDP_TYPE_OFFER,
                  [this, call, direction, layout, done](const std::string &error) {
                      if (!error.empty()) return done(error, "", Direction::sendrecv);
                      request(call->pipeline->webrtc(), "create-answer",
                              promise([this, call, direction, layout, done](GstPromise *reply) {
                                  if (call->closed) return;
                                  const std::string made = promiseError(reply).empty()
                                                               ? promisedDescription(reply, "answer")
                                                               : std::string();
                                  if (made.empty())
                                      return done("No answer was made.", "", Direction::sendrecv);
                                  installLocal(
                                      call, made, GST_WEBRTC_SDP_TYPE_ANSWER,
                                      [this, call, direction, layout, done](const std::string &failure) {
                                          if (!failure.empty()) return done(failure, "", Direction::sendrecv);
                                          watchDtls(*call);
                                          std::string text = call->localText();
                                          if (call->role.empty()) call->role = setupRole(text);
                                          call->layout = layout;
                                          done("",
                                               call->ownAnswer(withRejectedSections(
                                                   withAudioDirection(text, direction), layout)),
                                               parseDirection(direction));
                                      });
                              }));
                  });
}

void GstEngineCore::takeAnswer(const CallPtr &call, const std::string &answerText,
                               std::function<void(const std::string &, Direction)> done) {
    installRemote(call, answerText, GST_WEBRTC_SDP_TYPE_ANSWER,
                  [this, call, answerText, done](const std::string &error) {
                      if (!error.empty()) return done(error, Direction::sendrecv);
                      if (call->role.empty()) call->role = roleAgainst(setupRole(answerText));
                      watchDtls(*call);
                      done("", parseDirection(mirroredDirection(audioDirection(answerText))));
                  });
}

void GstEngineCore::applyGates(GstCall &call) {
    if (!call.applyValves()) {
        std::lock_guard lock(stateMutex_);
        if (sender_.ref == call.handle) sender_.active = call.senderActive;
        return;
    }
    {
        std::lock_guard lock(stateMutex_);
        if (sender_.ref == call.handle) sender_.active = call.senderActive;
    }
    Transition t;
    t.kind = event::kKindSender;
    t.state = call.senderActive ? kSenderActive : kSenderInactive;
    t.callHandle = call.handle;
    t.callGeneration = static_cast<std::uint64_t>(call.generation);
    t.senderGeneration = static_cast<std::uint64_t>(call.generation);
    emit(t);
}

// On a streaming thread: the far end's audio is linked to the playout at once, or it is lost. Only
// the call's Opus at its payload type is played, and only its first stream; anything else webrtcbin
// hands us is drained into a sink of its own, where it blocks nothing. Only GStreamer (whose calls
// are thread-safe), the call's constant fields and its atomic are touched here; the engine's count,
// and a playout that could not be linked, follow on the engine thread.
void GstEngineCore::onPadAdded(GstCall &call, GstPad *pad) {
    const std::string caps = padCaps(pad);
    if (!isCallAudio(pad, call.opusPt)) {
        logReason("A stream of the far end that is not the call's audio is dropped: " + caps);
        return drain(call, pad);
    }
    if (call.playoutLinked.exchange(true)) {
        logReason("A second audio stream of the far end is dropped: " + caps);
        return drain(call, pad);
    }
    // A call's voice is one channel, as our capture and the Opus default (stereo=0) say: decoded as
    // such, not as two channels mixed down to one after the decoder.
    std::string line =
        "valve name=listen drop=true ! queue ! rtpopusdepay ! opusdec ! audio/x-raw,channels=1 ! "
        "audioconvert ! audioresample ! ";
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
        const std::string reason = error != nullptr ? error->message : "no playout element";
        if (error != nullptr) g_error_free(error);
        if (bin != nullptr) gst_object_unref(bin);
        return failPlayout(call, "The playout could not be made: " + reason);
    }
    if (GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), "playout")) {
        if (measured) {
            const std::string path =
                settings_.testPlayoutDirectory + "/call-" + std::to_string(call.handle) + ".s16";
            auto *file = new PlayoutFile;
            file->file = std::fopen(path.c_str(), "ab");
            // The appsink's own streaming thread writes it, after GStreamer has started that thread.
            handOverRelease(file);
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = [](GstAppSink *appsink, gpointer data) -> GstFlowReturn {
                handOverAcquire(data);
                auto *out = static_cast<PlayoutFile *>(data);
                GstSample *sample = gst_app_sink_pull_sample(appsink);
                if (sample == nullptr) return GST_FLOW_OK;
                std::lock_guard lock(out->mutex);
                GstMapInfo map;
                GstBuffer *buffer = gst_sample_get_buffer(sample);
                if (out->file != nullptr && buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    std::fwrite(map.data, 1, map.size, out->file);
                    std::fflush(out->file);
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(sample);
                return GST_FLOW_OK;
            };
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, file, PlayoutFile::drop);
        } else {
            if (!settings_.playoutDevice.empty())
                g_object_set(sink, "device", settings_.playoutDevice.c_str(), nullptr);
            // A voice call's playback buffer, not a music player's: the sink's default (200 ms)
            // is what the operator heard late. The jitter buffer before it absorbs the network.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "buffer-time") != nullptr) {
                g_object_set(sink, "buffer-time", kPlayoutBufferMicros, "latency-time", kPlayoutLatencyMicros,
                             nullptr);
            }
        }
        gst_object_unref(sink);
    }
    gst_bin_add(GST_BIN(call.pipeline->pipeline()), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    const GstPadLinkReturn linked = gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    if (linked != GST_PAD_LINK_OK) {
        return failPlayout(call, std::string("The far end's audio could not be linked to the playout (") +
                                     gst_pad_link_get_name(linked) + "): " + caps);
    }
    if (call.peerVerified) {
        if (GstElement *listen = gst_bin_get_by_name(GST_BIN(bin), "listen")) {
            g_object_set(listen, "drop", FALSE, nullptr);
            gst_object_unref(listen);
        }
    }
    loop_.post([this, weak = call.self] {
        auto linked = weak.lock();
        if (!linked || linked->closed) return;
        linked->playoutCounted = true;
        std::lock_guard lock(stateMutex_);
        ++playingCalls_;
    });
}

void GstEngineCore::drain(GstCall &call, GstPad *pad) {
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (sink == nullptr) return;
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(call.pipeline->pipeline()), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

void GstEngineCore::failPlayout(GstCall &call, const std::string &reason) {
    loop_.post([this, weak = call.self, reason] {
        if (auto failed = weak.lock()) failPeer(*failed, reason);
    });
}

void GstEngineCore::failPeer(GstCall &call, const std::string &reason) {
    call.assertEngineThread();
    if (call.closed) return;
    logReason(reason);
    gst_element_set_state(call.pipeline->pipeline(), GST_STATE_NULL);
    onPeerState(call, completion::kPeerConnectionFailed);
}

void GstEngineCore::pollSenderStats() {
    std::uint64_t ref = 0;
    {
        std::lock_guard lock(stateMutex_);
        ref = sender_.ref;
    }
    const auto it = calls_.find(ref);
    if (it == calls_.end() || it->second->closed || !it->second->pipeline) return;
    const GstCall &call = *it->second;
    CallPipeline::SenderCounts counts;
    if (!call.pipeline->senderCounts(counts)) return;
    std::lock_guard lock(stateMutex_);
    if (sender_.ref != call.handle) return;
    if (counts.packets != sender_.packets) sender_.lastProgressMicros = g_get_monotonic_time();
    sender_.packets = counts.packets;
    sender_.bytes = counts.bytes;
    sender_.valid = true;
}

// ---- Capture ----

bool GstEngineCore::acquireSource(GstCall &call, std::string &error) {
    if (call.shared) {
        if (shared_->leases >= kMaxLeases) {
            error = "Every lease of the shared capture source is taken.";
            return false;
        }
        if (shared_->leases == 0 && !shared_->counters().running) {
            const std::uint64_t generation = ++sourceGenerations_;
            if (!shared_->start(generation, error)) return false;
            Transition t;
            t.kind = event::kKindCapture;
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
                if (block.levelDue) loop_.post([this, ref, block] { emitLevels(ref, block); });
            });
        CaptureSource *own = call.ownSource.get();
        own->onFailure([this, own](const std::string &reason) { onCaptureFailed(*own, reason); });
        if (!call.ownSource->start(++sourceGenerations_, error)) {
            call.ownSource.reset();
            return false;
        }
        call.source = call.ownSource.get();
    }
    return true;
}

void GstEngineCore::releaseSource(GstCall &call) {
    if (call.source == nullptr) return;
    call.source->removeFeed(call.pipeline->feed());
    if (call.shared) {
        if (shared_->leases > 0) --shared_->leases;
        if (shared_->leases == 0) {
            const std::uint64_t generation = shared_->counters().generation;
            shared_->stop();
            Transition t;
            t.kind = event::kKindCapture;
            t.state = kCaptureStopped;
            t.sourceGeneration = generation;
            emit(t);
        }
    } else {
        call.ownSource->stop();
    }
}

void GstEngineCore::onCaptureFailed(const CaptureSource &source, const std::string &reason) {
    logReason("capture failed: " + reason);
    Transition t;
    t.kind = event::kKindCapture;
    t.state = kCaptureFailed;
    t.unavailableReason = kReasonNativeFailure;
    t.sourceId = source.ref();
    t.sourceGeneration = source.counters().generation;
    emit(t);
}

void GstEngineCore::onSharedBlock(const CaptureBlock &block) {
    if (!block.levelDue) return;
    loop_.post([this, block] { emitLevels(kSharedSourceRef, block); });
}

// A level per call the source feeds: the call handle is what the listener coalesces levels by.
void GstEngineCore::emitLevels(std::uint64_t sourceRef, const CaptureBlock &block) {
    for (const auto &[handle, call] : calls_) {
        if (call->closed || call->source == nullptr || call->source->ref() != sourceRef) continue;
        Transition t;
        t.kind = event::kKindCaptureLevel;
        t.state = call->negotiation.muted() ? kLevelSuppressed : kLevelMeasured;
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
    using namespace abi::state_record;
    const CaptureCounters capture = shared_->counters();
    state.validFields = kValidCaptureSourceRef | kValidCaptureSourceGeneration | kValidCapturedSampleFrames |
                        kValidCaptureSampleRate | kValidCaptureChannelCount | kValidSharedCaptureLeaseCount;
    if (capture.lastProgressMicros != 0) state.validFields |= kValidCaptureLastProgress;
    state.captureState = capture.failed ? kCaptureFailed : capture.running ? kCaptureRunning : kCaptureIdle;
    if (capture.failed) state.captureUnavailableReason = kReasonNativeFailure;
    state.captureFidelity = kFidelityNativeExact;
    state.captureSourceRef = kSharedSourceRef;
    state.captureSourceGeneration = capture.generation;
    state.capturedSampleFrames = capture.frames;
    state.captureLastProgressMicros = capture.lastProgressMicros;
    state.captureSampleRateHz = kCaptureRateHz;
    state.captureChannelCount = kCaptureChannels;
    state.sharedCaptureLeaseCount = shared_->leases;
    std::lock_guard lock(stateMutex_);
    state.routeState = playingCalls_ > 0 ? kRouteActive : kRouteIdle;
    state.senderState = sender_.ref == 0 ? kSenderUnbound : sender_.active ? kSenderActive : kSenderInactive;
    if (sender_.ref != 0) {
        // The sender of the call created last: the state record has room for one.
        state.validFields |= kValidSenderRef | kValidSenderGeneration | kValidEncodingActive;
        state.senderRef = sender_.ref;
        state.senderGeneration = sender_.ref;
        state.encodingActive = sender_.active ? 1 : 0;
        if (sender_.valid) {
            state.validFields |= kValidPacketsSent | kValidBytesSent;
            state.packetsSent = sender_.packets;
            state.bytesSent = sender_.bytes;
        }
        if (sender_.lastProgressMicros != 0) {
            state.validFields |= kValidSenderLastProgress;
            state.senderLastProgressMicros = sender_.lastProgressMicros;
        }
    }
}

// ---- Microphone ----

std::uint32_t GstEngineCore::startMicrophoneTest(MicrophoneTestReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (test_) return kStatusRejected;
    std::string error;
    const std::uint64_t generation = ++microphoneGenerations_;
    loop_.invoke([&] { test_ = MicrophoneSession::start(settings_, false, generation, error); });
    if (!test_) {
        logReason(error);
        reading.state = kMicrophoneStateFailed;
        reading.error = error;
        reading.profile = settings_.testAudio() ? "tone webrtcdsp" : "device webrtcdsp";
        return kStatusFailure;
    }
    test_->fillTest(reading, abi::microphone_test_record::kStateStarting);
    return kStatusOk;
}

std::uint32_t GstEngineCore::microphoneTestSnapshot(std::uint64_t generation,
                                                    MicrophoneTestReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!test_ || test_->generation() != generation) return kStatusRejected;
    test_->fillTest(reading, abi::microphone_test_record::kStateRunning);
    return kStatusOk;
}

std::uint32_t GstEngineCore::stopMicrophoneTest(std::uint64_t generation, MicrophoneTestReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!test_ || test_->generation() != generation) return kStatusRejected;
    test_->fillTest(reading, abi::microphone_test_record::kStateStopped);
    reading.state = abi::microphone_test_record::kStateStopped;
    loop_.invoke([&] { test_.reset(); });
    return kStatusOk;
}

std::uint32_t GstEngineCore::startRecording(RecordingReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (recording_) {
        // A recording that has its five seconds holds the microphone for nothing: a new start
        // takes its place. One still recording is busy.
        RecordingReading previous;
        recording_->fillRecording(previous);
        if (previous.state != abi::microphone_recording_record::kStateReady) return kStatusRejected;
        loop_.invoke([&] { recording_.reset(); });
    }
    std::string error;
    const std::uint64_t generation = ++microphoneGenerations_;
    // Five seconds recorded, the microphone goes at once; the samples wait for their fetch.
    const auto onFull = [this, generation] {
        loop_.post([this, generation] {
            if (recording_ && recording_->generation() == generation) recording_->release();
        });
    };
    loop_.invoke([&] { recording_ = MicrophoneSession::start(settings_, true, generation, error, onFull); });
    if (!recording_) {
        logReason(error);
        reading.state = kMicrophoneStateFailed;
        reading.profile = settings_.testAudio() ? "tone webrtcdsp" : "device webrtcdsp";
        return kStatusFailure;
    }
    recording_->fillRecording(reading);
    return kStatusOk;
}

std::uint32_t GstEngineCore::recordingSnapshot(std::uint64_t generation, RecordingReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!recording_ || recording_->generation() != generation) return kStatusRejected;
    recording_->fillRecording(reading);
    return kStatusOk;
}

std::uint32_t GstEngineCore::finishRecording(std::uint64_t generation, RecordingReading &reading,
                                             FinishedRecording &recording) {
    std::lock_guard lock(microphoneMutex_);
    if (!recording_ || recording_->generation() != generation) return kStatusRejected;
    recording_->fillRecording(reading);
    if (reading.state != abi::microphone_recording_record::kStateReady)
        return reading.state == kMicrophoneStateFailed ? kStatusFailure : kStatusNotReady;
    recording.rateHz = kCaptureRateHz;
    recording.channels = kCaptureChannels;
    recording.samples = recording_->recorded();
    return kStatusOk;
}

std::uint32_t GstEngineCore::discardRecording(std::uint64_t generation, RecordingReading &reading) {
    std::lock_guard lock(microphoneMutex_);
    if (!recording_ || recording_->generation() != generation) return kStatusRejected;
    recording_->fillRecording(reading);
    reading.state = abi::microphone_recording_record::kStateStopped;
    loop_.invoke([&] { recording_.reset(); });
    return kStatusOk;
}

}  // namespace

std::unique_ptr<EngineCore> createGstEngineCore(std::shared_ptr<EngineCoreHost> host) {
    try {
        return std::make_unique<GstEngineCore>(std::move(host));
    } catch (const std::exception &error) {
        // A refused setting (a malformed ICE address, say) or a missing element: the caller sees
        // only that no engine was made.
        logReason(std::string("no engine: ") + error.what());
        throw;
    }
}

}  // namespace vexo_webrtc_native::core

namespace vexo_webrtc_native {

EngineCoreIdentity engineCoreIdentity() {
    using namespace abi::build_record;
    return {core::kImplementation, kCapabilityAudioTransitions | kCapabilityNativeCaptureClock |
                                       kCapabilityNativeSenderStats | kCapabilityMute | kCapabilityMultiCall |
                                       kCapabilityNativeCaptureLevel};
}

std::unique_ptr<EngineCore> createEngineCore(std::shared_ptr<EngineCoreHost> host) {
    return core::createGstEngineCore(std::move(host));
}

}  // namespace vexo_webrtc_native
