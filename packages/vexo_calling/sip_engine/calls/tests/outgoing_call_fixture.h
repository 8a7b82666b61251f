#pragma once

// The outgoing call session's test fixture: a session over FakeSipTransport on virtual time, the
// peer's responses built from what the session sent, and the snapshots it published.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"
#include "vexo_calling/sip_engine/calls/tests/call_test_support.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo::outgoing_call_testing {

using namespace std::chrono_literals;
using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;

inline const QString sentBy = QStringLiteral("k3j2m9q1.invalid");
inline const QString contactUri = QStringLiteral("sip:m9x2@k3j2m9q1.invalid;transport=ws");
inline const QString addressOfRecord = QStringLiteral("sip:alice@example.org");
inline const QString localTag = QStringLiteral("4f1c0a9e2b7d");
inline const QString sipCallId = QStringLiteral("a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8");
inline const QString targetUri = QStringLiteral("sip:bob@example.org");
inline const QString offerSdp = QStringLiteral(
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 9 RTP/AVP 0\r\na=sendrecv\r\n");
inline const QString answerSdp = QStringLiteral(
    "v=0\r\no=- 7 7 IN IP4 10.0.0.2\r\ns=-\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n");
inline const QString earlySdp = QStringLiteral(
    "v=0\r\no=- 8 8 IN IP4 10.0.0.3\r\ns=-\r\nc=IN IP4 10.0.0.3\r\nt=0 0\r\n"
    "m=audio 4002 RTP/AVP 0\r\na=sendrecv\r\n");

inline QByteArray fixture(const char *name) {
    QFile file(QDir(QStringLiteral(VEXO_TEST_FILES_DIR))
                   .filePath(QStringLiteral("data/") + QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

inline QString methodOf(const SipMessage &message) {
    return message.requestLine() ? message.requestLine()->method() : QString();
}

inline QString branchOf(const SipMessage &message) {
    return message.topVia().branch().value_or(QString());
}

struct Reply {
    int status;
    QString reason;
    QList<SipHeader> extra = {};
    QString body = {};
    QString toTag = QStringLiteral("b0b7a9");
};

class SipOutgoingCallSessionTest : public ::testing::Test {
public:
    SipOutgoingCallSessionTest() {
        transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
        scheduler_.flushMicrotasks();
    }
    ~SipOutgoingCallSessionTest() override {
        if (session_) {
            session_->dispose().ignore();
            scheduler_.runUntilIdle();
            session_.reset();
            scheduler_.runUntilIdle();
        }
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    SipOutgoingCallSession::Arguments arguments(SignalingHeaders headers = {}) {
        return {.authorizationStrategy = authorization_,
                .branchGenerator = RandomBranchGenerator(),
                .callId = CallId(sipCallId),
                .headers = std::move(headers),
                .identity = SipRegistrationIdentity({.registrarUri = "sip:example.org",
                                                     .addressOfRecord = addressOfRecord,
                                                     .contactUri = contactUri,
                                                     .sentBy = sentBy,
                                                     .callId = "registration-call-id",
                                                     .fromTag = "registration-tag",
                                                     .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"}),
                .localOffer = SessionDescription(SessionDescriptionType::offer, offerSdp),
                .localTag = localTag,
                .random = random_,
                .scheduler = calling_,
                .settings = SipOutgoingCallSettings({.transport = "ws", .userAgent = "Vexo/1.0"}),
                .targetUri = targetUri,
                .transport = transport_};
    }

    void makeSession(SignalingHeaders headers = {}) {
        session_ = std::make_unique<SipOutgoingCallSession>(arguments(std::move(headers)));
        subscription_ = session_->snapshots().listen(
            [this](const SipOutgoingCallSnapshot &snapshot) { snapshots_.push_back(snapshot); });
    }

    // Starts the call; `started_` is the future of start().
    void start() {
        if (!session_) makeSession();
        started_ = session_->start();
        scheduler_.advance(0s);
    }

    std::vector<SipMessage> sentMessages() const {
        std::vector<SipMessage> messages;
        for (const QByteArray &bytes : transport_.sent()) messages.push_back(testing::decodeSent(bytes));
        return messages;
    }
    std::vector<QString> sentMethods() const {
        std::vector<QString> methods;
        for (const SipMessage &message : sentMessages()) methods.push_back(methodOf(message));
        return methods;
    }
    SipMessage lastSent(const QString &method) const {
        const auto messages = sentMessages();
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (methodOf(*it) == method) return *it;
        }
        ADD_FAILURE() << "no " << method.toStdString() << " was sent";
        return SipMessage(SipStatusLine(500, QStringLiteral("none")), {});
    }
    QString lastSentText(const QString &method) const {
        const auto &sent = transport_.sent();
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (methodOf(testing::decodeSent(*it)) == method) return QString::fromUtf8(*it);
        }
        return {};
    }

    // The peer's response to the last request of that method that the session sent.
    SipMessage responseTo(const QString &method, const Reply &reply) const {
        const SipMessage request = lastSent(method);
        if (!request.isRequest()) return request;  // lastSent has reported the test's failure
        QList<SipHeader> headers = request.headersIn({u"via"});
        headers.append(SipHeader("From", *request.headerValue(u"From")));
        const QString to = *request.headerValue(u"To");
        headers.append(
            SipHeader("To", reply.toTag.isEmpty() || to.contains(";tag=") ? to : to + ";tag=" + reply.toTag));
        headers.append(SipHeader("Call-ID", request.callId()));
        headers.append(SipHeader("CSeq", *request.headerValue(u"CSeq")));
        headers += reply.extra;
        QByteArray body = reply.body.toUtf8();
        if (!reply.body.isEmpty() && !headers.isEmpty()) {
            bool typed = false;
            for (const SipHeader &header : reply.extra) typed = typed || header.name() == u"Content-Type";
            if (!typed) headers.append(SipHeader("Content-Type", "application/sdp"));
        }
        return SipMessage(SipStatusLine(reply.status, reply.reason), headers, body);
    }

    // The response goes to the session as the call controller would hand it over.
    bool deliver(const SipMessage &message) {
        const bool taken = session_->handleMessage(message);
        scheduler_.advance(0s);
        return taken;
    }
    bool reply(const Reply &r, const QString &method = QStringLiteral("INVITE")) {
        return deliver(responseTo(method, r));
    }
    void confirm(QList<SipHeader> extra = {}) {
        extra.prepend(SipHeader("Contact", "<sip:bob@10.0.0.2:5070>"));
        ASSERT_TRUE(reply({200, "OK", extra, answerSdp}));
        ASSERT_EQ(session_->snapshot().state(), State::confirmed);
    }

    std::vector<State> states() const {
        std::vector<State> result;
        for (const auto &snapshot : snapshots_) result.push_back(snapshot.state());
        return result;
    }
    QString failureText() const {
        const auto &failure = session_->snapshot().failure();
        return failure ? failure->toString() : QString();
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler calling_{scheduler_};
    FakeSipTransport transport_{calling_};
    testing::ScriptedCallAuthorization authorization_;
    QRandomGenerator random_{7};
    std::unique_ptr<SipOutgoingCallSession> session_;
    async::Future<void> started_;
    std::vector<SipOutgoingCallSnapshot> snapshots_;
    async::StreamSubscription subscription_;
};

}  // namespace vexo::outgoing_call_testing
