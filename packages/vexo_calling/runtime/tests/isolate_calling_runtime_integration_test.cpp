// The calling runtime as the application runs it: on the Qt loop of the test's thread, with the real
// SIP engine worker on a thread of its own, against a real Kamailio over ws and wss. Two runtimes
// register as two users; one calls the other through the proxy and sends it a MESSAGE. A SIPp far end
// answers a call and takes a MESSAGE.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_calling/sip_engine/worker/sip_engine_worker.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::KamailioServer;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

const QString sdp = QStringLiteral(
    "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n");

// One user's runtime with the real worker, and what its streams delivered.
struct Party {
    Party() {
        runtime = std::make_unique<IsolateCallingRuntime>(IsolateCallingRuntime::Options{
            .startWorker = [this](value::Value start, worker::SpawnOptions options) {
                workers.push_back(worker::Worker::spawn(QString::fromLatin1(sipEngineWorkerDebugName),
                                                        sipEngineWorkerMain, std::move(start),
                                                        std::move(options)));
                return workers.back();
            }});
        runtime->diagnostics().listen(lifetime,
                                      [this](const CallingDiagnostic &d) { diagnostics.push_back(d); });
        runtime->registrationSnapshots().listen(
            lifetime, [this](const RegistrationSnapshot &s) { registrations.push_back(s); });
        runtime->callSignalingEvents().listen(lifetime,
                                              [this](const CallSignalingEvent &e) { events.push_back(e); });
        runtime->incomingMessages().listen(
            lifetime, [this](const IncomingCallingMessage &m) { messages.push_back(m); });
    }

    bool reached(CallSignalingState state) const {
        for (const auto &e : events) {
            if (e.state == state) return true;
        }
        return false;
    }
    bool registered() const {
        for (const auto &s : registrations) {
            if (s.state == RegistrationState::registered) return true;
        }
        return false;
    }
    QString eventStates() const {
        QStringList names;
        for (const auto &e : events) names << wireName(e.state);
        return names.join(',');
    }
    QString errors() const {
        QStringList out;
        for (const auto &d : diagnostics) {
            if (d.severity == CallingDiagnosticSeverity::error)
                out << d.message + " " + d.error.value_or(QString());
        }
        return out.join('\n');
    }

    std::vector<worker::Worker> workers;
    std::unique_ptr<IsolateCallingRuntime> runtime;
    std::vector<CallingDiagnostic> diagnostics;
    std::vector<RegistrationSnapshot> registrations;
    std::vector<CallSignalingEvent> events;
    std::vector<IncomingCallingMessage> messages;
    async::Lifetime lifetime;
};

class IsolateCallingRuntimeIntegrationTest : public testing::KamailioTest,
                                             public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        KamailioTest::SetUp();
        ::setenv("SSL_CERT_FILE", kamailio().certificateFile().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        for (Party *party : {&alice_, &bob_}) {
            auto disposed = party->runtime->dispose();
            EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); })) << "dispose";
            for (const auto &w : party->workers) EXPECT_TRUE(w.waitForEnd(10s));
        }
        if (savedCertFile_) {
            ::setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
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

    template <class F>
    F wait(F future, std::chrono::milliseconds bound = 20s) {
        runUntil([&] { return future.isCompleted(); }, bound);
        return future;
    }

    void startAndRegister(Party &party, const QString &user) {
        ASSERT_EQ(outcomeText(wait(party.runtime->start())), "<value>") << party.errors().toStdString();
        EXPECT_EQ(party.runtime->state(), CallingRuntimeState::running);
        ASSERT_EQ(outcomeText(wait(party.runtime->registerWith(configurationFor(user)))), "<value>")
            << party.errors().toStdString();
        ASSERT_TRUE(runUntil([&] { return party.registered(); }));
        EXPECT_EQ(party.runtime->registrationSnapshot().state, RegistrationState::registered);
    }

    async::QtScheduler scheduler_;
    const std::optional<std::string> savedCertFile_ =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
    Party alice_;
    Party bob_;
};

TEST_P(IsolateCallingRuntimeIntegrationTest, StartsRegistersAndStopsWithTheWorkerThreadEnded) {
    startAndRegister(alice_, "alice");
    auto ping = wait(alice_.runtime->ping());
    ASSERT_TRUE(ping.hasValue()) << outcomeText(ping).toStdString();
    EXPECT_GE(ping.value().roundTrip(), Duration::zero());

    const auto before = std::chrono::steady_clock::now();
    auto stopped = wait(alice_.runtime->stop());
    EXPECT_EQ(outcomeText(stopped), "<value>");
    // "stopped" arrived: nothing waited for the 180 s of a worker that does not answer.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_EQ(alice_.runtime->state(), CallingRuntimeState::stopped);
    ASSERT_EQ(alice_.workers.size(), 1u);
    EXPECT_TRUE(alice_.workers[0].waitForEnd(10s));
    EXPECT_TRUE(runUntil([&] { return alice_.registrations.back().state == RegistrationState::stopped; }));
    for (const auto &d : alice_.diagnostics) EXPECT_NE(d.message, "Calling runtime did not stop gracefully.");
    EXPECT_TRUE(alice_.errors().isEmpty()) << alice_.errors().toStdString();
}

TEST_P(IsolateCallingRuntimeIntegrationTest, OneRuntimeCallsTheOtherAndSendsItAMessage) {
    startAndRegister(alice_, "alice");
    startAndRegister(bob_, "bob");

    const CallId callId(secureRandomHex(18));
    auto started = wait(alice_.runtime->startOutgoingCall(
        callId, SessionDescription(SessionDescriptionType::offer, sdp), OutgoingCallOptions(),
        CallTarget("sip:bob@" + KamailioServer::domain())));
    ASSERT_EQ(outcomeText(started), "<value>");
    ASSERT_TRUE(runUntil([&] { return bob_.reached(CallSignalingState::incoming); }))
        << bob_.eventStates().toStdString();
    const CallId incoming = bob_.events.front().callId;
    auto answered = wait(
        bob_.runtime->answerIncomingCall(incoming, SessionDescription(SessionDescriptionType::answer, sdp)));
    ASSERT_EQ(outcomeText(answered), "<value>");
    ASSERT_TRUE(runUntil([&] {
        return alice_.reached(CallSignalingState::confirmed) && bob_.reached(CallSignalingState::confirmed);
    })) << alice_.eventStates().toStdString()
        << " / " << bob_.eventStates().toStdString();

    auto hungUp = wait(alice_.runtime->hangupCall(callId));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    ASSERT_TRUE(runUntil([&] {
        return alice_.reached(CallSignalingState::terminated) && bob_.reached(CallSignalingState::terminated);
    })) << alice_.eventStates().toStdString()
        << " / " << bob_.eventStates().toStdString();
    EXPECT_EQ(alice_.events.back().endReason, CallEndReason::localHangup);
    EXPECT_EQ(bob_.events.back().endReason, CallEndReason::remoteHangup);

    const QString body = QStringLiteral("привет, bob");
    auto receipt = wait(alice_.runtime->sendMessage(CallingMessageRequest(
        CallingMessageAddress("sip:bob@" + KamailioServer::domain()), body, "text/plain;charset=utf-8")));
    ASSERT_TRUE(receipt.hasValue()) << outcomeText(receipt).toStdString();
    EXPECT_EQ(receipt.value().statusCode, 200);
    ASSERT_TRUE(runUntil([&] { return !bob_.messages.empty(); }));
    EXPECT_EQ(bob_.messages.front().body(), body);
    EXPECT_EQ(bob_.messages.front().id(), receipt.value().id);
}

TEST_P(IsolateCallingRuntimeIntegrationTest, CallsASippPhoneUpToConfirmedAndHangsUp) {
    testing::SippProcess sipp;
    sipp.registerAt(kamailio());
    sipp.start({.scenario = "uas.xml"});
    startAndRegister(alice_, "alice");

    const CallId callId(secureRandomHex(18));
    auto started = wait(alice_.runtime->startOutgoingCall(
        callId, SessionDescription(SessionDescriptionType::offer, sdp), OutgoingCallOptions(),
        CallTarget("sip:sipp@" + KamailioServer::domain())));
    ASSERT_EQ(outcomeText(started), "<value>") << alice_.errors().toStdString();
    ASSERT_TRUE(runUntil([&] { return alice_.reached(CallSignalingState::confirmed); }))
        << alice_.eventStates().toStdString();
    EXPECT_TRUE(alice_.reached(CallSignalingState::ringing)) << alice_.eventStates().toStdString();
    bool answeredWithSdp = false;
    for (const auto &e : alice_.events) {
        if (e.remoteDescription && e.remoteDescription->sdp().contains("PCMU/8000")) answeredWithSdp = true;
    }
    EXPECT_TRUE(answeredWithSdp);
    for (const auto &e : alice_.events) EXPECT_EQ(e.callId, callId);

    auto hungUp = wait(alice_.runtime->hangupCall(callId));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    ASSERT_TRUE(runUntil([&] { return alice_.reached(CallSignalingState::terminated); }))
        << alice_.eventStates().toStdString();
    EXPECT_EQ(alice_.events.back().endReason, CallEndReason::localHangup);
    ASSERT_TRUE(runUntil([&] { return sipp.exitCode().has_value(); }));
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.report().toStdString();
}

TEST_P(IsolateCallingRuntimeIntegrationTest, SendsASippPhoneAMessageAndGetsItsReceipt) {
    testing::SippProcess sipp;
    sipp.registerAt(kamailio());
    sipp.start({.scenario = "message_receiver.xml"});
    startAndRegister(alice_, "alice");

    auto receipt = wait(alice_.runtime->sendMessage(CallingMessageRequest(
        CallingMessageAddress("sip:sipp@" + KamailioServer::domain()), "hello sipp", "text/plain")));
    ASSERT_TRUE(receipt.hasValue()) << outcomeText(receipt).toStdString() << alice_.errors().toStdString();
    EXPECT_EQ(receipt.value().statusCode, 200);
    EXPECT_EQ(receipt.value().request.body(), "hello sipp");
    ASSERT_TRUE(runUntil([&] { return sipp.exitCode().has_value(); }));
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.report().toStdString();
    EXPECT_TRUE(sipp.traceLog().contains("body:hello sipp")) << sipp.traceLog().toStdString();
}

TEST_P(IsolateCallingRuntimeIntegrationTest, ARuntimeDestroyedWhileRegisteredKillsItsWorker) {
    auto carol = std::make_unique<Party>();
    startAndRegister(*carol, "carol");
    const std::vector<worker::Worker> workers = carol->workers;
    carol.reset();
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_TRUE(workers[0].waitForEnd(10s));
}

INSTANTIATE_TEST_SUITE_P(Transports, IsolateCallingRuntimeIntegrationTest, ::testing::Values("ws", "wss"));

}  // namespace
}  // namespace vexo
