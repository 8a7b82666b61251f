#include "vexo_calling/sip_engine/controllers/registration_runtime_controller.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/sip_engine/auth/worker_calling_token_provider.h"
#include "vexo_calling/sip_engine/calls/tests/call_test_support.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::outcomeText;

TEST(RegistrarUriFor, KeepsSchemeAndHostOfTheAddress) {
    struct Case {
        QString address;
        QString result;  // empty: refused with `error`
        QString error;
    };
    const std::vector<Case> cases{
        {"sip:alice@example.org", "sip:example.org", ""},
        {"SIPS:alice@pbx.example:5061;transport=tls?x=1", "sips:pbx.example:5061", ""},
        {"sip:example.org", "sip:example.org", ""},
        {"sip:a@b@host.example", "sip:host.example", ""},
        {"sip:alice@", "", "SIP registrar is missing."},
        {"sip:alice@ ;x", "", "SIP registrar is missing."},
        {":alice@example.org", "", "SIP address is malformed."},
        {"sip:", "", "SIP address is malformed."},
        {"alice", "", "SIP address is malformed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        try {
            EXPECT_EQ(registrarUriFor(c.address), c.result);
            EXPECT_FALSE(c.result.isEmpty());
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), c.error);
            EXPECT_EQ(error.name(), "addressOfRecord");
        }
    }
}

class SipRegistrationRuntimeControllerTest : public ::testing::Test {
public:
    SipRegistrationRuntimeControllerTest() {
        scheduler_.advance(1000s);
        controller_ =
            std::make_unique<SipRegistrationRuntimeController>(SipRegistrationRuntimeController::Arguments{
                .onRegistrationSnapshot =
                    [this](const RegistrationSnapshot &s) { registrations_.push_back(s); },
                .onSignalingConnectionSnapshot =
                    [this](const SignalingConnectionSnapshot &s) { connections_.push_back(s); },
                .onCallEvent = [](const CallSignalingEvent &) {},
                .onIncomingMessage = [](const IncomingCallingMessage &) {},
                .onDiagnostic = [this](const CallingDiagnostic &d) { diagnostics_.push_back(d); },
                .tokenProvider = nullptr,
                .transportFactory =
                    [this] {
                        auto transport = std::make_unique<FakeSipTransport>(calling_);
                        transport->failConnects(connectFailure_);
                        transport_ = transport.get();
                        return transport;
                    },
                .random = random_,
                .scheduler = calling_,
            });
    }
    ~SipRegistrationRuntimeControllerTest() override {
        controller_->dispose().ignore();
        scheduler_.runUntilIdle();
        controller_.reset();
        scheduler_.runUntilIdle();
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    SipMessage lastSent() { return testing::decodeSent(transport_->sent().back()); }
    void answerRegister(int status, const QString &reason = "OK", QList<SipHeader> extra = {}) {
        const SipMessage request = lastSent();
        QList<SipHeader> headers{SipHeader("Via", *request.headerValue(u"Via")),
                                 SipHeader("From", *request.headerValue(u"From")),
                                 SipHeader("To", *request.headerValue(u"To") + ";tag=registrar"),
                                 SipHeader("Call-ID", request.callId()),
                                 SipHeader("CSeq", *request.headerValue(u"CSeq")),
                                 SipHeader("Expires", "3600")};
        headers += extra;
        transport_->receive(SipMessageEncoder().encode(SipMessage(SipStatusLine(status, reason), headers)));
        scheduler_.advance(0s);
    }
    async::Future<void> registerNow() {
        auto registered = controller_->registerWith(testing::sampleCallingConfiguration(),
                                                    CallingSipAuthorizationDiagnosticMode::fullyRedacted);
        scheduler_.advance(0s);
        answerRegister(200);
        return registered;
    }
    QStringList connectionStates() const {
        QStringList names;
        for (const auto &s : connections_) names << wireName(s.state);
        return names;
    }
    QStringList registrationStates() const {
        QStringList names;
        for (const auto &s : registrations_) names << wireName(s.state);
        return names;
    }
    static QByteArray options(const QString &to) {
        return SipMessageEncoder().encode(
            SipMessage(SipRequestLine("OPTIONS", "sip:alice@pbx.example"),
                       {SipHeader("Via", "SIP/2.0/WSS 10.0.0.1;branch=z9hG4bKopt1"),
                        SipHeader("Via", "SIP/2.0/UDP 10.0.0.9;branch=z9hG4bKopt0"),
                        SipHeader("From", "<sip:pbx>;tag=p1"), SipHeader("To", to),
                        SipHeader("Call-ID", "opt-1"), SipHeader("CSeq", "3 OPTIONS")}));
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler calling_{scheduler_};
    QRandomGenerator random_{3};
    FakeSipTransport *transport_ = nullptr;
    std::optional<SipTransportException> connectFailure_;
    std::vector<RegistrationSnapshot> registrations_;
    std::vector<SignalingConnectionSnapshot> connections_;
    std::vector<CallingDiagnostic> diagnostics_;
    std::unique_ptr<SipRegistrationRuntimeController> controller_;
};

TEST_F(SipRegistrationRuntimeControllerTest, ASuccessfulRegistrationPublishesItsSnapshots) {
    auto registered = registerNow();
    EXPECT_EQ(outcomeText(registered), "<value>");
    EXPECT_EQ(connectionStates(), (QStringList{"connecting", "connected"}));
    EXPECT_EQ(connections_.back().sequence, 2);
    EXPECT_EQ(registrationStates(), (QStringList{"connecting", "registering", "registered"}));
    const SipMessage request = lastSent();
    EXPECT_EQ(request.requestLine()->requestUri(), "sip:pbx.example");
    EXPECT_EQ(request.from().uri(), "sip:alice@pbx.example");
    EXPECT_TRUE(request.headerValue(u"Via")->startsWith("SIP/2.0/WSS "))
        << request.headerValue(u"Via")->toStdString();

    auto again = controller_->registerWith(testing::sampleCallingConfiguration(),
                                           CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    EXPECT_EQ(outcomeText(again), "Bad state: SIP registration is already registered.");
}

TEST_F(SipRegistrationRuntimeControllerTest, CommandsNeedARegistrationAndALiveController) {
    auto call = controller_->hangupCall(CallId("call-1"));
    EXPECT_EQ(outcomeText(call), "Bad state: SIP registration runtime is not started.");
    auto message = controller_->sendMessage(
        CallingMessageRequest(CallingMessageAddress("sip:bob@pbx.example"), "hi", "text/plain"));
    EXPECT_EQ(outcomeText(message), "Bad state: SIP registration runtime is not started.");
    controller_->cancelCallHeld(CallId("call-1"), 1);

    controller_->dispose().ignore();
    scheduler_.advance(0s);
    auto late = controller_->hangupCall(CallId("call-1"));
    EXPECT_EQ(outcomeText(late), "Bad state: SIP registration runtime is disposed.");
    auto registration = controller_->registerWith(testing::sampleCallingConfiguration(),
                                                  CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    EXPECT_EQ(outcomeText(registration), "Bad state: SIP registration runtime is disposed.");
    EXPECT_TRUE(connections_.empty());
    EXPECT_TRUE(registrations_.empty());
}

TEST_F(SipRegistrationRuntimeControllerTest, OptionsAreAnswered200WithWhatTheEngineSupports) {
    auto registered = registerNow();
    struct Case {
        QString to;
        QByteArray trailer;
        bool newTag;
    };
    const std::vector<Case> cases{
        {"<sip:alice@pbx.example>", {}, true},
        {"<sip:alice@pbx.example>;tag=given", {}, false},
        {"<sip:alice@pbx.example>", "GARBAGE\r\n\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        transport_->takeSent();
        transport_->receive(options(c.to) + c.trailer);
        scheduler_.advance(0s);
        ASSERT_EQ(transport_->sent().size(), 1u);
        const SipMessage ok = lastSent();
        EXPECT_EQ(ok.statusLine()->statusCode(), 200);
        QStringList names;
        for (const SipHeader &header : ok.headers()) names << header.name();
        EXPECT_EQ(names, (QStringList{"Via", "Via", "To", "From", "Call-ID", "CSeq", "Allow", "Accept",
                                      "Supported", "User-Agent", "Content-Length"}));
        EXPECT_EQ(*ok.headerValue(u"Allow"),
                  "INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY");
        EXPECT_EQ(*ok.headerValue(u"Accept"), "application/sdp, application/dtmf-relay");
        EXPECT_EQ(*ok.headerValue(u"Supported"), "outbound");
        if (c.newTag) {
            EXPECT_EQ(ok.to().tag()->size(), 16);
        } else {
            EXPECT_EQ(ok.to().tag(), "given");
        }
    }
}

// A frame that cannot be decoded is dropped with one diagnostic; a request is answered 400 when its
// Via and CSeq read, anything else only dropped.
TEST_F(SipRegistrationRuntimeControllerTest, AnUndecodableFrameIsDroppedAndARequestAnswered400) {
    auto registered = registerNow();
    const QByteArray via = "Via: SIP/2.0/WSS 10.0.0.1;branch=z9hG4bKbad1\r\n";
    struct Case {
        const char *name;
        QByteArray frame;
        QString answer;  // the status line sent, or empty
        QString error;   // the decoder's
    };
    const std::vector<Case> cases{
        {"a request with a lower-case version",
         "INVITE sip:alice@pbx.example sip/2.0\r\n" + via +
             "From: <sip:eve@e.invalid>;tag=e1\r\nTo: <sip:alice@pbx.example>\r\nCall-ID: bad-1\r\n"
             "CSeq: 4 INVITE\r\n\r\n",
         "SIP/2.0 400 Bad Request", "Malformed SIP message head."},
        {"a request without a CSeq", "INVITE sip:alice@pbx.example sip/2.0\r\n" + via + "\r\n", "",
         "Malformed SIP message head."},
        {"a response", "sip/2.0 200 OK\r\n" + via + "CSeq: 4 INVITE\r\n\r\n", "",
         "Malformed SIP message head."},
        {"a head without its blank line", "garbage without a blank line", "",
         "SIP message ends before its head does."},
        {"a request whose body is cut short",
         "INVITE sip:alice@pbx.example SIP/2.0\r\n" + via +
             "From: <sip:eve@e.invalid>;tag=e1\r\nTo: <sip:alice@pbx.example>\r\nCall-ID: bad-2\r\n"
             "CSeq: 4 INVITE\r\nContent-Length: 10\r\n\r\nshort",
         "SIP/2.0 400 Bad Request", "SIP message ends before its body does."},
        {"a request whose CSeq names another method",
         "garbage sip:alice@pbx.example SIP/2.0\r\n" + via +
             "From: <sip:eve@e.invalid>;tag=e1\r\nTo: <sip:alice@pbx.example>\r\nCall-ID: bad-3\r\n"
             "CSeq: 4 INVITE\r\n\r\n",
         "SIP/2.0 400 Bad Request", "SIP request method garbage differs from its CSeq method INVITE."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        transport_->takeSent();
        diagnostics_.clear();
        transport_->receive(c.frame);
        scheduler_.advance(0s);
        // Beside the frames' own diagnostics ("INCOMING ...", "OUTGOING ...").
        std::vector<CallingDiagnostic> dropped;
        for (const CallingDiagnostic &d : diagnostics_) {
            if (d.severity != CallingDiagnosticSeverity::trace) dropped.push_back(d);
        }
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].severity, CallingDiagnosticSeverity::warning);
        EXPECT_EQ(dropped[0].category, CallingDiagnosticCategory::sip);
        EXPECT_EQ(dropped[0].message, "Dropped a SIP message that cannot be decoded: " + c.error);
        QStringList sent;
        for (const QByteArray &bytes : transport_->sent())
            sent << QString::fromUtf8(bytes).section("\r\n", 0, 0);
        EXPECT_EQ(sent, c.answer.isEmpty() ? QStringList{} : QStringList{c.answer});
        if (c.answer.isEmpty()) continue;
        const SipMessage answer = lastSent();
        QStringList names;
        for (const SipHeader &header : answer.headers()) names << header.name();
        EXPECT_EQ(names,
                  (QStringList{"Via", "From", "To", "Call-ID", "CSeq", "User-Agent", "Content-Length"}));
        EXPECT_EQ(*answer.headerValue(u"Via"), "SIP/2.0/WSS 10.0.0.1;branch=z9hG4bKbad1");
        EXPECT_EQ(*answer.headerValue(u"CSeq"), "4 INVITE");
        EXPECT_EQ(answer.to().tag()->size(), 16);
    }
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
}

// Each WebSocket message is decoded alone: junk that a registrar sends before its answers is
// dropped with its diagnostic and never swallows the answer that follows it.
TEST_F(SipRegistrationRuntimeControllerTest, JunkBeforeEachRegistrarAnswerLeavesTheRegistrationRefreshing) {
    QRandomGenerator junkSource(7);
    const auto answerAfterJunk = [&] {
        QByteArray junk(200, Qt::Uninitialized);
        for (char &byte : junk) byte = char(junkSource.bounded(256));
        transport_->receive(junk);
        scheduler_.advance(50ms);
        answerRegister(200);
    };
    auto registered = controller_->registerWith(testing::sampleCallingConfiguration(),
                                                CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    scheduler_.advance(0s);
    answerAfterJunk();
    EXPECT_EQ(outcomeText(registered), "<value>");
    for (int refresh = 0; refresh < 3; ++refresh) {
        const std::size_t sent = transport_->sent().size();
        scheduler_.advance(3590s);
        ASSERT_EQ(transport_->sent().size(), sent + 1);
        EXPECT_EQ(lastSent().requestLine()->method(), "REGISTER");
        answerAfterJunk();
    }
    EXPECT_EQ(registrationStates(),
              (QStringList{"connecting", "registering", "registered", "refreshing", "registered",
                           "refreshing", "registered", "refreshing", "registered"}));
    int dropped = 0;
    for (const CallingDiagnostic &d : diagnostics_) {
        if (d.message.startsWith("Dropped a SIP message that cannot be decoded: ")) ++dropped;
    }
    EXPECT_EQ(dropped, 4);
}

TEST_F(SipRegistrationRuntimeControllerTest, ALostConnectionIsPublishedAndRecoveryCountsFromOneAgain) {
    auto registered = registerNow();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        connections_.clear();
        transport_->dropConnection();
        scheduler_.advance(0s);
        ASSERT_FALSE(connections_.empty());
        EXPECT_EQ(connections_.front().state, SignalingConnectionState::disconnected);
        EXPECT_EQ(registrations_.back().state, RegistrationState::recovering);
        scheduler_.advance(30s);
        answerRegister(200);
        QStringList states;
        for (const auto &s : connections_) states << wireName(s.state);
        EXPECT_EQ(states, (QStringList{"disconnected", "reconnecting", "connected"}));
        EXPECT_EQ(connections_[1].recoveryAttempt, 1);
        EXPECT_EQ(connections_[1].totalRecoveryAttempts, round + 1);
        EXPECT_EQ(registrations_.back().state, RegistrationState::registered);
    }
}

TEST_F(SipRegistrationRuntimeControllerTest, AKeepAliveTimeOutIsReportedAndCarriedByTheLoss) {
    auto registered = registerNow();
    connections_.clear();
    transport_->loseConnection(SipTransportFailureKind::keepAliveTimeout, "SIP keep-alive timed out.");
    scheduler_.advance(0s);
    ASSERT_GE(connections_.size(), 2u);
    EXPECT_EQ(connections_[0].state, SignalingConnectionState::connected);
    ASSERT_TRUE(connections_[0].failure);
    EXPECT_EQ(connections_[0].failure->code(), "signaling.keepalive_timeout");
    EXPECT_TRUE(connections_[0].failure->recoverable());
    EXPECT_EQ(connections_[0].failure->details(), (TextMap{{"transportFailureKind", "keepAliveTimeout"}}));
    EXPECT_EQ(connections_[1].state, SignalingConnectionState::disconnected);
    EXPECT_EQ(connections_[1].failure, connections_[0].failure);
    bool reported = false;
    for (const CallingDiagnostic &d : diagnostics_) {
        if (d.category == CallingDiagnosticCategory::transport) {
            reported = true;
            EXPECT_EQ(d.severity, CallingDiagnosticSeverity::error);
            EXPECT_EQ(d.message, "SIP keep-alive timed out.");
        }
    }
    EXPECT_TRUE(reported);
}

TEST_F(SipRegistrationRuntimeControllerTest, ARefusedFirstRegisterFailsAndStopsEverything) {
    auto registered = controller_->registerWith(testing::sampleCallingConfiguration(),
                                                CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    scheduler_.advance(0s);
    answerRegister(403, "Forbidden");
    scheduler_.advance(0s);
    ASSERT_TRUE(registered.hasError()) << outcomeText(registered).toStdString();
    try {
        std::rethrow_exception(registered.error().exception);
    } catch (const CallingException &exception) {
        EXPECT_EQ(exception.failure().code(), "registration.authorization");
        EXPECT_EQ(exception.failure().kind(), CallingFailureKind::authentication);
        EXPECT_EQ(exception.failure().details(), (TextMap{{"statusCode", "403"}}));
        EXPECT_FALSE(exception.failure().recoverable());
    } catch (...) {
        ADD_FAILURE() << outcomeText(registered).toStdString();
    }
    EXPECT_EQ(registrations_.back().state, RegistrationState::stopped);
    EXPECT_EQ(connections_.back().state, SignalingConnectionState::stopped);
    auto call = controller_->hangupCall(CallId("call-1"));
    EXPECT_EQ(outcomeText(call), "Bad state: SIP registration runtime is not started.");
}

TEST_F(SipRegistrationRuntimeControllerTest, AConnectionThatNeverComesUpIsFailedWithTheTransportsFailure) {
    connectFailure_.emplace("Connection refused.", SipTransportFailureKind::connection);
    auto registered = controller_->registerWith(testing::sampleCallingConfiguration(),
                                                CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    scheduler_.runUntilIdle();
    ASSERT_TRUE(registered.hasError()) << outcomeText(registered).toStdString();
    try {
        std::rethrow_exception(registered.error().exception);
    } catch (const CallingException &exception) {
        EXPECT_TRUE(exception.failure().code().startsWith("registration."))
            << exception.failure().code().toStdString();
    } catch (...) {
        ADD_FAILURE() << outcomeText(registered).toStdString();
    }
    EXPECT_EQ(connectionStates(), (QStringList{"connecting", "connecting", "failed", "stopped"}));
    ASSERT_GE(connections_.size(), 3u);
    ASSERT_TRUE(connections_[2].failure);
    EXPECT_EQ(connections_[2].failure->code(), "signaling.transport_error");
    EXPECT_EQ(connections_[2].failure->details().value("transportFailureKind"), "connection");
    EXPECT_EQ(connections_[1].failure, connections_[2].failure);
    EXPECT_EQ(registrations_.back().state, RegistrationState::stopped);
}

TEST_F(SipRegistrationRuntimeControllerTest, FrameDiagnosticsNameTheirDirectionAndHideCredentials) {
    auto registered = controller_->registerWith(testing::sampleCallingConfiguration(),
                                                CallingSipAuthorizationDiagnosticMode::fullyRedacted);
    scheduler_.advance(0s);
    answerRegister(401, "Unauthorized",
                   {SipHeader("WWW-Authenticate", "Digest realm=\"pbx\", nonce=\"n0nce\", algorithm=MD5")});
    answerRegister(200);
    EXPECT_EQ(outcomeText(registered), "<value>");
    int authorized = 0;
    for (const CallingDiagnostic &d : diagnostics_) {
        if (d.category != CallingDiagnosticCategory::sip) continue;
        EXPECT_EQ(d.severity, CallingDiagnosticSeverity::trace);
        EXPECT_TRUE(d.message.startsWith("OUTGOING REGISTER sip:pbx.example SIP/2.0\n") ||
                    d.message.startsWith("INCOMING SIP/2.0 "))
            << d.message.toStdString();
        if (d.message.contains("Authorization:")) {
            ++authorized;
            EXPECT_TRUE(d.message.contains("Authorization: <redacted>")) << d.message.toStdString();
            EXPECT_FALSE(d.message.contains("response=")) << d.message.toStdString();
        }
    }
    EXPECT_EQ(authorized, 1);
}

TEST_F(SipRegistrationRuntimeControllerTest, StopIsSharedAndEndsInTheStoppedSnapshots) {
    auto registered = registerNow();
    registrations_.clear();
    connections_.clear();
    auto first = controller_->stop();
    auto second = controller_->stop();
    scheduler_.advance(0s);
    answerRegister(200);  // the binding's removal
    scheduler_.runUntilIdle();
    EXPECT_EQ(outcomeText(first), "<value>");
    EXPECT_EQ(outcomeText(second), "<value>");
    EXPECT_EQ(registrationStates(), (QStringList{"stopped"}));
    EXPECT_EQ(connectionStates(), (QStringList{"stopped"}));
    EXPECT_EQ(connections_.back(), SignalingConnectionSnapshot());
    // The registration's transport is gone with it: the stop released the whole engine, so the
    // pointer the fixture kept must not be read again.

    auto idle = controller_->stop();
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(idle), "<value>");
    EXPECT_EQ(connections_.size(), 1u);
    EXPECT_EQ(registrations_.size(), 1u);
}

// The host's end of the token exchange: records each request so that a test can answer it.
class TokenHost : public value::PortEndpoint {
public:
    void deliver(value::Value message) override { requests.push_back(std::move(message)); }
    std::vector<value::Value> requests;
};

// With dynamic tokens, the bearer token's edges show only in outgoing REGISTER frames of the masked
// mode and only for a token long enough and made of token characters; every other frame hides it.
TEST(SipRegistrationRuntimeControllerTokens, BearerEdgesShowOnlyInOutgoingRegistersOfTheMaskedMode) {
    const QString longToken = QStringLiteral("abcdefgh0123456789ABCDEFGHIJ0123456uvwxyz");  // 41 characters
    struct Case {
        const char *name;
        CallingSipAuthorizationDiagnosticMode mode;
        QString token;
        QString registerLine;  // the Authorization line of the outgoing REGISTER's diagnostic
    };
    const std::vector<Case> cases{
        {"masked, long", CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges,
         longToken, "Authorization: Bearer abcdefgh...uvwxyz"},
        {"masked, 31 characters",
         CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges, longToken.left(31),
         "Authorization: Bearer <redacted>"},
        {"masked, not a token character",
         CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges, longToken + "!",
         "Authorization: Bearer <redacted>"},
        {"fully redacted", CallingSipAuthorizationDiagnosticMode::fullyRedacted, longToken,
         "Authorization: <redacted>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        SystemCallingScheduler calling{scheduler};
        QRandomGenerator random{5};
        auto host = std::make_shared<TokenHost>();
        WorkerCallingTokenProvider tokens(value::PortHandle(host), calling);
        FakeSipTransport *transport = nullptr;
        std::vector<CallingDiagnostic> diagnostics;
        SipRegistrationRuntimeController controller(SipRegistrationRuntimeController::Arguments{
            .onRegistrationSnapshot = [](const RegistrationSnapshot &) {},
            .onSignalingConnectionSnapshot = [](const SignalingConnectionSnapshot &) {},
            .onCallEvent = [](const CallSignalingEvent &) {},
            .onIncomingMessage = [](const IncomingCallingMessage &) {},
            .onDiagnostic = [&](const CallingDiagnostic &d) { diagnostics.push_back(d); },
            .tokenProvider = &tokens,
            .transportFactory =
                [&] {
                    auto made = std::make_unique<FakeSipTransport>(calling);
                    transport = made.get();
                    return made;
                },
            .random = random,
            .scheduler = calling,
        });
        // Every token request is answered with the case's token.
        const auto answerTokens = [&] {
            for (const value::Value &request : std::exchange(host->requests, {})) {
                tokens.handleHostMessage(
                    value::Value::map({{"type", "tokenResponse"},
                                       {"requestId", request.find("requestId")->asInt()},
                                       {"tokenGeneration", request.find("tokenGeneration")->asInt()},
                                       {"tokenValue", c.token},
                                       {"tokenScheme", "Bearer"},
                                       {"tokenExpiresAtMicros", nullptr}}));
            }
            scheduler.advance(0s);
        };
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        fields.authorization = CallingDynamicTokenCredentials("alice");
        auto registered = controller.registerWith(CallingConfiguration(fields), c.mode);
        scheduler.advance(0s);
        answerTokens();
        ASSERT_NE(transport, nullptr);
        ASSERT_FALSE(transport->sent().empty());
        const SipMessage request = testing::decodeSent(transport->sent().back());
        ASSERT_EQ(request.requestLine()->method(), "REGISTER");
        EXPECT_EQ(*request.headerValue(u"Authorization"), "Bearer " + c.token);
        transport->receive(SipMessageEncoder().encode(SipMessage(
            SipStatusLine(200, "OK"),
            {SipHeader("Via", *request.headerValue(u"Via")), SipHeader("From", *request.headerValue(u"From")),
             SipHeader("To", *request.headerValue(u"To") + ";tag=registrar"),
             SipHeader("Call-ID", request.callId()), SipHeader("CSeq", *request.headerValue(u"CSeq")),
             SipHeader("Expires", "3600"),
             // A registrar that echoes a credential: an incoming frame, hidden in every mode.
             SipHeader("Authorization", "Bearer " + longToken)})));
        scheduler.advance(0s);
        ASSERT_EQ(outcomeText(registered), "<value>");
        // A MESSAGE carries the token too, but it is no REGISTER.
        auto sent = controller.sendMessage(
            CallingMessageRequest(CallingMessageAddress("sip:bob@pbx.example"), "hi", "text/plain"));
        sent.ignore();  // still waiting for its 200 when the controller goes
        scheduler.advance(0s);
        answerTokens();

        QStringList outgoingRegister, others;
        for (const CallingDiagnostic &d : diagnostics) {
            if (d.category != CallingDiagnosticCategory::sip) continue;
            for (const QString &line : d.message.split(u'\n')) {
                if (!line.startsWith("Authorization:")) continue;
                (d.message.startsWith("OUTGOING REGISTER ") ? outgoingRegister : others) << line.trimmed();
            }
        }
        EXPECT_EQ(outgoingRegister, QStringList{c.registerLine});
        EXPECT_EQ(others, (QStringList{"Authorization: <redacted>", "Authorization: <redacted>"}));
        controller.dispose().ignore();
        scheduler.runUntilIdle();
        tokens.stop();
        scheduler.runUntilIdle();
    }
}

}  // namespace
}  // namespace vexo
