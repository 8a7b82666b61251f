// The registration runtime controller against a real Kamailio over ws and wss, on the Asio loop as
// in the SIP worker: two users registered by their own controllers exchange a MESSAGE through the
// proxy, which challenges the sender.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/sip_engine/controllers/registration_runtime_controller.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::KamailioServer;

struct Recorded {
    std::vector<RegistrationSnapshot> registrations;
    std::vector<SignalingConnectionSnapshot> connections;
    std::vector<IncomingCallingMessage> messages;
    std::vector<CallingDiagnostic> diagnostics;
    std::vector<CallSignalingEvent> events;

    QStringList eventStates() const {
        QStringList names;
        for (const auto &e : events) names << wireName(e.state);
        return names;
    }
    bool reached(CallSignalingState state) const {
        for (const auto &e : events) {
            if (e.state == state) return true;
        }
        return false;
    }

    QStringList registrationStates() const {
        QStringList names;
        for (const auto &s : registrations) names << wireName(s.state);
        return names;
    }
    QStringList connectionStates() const {
        QStringList names;
        for (const auto &s : connections) names << wireName(s.state);
        return names;
    }
};

class SipRegistrationRuntimeControllerIntegrationTest : public testing::KamailioTest,
                                                        public ::testing::WithParamInterface<const char *> {
protected:
    SipRegistrationRuntimeControllerIntegrationTest() { loop_.trust(kamailio().certificateFile()); }
    ~SipRegistrationRuntimeControllerIntegrationTest() override {
        for (auto &controller : controllers_) {
            auto disposed = controller->dispose();
            loop_.runUntil([&] { return disposed.isCompleted(); });
        }
    }

    bool secure() const { return QByteArray(GetParam()) == "wss"; }

    CallingConfiguration configurationFor(const QString &user) const {
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(secure() ? kamailio().wssUri() : kamailio().wsUri());
        fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
        fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;  // a TLS handshake on a loaded machine
        return CallingConfiguration(fields);
    }

    SipRegistrationRuntimeController &makeController(Recorded &recorded) {
        controllers_.push_back(
            std::make_unique<SipRegistrationRuntimeController>(SipRegistrationRuntimeController::Arguments{
                .onRegistrationSnapshot =
                    [&recorded](const RegistrationSnapshot &s) { recorded.registrations.push_back(s); },
                .onSignalingConnectionSnapshot =
                    [&recorded](const SignalingConnectionSnapshot &s) { recorded.connections.push_back(s); },
                .onCallEvent = [&recorded](const CallSignalingEvent &e) { recorded.events.push_back(e); },
                .onIncomingMessage =
                    [&recorded](const IncomingCallingMessage &m) { recorded.messages.push_back(m); },
                .onDiagnostic =
                    [&recorded](const CallingDiagnostic &d) { recorded.diagnostics.push_back(d); },
                .tokenProvider = nullptr,
                .transportFactory = [this]() -> std::unique_ptr<SipTransport> { return loop_.transport(); },
                .random = *QRandomGenerator::system(),
                .scheduler = loop_.calling,
            }));
        return *controllers_.back();
    }

    template <class F>
    F wait(F future, std::chrono::steady_clock::duration bound = 10s) {
        loop_.runUntil([&] { return future.isCompleted(); }, bound);
        return future;
    }

    testing::SipWorkerLoop loop_;
    Recorded alice_;
    Recorded bob_;
    std::vector<std::unique_ptr<SipRegistrationRuntimeController>> controllers_;
};

TEST_P(SipRegistrationRuntimeControllerIntegrationTest, RegistersExchangesAMessageAndStops) {
    Recorded &alice = alice_;
    Recorded &bob = bob_;
    SipRegistrationRuntimeController &aliceEngine = makeController(alice);
    SipRegistrationRuntimeController &bobEngine = makeController(bob);
    auto aliceRegistered = wait(aliceEngine.registerWith(
        configurationFor("alice"), CallingSipAuthorizationDiagnosticMode::fullyRedacted));
    ASSERT_EQ(outcomeText(aliceRegistered), "<value>");
    auto bobRegistered = wait(bobEngine.registerWith(configurationFor("bob"),
                                                     CallingSipAuthorizationDiagnosticMode::fullyRedacted));
    ASSERT_EQ(outcomeText(bobRegistered), "<value>");
    EXPECT_EQ(alice.connectionStates(), (QStringList{"connecting", "connected"}));
    EXPECT_EQ(alice.registrationStates(), (QStringList{"connecting", "registering", "registered"}));

    const QString body = QStringLiteral("привет, bob");
    auto receipt = wait(aliceEngine.sendMessage(CallingMessageRequest(
        CallingMessageAddress("sip:bob@" + KamailioServer::domain()), body, "text/plain;charset=utf-8")));
    ASSERT_TRUE(receipt.hasValue()) << outcomeText(receipt).toStdString();
    EXPECT_EQ(receipt.value().statusCode, 200);
    ASSERT_TRUE(loop_.runUntil([&] { return !bob.messages.empty(); }));
    const IncomingCallingMessage &received = bob.messages.front();
    EXPECT_EQ(received.sender().value(), "sip:alice@" + KamailioServer::domain());
    EXPECT_EQ(received.body(), body);
    EXPECT_EQ(received.contentType(), "text/plain;charset=utf-8");
    EXPECT_EQ(received.id(), receipt.value().id);

    // Both the REGISTER's Authorization and the MESSAGE's Proxy-Authorization went out, hidden.
    QStringList hidden;
    for (const CallingDiagnostic &d : alice.diagnostics) {
        if (d.category != CallingDiagnosticCategory::sip) continue;
        for (const QString &line : d.message.split(u'\n')) {
            const QString lower = line.toLower();
            if (lower.startsWith("authorization:") || lower.startsWith("proxy-authorization:")) {
                EXPECT_TRUE(line.trimmed().endsWith(": <redacted>")) << line.toStdString();
                hidden << line.section(u':', 0, 0);
            }
        }
    }
    EXPECT_TRUE(hidden.contains("Authorization")) << hidden.join(',').toStdString();
    EXPECT_TRUE(hidden.contains("Proxy-Authorization")) << hidden.join(',').toStdString();

    auto stopped = wait(aliceEngine.stop());
    EXPECT_EQ(outcomeText(stopped), "<value>");
    EXPECT_EQ(alice.registrations.back().state, RegistrationState::stopped);
    EXPECT_EQ(alice.connections.back(), SignalingConnectionSnapshot());
}

TEST_P(SipRegistrationRuntimeControllerIntegrationTest, OneUserCallsTheOtherThroughTheProxy) {
    const QString sdp = QStringLiteral(
        "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n");
    SipRegistrationRuntimeController &aliceEngine = makeController(alice_);
    SipRegistrationRuntimeController &bobEngine = makeController(bob_);
    ASSERT_EQ(outcomeText(wait(aliceEngine.registerWith(
                  configurationFor("alice"), CallingSipAuthorizationDiagnosticMode::fullyRedacted))),
              "<value>");
    ASSERT_EQ(outcomeText(wait(bobEngine.registerWith(configurationFor("bob"),
                                                      CallingSipAuthorizationDiagnosticMode::fullyRedacted))),
              "<value>");

    const CallId callId(secureRandomHex(18));
    auto started = wait(aliceEngine.startOutgoingCall(
        callId, CallTarget("sip:bob@" + KamailioServer::domain()),
        SessionDescription(SessionDescriptionType::offer, sdp), OutgoingCallOptions()));
    ASSERT_EQ(outcomeText(started), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] { return bob_.reached(CallSignalingState::ringing); }))
        << bob_.eventStates().join(',').toStdString();
    const CallId incoming = bob_.events.front().callId;
    EXPECT_EQ(bob_.events.front().state, CallSignalingState::incoming);
    auto answered =
        wait(bobEngine.answerIncomingCall(incoming, SessionDescription(SessionDescriptionType::answer, sdp)));
    ASSERT_EQ(outcomeText(answered), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] {
        return alice_.reached(CallSignalingState::confirmed) && bob_.reached(CallSignalingState::confirmed);
    })) << alice_.eventStates().join(',').toStdString()
        << " / " << bob_.eventStates().join(',').toStdString();

    auto hungUp = wait(aliceEngine.hangupCall(callId));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] {
        return alice_.reached(CallSignalingState::terminated) && bob_.reached(CallSignalingState::terminated);
    })) << alice_.eventStates().join(',').toStdString()
        << " / " << bob_.eventStates().join(',').toStdString();
    EXPECT_EQ(alice_.events.back().endReason, CallEndReason::localHangup);
    EXPECT_EQ(bob_.events.back().endReason, CallEndReason::remoteHangup);
}

// Both legs of a call to oneself share the Call-ID; each must still end by its own dialog.
TEST_P(SipRegistrationRuntimeControllerIntegrationTest, AliceCallsAliceAndBothLegsEndWithTheHangup) {
    const QString sdp = QStringLiteral(
        "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n");
    SipRegistrationRuntimeController &aliceEngine = makeController(alice_);
    ASSERT_EQ(outcomeText(wait(aliceEngine.registerWith(
                  configurationFor("alice"), CallingSipAuthorizationDiagnosticMode::fullyRedacted))),
              "<value>");
    const CallId outgoing(secureRandomHex(18));
    const auto lastStateOf = [this](const CallId &id) {
        std::optional<CallSignalingState> state;
        for (const auto &e : alice_.events) {
            if (e.callId == id) state = e.state;
        }
        return state;
    };
    const auto incomingId = [this, &outgoing]() -> std::optional<CallId> {
        for (const auto &e : alice_.events) {
            if (e.callId != outgoing && e.state == CallSignalingState::incoming) return e.callId;
        }
        return std::nullopt;
    };
    auto started = wait(aliceEngine.startOutgoingCall(
        outgoing, CallTarget("sip:alice@" + KamailioServer::domain()),
        SessionDescription(SessionDescriptionType::offer, sdp), OutgoingCallOptions()));
    ASSERT_EQ(outcomeText(started), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] { return incomingId().has_value(); }))
        << alice_.eventStates().join(',').toStdString();
    const CallId incoming = *incomingId();
    ASSERT_TRUE(loop_.runUntil([&] { return lastStateOf(incoming) == CallSignalingState::ringing; }));
    auto answered = wait(
        aliceEngine.answerIncomingCall(incoming, SessionDescription(SessionDescriptionType::answer, sdp)));
    ASSERT_EQ(outcomeText(answered), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] {
        return lastStateOf(outgoing) == CallSignalingState::confirmed &&
               lastStateOf(incoming) == CallSignalingState::confirmed;
    })) << alice_.eventStates().join(',').toStdString();

    auto hungUp = wait(aliceEngine.hangupCall(outgoing));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] {
        return lastStateOf(outgoing) == CallSignalingState::terminated &&
               lastStateOf(incoming) == CallSignalingState::terminated;
    })) << alice_.eventStates().join(',').toStdString();
    for (const auto &e : alice_.events) {
        if (e.state != CallSignalingState::terminated) continue;
        EXPECT_EQ(e.endReason,
                  e.callId == outgoing ? CallEndReason::localHangup : CallEndReason::remoteHangup);
    }
}

TEST_P(SipRegistrationRuntimeControllerIntegrationTest, ARestartedRegistrarIsReconnectedAndRegisteredAgain) {
    SipRegistrationRuntimeController &aliceEngine = makeController(alice_);
    CallingConfiguration::Fields fields = configurationFor("alice").fields();
    fields.signalingReconnectDelay = 200ms;
    fields.signalingReconnectMaxDelay = 1s;
    ASSERT_EQ(outcomeText(wait(aliceEngine.registerWith(
                  CallingConfiguration(fields), CallingSipAuthorizationDiagnosticMode::fullyRedacted))),
              "<value>");
    alice_.connections.clear();
    alice_.registrations.clear();

    // Back on the same ports before the loop has seen the connection go.
    kamailio().stop();
    kamailio().start();
    ASSERT_TRUE(loop_.runUntil(
        [&] {
            return !alice_.registrations.empty() &&
                   alice_.registrations.back().state == RegistrationState::registered;
        },
        20s))
        << alice_.connectionStates().join(',').toStdString() << " / "
        << alice_.registrationStates().join(',').toStdString();
    // The transport's error comes first, as a snapshot of the state it struck with its failure.
    const QStringList states = alice_.connectionStates();
    const qsizetype lost = states.indexOf("disconnected");
    ASSERT_GE(lost, 0) << states.join(',').toStdString();
    EXPECT_EQ(states.mid(lost, 3), (QStringList{"disconnected", "reconnecting", "connected"}))
        << states.join(',').toStdString();
    for (qsizetype i = 0; i < lost; ++i) {
        EXPECT_EQ(states[i], "connected");
        EXPECT_TRUE(alice_.connections[i].failure);
    }
    ASSERT_GT(states.size(), lost + 1);
    EXPECT_EQ(alice_.connections[lost + 1].recoveryAttempt, 1);
    EXPECT_EQ(alice_.registrationStates().front(), "recovering");
}

INSTANTIATE_TEST_SUITE_P(OverWsAndWss, SipRegistrationRuntimeControllerIntegrationTest,
                         ::testing::Values("ws", "wss"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
}  // namespace vexo
