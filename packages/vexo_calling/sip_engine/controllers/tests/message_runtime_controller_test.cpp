#include "vexo_calling/sip_engine/controllers/message_runtime_controller.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/calls/tests/call_test_support.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::outcomeText;

QString statusOf(const SipMessage &message) {
    return message.statusLine() ? QString::number(message.statusLine()->statusCode()) + u' ' +
                                      message.statusLine()->reasonPhrase()
                                : message.requestLine()->method();
}
QStringList headerNames(const SipMessage &message) {
    QStringList names;
    for (const SipHeader &header : message.headers()) names << header.name();
    return names;
}
bool isHex(const QString &text, int digits) {
    return QRegularExpression(QStringLiteral("^[0-9a-f]{%1}$").arg(digits)).match(text).hasMatch();
}

// The fake transport seen through every send that was tried, also those that failed: a response
// that could not go is still part of what the controller did.
class AttemptRecordingTransport : public SipTransport {
public:
    explicit AttemptRecordingTransport(FakeSipTransport &inner) : inner_(inner) {}
    SipTransportState state() const override { return inner_.state(); }
    async::Stream<SipTransportEvent> events() const override { return inner_.events(); }
    async::Future<void> connect(QString uri, bool allowBadCertificate, Duration connectionTimeout,
                                TextMap webSocketHeaders, SipTransportKeepAliveSettings keepAlive) override {
        return inner_.connect(uri, allowBadCertificate, connectionTimeout, webSocketHeaders, keepAlive);
    }
    async::Future<void> send(QByteArray bytes) override {
        attempts.push_back(bytes);
        if (!holdSends) return inner_.send(bytes);
        // As a socket does, the bytes are on their way only when the loop comes back.
        async::Completer<void> &done = held_.emplace_back();
        return done.future();
    }
    // Sends the held bytes in order, each send completing as the fake's did.
    void releaseSends() {
        std::vector<async::Completer<void>> held = std::exchange(held_, {});
        const std::vector<QByteArray> pending(attempts.end() - qsizetype(held.size()), attempts.end());
        for (std::size_t i = 0; i < held.size(); ++i) held[i].complete(inner_.send(pending[i]));
    }
    void configureKeepAlive(SipTransportKeepAliveSettings settings) override {
        inner_.configureKeepAlive(settings);
    }
    async::Future<void> disconnect() override { return inner_.disconnect(); }
    async::Future<void> dispose() override { return inner_.dispose(); }

    std::vector<QByteArray> attempts;
    bool holdSends = false;

private:
    std::vector<async::Completer<void>> held_;
    FakeSipTransport &inner_;
};

// A MESSAGE of a peer as the proxy relays it.
struct Incoming {
    QString branch = QStringLiteral("z9hG4bKpeer1");
    QString cseq = QStringLiteral("7 MESSAGE");
    QString from = QStringLiteral("\"Bob\" <sip:bob@example.org>;tag=peer7");
    QString to = QStringLiteral("<sip:alice@example.org>");
    QString callId = QStringLiteral("m-5d2c@10.0.0.9");
    std::optional<QString> contentType = QStringLiteral(" application/json ");
    QByteArray body = QByteArrayLiteral("{\"text\":\"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\"}");
    bool branchParameter = true;

    SipMessage build() const {
        QList<SipHeader> headers;
        headers << SipHeader("Via",
                             "SIP/2.0/WSS 10.0.0.1" + (branchParameter ? ";branch=" + branch : QString()))
                << SipHeader("Via", QStringLiteral("SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bKc1"))
                << SipHeader("Max-Forwards", "69") << SipHeader("From", from) << SipHeader("To", to)
                << SipHeader("Call-ID", callId) << SipHeader("CSeq", cseq) << SipHeader("X-Queue", "sales");
        if (contentType) headers << SipHeader("Content-Type", *contentType);
        return SipMessage(SipRequestLine("MESSAGE", "sip:alice@k3j2m9q1.invalid"), headers, body);
    }
};

class SipMessageRuntimeControllerTest : public ::testing::Test {
public:
    SipMessageRuntimeControllerTest() {
        inner_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
        scheduler_.advance(1000s);  // the virtual clock is not the epoch
        controller_ = std::make_unique<SipMessageRuntimeController>(SipMessageRuntimeController::Arguments{
            .transport = transport_,
            .identity = SipRegistrationIdentity({.registrarUri = "sip:example.org",
                                                 .addressOfRecord = "sip:alice@example.org",
                                                 .contactUri = "sip:m9x2@k3j2m9q1.invalid;transport=ws",
                                                 .sentBy = "k3j2m9q1.invalid",
                                                 .callId = "registration-call-id",
                                                 .fromTag = "registration-tag",
                                                 .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"}),
            .authorizationStrategy = authorization_,
            .viaTransport = "WS",
            .userAgent = "Vexo/1.0",
            .isRegistered = [this] { return registered_; },
            .onIncomingMessage =
                [this](const IncomingCallingMessage &message) { received_.push_back(message); },
            .random = random_,
            .scheduler = calling_,
            .onDiagnostic =
                [this](const CallingDiagnostic &diagnostic) { diagnostics_.push_back(diagnostic); },
        });
    }
    ~SipMessageRuntimeControllerTest() override {
        inner_.failSends(std::nullopt);
        controller_->dispose().ignore();
        scheduler_.runUntilIdle();
        controller_.reset();
        scheduler_.runUntilIdle();
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    async::Future<CallingMessageReceipt> send(const QString &target = QStringLiteral("sip:bob@example.org"),
                                              SignalingHeaders headers = {},
                                              const std::optional<QString> &displayName = std::nullopt) {
        auto sent = controller_->send(CallingMessageRequest(CallingMessageAddress(target, displayName),
                                                            QStringLiteral("hello"), "text/plain", headers));
        scheduler_.advance(0s);
        return sent;
    }
    std::vector<SipMessage> takeSent() {
        std::vector<SipMessage> messages;
        for (const QByteArray &bytes : inner_.takeSent()) messages.push_back(testing::decodeSent(bytes));
        return messages;
    }
    // The one MESSAGE sent since the last look.
    SipMessage sentRequest() {
        std::vector<SipMessage> sent = takeSent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? SipMessage(SipStatusLine(500, "none"), {}) : sent.front();
    }
    static SipMessage responseTo(const SipMessage &request, int status, const QString &reason,
                                 QList<SipHeader> extra = {}) {
        QList<SipHeader> headers = request.headersIn({u"via"});
        headers << SipHeader("From", *request.headerValue(u"From"))
                << SipHeader("To", *request.headerValue(u"To") + ";tag=srv1")
                << SipHeader("Call-ID", request.callId()) << SipHeader("CSeq", *request.headerValue(u"CSeq"));
        headers += extra;
        return SipMessage(SipStatusLine(status, reason), headers);
    }
    void receive(const QByteArray &bytes) {
        inner_.receive(bytes);
        scheduler_.advance(0s);
    }
    void receive(const SipMessage &message) { receive(SipMessageEncoder().encode(message)); }
    static QByteArray encoded(const Incoming &incoming) {
        return SipMessageEncoder().encode(incoming.build());
    }

    static const CallingFailure *failureOf(const async::Future<CallingMessageReceipt> &future) {
        if (!future.hasError()) return nullptr;
        try {
            std::rethrow_exception(future.error().exception);
        } catch (const CallingException &exception) {
            static thread_local std::optional<CallingFailure> kept;
            kept = exception.failure();
            return &*kept;
        } catch (...) {
            return nullptr;
        }
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler calling_{scheduler_};
    FakeSipTransport inner_{calling_};
    AttemptRecordingTransport transport_{inner_};
    testing::ScriptedCallAuthorization authorization_;
    QRandomGenerator random_{5};
    bool registered_ = true;
    std::vector<IncomingCallingMessage> received_;
    std::vector<CallingDiagnostic> diagnostics_;
    std::unique_ptr<SipMessageRuntimeController> controller_;
};

// ---- sending

TEST_F(SipMessageRuntimeControllerTest, ASendWhileNotRegisteredFailsBeforeTheTargetIsRead) {
    registered_ = false;
    auto sent = send("tel:+100");
    const CallingFailure *failure = failureOf(sent);
    ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
    EXPECT_EQ(failure->code(), "message.registration_required");
    EXPECT_EQ(failure->kind(), CallingFailureKind::registration);
    EXPECT_EQ(failure->message(), "A confirmed SIP registration is required to send MESSAGE.");
    EXPECT_TRUE(failure->recoverable());
    EXPECT_TRUE(inner_.sent().empty());
}

TEST_F(SipMessageRuntimeControllerTest, TargetsAreCompletedOrRefused) {
    struct Case {
        QString target;
        QString requestUri;  // empty when refused
        QString error;
    };
    const std::vector<Case> cases{
        {"tel:+4930100", "", "Only sip and sips message targets are supported."},
        {"http://example.org", "", "Only sip and sips message targets are supported."},
        {"100 200", "", "SIP target is invalid."},
        {"bob@\texample.org", "", "SIP target is invalid."},
        {"100", "sip:100@example.org", ""},
        {"bob@pbx.example", "sip:bob@pbx.example", ""},
        {"SIPS:Bob@pbx.example", "SIPS:Bob@pbx.example", ""},
        {"  sip:200@example.org ", "sip:200@example.org", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        auto sent = send(c.target);
        if (c.requestUri.isEmpty()) {
            const CallingFailure *failure = failureOf(sent);
            ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
            EXPECT_EQ(failure->code(), "message.invalid_target");
            EXPECT_EQ(failure->kind(), CallingFailureKind::protocol);
            EXPECT_EQ(failure->message(), "The SIP MESSAGE recipient is invalid.");
            EXPECT_EQ(failure->details().value("error"), c.error);
            EXPECT_TRUE(inner_.sent().empty());
            continue;
        }
        const SipMessage request = sentRequest();
        EXPECT_EQ(request.requestLine()->requestUri(), c.requestUri);
        EXPECT_EQ(*request.headerValue(u"To"), "<" + c.requestUri + ">");
        receive(responseTo(request, 200, "OK"));
        EXPECT_EQ(outcomeText(sent), "<value>");
    }
}

TEST_F(SipMessageRuntimeControllerTest, TheRequestCarriesItsHeadersInOrderAndTheReceiptTheVirtualTime) {
    auto sent =
        send("sip:bob@example.org", SignalingHeaders{{"x-ticket", {"41", "42"}}, {"x-queue", {"sales"}}},
             QStringLiteral("Bob \"B\\o\""));
    const SipMessage request = sentRequest();
    EXPECT_EQ(request.requestLine()->method(), "MESSAGE");
    EXPECT_EQ(request.requestLine()->requestUri(), "sip:bob@example.org");
    EXPECT_EQ(headerNames(request),
              (QStringList{"Via", "Max-Forwards", "To", "From", "Call-ID", "CSeq", "Contact", "User-Agent",
                           "x-ticket", "x-ticket", "x-queue", "Content-Type", "Content-Length"}));
    const QString via = *request.headerValue(u"Via");
    EXPECT_TRUE(via.startsWith("SIP/2.0/WS k3j2m9q1.invalid;branch=z9hG4bK")) << via.toStdString();
    EXPECT_TRUE(isHex(request.topVia().branch()->mid(7), 24));
    EXPECT_EQ(*request.headerValue(u"Max-Forwards"), "69");
    EXPECT_EQ(*request.headerValue(u"To"), "\"Bob \\\"B\\\\o\\\"\" <sip:bob@example.org>");
    EXPECT_EQ(request.from().uri(), "sip:alice@example.org");
    EXPECT_TRUE(isHex(*request.from().tag(), 20));
    EXPECT_TRUE(isHex(request.callId(), 36));
    EXPECT_EQ(*request.headerValue(u"CSeq"), "1 MESSAGE");
    EXPECT_EQ(*request.headerValue(u"Contact"), "<sip:m9x2@k3j2m9q1.invalid;transport=ws>");
    EXPECT_EQ(*request.headerValue(u"User-Agent"), "Vexo/1.0");
    EXPECT_EQ(request.headersNamed(u"x-ticket").size(), 2);
    EXPECT_EQ(*request.headerValue(u"Content-Type"), "text/plain");
    EXPECT_EQ(request.body(), "hello");
    ASSERT_EQ(authorization_.authorized.size(), 1u);
    EXPECT_EQ(authorization_.authorized[0],
              SipAuthorizationRequest("MESSAGE", "sip:bob@example.org", false, "Proxy-Authorization"));

    scheduler_.advance(3s);
    receive(responseTo(request, 202, "Accepted"));
    ASSERT_TRUE(sent.hasValue()) << outcomeText(sent).toStdString();
    const CallingMessageReceipt &receipt = sent.value();
    EXPECT_EQ(receipt.id, request.callId());
    EXPECT_EQ(receipt.statusCode, 202);
    EXPECT_EQ(receipt.reason, "Accepted");
    EXPECT_EQ(receipt.completedAt, calling_.now());
    EXPECT_EQ(receipt.request.body(), "hello");
    EXPECT_EQ(controller_->pendingSendCount(), 0);
}

TEST_F(SipMessageRuntimeControllerTest, AChallengeIsAnsweredOnceAndItsHeaderNameRemembered) {
    struct Case {
        int status;
        QString reason;
        QString challengeHeader;
        QString headerName;
    };
    const std::vector<Case> cases{
        {407, "Proxy Authentication Required", "Proxy-Authenticate", "Proxy-Authorization"},
        {401, "Unauthorized", "WWW-Authenticate", "Authorization"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        authorization_.authorized.clear();
        auto first = send();
        const SipMessage request = sentRequest();
        receive(
            responseTo(request, c.status, c.reason, {SipHeader(c.challengeHeader, "Digest realm=\"a\"")}));
        const SipMessage retry = sentRequest();
        EXPECT_EQ(*retry.headerValue(u"CSeq"), "2 MESSAGE");
        EXPECT_EQ(retry.callId(), request.callId());
        EXPECT_EQ(retry.from().tag(), request.from().tag());
        EXPECT_NE(retry.topVia().branch(), request.topVia().branch());
        EXPECT_TRUE(retry.headerValue(c.headerName)) << headerNames(retry).join(',').toStdString();
        EXPECT_EQ(authorization_.challenges.back(), "Digest realm=\"a\"");
        receive(responseTo(retry, c.status, c.reason));
        const CallingFailure *failure = failureOf(first);
        ASSERT_TRUE(failure) << outcomeText(first).toStdString();
        EXPECT_EQ(failure->code(), "message.authorization_rejected");
        EXPECT_EQ(failure->kind(), CallingFailureKind::authentication);
        EXPECT_EQ(
            failure->message(),
            QStringLiteral("SIP MESSAGE authorization was rejected with %1 %2.").arg(c.status).arg(c.reason));
        EXPECT_EQ(failure->details(), (TextMap{{"statusCode", QString::number(c.status)}}));

        auto next = send();
        EXPECT_EQ(authorization_.authorized.back().authorizationHeaderName(), c.headerName);
        receive(responseTo(sentRequest(), 200, "OK"));
        EXPECT_EQ(outcomeText(next), "<value>");
    }
}

TEST_F(SipMessageRuntimeControllerTest, ChallengesTheStrategyCannotAnswerFail) {
    struct Case {
        bool answerable;
        bool refuse;
        QString code;
        QString message;
    };
    const std::vector<Case> cases{
        {false, false, "message.authorization_rejected",
         "SIP MESSAGE authorization was rejected with 407 Proxy Authentication Required."},
        {true, true, "message.authorization_failed", "No credentials for this realm."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        authorization_.answerable = c.answerable;
        authorization_.refuseToRespond = c.refuse;
        auto sent = send();
        receive(responseTo(sentRequest(), 407, "Proxy Authentication Required"));
        const CallingFailure *failure = failureOf(sent);
        ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
        EXPECT_EQ(failure->code(), c.code);
        EXPECT_EQ(failure->kind(), CallingFailureKind::authentication);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_TRUE(inner_.sent().empty());
    }
}

TEST_F(SipMessageRuntimeControllerTest, AnyOtherFinalResponseRejectsTheMessage) {
    auto sent = send();
    const SipMessage request = sentRequest();
    receive(responseTo(request, 180, "Ringing"));
    EXPECT_EQ(outcomeText(sent), "<pending>");
    receive(responseTo(request, 404, "Not Found"));
    const CallingFailure *failure = failureOf(sent);
    ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
    EXPECT_EQ(failure->code(), "message.rejected");
    EXPECT_EQ(failure->kind(), CallingFailureKind::rejected);
    EXPECT_EQ(failure->message(), "SIP MESSAGE was rejected with 404 Not Found.");
    EXPECT_EQ(failure->details(), (TextMap{{"statusCode", "404"}, {"reason", "Not Found"}}));
    EXPECT_FALSE(failure->recoverable());
}

TEST_F(SipMessageRuntimeControllerTest, A408FromAProxyIsATimeOutOfTheFarEnd) {
    auto sent = send();
    receive(responseTo(sentRequest(), 408, "Request Timeout"));
    const CallingFailure *failure = failureOf(sent);
    ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
    EXPECT_EQ(failure->code(), "message.timeout");
    EXPECT_EQ(failure->kind(), CallingFailureKind::timeout);
    EXPECT_EQ(failure->message(), "SIP MESSAGE timed out with 408 Request Timeout.");
    EXPECT_EQ(failure->details(), (TextMap{{"statusCode", "408"}, {"reason", "Request Timeout"}}));
    EXPECT_TRUE(failure->recoverable());
}

TEST_F(SipMessageRuntimeControllerTest, APendingSendEndsWithItsTransactionFailure) {
    struct Case {
        QString name;
        std::function<void(SipMessageRuntimeControllerTest &)> act;
        QString code;
        QString message;
        bool recoverable;
    };
    const std::vector<Case> cases{
        {"no final response", [](SipMessageRuntimeControllerTest &t) { t.scheduler_.advance(32s); },
         "message.timeout", "", true},
        {"stop",
         [](SipMessageRuntimeControllerTest &t) {
             t.controller_->stop().ignore();
             t.scheduler_.advance(0s);
         },
         "message.canceled", "SIP MESSAGE runtime stopped.", false},
        {"transport lost",
         [](SipMessageRuntimeControllerTest &t) {
             t.inner_.dropConnection();
             t.scheduler_.advance(0s);
         },
         "message.transport", "SIP transport disconnected during MESSAGE transaction.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (inner_.state() != SipTransportState::connected) {
            inner_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
            scheduler_.advance(0s);
        }
        auto sent = send();
        takeSent();
        scheduler_.advance(31s);
        EXPECT_EQ(outcomeText(sent), "<pending>");
        c.act(*this);
        const CallingFailure *failure = failureOf(sent);
        ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
        EXPECT_EQ(failure->code(), c.code);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure->message(), c.message);
        }
        EXPECT_EQ(failure->recoverable(), c.recoverable);
        EXPECT_EQ(controller_->pendingSendCount(), 0);
    }
}

TEST_F(SipMessageRuntimeControllerTest, AStopWhileTheStrategyWorksAbandonsTheSend) {
    authorization_.holdAuthorize = true;
    auto sent = send();
    controller_->stop().ignore();
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    const CallingFailure *failure = failureOf(sent);
    ASSERT_TRUE(failure) << outcomeText(sent).toStdString();
    EXPECT_EQ(failure->code(), "message.canceled");
    EXPECT_EQ(failure->message(), "SIP MESSAGE runtime stopped before authorization completed.");
    EXPECT_TRUE(inner_.sent().empty());
}

TEST_F(SipMessageRuntimeControllerTest, OnceDisposedSendsFailAndTrafficIsIgnored) {
    controller_->dispose().ignore();
    scheduler_.advance(0s);
    auto sent = send();
    EXPECT_EQ(outcomeText(sent), "Bad state: SIP MESSAGE runtime is disposed.");
    receive(Incoming().build());
    EXPECT_TRUE(inner_.sent().empty());
    EXPECT_TRUE(received_.empty());
}

// ---- receiving

TEST_F(SipMessageRuntimeControllerTest, AReceivedMessageIsAnswered200AndDelivered) {
    scheduler_.advance(7s);
    receive(Incoming().build());
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const SipMessage &ok = sent.front();
    EXPECT_EQ(statusOf(ok), "200 OK");
    EXPECT_EQ(headerNames(ok),
              (QStringList{"Via", "Via", "From", "To", "Call-ID", "CSeq", "User-Agent", "Content-Length"}));
    EXPECT_EQ(ok.topVia().branch(), "z9hG4bKpeer1");
    EXPECT_EQ(*ok.headerValue(u"From"), Incoming().from);
    EXPECT_TRUE(ok.headerValue(u"To")->startsWith(Incoming().to + ";tag="));
    EXPECT_TRUE(isHex(*ok.to().tag(), 20));
    EXPECT_EQ(*ok.headerValue(u"CSeq"), "7 MESSAGE");
    EXPECT_EQ(*ok.headerValue(u"User-Agent"), "Vexo/1.0");
    EXPECT_TRUE(ok.body().isEmpty());

    ASSERT_EQ(received_.size(), 1u);
    const IncomingCallingMessage &message = received_.front();
    EXPECT_EQ(message.id(), "m-5d2c@10.0.0.9");
    EXPECT_EQ(message.sender(), CallingMessageAddress("sip:bob@example.org", QStringLiteral("Bob")));
    EXPECT_EQ(message.recipient(), CallingMessageAddress("sip:alice@example.org"));
    EXPECT_EQ(message.body(), QString::fromUtf8(Incoming().body));
    EXPECT_EQ(message.contentType(), "application/json");
    EXPECT_EQ(message.receivedAt(), calling_.now());
    EXPECT_EQ(message.headers().valueOf("x-queue"), "sales");
    EXPECT_FALSE(message.relatedDialog());
}

// A peer that floods MESSAGEs fills the kept answers only up to their bound.
TEST_F(SipMessageRuntimeControllerTest, ReceivedMessagesStopAtTheirBoundWhereANewOneIsRefused503) {
    const auto numbered = [](std::size_t n) {
        Incoming incoming;
        incoming.branch = QStringLiteral("z9hG4bKflood%1").arg(n);
        return incoming.build();
    };
    for (std::size_t n = 0; n < SipMessageRuntimeController::maxCompletedMessages; ++n) receive(numbered(n));
    takeSent();
    received_.clear();
    receive(numbered(SipMessageRuntimeController::maxCompletedMessages));
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent.front()), "503 Service Unavailable");
    EXPECT_EQ(sent.front().headerValue(u"Retry-After"), "32");
    EXPECT_TRUE(received_.empty());
    scheduler_.advance(SipMessageRuntimeController::completedMemory);
    receive(numbered(SipMessageRuntimeController::maxCompletedMessages + 1));
    sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent.front()), "200 OK");
    EXPECT_EQ(received_.size(), 1u);
}

// A flood past the bound is one warning, not one for each refused MESSAGE; the bound is reported
// again once it has freed a place and is reached anew.
TEST_F(SipMessageRuntimeControllerTest, TheBoundOnKeptMessagesIsReportedOnceEachTimeItIsReached) {
    std::size_t n = 0;
    const auto flood = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            Incoming incoming;
            incoming.branch = QStringLiteral("z9hG4bKflood%1").arg(++n);
            receive(incoming.build());
        }
        takeSent();
    };
    const QString full = QStringLiteral(
        "Received MESSAGEs kept for their retransmissions reached their bound of 512: new MESSAGEs are "
        "refused 503 "
        "until older ones are forgotten.");
    flood(SipMessageRuntimeController::maxCompletedMessages);
    EXPECT_TRUE(diagnostics_.empty());
    flood(2);
    ASSERT_EQ(diagnostics_.size(), 1u);
    EXPECT_EQ(diagnostics_[0].severity, CallingDiagnosticSeverity::warning);
    EXPECT_EQ(diagnostics_[0].message, full);
    scheduler_.advance(SipMessageRuntimeController::completedMemory);
    flood(SipMessageRuntimeController::maxCompletedMessages + 1);
    ASSERT_EQ(diagnostics_.size(), 2u);
    EXPECT_EQ(diagnostics_[1].message, full);
}

TEST_F(SipMessageRuntimeControllerTest, TaggedPartiesGiveTheRelatedDialog) {
    Incoming incoming;
    incoming.to = "<sip:alice@example.org>;tag=ours3";
    receive(incoming.build());
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(*sent.front().headerValue(u"To"), incoming.to);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_.front().relatedDialog(), SignalingDialogId("m-5d2c@10.0.0.9", "ours3", "peer7"));
}

TEST_F(SipMessageRuntimeControllerTest, MalformedMessagesAreRefusedOrDropped) {
    struct Case {
        QString name;
        std::function<void(Incoming &)> change;
        QString answer;  // empty: nothing is sent
        QString contentType;
    };
    const std::vector<Case> cases{
        {"no Content-Type", [](Incoming &m) { m.contentType.reset(); }, "200 OK", "text/plain"},
        {"blank Content-Type", [](Incoming &m) { m.contentType = "  "; }, "400 Bad Request", ""},
        {"body not UTF-8", [](Incoming &m) { m.body = QByteArray("\xc3\x28", 2); }, "400 Bad Request", ""},
        {"CSeq of another method", [](Incoming &m) { m.cseq = "7 INFO"; }, "", ""},
        {"no Via branch", [](Incoming &m) { m.branchParameter = false; }, "", ""},
    };
    int branch = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Incoming incoming;
        incoming.branch = "z9hG4bKcase" + QString::number(++branch);
        c.change(incoming);
        received_.clear();
        receive(incoming.build());
        std::vector<SipMessage> sent = takeSent();
        if (c.answer.isEmpty()) {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(received_.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(statusOf(sent.front()), c.answer);
        if (c.contentType.isEmpty()) {
            EXPECT_TRUE(received_.empty());
        } else {
            ASSERT_EQ(received_.size(), 1u);
            EXPECT_EQ(received_.front().contentType(), c.contentType);
        }
    }
    EXPECT_EQ(controller_->completedCount(), 1);
}

TEST_F(SipMessageRuntimeControllerTest, ARetransmissionGetsTheSame200UntilThirtyTwoSecondsHavePassed) {
    receive(Incoming().build());
    const QList<QByteArray> first{inner_.sent().begin(), inner_.sent().end()};
    inner_.takeSent();
    scheduler_.advance(31s);
    receive(Incoming().build());
    const QList<QByteArray> again{inner_.sent().begin(), inner_.sent().end()};
    inner_.takeSent();
    EXPECT_EQ(again, first);
    EXPECT_EQ(received_.size(), 1u);

    scheduler_.advance(1s);
    EXPECT_EQ(controller_->completedCount(), 0);
    receive(Incoming().build());
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent.front().to().tag(), testing::decodeSent(first.front()).to().tag());
    EXPECT_EQ(received_.size(), 2u);
}

TEST_F(SipMessageRuntimeControllerTest, TwoCopiesInOneDataEventAreDeliveredOnce) {
    transport_.holdSends = true;
    receive(encoded(Incoming()) + encoded(Incoming()));
    EXPECT_TRUE(received_.empty());  // the 200 is still on its way
    transport_.releaseSends();
    scheduler_.advance(0s);
    std::vector<QByteArray> sent = inner_.takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(statusOf(testing::decodeSent(sent[0])), "200 OK");
    EXPECT_EQ(received_.size(), 1u);
}

TEST_F(SipMessageRuntimeControllerTest, A200ThatCannotBeSentIsFollowedBy400AndNothingIsKept) {
    inner_.failSends(SipTransportException("The socket is gone.", SipTransportFailureKind::send));
    transport_.holdSends = true;
    receive(encoded(Incoming()) + encoded(Incoming()));
    transport_.releaseSends();
    scheduler_.advance(0s);
    transport_.holdSends = false;
    transport_.releaseSends();
    scheduler_.advance(0s);
    QStringList attempts;
    for (const QByteArray &bytes : transport_.attempts) attempts << statusOf(testing::decodeSent(bytes));
    ASSERT_GE(attempts.size(), 2);
    EXPECT_EQ(attempts.front(), "200 OK");
    EXPECT_EQ(attempts.back(), "400 Bad Request");
    EXPECT_FALSE(attempts.contains("200 OK") &&
                 attempts.indexOf("400 Bad Request") < attempts.indexOf("200 OK"));
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(controller_->completedCount(), 0);

    // Nothing was kept: the next copy is new.
    inner_.failSends(std::nullopt);
    receive(Incoming().build());
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent.front()), "200 OK");
    EXPECT_EQ(received_.size(), 1u);
}

TEST_F(SipMessageRuntimeControllerTest, AMessageBeforeGarbageIsStillAnsweredAndThePendingSendWaitsOn) {
    auto pending = send();
    const SipMessage request = sentRequest();
    receive(encoded(Incoming()) + QByteArrayLiteral("NOT SIP AT ALL\r\n\r\n"));
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent.front()), "200 OK");
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_EQ(outcomeText(pending), "<pending>");

    // The decoder starts afresh.
    Incoming next;
    next.branch = "z9hG4bKpeer2";
    receive(next.build());
    EXPECT_EQ(received_.size(), 2u);
    receive(responseTo(request, 200, "OK"));
    EXPECT_TRUE(pending.hasValue()) << outcomeText(pending).toStdString();
}

TEST_F(SipMessageRuntimeControllerTest, AFrameThatCannotBeDecodedLeavesThePendingSendsToTheirResponses) {
    auto first = send();
    const SipMessage firstRequest = sentRequest();
    auto second = send(QStringLiteral("sip:carol@example.org"));
    const SipMessage secondRequest = sentRequest();
    for (const QByteArray &frame : {QByteArrayLiteral("NOT SIP AT ALL\r\n\r\n"),
                                    QByteArrayLiteral("sip/2.0 200 OK\r\nContent-Length: 0\r\n\r\n")}) {
        receive(frame);
    }
    EXPECT_EQ(outcomeText(first), "<pending>");
    EXPECT_EQ(outcomeText(second), "<pending>");
    EXPECT_EQ(controller_->pendingSendCount(), 2);
    receive(responseTo(firstRequest, 200, "OK"));
    receive(responseTo(secondRequest, 404, "Not Found"));
    EXPECT_TRUE(first.hasValue()) << outcomeText(first).toStdString();
    const CallingFailure *failure = failureOf(second);
    ASSERT_TRUE(failure) << outcomeText(second).toStdString();
    EXPECT_EQ(failure->code(), "message.rejected");
}

TEST_F(SipMessageRuntimeControllerTest, StopForgetsTheKeptAnswers) {
    receive(Incoming().build());
    takeSent();
    controller_->stop().ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(controller_->completedCount(), 0);
    receive(Incoming().build());
    EXPECT_EQ(received_.size(), 2u);
}

}  // namespace
}  // namespace vexo
