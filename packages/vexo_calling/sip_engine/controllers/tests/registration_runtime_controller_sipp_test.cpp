// The registration runtime controller against SIPp far ends through a real Kamailio, over ws and
// wss, on the Asio loop as in the SIP worker: SIPp's OPTIONS, calls to and from SIPp, a MESSAGE each
// way, and the binding that stop removes.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <chrono>

#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/qt_printers.h"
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
using testing::SippProcess;

const QString sdp = QStringLiteral(
    "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
    "a=sendrecv\r\n");

class SipRegistrationRuntimeControllerSippTest : public testing::KamailioTest,
                                                 public ::testing::WithParamInterface<const char *> {
protected:
    SipRegistrationRuntimeControllerSippTest() {
        loop_.trust(kamailio().certificateFile());
        controller_ =
            std::make_unique<SipRegistrationRuntimeController>(SipRegistrationRuntimeController::Arguments{
                .onRegistrationSnapshot =
                    [this](const RegistrationSnapshot &s) { registrations_.push_back(s); },
                .onSignalingConnectionSnapshot = [](const SignalingConnectionSnapshot &) {},
                .onCallEvent = [this](const CallSignalingEvent &e) { events_.push_back(e); },
                .onIncomingMessage = [this](const IncomingCallingMessage &m) { messages_.push_back(m); },
                .onDiagnostic = [this](const CallingDiagnostic &d) { diagnostics_.push_back(d); },
                .tokenProvider = nullptr,
                .transportFactory = [this]() -> std::unique_ptr<SipTransport> { return loop_.transport(); },
                .random = *QRandomGenerator::system(),
                .scheduler = loop_.calling,
            });
    }
    ~SipRegistrationRuntimeControllerSippTest() override {
        auto disposed = controller_->dispose();
        loop_.runUntil([&] { return disposed.isCompleted(); });
        EXPECT_EQ(credentialLines(), QStringList()) << "credentials in the SIP frame diagnostics";
    }

    void registerAlice() {
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        const bool secure = QByteArray(GetParam()) == "wss";
        fields.signalingUri = QUrl(secure ? kamailio().wssUri() : kamailio().wsUri());
        fields.addressOfRecord = QUrl("sip:alice@" + KamailioServer::domain());
        fields.authorization = CallingCredentials("alice", KamailioServer::user("alice").password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;
        auto registered = controller_->registerWith(CallingConfiguration(fields),
                                                    CallingSipAuthorizationDiagnosticMode::fullyRedacted);
        loop_.runUntil([&] { return registered.isCompleted(); }, 15s);
        ASSERT_EQ(outcomeText(registered), "<value>");
    }

    // Runs the engine's loop until SIPp has ended; its exit code.
    std::optional<int> exitOf(SippProcess &sipp, std::chrono::seconds bound = 20s) {
        loop_.runUntil([&] { return sipp.exitCode().has_value(); }, bound);
        return sipp.exitCode();
    }

    template <class F>
    F wait(F future) {
        loop_.runUntil([&] { return future.isCompleted(); });
        return future;
    }

    // The states the call went through, each once (an event that changes only other fields repeats it).
    QStringList states() const {
        QStringList names;
        for (const auto &e : events_) {
            if (names.isEmpty() || names.back() != wireName(e.state)) names << wireName(e.state);
        }
        return names;
    }
    bool reached(CallSignalingState state) const {
        return std::any_of(events_.begin(), events_.end(), [&](const auto &e) { return e.state == state; });
    }
    // Every Authorization and Proxy-Authorization line of the SIP frame diagnostics that shows more
    // than "<redacted>".
    QStringList credentialLines() const {
        QStringList shown;
        for (const CallingDiagnostic &d : diagnostics_) {
            if (d.category != CallingDiagnosticCategory::sip) continue;
            for (const QString &line : d.message.split(u'\n')) {
                const QString lower = line.toLower();
                if ((lower.startsWith("authorization:") || lower.startsWith("proxy-authorization:")) &&
                    !line.trimmed().endsWith(": <redacted>")) {
                    shown << line;
                }
            }
        }
        return shown;
    }
    // The bindings of alice's address of record that a query REGISTER finds, as SIPp logged them.
    QString bindingsOfAlice() {
        SippProcess query;
        const auto exit = query.run({.scenario = "query_register.xml",
                                     .remote = SippProcess::addressOf(kamailio()),
                                     .user = "alice"});
        EXPECT_EQ(exit, 0) << query.report().toStdString();
        const QString prefix = QStringLiteral("bindings of alice:");
        const QString log = query.traceLog();
        const qsizetype at = log.indexOf(prefix);
        return at < 0 ? QStringLiteral("<not logged>")
                      : log.mid(at + prefix.size()).section(u'\n', 0, 0).trimmed();
    }

    testing::SipWorkerLoop loop_;
    std::vector<RegistrationSnapshot> registrations_;
    std::vector<CallSignalingEvent> events_;
    std::vector<IncomingCallingMessage> messages_;
    std::vector<CallingDiagnostic> diagnostics_;
    std::unique_ptr<SipRegistrationRuntimeController> controller_;
};

TEST_P(SipRegistrationRuntimeControllerSippTest,
       SippsOptionsToTheAddressOfRecordGets200WithWhatTheEngineSupports) {
    registerAlice();
    SippProcess sipp;
    sipp.start({.scenario = "options.xml", .remote = SippProcess::addressOf(kamailio()), .service = "alice"});
    ASSERT_EQ(exitOf(sipp), 0) << sipp.report().toStdString();
    ASSERT_EQ(sipp.receivedMessages().size(), 1);
    const QString ok = sipp.receivedMessages().front();
    EXPECT_TRUE(ok.startsWith("SIP/2.0 200 OK\r\n")) << ok.toStdString();
    EXPECT_TRUE(ok.contains("\r\nAllow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"))
        << ok.toStdString();
    EXPECT_TRUE(ok.contains("\r\nAccept: application/sdp, application/dtmf-relay\r\n")) << ok.toStdString();
    EXPECT_TRUE(ok.contains("\r\nSupported: outbound\r\n")) << ok.toStdString();
    EXPECT_TRUE(
        QRegularExpression("\r\nTo: <sip:alice@127\\.0\\.0\\.1>;tag=[0-9a-f]{16}\r\n").match(ok).hasMatch())
        << ok.toStdString();
}

TEST_P(SipRegistrationRuntimeControllerSippTest, ACallToASippCalleeIsConfirmedThroughTheChallengeAndHungUp) {
    registerAlice();
    SippProcess sipp;
    sipp.registerAt(kamailio());
    // Rings for a moment: Kamailio's workers could otherwise pass the 200 on before the 180.
    sipp.start({.scenario = "uas.xml", .pause = 200ms});

    const CallId callId(secureRandomHex(18));
    auto started = wait(controller_->startOutgoingCall(
        callId, CallTarget("sip:sipp@" + KamailioServer::domain()),
        SessionDescription(SessionDescriptionType::offer, sdp), OutgoingCallOptions()));
    ASSERT_EQ(outcomeText(started), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] { return reached(CallSignalingState::confirmed); }))
        << states().join(',').toStdString();
    EXPECT_EQ(states(), (QStringList{"inviting", "trying", "ringing", "confirmed"}));
    ASSERT_TRUE(loop_.runUntil([&] {
        const QStringList received = sipp.receivedMessages();
        return std::any_of(received.begin(), received.end(),
                           [](const QString &m) { return m.startsWith("ACK "); });
    })) << sipp.report().toStdString();

    auto hungUp = wait(controller_->hangupCall(callId));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] { return reached(CallSignalingState::terminated); }))
        << states().join(',').toStdString();
    EXPECT_EQ(events_.back().endReason, CallEndReason::localHangup);
    EXPECT_EQ(exitOf(sipp), 0) << sipp.report().toStdString();
    // The INVITE that reached SIPp carried the answer to Kamailio's challenge and the offer.
    const QString invite = sipp.receivedMessages().front();
    EXPECT_TRUE(invite.startsWith("INVITE sip:sipp@127.0.0.1:")) << invite.toStdString();
    EXPECT_TRUE(invite.contains("\r\nm=audio 4000 RTP/AVP 0 101\r\n")) << invite.toStdString();
}

TEST_P(SipRegistrationRuntimeControllerSippTest, ACallFromASippCallerIsAnsweredConfirmedAndEndedByItsBye) {
    registerAlice();
    SippProcess sipp;
    sipp.start({.scenario = "uac.xml", .remote = SippProcess::addressOf(kamailio()), .service = "alice"});
    ASSERT_TRUE(loop_.runUntil([&] { return reached(CallSignalingState::ringing); }))
        << states().join(',').toStdString() << sipp.report().toStdString();
    EXPECT_EQ(states(), (QStringList{"incoming", "ringing"}));
    const CallId incoming = events_.front().callId;
    auto answered = wait(
        controller_->answerIncomingCall(incoming, SessionDescription(SessionDescriptionType::answer, sdp)));
    ASSERT_EQ(outcomeText(answered), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] { return reached(CallSignalingState::terminated); }))
        << states().join(',').toStdString() << sipp.report().toStdString();
    EXPECT_EQ(states(), (QStringList{"incoming", "ringing", "answering", "confirmed", "terminated"}));
    EXPECT_EQ(events_.back().endReason, CallEndReason::remoteHangup);
    EXPECT_EQ(exitOf(sipp), 0) << sipp.report().toStdString();
    const QStringList received = sipp.receivedMessages();
    const auto ok = std::find_if(received.begin(), received.end(), [](const QString &m) {
        return m.startsWith("SIP/2.0 200 OK\r\n") && m.contains("INVITE\r\n");
    });
    ASSERT_NE(ok, received.end()) << sipp.report().toStdString();
    EXPECT_TRUE(ok->contains("\r\na=sendrecv\r\n")) << ok->toStdString();
}

TEST_P(SipRegistrationRuntimeControllerSippTest, AMessageFromSippArrivesWithItsSenderBodyAndType) {
    registerAlice();
    SippProcess sipp;
    sipp.start({.scenario = "message_sender.xml",
                .remote = SippProcess::addressOf(kamailio()),
                .service = "alice",
                .keys = {{"body", "hello from sipp"}, {"content_type", "text/plain;charset=UTF-8"}}});
    ASSERT_EQ(exitOf(sipp), 0) << sipp.report().toStdString();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.front().sender().value(), "sip:sipp@127.0.0.1");
    // SIPp ends every body it sends with a line break.
    EXPECT_EQ(messages_.front().body(), "hello from sipp\r\n");
    EXPECT_EQ(messages_.front().contentType(), "text/plain;charset=UTF-8");
}

TEST_P(SipRegistrationRuntimeControllerSippTest, AMessageToSippGetsItsReceipt) {
    registerAlice();
    SippProcess sipp;
    sipp.registerAt(kamailio());
    sipp.start({.scenario = "message_receiver.xml"});
    auto receipt = wait(controller_->sendMessage(
        CallingMessageRequest(CallingMessageAddress("sip:sipp@" + KamailioServer::domain()), "hello, sipp",
                              "text/plain;charset=utf-8")));
    ASSERT_TRUE(receipt.hasValue()) << outcomeText(receipt).toStdString();
    EXPECT_EQ(receipt.value().statusCode, 200);
    EXPECT_EQ(exitOf(sipp), 0) << sipp.report().toStdString();
    EXPECT_TRUE(sipp.traceLog().contains("MESSAGE From: <sip:alice@127.0.0.1>;tag="))
        << sipp.traceLog().toStdString();
    EXPECT_TRUE(sipp.traceLog().contains("Content-Type: text/plain;charset=utf-8 body:hello, sipp"))
        << sipp.traceLog().toStdString();
}

TEST_P(SipRegistrationRuntimeControllerSippTest, StopRemovesTheBindingAtTheRegistrar) {
    registerAlice();
    const QString bindings = bindingsOfAlice();
    EXPECT_TRUE(QRegularExpression("^<sip:[0-9a-f]+@[0-9a-f]+\\.invalid;transport=wss?>;expires=\\d+;")
                    .match(bindings)
                    .hasMatch())
        << bindings.toStdString();
    auto stopped = wait(controller_->stop());
    EXPECT_EQ(outcomeText(stopped), "<value>");
    EXPECT_EQ(registrations_.back().state, RegistrationState::stopped);
    EXPECT_EQ(bindingsOfAlice(), "");
}

INSTANTIATE_TEST_SUITE_P(OverWsAndWss, SipRegistrationRuntimeControllerSippTest,
                         ::testing::Values("ws", "wss"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
}  // namespace vexo
