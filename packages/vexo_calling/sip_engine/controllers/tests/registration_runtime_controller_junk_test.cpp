// The registration runtime controller behind a relay that makes Kamailio look as if it sent junk
// WebSocket messages 50 ms before some of its own: before each answer to REGISTER, and before the
// BYE of a SIPp far end. Each WebSocket message is one SIP message or none, so the junk is dropped
// on its own and the registration and the call go on as they would without it.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/sip_engine/controllers/registration_runtime_controller.h"
#include "vexo_calling/sip_engine/controllers/tests/junk_injecting_relay.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::JunkInjectingRelay;
using testing::KamailioServer;
using testing::SippProcess;

const QString sdp = QStringLiteral(
    "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n");

class SipRegistrationRuntimeControllerJunkTest : public testing::KamailioTest {
protected:
    void makeController() {
        controller_ =
            std::make_unique<SipRegistrationRuntimeController>(SipRegistrationRuntimeController::Arguments{
                .onRegistrationSnapshot =
                    [this](const RegistrationSnapshot &s) { registrations_.push_back(s); },
                .onSignalingConnectionSnapshot = [](const SignalingConnectionSnapshot &) {},
                .onCallEvent = [this](const CallSignalingEvent &e) { events_.push_back(e); },
                .onIncomingMessage = [](const IncomingCallingMessage &) {},
                .onDiagnostic = [this](const CallingDiagnostic &d) { diagnostics_.push_back(d); },
                .tokenProvider = nullptr,
                .transportFactory = [this]() -> std::unique_ptr<SipTransport> { return loop_.transport(); },
                .random = *QRandomGenerator::system(),
                .scheduler = loop_.calling,
            });
    }
    ~SipRegistrationRuntimeControllerJunkTest() override {
        if (!controller_) return;
        auto disposed = controller_->dispose();
        loop_.runUntil([&] { return disposed.isCompleted(); });
    }

    async::Future<void> registerAlice(const JunkInjectingRelay &relay, std::chrono::seconds expires) {
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(relay.uri());
        fields.addressOfRecord = QUrl("sip:alice@" + KamailioServer::domain());
        fields.authorization = CallingCredentials("alice", KamailioServer::user("alice").password);
        fields.registrationExpires = expires;
        fields.signalingConnectTimeout = 10s;
        return controller_->registerWith(CallingConfiguration(fields),
                                         CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    }

    int count(RegistrationState state) const {
        return int(std::count_if(registrations_.begin(), registrations_.end(),
                                 [&](const RegistrationSnapshot &s) { return s.state == state; }));
    }
    QStringList registrationStates() const {
        QStringList names;
        for (const auto &s : registrations_) names << wireName(s.state);
        return names;
    }
    QStringList callStates() const {
        QStringList names;
        for (const auto &e : events_) {
            if (names.isEmpty() || names.back() != wireName(e.state)) names << wireName(e.state);
        }
        return names;
    }
    bool reached(CallSignalingState state) const {
        return std::any_of(events_.begin(), events_.end(), [&](const auto &e) { return e.state == state; });
    }
    int dropped() const {
        return int(std::count_if(diagnostics_.begin(), diagnostics_.end(), [](const CallingDiagnostic &d) {
            return d.message.startsWith("Dropped a SIP message that cannot be decoded: ");
        }));
    }

    testing::SipWorkerLoop loop_;
    // Outlives the controller, whose disposal unregisters through it.
    std::unique_ptr<JunkInjectingRelay> relay_;
    std::vector<RegistrationSnapshot> registrations_;
    std::vector<CallSignalingEvent> events_;
    std::vector<CallingDiagnostic> diagnostics_;
    std::unique_ptr<SipRegistrationRuntimeController> controller_;
};

TEST_F(SipRegistrationRuntimeControllerJunkTest,
       RandomBytesBeforeEachRegistrarAnswerLeaveTheRegistrationRefreshing) {
    static const QRegularExpression registerAnswer(
        QStringLiteral("^SIP/2\\.0 .*\r\nCSeq: *\\d+ REGISTER\r\n"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    relay_ = std::make_unique<JunkInjectingRelay>(
        kamailio().wsPort(),
        [](const QByteArray &frame) { return registerAnswer.match(QString::fromUtf8(frame)).hasMatch(); },
        // Called on the relay's thread of its one connection.
        [source = std::make_shared<QRandomGenerator>(7)] {
            QByteArray junk(200, Qt::Uninitialized);
            for (char &byte : junk) byte = char(source->bounded(256));
            return JunkInjectingRelay::Frame{0x2, junk};
        });
    makeController();
    // Granted 2 s, refreshed every second.
    auto registered = registerAlice(*relay_, 2s);
    ASSERT_TRUE(loop_.runUntil([&] { return registered.isCompleted(); }, 15s))
        << registrationStates().join(',').toStdString();
    ASSERT_EQ(outcomeText(registered), "<value>");
    ASSERT_TRUE(loop_.runUntil([&] { return count(RegistrationState::registered) >= 4; }, 15s))
        << registrationStates().join(',').toStdString();
    EXPECT_EQ(count(RegistrationState::recovering), 0) << registrationStates().join(',').toStdString();
    EXPECT_EQ(count(RegistrationState::failed), 0) << registrationStates().join(',').toStdString();
    EXPECT_GE(count(RegistrationState::refreshing), 3);
    // The challenge and the 200 of the first REGISTER, then each refresh's answers.
    EXPECT_GE(relay_->injected(), 5);
    EXPECT_GE(dropped(), 5);
}

TEST_F(SipRegistrationRuntimeControllerJunkTest, JunkBeforeTheFarEndsByeLeavesTheByeToEndTheCall) {
    relay_ = std::make_unique<JunkInjectingRelay>(
        kamailio().wsPort(), [](const QByteArray &frame) { return frame.startsWith("BYE "); },
        [] {
            return JunkInjectingRelay::Frame{0x1, QByteArrayLiteral("garbage without a blank line")};
        });
    makeController();
    auto registered = registerAlice(*relay_, 600s);
    ASSERT_TRUE(loop_.runUntil([&] { return registered.isCompleted(); }, 15s));
    ASSERT_EQ(outcomeText(registered), "<value>");

    SippProcess sipp;
    sipp.registerAt(kamailio());
    // Answers, and a second later hangs up itself.
    sipp.start({.scenario = "uas_sends_bye.xml", .pause = 1000ms});
    const CallId callId(secureRandomHex(18));
    auto started = controller_->startOutgoingCall(callId, CallTarget("sip:sipp@" + KamailioServer::domain()),
                                                  SessionDescription(SessionDescriptionType::offer, sdp),
                                                  OutgoingCallOptions());
    ASSERT_TRUE(loop_.runUntil([&] { return reached(CallSignalingState::terminated); }, 15s))
        << callStates().join(',').toStdString() << sipp.report().toStdString();
    EXPECT_EQ(outcomeText(started), "<value>");
    EXPECT_EQ(callStates(), (QStringList{"inviting", "trying", "ringing", "confirmed", "terminated"}));
    EXPECT_EQ(events_.back().endReason, CallEndReason::remoteHangup);
    // SIPp's BYE got its 200.
    loop_.runUntil([&] { return sipp.exitCode().has_value(); }, 15s);
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.report().toStdString();
    EXPECT_EQ(relay_->injected(), 1);
    EXPECT_EQ(dropped(), 1);
}

}  // namespace
}  // namespace vexo
