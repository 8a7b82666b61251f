// Calls with their media through every layer the program uses: two calling clients (alice and bob)
// on the Qt loop of the test's thread, each over a calling runtime of its own with its SIP worker
// thread, registered at a real Kamailio; each with the media engine over the shipped audio plugin
// library (registered through its export on an engine host of its own) and the shipped engine
// library beside it, and the call sounds as its ringer, playing into a private PulseAudio.
//
// The engines run in their test-audio mode (a tone as microphone, ICE on 127.0.0.1) unless a case
// gives each client its own microphone and speaker of the private PulseAudio.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/pulseaudio/pulse_audio_server.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/media/sdp/sdp_direction.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_calling_integration/vexo_calling_client_with_audio_signals.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar);

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::KamailioServer;
using testing::PulseAudioServer;
using testing::ToneDetector;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    QDeadlineTimer deadline(bound);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

QString audioDirection(const QString &sdp) {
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

class CallsWithMedia : public testing::KamailioTest {
protected:
    CallsWithMedia() : pulse_(testing::sharedPulseAudio()) {}

    void SetUp() override {
        KamailioTest::SetUp();
        ::setenv("SSL_CERT_FILE", kamailio().certificateFile().toLocal8Bit().constData(), 1);
        folder_ = std::filesystem::temp_directory_path() / ("vexo-calls-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
    }

    void TearDown() override {
        for (Side *side : {&alice_, &bob_}) shutDown(*side);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    CallingConfiguration configurationFor(const QString &user) const {
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(secure_ ? kamailio().wssUri() : kamailio().wsUri());
        fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
        fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;  // a TLS handshake on a loaded machine
        fields.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip"}};
        // The media engine refuses calls on a microphone of their own.
        fields.microphoneControlPolicy = MicrophoneControlPolicy::shared;
        return CallingConfiguration(fields);
    }

    // The engine host with the plugin registered through its export, as the program's host does. The
    // plugin creates its engine at once, and the engine reads its settings then.
    void openHost(Side &side, const QString &user) {
        side.user = user;
        side.playout = folder_ / user.toStdString();
        std::filesystem::create_directories(side.playout);
        ::setenv("VEXO_WEBRTC_TEST_AUDIO", user == "alice" ? "1000" : "700", 1);
        ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", side.playout.c_str(), 1);
        side.host = std::make_unique<engine::Engine>(scheduler_);
        VexoWebRtcPluginCApiRegisterWithRegistrar(&side.host->registrar());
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
        auto started = settle(side.client->start(configurationFor(side.user)));
        ASSERT_EQ(outcomeText(started), "<value>") << side.describe().toStdString();
        ASSERT_TRUE(runUntil([&] {
            return side.client->snapshot().registration().state == RegistrationState::registered;
        })) << side.describe().toStdString();
    }

    void bringUp(const std::function<void(Side &)> &before = {}) {
        for (auto [side, user] : {std::pair{&alice_, "alice"}, std::pair{&bob_, "bob"}}) {
            if (before) before(*side);
            openHost(*side, user);
        }
        signIn(alice_);
        signIn(bob_);
    }

    void shutDown(Side &side) {
        if (side.client) {
            auto disposed = side.client->dispose();
            EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); }))
                << side.user.toStdString() << " dispose";
            side.client.reset();
        }
        if (side.runtime) {
            auto disposed = side.runtime->dispose();
            EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); }, 30s)) << "runtime dispose";
            side.runtime.reset();
        }
        side.host.reset();
    }

    template <class F>
    F settle(F future, std::chrono::milliseconds bound = 20s) {
        runUntil([&] { return future.isCompleted(); }, bound);
        return future;
    }

    template <class T>
    T valueOf(async::Future<T> future) {
        runUntil([&] { return future.isCompleted(); });
        if (!future.hasValue()) throw std::runtime_error(outcomeText(future).toStdString());
        if constexpr (!std::is_void_v<T>) return future.value();
    }

    QString both() const { return alice_.describe() + "\n" + bob_.describe(); }

    // alice calls bob and bob's client shows the incoming call; the id of each side's call.
    std::pair<CallId, CallId> aliceCallsBob() {
        const std::size_t known = bob_.client->snapshot().calls().size();
        const CallId aliceCall = valueOf(alice_.client->startOutgoingCall(
            CallTarget("sip:bob@" + KamailioServer::domain()), OutgoingCallOptions()));
        std::optional<CallId> bobCall;
        EXPECT_TRUE(runUntil([&] {
            if (bob_.client->snapshot().calls().size() <= known) return false;
            const CallSnapshot &last = *(bob_.client->snapshot().calls().end() - 1);
            if (last.state() == CallState::incoming) bobCall = last.callId();
            return bobCall.has_value();
        })) << both().toStdString();
        if (!bobCall) throw std::runtime_error("no incoming call");
        return {aliceCall, *bobCall};
    }

    bool bothActive(const CallId &aliceCall, const CallId &bobCall) const {
        return alice_.callIs(aliceCall, CallState::active) && bob_.callIs(bobCall, CallState::active) &&
               alice_.mediaLog->has(aliceCall, RtcMediaState::active) &&
               bob_.mediaLog->has(bobCall, RtcMediaState::active);
    }

    // A call from alice that bob answers, both sides active with their media.
    std::pair<CallId, CallId> activeCall() {
        const auto [aliceCall, bobCall] = aliceCallsBob();
        valueOf(bob_.client->answer(bobCall));
        EXPECT_TRUE(runUntil([&] { return bothActive(aliceCall, bobCall); })) << both().toStdString();
        return {aliceCall, bobCall};
    }

    bool ended(const Side &side, const CallId &callId) const {
        const CallSnapshot *c = side.call(callId);
        return c && (c->state() == CallState::terminated || c->state() == CallState::failed);
    }

    PulseAudioServer &pulse_;
    async::QtScheduler scheduler_;
    const std::optional<std::string> savedCertFile_ =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
    bool secure_ = false;
    std::filesystem::path folder_;
    Side alice_;
    Side bob_;
};

class CallsWithMediaOverEachTransport : public CallsWithMedia,
                                        public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        secure_ = QByteArray(GetParam()) == "wss";
        CallsWithMedia::SetUp();
    }
};

// The ring is the incoming call's sound on the default sink; it counts as heard when most of the
// last stretch was loud.
bool ringHeard(const ToneDetector &sink) {
    return sink.last(400ms).loudDuration() >= 200ms;
}
bool ringSilent(const ToneDetector &sink) {
    return sink.last(400ms).loudDuration() == 0ms;
}

// 1 and 8: alice calls bob, bob's ring is heard, bob answers, both media become active and the ring
// stops; the INVITE carried alice's engine's offer and the 200 bob's engine's answer.
TEST_P(CallsWithMediaOverEachTransport, ACallRingsAtBobIsAnsweredAndBothMediaBecomeActive) {
    bringUp();
    ToneDetector sink(pulse_, PulseAudioServer::monitorName());
    ASSERT_TRUE(ringSilent(sink) || runUntil([&] { return ringSilent(sink); }, 5s));

    const auto [aliceCall, bobCall] = aliceCallsBob();
    EXPECT_TRUE(runUntil([&] { return ringHeard(sink); }, 10s)) << "no ring on the sink";

    valueOf(bob_.client->answer(bobCall));
    ASSERT_TRUE(runUntil([&] { return bothActive(aliceCall, bobCall); })) << both().toStdString();
    EXPECT_TRUE(runUntil([&] { return ringSilent(sink); }, 10s)) << "the ring goes on";

    // The INVITE's body is the offer alice's engine made, and the 200's body bob's engine's answer.
    ASSERT_EQ(alice_.media->local().size(), 1u);
    const auto offer = alice_.media->local()[0];
    EXPECT_EQ(offer.operation, "createOffer");
    EXPECT_EQ(offer.callId, aliceCall);
    const auto invite = bob_.wire.of(bobCall);
    ASSERT_FALSE(invite.empty());
    EXPECT_EQ(invite[0].state, CallSignalingState::incoming);
    EXPECT_EQ(invite[0].sdp.trimmed(), offer.description.sdp().trimmed());
    EXPECT_TRUE(invite[0].sdp.contains("m=audio "));
    EXPECT_TRUE(invite[0].sdp.contains("a=sendrecv"));
    EXPECT_EQ(audioDirection(invite[0].sdp), "sendrecv");

    ASSERT_EQ(bob_.media->local().size(), 1u);
    const auto answer = bob_.media->local()[0];
    EXPECT_EQ(answer.operation, "createAnswer");
    const auto ok = alice_.wire.of(aliceCall);
    ASSERT_FALSE(ok.empty());
    EXPECT_EQ(ok.back().sdp.trimmed(), answer.description.sdp().trimmed());
    EXPECT_EQ(audioDirection(ok.back().sdp), "sendrecv");

    EXPECT_EQ(alice_.mediaLog->statesOf(aliceCall), QStringList({"preparing", "active"}));
    EXPECT_EQ(bob_.mediaLog->statesOf(bobCall), QStringList({"preparing", "active"}));
    EXPECT_TRUE(alice_.mediaLog->failures.isEmpty() && bob_.mediaLog->failures.isEmpty())
        << both().toStdString();
    EXPECT_TRUE(alice_.errors.isEmpty() && bob_.errors.isEmpty()) << both().toStdString();
}

// 5: alice hangs up; both media close after their close receipts, and the next call is admitted with
// media of its own.
TEST_F(CallsWithMedia, AHangupClosesBothMediaAndTheNextCallIsAdmitted) {
    bringUp();
    const auto [aliceCall, bobCall] = activeCall();

    valueOf(alice_.client->hangup(aliceCall));
    ASSERT_TRUE(runUntil([&] {
        return ended(alice_, aliceCall) && ended(bob_, bobCall) &&
               alice_.mediaLog->has(aliceCall, RtcMediaState::closed) &&
               bob_.mediaLog->has(bobCall, RtcMediaState::closed);
    })) << both().toStdString();
    EXPECT_EQ(alice_.call(aliceCall)->endReason(), CallEndReason::localHangup);
    EXPECT_EQ(bob_.call(bobCall)->endReason(), CallEndReason::remoteHangup);
    EXPECT_EQ(alice_.mediaLog->statesOf(aliceCall), QStringList({"preparing", "active", "closed"}));
    EXPECT_EQ(bob_.mediaLog->statesOf(bobCall), QStringList({"preparing", "active", "closed"}));

    const auto [nextAlice, nextBob] = activeCall();
    EXPECT_NE(nextAlice, aliceCall);
    EXPECT_NE(nextBob, bobCall);
    EXPECT_EQ(alice_.mediaLog->statesOf(nextAlice), QStringList({"preparing", "active"}));
    EXPECT_TRUE(alice_.mediaLog->failures.isEmpty() && bob_.mediaLog->failures.isEmpty())
        << both().toStdString();
}

// 6: bob rejects; alice's media closes, and nothing of the call stays with the plugin: it admits eight
// further calls, more than its capacity of calls at once, each rejected in turn.
TEST_F(CallsWithMedia, ARejectedCallClosesItsMediaAndLosesNoCapacity) {
    bringUp();
    std::vector<CallId> calls;
    for (int i = 0; i <= RuntimeCallingClient::maxLiveCalls; ++i) {
        SCOPED_TRACE(i);
        const auto [aliceCall, bobCall] = aliceCallsBob();
        calls.push_back(aliceCall);
        valueOf(bob_.client->reject(bobCall));
        ASSERT_TRUE(runUntil([&] {
            return ended(alice_, aliceCall) && ended(bob_, bobCall) &&
                   alice_.mediaLog->has(aliceCall, RtcMediaState::closed);
        })) << both().toStdString();
        EXPECT_EQ(alice_.call(aliceCall)->endReason(), CallEndReason::rejected);
        EXPECT_EQ(alice_.call(aliceCall)->responseCode(), 603);
        EXPECT_EQ(alice_.mediaLog->statesOf(aliceCall), QStringList({"preparing", "closed"}));
        EXPECT_TRUE(bob_.mediaLog->statesOf(bobCall).isEmpty());
    }
    EXPECT_EQ(std::unordered_set<CallId>(calls.begin(), calls.end()).size(), calls.size());
    EXPECT_TRUE(alice_.mediaLog->failures.isEmpty()) << both().toStdString();
}

// 7: alice signs out (her client disposes its media engine, and with it the plugin's engine) and in
// again in the same process: a new client and media engine on the same plugin reach an active call.
TEST_F(CallsWithMedia, AfterSignOutANewClientOnTheSamePluginCallsAgain) {
    bringUp();
    {
        const auto [aliceCall, bobCall] = activeCall();
        valueOf(alice_.client->hangup(aliceCall));
        ASSERT_TRUE(runUntil([&] { return ended(alice_, aliceCall) && ended(bob_, bobCall); }))
            << both().toStdString();
    }
    RecordingMediaEngine *first = alice_.media;
    auto disposed = settle(alice_.client->dispose());
    ASSERT_EQ(outcomeText(disposed), "<value>") << both().toStdString();
    ASSERT_TRUE(first->disposal().has_value());
    EXPECT_EQ(outcomeText(*first->disposal()), "<value>");
    alice_.client.reset();
    EXPECT_EQ(alice_.runtime->state(), CallingRuntimeState::running);

    signIn(alice_);
    ASSERT_NE(alice_.media, nullptr);
    const auto [aliceCall, bobCall] = activeCall();
    EXPECT_EQ(alice_.mediaLog->statesOf(aliceCall), QStringList({"preparing", "active"}));
    EXPECT_TRUE(alice_.mediaLog->failures.isEmpty() && bob_.mediaLog->failures.isEmpty())
        << both().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transports, CallsWithMediaOverEachTransport, ::testing::Values("ws", "wss"));

}  // namespace
}  // namespace vexo
