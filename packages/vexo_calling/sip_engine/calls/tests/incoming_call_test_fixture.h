#pragma once

// What the incoming call session tests start from: the caller's requests as the proxy relays them,
// a session on virtual time over a connected fake transport, and the reading of what it sent.

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/calls/incoming_call_session.h"
#include "vexo_calling/sip_engine/calls/tests/call_test_support.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo::incoming_testing {

using namespace std::chrono_literals;
using State = SipIncomingCallState;
using Kind = CallingFailureKind;
using testing::outcomeText;

const QString sentBy = QStringLiteral("k3j2m9q1.invalid");
const QString contactUri = QStringLiteral("sip:m9x2@k3j2m9q1.invalid;transport=ws");
const QString localTag = QStringLiteral("a1b2c3d4e5f6a7b8c9d0");
const QString sipCallId = QStringLiteral("6c1f0e2d@10.0.0.9");
const QString offerSdp = QStringLiteral(
    "v=0\r\no=- 7 7 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n");
const QString answerSdp = QStringLiteral(
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 9 RTP/AVP 0\r\na=sendrecv\r\n");
const QString reofferSdp = QStringLiteral(
    "v=0\r\no=- 7 8 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n");

// The caller's requests as the proxy relays them: its own Via above the caller's.
struct Request {
    QString method = QStringLiteral("INVITE");
    qint64 cseq = 101;
    QString branch = QStringLiteral("z9hG4bKproxy1");
    QString fromTag = QStringLiteral("caller7");
    std::optional<QString> toTag = std::nullopt;
    QString callId = sipCallId;
    QStringList recordRoutes = {QStringLiteral("<sip:10.0.0.1;transport=ws;r2=on;lr>"),
                                QStringLiteral("<sip:10.0.0.1;r2=on;lr>")};
    QString contact = QStringLiteral("<sip:bob@10.0.0.9:5060>");
    QString body = {};

    SipMessage build() const {
        QList<SipHeader> headers;
        for (const QString &route : recordRoutes) headers << SipHeader(QStringLiteral("Record-Route"), route);
        headers << SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS 10.0.0.1;branch=") + branch)
                << SipHeader(QStringLiteral("Via"),
                             QStringLiteral("SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bKcaller1;rport=5060"))
                << SipHeader(QStringLiteral("Max-Forwards"), QStringLiteral("69"))
                << SipHeader(QStringLiteral("From"),
                             QStringLiteral("\"Bob\" <sip:bob@example.org>") +
                                 (fromTag.isNull() ? QString() : QStringLiteral(";tag=") + fromTag))
                << SipHeader(QStringLiteral("To"), QStringLiteral("<sip:alice@example.org>") +
                                                       (toTag ? QStringLiteral(";tag=") + *toTag : QString()))
                << SipHeader(QStringLiteral("Call-ID"), callId)
                << SipHeader(QStringLiteral("CSeq"), QString::number(cseq) + u' ' + method);
        if (!contact.isEmpty()) headers << SipHeader(QStringLiteral("Contact"), contact);
        if (!body.isEmpty())
            headers << SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp"));
        return SipMessage(SipRequestLine(method, contactUri), headers, body.toUtf8());
    }
};

inline Request initialInvite() {
    Request request;
    request.body = offerSdp;
    return request;
}

// A request of the caller inside the dialog: To carries this side's tag, no Record-Route.
inline Request inDialog(const QString &method, qint64 cseq, const QString &branch) {
    Request request;
    request.method = method;
    request.cseq = cseq;
    request.branch = branch;
    request.toTag = localTag;
    request.recordRoutes = {};
    if (method != QLatin1String("INVITE")) request.contact = {};
    if (method == QLatin1String("INVITE")) request.body = reofferSdp;
    return request;
}

// The CANCEL and ACK of the initial INVITE travel as it did; the ACK of a 200 inside the dialog.
inline Request cancelOfInvite() {
    Request request;
    request.method = QStringLiteral("CANCEL");
    request.recordRoutes = {};
    request.contact = {};
    return request;
}
inline Request ackOfInvite() {
    Request request = inDialog(QStringLiteral("ACK"), 101, QStringLiteral("z9hG4bKproxyack"));
    return request;
}

inline QString methodOf(const SipMessage &message) {
    return message.requestLine() ? message.requestLine()->method() : QString();
}

class SipIncomingCallSessionTest : public ::testing::Test {
public:
    SipIncomingCallSessionTest() {
        transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
        scheduler_.flushMicrotasks();
    }
    ~SipIncomingCallSessionTest() override {
        if (session_) {
            session_->dispose().ignore();
            scheduler_.runUntilIdle();
            session_.reset();
            scheduler_.runUntilIdle();
        }
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    void makeSession(const Request &invite = initialInvite()) {
        session_ = std::make_unique<SipIncomingCallSession>(SipIncomingCallSession::Arguments{
            .authorizationStrategy = authorization_,
            .branchGenerator = RandomBranchGenerator(random_),
            .callId = CallId(QStringLiteral("incoming-0123456789abcdef01234567")),
            .identity = SipRegistrationIdentity({.registrarUri = "sip:example.org",
                                                 .addressOfRecord = "sip:alice@example.org",
                                                 .contactUri = contactUri,
                                                 .sentBy = sentBy,
                                                 .callId = "registration-call-id",
                                                 .fromTag = "registration-tag",
                                                 .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"}),
            .invite = invite.build(),
            .localTag = localTag,
            .onRemoteOffer =
                [this](const SipRemoteReinviteOffer &offer) {
                    events_ << QStringLiteral("offer %1").arg(offer.cseq);
                },
            .onRemoteOfferApplied =
                [this](const SipRemoteReinviteOffer &offer) {
                    events_ << QStringLiteral("applied %1").arg(offer.cseq);
                },
            .onRemoteOfferFailed =
                [this](const SipRemoteReinviteOffer &offer, const QString &reason, bool) {
                    events_ << QStringLiteral("failed %1 %2").arg(offer.cseq).arg(reason);
                },
            .random = random_,
            .remoteOffer = SessionDescription(SessionDescriptionType::offer, offerSdp),
            .scheduler = calling_,
            .settings = SipOutgoingCallSettings({.transport = "ws", .userAgent = "Vexo/1.0"}),
            .transport = transport_,
        });
        subscription_ = session_->snapshots().listen(
            [this](const SipIncomingCallSnapshot &snapshot) { snapshots_.push_back(snapshot); }, nullptr,
            [this] { streamClosed_ = true; });
    }

    void ring(const Request &invite = initialInvite()) {
        makeSession(invite);
        auto started = session_->start();
        scheduler_.advance(0s);
        ASSERT_EQ(outcomeText(started), "<value>");
        ASSERT_EQ(session_->snapshot().state(), State::ringing);
    }
    void answer() {
        auto answered = session_->answer(SessionDescription(SessionDescriptionType::answer, answerSdp));
        scheduler_.advance(0s);
        ASSERT_EQ(outcomeText(answered), "<value>");
        ASSERT_EQ(session_->snapshot().state(), State::waitingForAck);
    }
    void confirm(const Request &invite = initialInvite()) {
        ring(invite);
        answer();
        ASSERT_TRUE(deliver(ackOfInvite()));
        ASSERT_EQ(session_->snapshot().state(), State::confirmed);
    }

    bool deliver(const SipMessage &message) {
        const bool taken = session_->handleMessage(message);
        scheduler_.advance(0s);
        return taken;
    }
    bool deliver(const Request &request) { return deliver(request.build()); }

    // The peer's answer to the last request of `method` that the session sent.
    SipMessage responseTo(const QString &method, int status, const QString &reason,
                          const QList<SipHeader> &extra = {}) const {
        const SipMessage request = lastSent(method);
        QList<SipHeader> headers = request.headersIn({u"via", u"from", u"to", u"call-id", u"cseq"});
        headers += extra;
        return SipMessage(SipStatusLine(status, reason), headers);
    }

    std::vector<SipMessage> sentMessages() const {
        std::vector<SipMessage> messages;
        for (const QByteArray &bytes : transport_.sent()) messages.push_back(testing::decodeSent(bytes));
        return messages;
    }
    // Each sent message as its method, or its status and CSeq method for a response.
    QStringList sentSummary() const {
        QStringList summary;
        for (const SipMessage &message : sentMessages()) {
            summary << (message.isRequest() ? methodOf(message)
                                            : QString::number(message.statusLine()->statusCode()) + u' ' +
                                                  message.cseq().method());
        }
        return summary;
    }
    QStringList takeSentSummary() {
        const QStringList summary = sentSummary();
        transport_.takeSent();
        return summary;
    }
    SipMessage lastSent(const QString &method) const {
        const auto messages = sentMessages();
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (methodOf(*it) == method) return *it;
        }
        ADD_FAILURE() << "no " << method.toStdString() << " was sent";
        return SipMessage(SipStatusLine(500, QStringLiteral("none")), {});
    }
    QStringList sentTexts() const {
        QStringList texts;
        for (const QByteArray &bytes : transport_.sent()) texts << QString::fromUtf8(bytes);
        return texts;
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
    QRandomGenerator random_{11};
    std::unique_ptr<SipIncomingCallSession> session_;
    std::vector<SipIncomingCallSnapshot> snapshots_;
    async::StreamSubscription subscription_;
    bool streamClosed_ = false;
    QStringList events_;
};

}  // namespace vexo::incoming_testing
