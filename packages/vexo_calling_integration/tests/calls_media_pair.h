#pragma once

// Two softphones, alice and bob, as the program builds them, for tests and benchmarks of calls with
// their media. Each side has its own engine host with the shipped audio plugin registered through
// its export (the plugin finds the shipped engine library beside itself), its own calling runtime
// with its SIP worker thread, and a calling client with the call sounds as its ringer; both register
// at one Kamailio. Everything runs on the Qt loop of the calling thread; every wait is bounded and
// runs that loop. A step that does not come to pass throws std::runtime_error with both sides'
// state.
//
//     CallsMediaPair pair(kamailio, /*secure=*/false);
//     pair.bringUp();                                   // test-audio engines, both registered
//     const auto [aliceCall, bobCall] = pair.activeCall();
//     pair.valueOf(pair.alice.client->hangup(aliceCall));
//
// The engines read their settings from the environment when the plugin creates them: in test-audio
// mode alice's microphone is a 1000 Hz tone and bob's a 700 Hz one, and each call's playout goes to
// a file under the side's folder; with devices, each engine uses the side's microphone and speaker
// of the private PulseAudio.

#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/kamailio/kamailio_server.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/media/sdp/sdp_direction.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_calling_integration/vexo_calling_client_with_audio_signals.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar);

namespace vexo::testing {

using namespace std::chrono_literals;

inline bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    QDeadlineTimer deadline(bound);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

inline QString audioDirection(const QString &sdp) {
    return sdpAudioDirection(sdp);
}

// What one side's media engine published, per call, in order.
struct MediaLog {
    struct State {
        CallId callId;
        RtcMediaState state;
    };
    std::vector<State> states;
    std::vector<RtcMicrophoneLevelChangedEvent> levels;
    QStringList failures;
    // The native transitions of the side's calls, "<callId> <detail>".
    QStringList transitions;

    QStringList statesOf(const CallId &callId) const {
        QStringList out;
        for (const auto &s : states)
            if (s.callId == callId) out << wireName(s.state);
        return out;
    }
    bool has(const CallId &callId, RtcMediaState state) const {
        return std::any_of(states.begin(), states.end(),
                           [&](const State &s) { return s.callId == callId && s.state == state; });
    }
};

// The media engine the client's factory makes: the real one, with the local descriptions it made
// (what the client puts on the wire) and what it published kept for the test.
class RecordingMediaEngine final : public RtcMediaEngine {
public:
    struct Local {
        QString operation;
        CallId callId;
        SessionDescription description;
    };

    RecordingMediaEngine(engine::BinaryMessenger &messenger, std::shared_ptr<MediaLog> log)
        : inner_(std::make_unique<VexoRtcMediaEngine>(messenger)), log_(std::move(log)) {
        events_ = inner_->events().listen([log = log_](const RtcMediaEvent &event) {
            if (const auto *state = std::get_if<RtcMediaStateChangedEvent>(&event))
                log->states.push_back({state->callId, state->state});
            if (const auto *level = std::get_if<RtcMicrophoneLevelChangedEvent>(&event))
                log->levels.push_back(*level);
            if (const auto *failure = std::get_if<RtcMediaFailureEvent>(&event))
                log->failures << failure->failure.code();
        });
        transitions_ = inner_->audioTransitions().listen(
            [log = log_](const RtcNativeAudioTransition &t) {
                if (t.callId) log->transitions << t.callId->value() + " " + t.detail;
            },
            [](const async::AsyncError &) {});
    }

    const std::vector<Local> &local() const { return local_; }
    const std::optional<async::Future<void>> &disposal() const { return disposal_; }

    async::Stream<RtcMediaEvent> events() const override { return inner_->events(); }
    async::Stream<RtcNativeAudioTransition> audioTransitions() const override {
        return inner_->audioTransitions();
    }
    void setSharedAudioCapture(bool shared) override { inner_->setSharedAudioCapture(shared); }
    void ensureNotDisposed() const override { inner_->ensureNotDisposed(); }
    async::Future<SessionDescription> createOffer(CallId callId) override {
        return keep("createOffer", callId, inner_->createOffer(callId));
    }
    async::Future<SessionDescription> createAnswer(CallId callId, SessionDescription remoteOffer) override {
        return keep("createAnswer", callId, inner_->createAnswer(callId, std::move(remoteOffer)));
    }
    async::Future<SessionDescription> createReoffer(CallId callId, bool held) override {
        return keep(held ? "createReoffer held" : "createReoffer resumed", callId,
                    inner_->createReoffer(callId, held));
    }
    async::Future<void> applyReofferAnswer(CallId callId, std::function<void()> ensureCurrent, bool held,
                                           SessionDescription localOffer,
                                           SessionDescription remoteAnswer) override {
        return inner_->applyReofferAnswer(std::move(callId), std::move(ensureCurrent), held,
                                          std::move(localOffer), std::move(remoteAnswer));
    }
    async::Future<void> restoreHeldDirection(CallId callId, bool held) override {
        return inner_->restoreHeldDirection(std::move(callId), held);
    }
    async::Future<SessionDescription> answerRemoteOffer(CallId callId,
                                                        SessionDescription remoteOffer) override {
        return keep("answerRemoteOffer", callId, inner_->answerRemoteOffer(callId, std::move(remoteOffer)));
    }
    async::Future<void> applyRemoteDescription(CallId callId, SessionDescription answer) override {
        return inner_->applyRemoteDescription(std::move(callId), std::move(answer));
    }
    async::Future<void> setMuted(CallId callId, bool muted) override {
        return inner_->setMuted(std::move(callId), muted);
    }
    async::Future<void> close(CallId callId) override { return inner_->close(std::move(callId)); }
    async::Future<void> dispose() override {
        if (!disposal_) disposal_ = inner_->dispose();
        return *disposal_;
    }

private:
    async::Future<SessionDescription> keep(const char *operation, const CallId &callId,
                                           async::Future<SessionDescription> future) {
        future.onComplete([this, operation = QString::fromLatin1(operation), callId](const auto &done) {
            if (done.hasValue()) local_.push_back({operation, callId, done.value()});
        });
        return future;
    }

    std::unique_ptr<VexoRtcMediaEngine> inner_;
    std::shared_ptr<MediaLog> log_;
    std::vector<Local> local_;
    std::optional<async::Future<void>> disposal_;
    async::StreamSubscription events_;
    async::StreamSubscription transitions_;
};

// The SIP bodies one side received, from its runtime's call events: the remote offers and answers as
// they came off the wire, with the signalling state that carried them.
struct WireLog {
    struct Body {
        CallId callId;
        CallSignalingState state;
        QString sdp;
    };
    std::vector<Body> bodies;
    std::vector<CallSignalingEvent> events;

    std::vector<Body> of(const CallId &callId) const {
        std::vector<Body> out;
        for (const auto &b : bodies)
            if (b.callId == callId) out.push_back(b);
        return out;
    }
};

// One softphone: its engine host with the plugin, its calling runtime, its client with its sounds.
struct Side {
    QString user;
    std::filesystem::path playout;
    std::unique_ptr<engine::Engine> host;
    std::unique_ptr<IsolateCallingRuntime> runtime;
    std::shared_ptr<RuntimeCallingClient> client;
    RecordingMediaEngine *media = nullptr;
    std::shared_ptr<MediaLog> mediaLog = std::make_shared<MediaLog>();
    WireLog wire;
    QStringList errors;
    async::Lifetime lifetime;

    const CallSnapshot *call(const CallId &callId) const { return client->snapshot().calls().find(callId); }
    bool callIs(const CallId &callId, CallState state) const {
        const CallSnapshot *c = call(callId);
        return c && c->state() == state;
    }
    // The calls this side has in `state`, in order.
    std::vector<CallId> callsIn(CallState state) const {
        std::vector<CallId> out;
        for (const CallSnapshot &c : client->snapshot().calls())
            if (c.state() == state) out.push_back(c.callId());
        return out;
    }
    QString describe() const {
        QString text = user + ":";
        if (client) {
            text += " " + wireName(client->snapshot().registration().state);
            for (const CallSnapshot &c : client->snapshot().calls())
                text += " [" + c.callId().value() + " " + wireName(c.state()) +
                        (c.failure() ? " " + c.failure()->code() : QString()) + "]";
        }
        for (const auto &s : mediaLog->states)
            text += " {" + s.callId.value() + " " + wireName(s.state) + "}";
        if (!mediaLog->failures.isEmpty()) text += " failures " + mediaLog->failures.join(',');
        if (!errors.isEmpty()) text += " errors " + errors.join(" | ");
        return text;
    }
};

inline constexpr double aliceToneHz = 1000.0;
inline constexpr double bobToneHz = 700.0;

class CallsMediaPair {
public:
    CallsMediaPair(const KamailioServer &kamailio, bool secure) : kamailio_(kamailio), secure_(secure) {
        ::setenv("SSL_CERT_FILE", kamailio.certificateFile().toLocal8Bit().constData(), 1);
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
        folder_ = std::filesystem::temp_directory_path() / ("vexo-calls-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~CallsMediaPair() {
        for (Side *side : {&alice, &bob}) shutDown(*side);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    CallsMediaPair(const CallsMediaPair &) = delete;
    CallsMediaPair &operator=(const CallsMediaPair &) = delete;

    CallingConfiguration configurationFor(const QString &user) const {
        CallingConfiguration::Fields fields = sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(secure_ ? kamailio_.wssUri() : kamailio_.wsUri());
        fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
        fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;  // a TLS handshake on a loaded machine
        // The media engine refuses calls on a microphone of their own.
        fields.microphoneControlPolicy = MicrophoneControlPolicy::shared;
        return CallingConfiguration(fields);
    }

    // Both hosts, then both clients registered; with devices, each engine on its side's devices.
    void bringUp(const AudioClientDevices *aliceDevices = nullptr,
                 const AudioClientDevices *bobDevices = nullptr) {
        openHost(alice, "alice", aliceDevices);
        openHost(bob, "bob", bobDevices);
        signIn(alice);
        signIn(bob);
    }

    // The engine host with the plugin registered through its export, as the program's host does.
    void openHost(Side &side, const QString &user, const AudioClientDevices *devices = nullptr) {
        side.user = user;
        side.playout = folder_ / user.toStdString();
        std::filesystem::create_directories(side.playout);
        if (devices) {
            ::unsetenv("VEXO_WEBRTC_TEST_AUDIO");
            ::setenv("VEXO_WEBRTC_CAPTURE_DEVICE", devices->microphone.toLocal8Bit().constData(), 1);
            ::setenv("VEXO_WEBRTC_PLAYOUT_DEVICE", devices->speaker.toLocal8Bit().constData(), 1);
        } else {
            ::setenv("VEXO_WEBRTC_TEST_AUDIO", user == "alice" ? "1000" : "700", 1);
            ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", side.playout.c_str(), 1);
        }
        side.host = std::make_unique<engine::Engine>(scheduler_);
        VexoWebRtcPluginCApiRegisterWithRegistrar(&side.host->registrar());
        // The plugin creates its engine on its own thread, which reads the environment then; a
        // describe is answered after that creation, so the next side's settings cannot reach it.
        VexoWebRtcNative native(side.host->messenger());
        const VexoWebRtcBackendInfo backend = valueOf(native.describeBackend());
        require(backend.availability == VexoWebRtcBackendAvailability::available, side.user + "'s engine");
        side.runtime = std::make_unique<IsolateCallingRuntime>();
        side.runtime->diagnostics().listen(side.lifetime, [&side](const CallingDiagnostic &diagnostic) {
            if (diagnostic.severity == CallingDiagnosticSeverity::error)
                side.errors << diagnostic.message + " " + diagnostic.error.value_or(QString());
        });
        side.runtime->callSignalingEvents().listen(side.lifetime, [&side](const CallSignalingEvent &event) {
            side.wire.events.push_back(event);
            if (event.remoteDescription)
                side.wire.bodies.push_back({event.callId, event.state, event.remoteDescription->sdp()});
        });
    }

    // A new client (and with it a new media engine) on the side's host and runtime, registered.
    void signIn(Side &side) {
        side.media = nullptr;
        Side *at = &side;
        const RtcMediaEngineFactory engines = [at](const RtcMediaEngineConfiguration &) {
            auto media = std::make_unique<RecordingMediaEngine>(at->host->messenger(), at->mediaLog);
            at->media = media.get();
            return media;
        };
        auto calling = VexoCallingClientWithAudioSignals::create(
            {}, engines,
            [at](const CallingDiagnostic &diagnostic) {
                if (diagnostic.severity == CallingDiagnosticSeverity::error)
                    at->errors << diagnostic.message + " " + diagnostic.error.value_or(QString());
            },
            *side.runtime);
        side.client = calling.client();
        valueOf(side.client->start(configurationFor(side.user)));
        require(runUntil([&] {
                    return side.client->snapshot().registration().state == RegistrationState::registered;
                }),
                side.user + " registers");
    }

    // Disposes the client, then the runtime, then the host; whether each ended in time.
    bool shutDown(Side &side) {
        bool ok = true;
        if (side.client) {
            auto disposed = side.client->dispose();
            ok = runUntil([&] { return disposed.isCompleted(); }) && ok;
            side.client.reset();
        }
        if (side.runtime) {
            auto disposed = side.runtime->dispose();
            ok = runUntil([&] { return disposed.isCompleted(); }, 30s) && ok;
            side.runtime.reset();
        }
        side.host.reset();
        return ok;
    }

    template <class F>
    F settle(F future, std::chrono::milliseconds bound = 20s) {
        runUntil([&] { return future.isCompleted(); }, bound);
        return future;
    }

    template <class T>
    T valueOf(async::Future<T> future, std::chrono::milliseconds bound = 20s) {
        runUntil([&] { return future.isCompleted(); }, bound);
        if (!future.hasValue())
            throw std::runtime_error(async::testing::outcomeText(future).toStdString() + "\n" +
                                     both().toStdString());
        if constexpr (!std::is_void_v<T>) return future.value();
    }

    void require(bool condition, const QString &what) const {
        if (!condition) throw std::runtime_error(("not so: " + what + "\n" + both()).toStdString());
    }

    QString both() const { return alice.describe() + "\n" + bob.describe(); }

    // alice calls bob and bob's client shows the incoming call; the id of each side's call.
    std::pair<CallId, CallId> aliceCallsBob() {
        const std::size_t known = bob.client->snapshot().calls().size();
        const CallId aliceCall = valueOf(alice.client->startOutgoingCall(
            CallTarget("sip:bob@" + KamailioServer::domain()), OutgoingCallOptions()));
        std::optional<CallId> bobCall;
        require(runUntil([&] {
                    if (bob.client->snapshot().calls().size() <= known) return false;
                    const CallSnapshot &last = *(bob.client->snapshot().calls().end() - 1);
                    if (last.state() == CallState::incoming) bobCall = last.callId();
                    return bobCall.has_value();
                }),
                "bob's call comes in");
        return {aliceCall, *bobCall};
    }

    bool bothActive(const CallId &aliceCall, const CallId &bobCall) const {
        return alice.callIs(aliceCall, CallState::active) && bob.callIs(bobCall, CallState::active) &&
               alice.mediaLog->has(aliceCall, RtcMediaState::active) &&
               bob.mediaLog->has(bobCall, RtcMediaState::active);
    }

    // A call from alice that bob answers, both sides active with their media.
    std::pair<CallId, CallId> activeCall() {
        const auto [aliceCall, bobCall] = aliceCallsBob();
        valueOf(bob.client->answer(bobCall));
        require(runUntil([&] { return bothActive(aliceCall, bobCall); }), "both active");
        return {aliceCall, bobCall};
    }

    static bool ended(const Side &side, const CallId &callId) {
        const CallSnapshot *c = side.call(callId);
        return c && (c->state() == CallState::terminated || c->state() == CallState::failed);
    }

    // Hangs the call up from alice's side and waits until both sides ended it.
    void hangUp(const CallId &aliceCall, const CallId &bobCall) {
        valueOf(alice.client->hangup(aliceCall));
        require(runUntil([&] { return ended(alice, aliceCall) && ended(bob, bobCall); }), "both ended");
    }

private:
    const KamailioServer &kamailio_;
    bool secure_;
    async::QtScheduler scheduler_;
    std::filesystem::path folder_;

public:
    Side alice;
    Side bob;
};

}  // namespace vexo::testing
