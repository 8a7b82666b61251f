#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"
#include "vexo_calling/sip_engine/calls/tests/incoming_call_test_fixture.h"

namespace vexo {
namespace {

using namespace incoming_testing;

const QString holdSdp = QStringLiteral(
    "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 9 RTP/AVP 0\r\na=sendonly\r\n");
const QString holdAnswerSdp = QStringLiteral(
    "v=0\r\no=- 7 9 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=recvonly\r\n");
const QString peerContact = QStringLiteral("<sip:bob@10.0.0.9:5060>");

// A confirmed incoming call with nothing sent or published yet, and a three-minute hold budget.
class SipIncomingCallHoldTest : public SipIncomingCallSessionTest {
public:
    void SetUp() override {
        confirm();
        transport_.takeSent();
        mark_ = 0;
        snapshots_.clear();
    }
    // What was sent before stays readable for the peer's answers; what is checked starts here.
    void forget() { mark_ = transport_.sent().size(); }
    QStringList recentTexts() const { return sentTexts().mid(qsizetype(mark_)); }
    QStringList recentSummary() const { return sentSummary().mid(qsizetype(mark_)); }

    async::Future<SipDialogNegotiationResult> setHeld(bool held = true, bool refresh = false) {
        auto result = session_->setHeld(held, SessionDescription(SessionDescriptionType::offer, holdSdp),
                                        control_, refresh);
        scheduler_.advance(0s);
        return result;
    }
    async::Future<void> sendDtmf(const QString &tone) {
        auto sent = session_->sendDtmf(tone);
        scheduler_.advance(0s);
        return sent;
    }

    // The peer's answer to the last request of `method` this side sent.
    SipMessage answerTo(const QString &method, int status, const QString &reason, QList<SipHeader> extra = {},
                        const QByteArray &body = {}) const {
        QList<SipHeader> headers = lastSent(method).headersIn({u"via", u"from", u"to", u"call-id", u"cseq"});
        headers += extra;
        if (!body.isEmpty())
            headers << SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp"));
        return SipMessage(SipStatusLine(status, reason), headers, body);
    }
    SipMessage accepted(const QString &contact = peerContact,
                        const QByteArray &body = holdAnswerSdp.toUtf8()) const {
        return answerTo(QStringLiteral("INVITE"), 200, QStringLiteral("OK"),
                        {SipHeader(QStringLiteral("Contact"), contact)}, body);
    }

    template <class T>
    static QString errorOf(const async::Future<T> &future) {
        return outcomeText(future);
    }
    template <class T>
    static std::optional<SipIncomingCallException> failureOf(const async::Future<T> &future) {
        if (!future.hasError()) return std::nullopt;
        try {
            std::rethrow_exception(future.error().exception);
        } catch (const SipIncomingCallException &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
    // Disposes the session of the last table row and starts the next one from a fresh confirmed call.
    void nextRow() {
        if (session_) {
            session_->dispose().ignore();
            scheduler_.runUntilIdle();
        }
        authorization_.upFront.reset();
        authorization_.answerable = true;
        authorization_.refuseToRespond = false;
        authorization_.holdAuthorize = false;
        authorization_.responses = 0;
        control_ = std::make_shared<SipReinviteOperationControl>(calling_, 180s);
        SetUp();
    }
    int sentCount(const QString &method) const {
        int count = 0;
        const auto messages = sentMessages();
        for (std::size_t i = mark_; i < messages.size(); ++i) count += methodOf(messages[i]) == method;
        return count;
    }

    std::size_t mark_ = 0;
    std::shared_ptr<SipReinviteOperationControl> control_ =
        std::make_shared<SipReinviteOperationControl>(calling_, 180s);
};

const QString dialogHeaders = QStringLiteral(
    "Max-Forwards: 69\r\n"
    "From: <sip:alice@example.org>;tag=a1b2c3d4e5f6a7b8c9d0\r\n"
    "To: \"Bob\" <sip:bob@example.org>;tag=caller7\r\n"
    "Call-ID: 6c1f0e2d@10.0.0.9\r\n");
const QString dialogRoutes = QStringLiteral(
    "Route: <sip:10.0.0.1;transport=ws;r2=on;lr>\r\n"
    "Route: <sip:10.0.0.1;r2=on;lr>\r\n");

QString viaOf(const SipMessage &message) {
    return QStringLiteral("Via: ") + message.headerValue(u"Via").value_or(QString()) + QStringLiteral("\r\n");
}

// ---- the requests, byte for byte

TEST_F(SipIncomingCallHoldTest, TheReinviteAndItsTwoAcksAndTheInfoHaveTheirLayouts) {
    authorization_.upFront = QStringLiteral("Digest response=\"0\"");
    auto held = setHeld();
    const SipMessage reinvite = lastSent(QStringLiteral("INVITE"));
    const QString reinviteVia = viaOf(reinvite);
    EXPECT_TRUE(reinviteVia.startsWith(u"Via: SIP/2.0/WS k3j2m9q1.invalid;branch=z9hG4bK"));
    EXPECT_EQ(
        recentTexts(),
        QStringList{"INVITE sip:bob@10.0.0.9:5060 SIP/2.0\r\n" + reinviteVia + dialogHeaders +
                    "CSeq: 1 INVITE\r\n" + dialogRoutes +
                    "Contact: <sip:m9x2@k3j2m9q1.invalid;transport=ws>\r\n"
                    "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                    "Supported: ice,replaces,outbound\r\n"
                    "User-Agent: Vexo/1.0\r\n"
                    "Proxy-Authorization: Digest response=\"0\"\r\n"
                    "Content-Type: application/sdp\r\n" +
                    QStringLiteral("Content-Length: %1\r\n\r\n").arg(holdSdp.toUtf8().size()) + holdSdp});
    EXPECT_EQ(authorization_.authorized.back().method(), "INVITE");
    EXPECT_EQ(authorization_.authorized.back().requestUri(), "sip:bob@10.0.0.9:5060");

    // A 488 is acknowledged inside the re-INVITE's transaction, with the same branch.
    forget();
    EXPECT_TRUE(deliver(answerTo(QStringLiteral("INVITE"), 488, QStringLiteral("Not Acceptable Here"))));
    EXPECT_EQ(recentTexts(), QStringList{"ACK sip:bob@10.0.0.9:5060 SIP/2.0\r\n" + reinviteVia +
                                         "Max-Forwards: 69\r\n"
                                         "From: <sip:alice@example.org>;tag=a1b2c3d4e5f6a7b8c9d0\r\n"
                                         "Call-ID: 6c1f0e2d@10.0.0.9\r\n" +
                                         dialogRoutes +
                                         "To: \"Bob\" <sip:bob@example.org>;tag=caller7\r\n"
                                         "CSeq: 1 ACK\r\n"
                                         "User-Agent: Vexo/1.0\r\nContent-Length: 0\r\n\r\n"});
    EXPECT_EQ(errorOf(held),
              "SipIncomingCallException(CallingFailureKind.rejected): Hold re-INVITE was rejected "
              "with 488 Not Acceptable Here.");

    // A 2xx gets an ACK of its own: a new branch, the authorization of the re-INVITE.
    forget();
    held = setHeld();
    EXPECT_TRUE(deliver(accepted()));
    const SipMessage ack = lastSent(QStringLiteral("ACK"));
    EXPECT_NE(viaOf(ack), viaOf(lastSent(QStringLiteral("INVITE"))));
    EXPECT_EQ(recentTexts().last(), "ACK sip:bob@10.0.0.9:5060 SIP/2.0\r\n" + viaOf(ack) + dialogHeaders +
                                        "CSeq: 2 ACK\r\n"
                                        "Proxy-Authorization: Digest response=\"0\"\r\n" +
                                        dialogRoutes + "User-Agent: Vexo/1.0\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(errorOf(held), "<value>");
    EXPECT_EQ(held.value().answer.sdp(), holdAnswerSdp);
    EXPECT_EQ(held.value().answer.type(), SessionDescriptionType::answer);
    EXPECT_EQ(held.value().statusCode, 200);
    EXPECT_EQ(held.value().reasonPhrase, "OK");

    // The INFO for the tone 5.
    forget();
    auto dtmf = sendDtmf(QStringLiteral("5"));
    const SipMessage info = lastSent(QStringLiteral("INFO"));
    EXPECT_EQ(authorization_.authorized.back().method(), "INFO");
    EXPECT_EQ(recentTexts(),
              QStringList{"INFO sip:bob@10.0.0.9:5060 SIP/2.0\r\n" + viaOf(info) + dialogHeaders +
                          "CSeq: 3 INFO\r\n"
                          "Proxy-Authorization: Digest response=\"0\"\r\n" +
                          dialogRoutes +
                          "Content-Type: application/dtmf-relay\r\n"
                          "User-Agent: Vexo/1.0\r\n"
                          "Content-Length: 24\r\n\r\nSignal=5\r\nDuration=160\r\n"});
    EXPECT_TRUE(deliver(answerTo(QStringLiteral("INFO"), 200, QStringLiteral("OK"))));
    EXPECT_EQ(errorOf(dtmf), "<value>");
    EXPECT_TRUE(snapshots_.empty());
}

// ---- refusals

TEST_F(SipIncomingCallHoldTest, RefusalsSendAndPublishNothing) {
    const struct {
        const char *name;
        std::function<void(SipIncomingCallHoldTest &)> arrange;
        std::function<QString(SipIncomingCallHoldTest &)> act;
        QString expected;
    } cases[] = {
        {"an offer that is an answer",
         {},
         [](auto &t) {
             auto f = t.session_->setHeld(true, SessionDescription(SessionDescriptionType::answer, holdSdp),
                                          t.control_, false);
             return outcomeText(f);
         },
         "Invalid argument(s) (localOffer): A hold re-INVITE requires an SDP offer."},
        {"resume while not held",
         {},
         [](auto &t) { return outcomeText(t.setHeld(false)); },
         "Bad state: The SIP dialog already has the requested hold state."},
        {"a tone of two characters",
         {},
         [](auto &t) { return outcomeText(t.sendDtmf(QStringLiteral("12"))); },
         "Invalid argument(s) (tone): Unsupported DTMF tone."},
        {"DTMF without a connected transport", [](auto &t) { t.transport_.dropConnection(); },
         [](auto &t) { return outcomeText(t.sendDtmf(QStringLiteral("1"))); },
         "SipIncomingCallException(CallingFailureKind.transport): SIP transport is not connected for a "
         "dialog "
         "request."},
        {"hold after a hangup", [](auto &t) { t.session_->hangup().ignore(); },
         [](auto &t) { return outcomeText(t.setHeld()); },
         "Bad state: Incoming SIP call is terminating; expected confirmed."},
        {"DTMF after disposal", [](auto &t) { t.session_->dispose().ignore(); },
         [](auto &t) { return outcomeText(t.sendDtmf(QStringLiteral("1"))); },
         "Bad state: Incoming SIP call is disposed."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        if (c.arrange) c.arrange(*this);
        scheduler_.advance(0s);
        forget();
        snapshots_.clear();
        EXPECT_EQ(c.act(*this), c.expected);
        EXPECT_TRUE(recentTexts().isEmpty());
        EXPECT_TRUE(snapshots_.empty());
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
        if (transport_.state() != SipTransportState::connected) {
            transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
            scheduler_.flushMicrotasks();
        }
    }
}

TEST_F(SipIncomingCallHoldTest, OneInDialogOperationKeepsTheOthersOut) {
    const struct {
        const char *name;
        std::function<void(SipIncomingCallHoldTest &)> occupy;
    } cases[] = {
        {"a hold in flight", [](auto &t) { t.setHeld().ignore(); }},
        {"a DTMF in flight", [](auto &t) { t.sendDtmf(QStringLiteral("1")).ignore(); }},
        {"an open remote offer",
         [](auto &t) {
             ASSERT_TRUE(t.deliver(inDialog(QStringLiteral("INVITE"), 102, QStringLiteral("z9hG4bKre1"))));
         }},
        {"a BYE transaction",
         [](auto &t) {
             t.session_->hangup().ignore();
             t.scheduler_.advance(0s);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        c.occupy(*this);
        forget();
        const QString busy = "Bad state: Another in-dialog SIP operation is in progress.";
        if (session_->snapshot().state() == State::confirmed) {
            EXPECT_EQ(outcomeText(setHeld(true, true)), busy);
            EXPECT_EQ(outcomeText(sendDtmf(QStringLiteral("1"))), busy);
        } else {
            // This side's BYE always follows `terminating`, so the state refuses first.
            const QString terminating = "Bad state: Incoming SIP call is terminating; expected confirmed.";
            EXPECT_EQ(outcomeText(setHeld(true, true)), terminating);
            EXPECT_EQ(outcomeText(sendDtmf(QStringLiteral("1"))), terminating);
        }
        EXPECT_TRUE(recentTexts().isEmpty());
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

// ---- hold outcomes

TEST_F(SipIncomingCallHoldTest, AnAcceptedHoldIsKeptAndItsAckIsResentForEachRetransmission) {
    auto held = setHeld();
    const SipMessage ok = accepted();
    EXPECT_TRUE(deliver(ok));
    ASSERT_EQ(outcomeText(held), "<value>");
    const QStringList afterFirst = recentTexts();
    EXPECT_TRUE(deliver(ok));
    EXPECT_EQ(recentTexts().size(), afterFirst.size() + 1);
    EXPECT_EQ(recentTexts().last(), afterFirst.last());
    EXPECT_EQ(outcomeText(setHeld()), "Bad state: The SIP dialog already has the requested hold state.");
    forget();
    auto refreshed = setHeld(true, true);
    EXPECT_EQ(sentCount(QStringLiteral("INVITE")), 1);
    EXPECT_EQ(lastSent(QStringLiteral("INVITE")).cseq().sequence(), 2);
    EXPECT_TRUE(deliver(accepted()));
    EXPECT_EQ(outcomeText(refreshed), "<value>");
    auto resumed = setHeld(false);
    EXPECT_TRUE(deliver(accepted()));
    EXPECT_EQ(outcomeText(resumed), "<value>");
    EXPECT_TRUE(snapshots_.empty());
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
}

TEST_F(SipIncomingCallHoldTest, ANewContactInThe2xxTakesItsAckAndLaterRequests) {
    auto held = setHeld();
    EXPECT_TRUE(deliver(accepted(QStringLiteral("<sip:bob@10.0.0.77:5070>"))));
    EXPECT_EQ(outcomeText(held), "<value>");
    EXPECT_EQ(lastSent(QStringLiteral("ACK")).requestLine()->requestUri(), "sip:bob@10.0.0.77:5070");
    sendDtmf(QStringLiteral("1")).ignore();
    EXPECT_EQ(lastSent(QStringLiteral("INFO")).requestLine()->requestUri(), "sip:bob@10.0.0.77:5070");
    EXPECT_EQ(authorization_.authorized.back().requestUri(), "sip:bob@10.0.0.77:5070");
}

TEST_F(SipIncomingCallHoldTest, TooLittleBudgetFailsBeforeAnythingIsSent) {
    control_ = std::make_shared<SipReinviteOperationControl>(calling_, 35s - 1us);
    auto held = setHeld();
    EXPECT_EQ(outcomeText(held),
              "SipIncomingCallException(CallingFailureKind.timeout): Local re-INVITE operation has no "
              "remaining time "
              "budget.");
    EXPECT_TRUE(recentTexts().isEmpty());
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    // The failed hold leaves nothing busy behind.
    control_ = std::make_shared<SipReinviteOperationControl>(calling_, 180s);
    setHeld().ignore();
    EXPECT_EQ(sentCount(QStringLiteral("INVITE")), 1);
}

struct Ending {
    const char *name;
    std::function<void(SipIncomingCallHoldTest &)> act;
    QString error;
    std::optional<int> errorStatus;
    QString reason;
    std::optional<int> statusCode;
    CallEndReason endReason;
    int acks;
};

TEST_F(SipIncomingCallHoldTest, FailedReinvitesThatEndTheCallSendOneByeAndPublishTheirEnd) {
    const Ending cases[] = {
        {"481",
         [](auto &t) {
             t.deliver(t.answerTo(QStringLiteral("INVITE"), 481,
                                  QStringLiteral("Call/Transaction Does Not Exist")));
         },
         "SipIncomingCallException(CallingFailureKind.protocol): The remote peer no longer has the SIP "
         "dialog (481 "
         "Call/Transaction Does Not Exist).",
         481, "Call/Transaction Does Not Exist", 481, CallEndReason::protocolFailure, 1},
        {"408",
         [](auto &t) {
             t.deliver(t.answerTo(QStringLiteral("INVITE"), 408, QStringLiteral("Request Timeout")));
         },
         "SipIncomingCallException(CallingFailureKind.rejected): Hold re-INVITE was rejected with 408 "
         "Request "
         "Timeout.",
         408, "Remote re-INVITE timeout", std::nullopt, CallEndReason::timeout, 1},
        {"no response for 32 s", [](auto &t) { t.scheduler_.advance(32s); },
         "SipIncomingCallException(CallingFailureKind.timeout): INVITE transaction timed out after "
         "0:00:32.000000.",
         std::nullopt, "Local re-INVITE final response timeout", std::nullopt, CallEndReason::timeout, 0},
        {"a provisional and no final response for 35 s",
         [](auto &t) {
             t.deliver(t.answerTo(QStringLiteral("INVITE"), 180, QStringLiteral("Ringing")));
             t.scheduler_.advance(35s);
         },
         "SipIncomingCallException(CallingFailureKind.timeout): Local re-INVITE final response timed out "
         "after "
         "0:00:35.000000.",
         std::nullopt, "Local re-INVITE final response timeout", std::nullopt, CallEndReason::timeout, 0},
        {"a blank SDP body", [](auto &t) { t.deliver(t.accepted(peerContact, QByteArray(" \r\n\t "))); },
         "SipIncomingCallException(CallingFailureKind.protocol): Successful hold re-INVITE response has no "
         "SDP "
         "answer.",
         std::nullopt, "Accepted re-INVITE has no SDP answer", std::nullopt, CallEndReason::protocolFailure,
         1},
        {"an SDP body that is not UTF-8",
         [](auto &t) { t.deliver(t.accepted(peerContact, QByteArray("v=0\r\n\xff\xfe\r\n"))); },
         "SipIncomingCallException(CallingFailureKind.protocol): Successful hold re-INVITE response has an "
         "invalid "
         "SDP answer.",
         std::nullopt, "Accepted re-INVITE has an invalid SDP answer", std::nullopt,
         CallEndReason::protocolFailure, 1},
        {"a 2xx after the control was canceled",
         [](auto &t) {
             t.control_->cancel();
             t.deliver(t.accepted());
         },
         "SipIncomingCallException(CallingFailureKind.canceled): Local re-INVITE operation canceled.",
         std::nullopt, "Canceled re-INVITE was accepted by the remote peer", std::nullopt,
         CallEndReason::canceled, 1},
    };
    for (const Ending &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        auto held = setHeld();
        c.act(*this);
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(held), c.error);
        if (const auto failure = failureOf(held)) {
            EXPECT_EQ(failure->statusCode(), c.errorStatus);
        }
        EXPECT_EQ(sentCount(QStringLiteral("ACK")), c.acks);
        EXPECT_EQ(sentCount(QStringLiteral("BYE")), 1);
        ASSERT_EQ(states(), (std::vector<State>{State::terminating, State::terminated}));
        for (const auto &snapshot : snapshots_) {
            EXPECT_EQ(snapshot.reason(), c.reason);
            EXPECT_EQ(snapshot.statusCode(), c.statusCode);
        }
        EXPECT_EQ(snapshots_.back().endReason(), c.endReason);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallHoldTest, FailuresThatKeepTheDialogLeaveItConfirmedAndUnheld) {
    const struct {
        const char *name;
        std::function<void(SipIncomingCallHoldTest &)> act;
        QString error;
    } cases[] = {
        {"488",
         [](auto &t) {
             t.deliver(t.answerTo(QStringLiteral("INVITE"), 488, QStringLiteral("Not Acceptable Here")));
         },
         "SipIncomingCallException(CallingFailureKind.rejected): Hold re-INVITE was rejected with 488 Not "
         "Acceptable Here."},
        {"a failure after the control expired",
         [](auto &t) {
             t.scheduler_.advance(30s);
             t.control_->cancel(SipClientTransactionFailureKind::timeout);
             t.deliver(t.answerTo(QStringLiteral("INVITE"), 500, QStringLiteral("Server Internal Error")));
         },
         "SipIncomingCallException(CallingFailureKind.timeout): Local re-INVITE operation canceled."},
        {"a second 407",
         [](auto &t) {
             t.deliver(
                 t.answerTo(QStringLiteral("INVITE"), 407, QStringLiteral("Proxy Authentication Required")));
             t.deliver(
                 t.answerTo(QStringLiteral("INVITE"), 407, QStringLiteral("Proxy Authentication Required")));
         },
         "SipIncomingCallException(CallingFailureKind.authentication): SIP authorization rejected the "
         "re-INVITE."},
        {"a challenge the strategy cannot answer",
         [](auto &t) {
             t.authorization_.answerable = false;
             t.deliver(t.answerTo(QStringLiteral("INVITE"), 401, QStringLiteral("Unauthorized")));
         },
         "SipIncomingCallException(CallingFailureKind.authentication): SIP authorization rejected the "
         "re-INVITE."},
        {"a challenge answer that fails",
         [](auto &t) {
             t.authorization_.refuseToRespond = true;
             t.deliver(
                 t.answerTo(QStringLiteral("INVITE"), 407, QStringLiteral("Proxy Authentication Required")));
         },
         "SipIncomingCallException(CallingFailureKind.authentication): Unable to authorize the hold "
         "re-INVITE."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        auto held = setHeld();
        c.act(*this);
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(held), c.error);
        if (const auto failure = failureOf(held)) {
            // The incoming side reports the authorization failure without status or details.
            if (failure->kind() == Kind::authentication) {
                EXPECT_EQ(failure->statusCode(), std::nullopt);
                EXPECT_TRUE(failure->details().isEmpty());
            }
        }
        EXPECT_EQ(sentCount(QStringLiteral("ACK")), sentCount(QStringLiteral("INVITE")));
        EXPECT_EQ(sentCount(QStringLiteral("BYE")), 0);
        EXPECT_TRUE(snapshots_.empty());
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        // Not held: the same hold may be asked again.
        control_ = std::make_shared<SipReinviteOperationControl>(calling_, 180s);
        forget();
        setHeld().ignore();
        EXPECT_EQ(sentCount(QStringLiteral("INVITE")), 1);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallHoldTest, AChallengeIsAnsweredOnceWithANewCSeqAndBranch) {
    const struct {
        int status;
        const char *reason;
        const char *challengeHeader;
        const char *answerHeader;
    } cases[] = {
        {407, "Proxy Authentication Required", "Proxy-Authenticate", "Proxy-Authorization"},
        {401, "Unauthorized", "WWW-Authenticate", "Authorization"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        nextRow();
        auto held = setHeld();
        const SipMessage first = lastSent(QStringLiteral("INVITE"));
        EXPECT_TRUE(deliver(
            answerTo(QStringLiteral("INVITE"), c.status, c.reason,
                     {SipHeader(c.challengeHeader, QStringLiteral("Digest realm=\"example.org\""))})));
        ASSERT_EQ(sentCount(QStringLiteral("INVITE")), 2);
        const SipMessage retry = lastSent(QStringLiteral("INVITE"));
        EXPECT_EQ(retry.cseq().sequence(), first.cseq().sequence() + 1);
        EXPECT_NE(retry.topVia().branch(), first.topVia().branch());
        EXPECT_EQ(retry.headerValue(QString(c.answerHeader)), "Digest response=\"1\"");
        EXPECT_EQ(authorization_.challenges.back(), "Digest realm=\"example.org\"");
        EXPECT_EQ(authorization_.asked.back().authorizationHeaderName(), c.answerHeader);
        EXPECT_EQ(authorization_.asked.back().requestUri(), "sip:bob@10.0.0.9:5060");
        EXPECT_TRUE(deliver(accepted()));
        EXPECT_EQ(outcomeText(held), "<value>");
        EXPECT_EQ(lastSent(QStringLiteral("ACK")).headerValue(QString(c.answerHeader)),
                  "Digest response=\"1\"");
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

// ---- glare

TEST_F(SipIncomingCallHoldTest, GlareIsRetriedAfterUpToTwoSecondsInTenMillisecondSteps) {
    const struct {
        const char *name;
        std::optional<QString> retryAfter;
        Duration lowest;
        Duration highest;
    } cases[] = {
        {"no Retry-After", std::nullopt, 0ms, 2000ms},
        {"Retry-After 3", QStringLiteral("3"), 3000ms, 5000ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        auto held = setHeld();
        for (int retry = 0; retry < 3; ++retry) {
            const SipMessage sent = lastSent(QStringLiteral("INVITE"));
            QList<SipHeader> extra;
            if (c.retryAfter) extra << SipHeader(QStringLiteral("Retry-After"), *c.retryAfter);
            forget();
            EXPECT_TRUE(
                deliver(answerTo(QStringLiteral("INVITE"), 491, QStringLiteral("Request Pending"), extra)));
            // The ACK stays in the 491's transaction.
            ASSERT_FALSE(recentSummary().isEmpty());
            ASSERT_EQ(recentSummary().front(), "ACK");
            EXPECT_EQ(lastSent(QStringLiteral("ACK")).topVia().branch(), sent.topVia().branch());
            Duration waited = 0ms;
            while (sentCount(QStringLiteral("INVITE")) == 0 && waited <= c.highest) {
                scheduler_.advance(1ms);
                waited += 1ms;
            }
            ASSERT_EQ(sentCount(QStringLiteral("INVITE")), 1);
            EXPECT_GE(waited, c.lowest);
            EXPECT_LE(waited, c.highest);
            EXPECT_EQ(waited.count() % 10000, 0);
            const SipMessage next = lastSent(QStringLiteral("INVITE"));
            EXPECT_EQ(next.cseq().sequence(), sent.cseq().sequence() + 1);
            EXPECT_NE(next.topVia().branch(), sent.topVia().branch());
        }
        EXPECT_TRUE(deliver(accepted()));
        EXPECT_EQ(outcomeText(held), "<value>");
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallHoldTest, TheFifthGlareOrAnOverlongRetryAfterEndsTheHoldAndKeepsTheDialog) {
    const struct {
        const char *name;
        std::optional<QString> retryAfter;
        bool firstChallenged;
        int invites;
    } cases[] = {
        {"five 491s", std::nullopt, false, 5},
        {"a challenge first does not count as glare", std::nullopt, true, 6},
        {"Retry-After 2147480", QStringLiteral("2147480"), false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        auto held = setHeld();
        if (c.firstChallenged) {
            deliver(answerTo(QStringLiteral("INVITE"), 407, QStringLiteral("Proxy Authentication Required")));
        }
        for (int i = 0; i < 8 && !held.isCompleted(); ++i) {
            QList<SipHeader> extra;
            if (c.retryAfter) extra << SipHeader(QStringLiteral("Retry-After"), *c.retryAfter);
            deliver(answerTo(QStringLiteral("INVITE"), 491, QStringLiteral("Request Pending"), extra));
            scheduler_.advance(2s);
        }
        EXPECT_EQ(
            outcomeText(held),
            "SipIncomingCallException(CallingFailureKind.rejected): Hold re-INVITE was rejected with 491 "
            "Request Pending.");
        EXPECT_EQ(sentCount(QStringLiteral("INVITE")), c.invites);
        EXPECT_EQ(sentCount(QStringLiteral("ACK")), c.invites);
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        EXPECT_TRUE(snapshots_.empty());
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallHoldTest, ThePeersByeDuringTheGlareWaitCutsItShort) {
    auto held = setHeld();
    EXPECT_TRUE(deliver(answerTo(QStringLiteral("INVITE"), 491, QStringLiteral("Request Pending"),
                                 {SipHeader(QStringLiteral("Retry-After"), QStringLiteral("60"))})));
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKbye1"))));
    EXPECT_EQ(outcomeText(held),
              "SipIncomingCallException(CallingFailureKind.canceled): Local re-INVITE operation canceled.");
    EXPECT_TRUE(control_->isCanceled());
    scheduler_.advance(120s);
    EXPECT_EQ(sentCount(QStringLiteral("INVITE")), 1);
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
}

TEST_F(SipIncomingCallHoldTest, AGlareRetryKeepsTheAuthorizationOfTheAttemptBeforeIt) {
    auto held = setHeld();
    EXPECT_FALSE(lastSent(QStringLiteral("INVITE")).headerValue(u"Proxy-Authorization"));
    EXPECT_TRUE(
        deliver(answerTo(QStringLiteral("INVITE"), 407, QStringLiteral("Proxy Authentication Required"))));
    EXPECT_EQ(lastSent(QStringLiteral("INVITE")).headerValue(u"Proxy-Authorization"),
              "Digest response=\"1\"");
    EXPECT_TRUE(deliver(answerTo(QStringLiteral("INVITE"), 491, QStringLiteral("Request Pending"))));
    scheduler_.advance(2s);
    ASSERT_EQ(sentCount(QStringLiteral("INVITE")), 3);
    EXPECT_EQ(lastSent(QStringLiteral("INVITE")).headerValue(u"Proxy-Authorization"),
              "Digest response=\"1\"");
    EXPECT_EQ(lastSent(QStringLiteral("INVITE")).cseq().sequence(), 3);
    EXPECT_EQ(authorization_.responses, 1);
    EXPECT_TRUE(deliver(accepted()));
    EXPECT_EQ(outcomeText(held), "<value>");
}

TEST_F(SipIncomingCallHoldTest, ACanceledControlEndsTheGlareWaitAtOnce) {
    auto held = setHeld();
    EXPECT_TRUE(deliver(answerTo(QStringLiteral("INVITE"), 491, QStringLiteral("Request Pending"),
                                 {SipHeader(QStringLiteral("Retry-After"), QStringLiteral("30"))})));
    control_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(held),
              "SipIncomingCallException(CallingFailureKind.canceled): Local re-INVITE operation canceled.");
    scheduler_.advance(60s);
    EXPECT_EQ(sentCount(QStringLiteral("INVITE")), 1);
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    EXPECT_TRUE(snapshots_.empty());
}

TEST_F(SipIncomingCallHoldTest, ThePeersReinviteMeetsGlareWhileAHoldIsInFlight) {
    auto held = setHeld();
    forget();
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("INVITE"), 102, QStringLiteral("z9hG4bKpeerre1"))));
    EXPECT_EQ(recentSummary(), QStringList{"491 INVITE"});
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(deliver(accepted()));
    EXPECT_EQ(outcomeText(held), "<value>");
    // Once the hold is over the peer's next re-INVITE is taken.
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("INVITE"), 103, QStringLiteral("z9hG4bKpeerre2"))));
    EXPECT_EQ(events_, QStringList{"offer 103"});
}

// The hold waits for each ACK to leave: one that cannot is the operation's failure.
TEST_F(SipIncomingCallHoldTest, AnAckThatCannotBeSentIsTheHoldsFailure) {
    const struct {
        const char *name;
        int status;
        const char *reason;
    } cases[] = {
        {"488", 488, "Not Acceptable Here"},
        {"491", 491, "Request Pending"},
        {"407", 407, "Proxy Authentication Required"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        auto held = setHeld();
        transport_.failSends(
            SipTransportException(QStringLiteral("WebSocket send failed."), SipTransportFailureKind::send));
        EXPECT_TRUE(deliver(answerTo(QStringLiteral("INVITE"), c.status, c.reason)));
        scheduler_.advance(5s);
        EXPECT_EQ(outcomeText(held),
                  "SipIncomingCallException(CallingFailureKind.transport): WebSocket send failed.");
        transport_.failSends(std::nullopt);
        EXPECT_EQ(sentCount(QStringLiteral("INVITE")), 1);
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    }
}

// ---- what ends the operations from outside

TEST_F(SipIncomingCallHoldTest, TheEndOfTheDialogCancelsTheOperationsInFlightWithItsText) {
    const struct {
        const char *name;
        std::function<void(SipIncomingCallHoldTest &)> end;
        QString hold;
        QString dtmf;
        bool dialogSurvives = false;
    } cases[] = {
        {"hangup", [](auto &t) { t.session_->hangup().ignore(); },
         "SipIncomingCallException(CallingFailureKind.canceled): SIP dialog termination superseded the "
         "re-INVITE.",
         "SipIncomingCallException(CallingFailureKind.canceled): Call termination superseded DTMF."},
        {"the peer's BYE",
         [](auto &t) { t.deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKb"))); },
         "SipIncomingCallException(CallingFailureKind.canceled): SIP dialog termination superseded the "
         "re-INVITE.",
         "SipIncomingCallException(CallingFailureKind.canceled): Remote peer terminated the SIP dialog."},
        {"transport loss", [](auto &t) { t.session_->handleTransportLost(); },
         "SipIncomingCallException(CallingFailureKind.transport): SIP transport disconnected during dialog "
         "negotiation.",
         "SipIncomingCallException(CallingFailureKind.transport): SIP transport disconnected while sending "
         "DTMF.",
         true},
        {"disposal", [](auto &t) { t.session_->dispose().ignore(); },
         "SipIncomingCallException(CallingFailureKind.canceled): Incoming SIP call disposed.",
         "SipIncomingCallException(CallingFailureKind.canceled): Incoming SIP DTMF disposed."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool dtmf : {false, true}) {
            SCOPED_TRACE(dtmf ? "DTMF" : "hold");
            nextRow();
            auto hold = dtmf ? async::Future<SipDialogNegotiationResult>() : setHeld();
            auto info = dtmf ? sendDtmf(QStringLiteral("9")) : async::Future<void>();
            ASSERT_EQ(sentCount(dtmf ? QStringLiteral("INFO") : QStringLiteral("INVITE")), 1);
            c.end(*this);
            scheduler_.advance(0s);
            if (dtmf) {
                EXPECT_EQ(outcomeText(info), c.dtmf);
            } else {
                EXPECT_EQ(outcomeText(hold), c.hold);
            }
            if (c.dialogSurvives) {
                // A dialog that outlived the loss is free for the next operation.
                auto again = sendDtmf(QStringLiteral("1"));
                EXPECT_EQ(outcomeText(again), "<pending>");
                again.ignore();
            }
            session_->dispose().ignore();
            scheduler_.runUntilIdle();
        }
    }
}

// ---- DTMF

TEST_F(SipIncomingCallHoldTest, OnlyTheSixteenTonesAreSent) {
    for (const QString tone :
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#", "A", "B", "C", "D"}) {
        SCOPED_TRACE(tone.toStdString());
        forget();
        auto sent = sendDtmf(tone);
        ASSERT_EQ(sentCount(QStringLiteral("INFO")), 1);
        EXPECT_EQ(lastSent(QStringLiteral("INFO")).body(),
                  ("Signal=" + tone + "\r\nDuration=160\r\n").toUtf8());
        EXPECT_TRUE(deliver(answerTo(QStringLiteral("INFO"), 200, QStringLiteral("OK"))));
        EXPECT_EQ(outcomeText(sent), "<value>");
    }
    for (const QString tone : {"E", "a", "d", "12", "", " 1", "\u0661"}) {
        SCOPED_TRACE(tone.toStdString());
        forget();
        EXPECT_EQ(outcomeText(sendDtmf(tone)), "Invalid argument(s) (tone): Unsupported DTMF tone.");
        EXPECT_TRUE(recentTexts().isEmpty());
    }
    EXPECT_TRUE(snapshots_.empty());
}

TEST_F(SipIncomingCallHoldTest, DtmfAnswersOneChallengeAndReportsRejections) {
    const struct {
        const char *name;
        std::vector<std::pair<int, const char *>> responses;
        QString outcome;
        int infos;
    } cases[] = {
        {"407 then 200", {{407, "Proxy Authentication Required"}, {200, "OK"}}, "<value>", 2},
        {"401 then 401",
         {{401, "Unauthorized"}, {401, "Unauthorized"}},
         "SipIncomingCallException(CallingFailureKind.authentication): DTMF INFO authorization was rejected "
         "with 401 "
         "Unauthorized.",
         2},
        {"486",
         {{486, "Busy Here"}},
         "SipIncomingCallException(CallingFailureKind.rejected): DTMF INFO was rejected with 486 Busy Here.",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        auto sent = sendDtmf(QStringLiteral("#"));
        for (const auto &[status, reason] : c.responses)
            deliver(answerTo(QStringLiteral("INFO"), status, reason));
        EXPECT_EQ(outcomeText(sent), c.outcome);
        EXPECT_EQ(sentCount(QStringLiteral("INFO")), c.infos);
        if (c.infos == 2) {
            const auto messages = sentMessages();
            EXPECT_TRUE(lastSent(QStringLiteral("INFO"))
                            .headerValue(c.responses.front().first == 407 ? u"Proxy-Authorization"
                                                                          : u"Authorization"));
        }
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        EXPECT_TRUE(snapshots_.empty());
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallHoldTest, ATransportLossDuringTheDtmfAuthorizationStopsIt) {
    authorization_.holdAuthorize = true;
    auto sent = sendDtmf(QStringLiteral("1"));
    session_->handleTransportLost();
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    EXPECT_EQ(
        outcomeText(sent),
        "SipIncomingCallException(CallingFailureKind.transport): SIP transport changed before authorization "
        "completed.");
    EXPECT_TRUE(recentTexts().isEmpty());
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
}

// ---- beside the outgoing session

// The header names of a request as it went on the wire, in order.
QStringList headerNames(const QString &text) {
    QStringList names;
    const QStringList lines =
        text.left(text.indexOf(QStringLiteral("\r\n\r\n"))).split(QStringLiteral("\r\n"));
    for (qsizetype i = 1; i < lines.size(); ++i) names << lines[i].section(u':', 0, 0);
    return names;
}

QStringList withFromBeforeTo(QStringList names) {
    const qsizetype to = names.indexOf(QStringLiteral("To"));
    const qsizetype from = names.indexOf(QStringLiteral("From"));
    if (to >= 0 && from >= 0) names.swapItemsAt(to, from);
    return names;
}

// An outgoing call to the same peer over the same proxies, on the same transport, does the same
// things; its requests differ from this session's only where the two sides of a dialog differ.
TEST_F(SipIncomingCallHoldTest, ItsRequestsDifferFromTheOutgoingSessionsOnlyWhereTheSidesOfTheDialogDiffer) {
    authorization_.upFront = QStringLiteral("Digest response=\"0\"");
    SipOutgoingCallSession outgoing({
        .authorizationStrategy = authorization_,
        .branchGenerator = RandomBranchGenerator(random_),
        .callId = CallId(QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e")),
        .headers = {},
        .identity = SipRegistrationIdentity({.registrarUri = "sip:example.org",
                                             .addressOfRecord = "sip:alice@example.org",
                                             .contactUri = contactUri,
                                             .sentBy = sentBy,
                                             .callId = "registration-call-id",
                                             .fromTag = "registration-tag",
                                             .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"}),
        .localOffer = SessionDescription(SessionDescriptionType::offer, answerSdp),
        .localTag = QStringLiteral("0a1b2c3d4e5f6a7b8c9d"),
        .random = random_,
        .scheduler = calling_,
        .settings = SipOutgoingCallSettings({.transport = "ws", .userAgent = "Vexo/1.0"}),
        .targetUri = QStringLiteral("sip:bob@example.org"),
        .transport = transport_,
    });
    auto started = outgoing.start();
    scheduler_.advance(0s);
    // Its 200 lists the proxies the other way round, so that both dialogs have the same route set.
    const SipMessage invite = lastSent(QStringLiteral("INVITE"));
    QList<SipHeader> okHeaders{
        SipHeader(QStringLiteral("Record-Route"), QStringLiteral("<sip:10.0.0.1;r2=on;lr>")),
        SipHeader(QStringLiteral("Record-Route"), QStringLiteral("<sip:10.0.0.1;transport=ws;r2=on;lr>"))};
    okHeaders += invite.headersIn({u"via", u"from"});
    okHeaders << SipHeader(QStringLiteral("To"), *invite.headerValue(u"To") + QStringLiteral(";tag=caller7"))
              << SipHeader(QStringLiteral("Call-ID"), invite.callId())
              << SipHeader(QStringLiteral("CSeq"), *invite.headerValue(u"CSeq"))
              << SipHeader(QStringLiteral("Contact"), peerContact)
              << SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp"));
    ASSERT_TRUE(outgoing.handleMessage(
        SipMessage(SipStatusLine(200, QStringLiteral("OK")), okHeaders, offerSdp.toUtf8())));
    scheduler_.advance(0s);
    ASSERT_EQ(outgoing.snapshot().state(), SipOutgoingCallState::confirmed);

    // Each side: a hold refused with 488, a hold accepted, a tone; what each sent, by kind.
    const auto exchange = [this](auto &&hold, auto &&dtmf, auto &&handle) {
        QStringList texts;
        forget();
        auto refused = hold();
        scheduler_.advance(0s);
        texts << recentTexts().value(0);
        handle(answerTo(QStringLiteral("INVITE"), 488, QStringLiteral("Not Acceptable Here")));
        scheduler_.advance(0s);
        texts << recentTexts().value(1);
        EXPECT_TRUE(
            outcomeText(refused).endsWith(u"Hold re-INVITE was rejected with 488 Not Acceptable Here."));
        forget();
        auto accepted = hold();
        scheduler_.advance(0s);
        handle(this->accepted());
        scheduler_.advance(0s);
        texts << recentTexts().value(1);
        EXPECT_EQ(outcomeText(accepted), "<value>");
        forget();
        auto sent = dtmf();
        scheduler_.advance(0s);
        texts << recentTexts().value(0);
        handle(answerTo(QStringLiteral("INFO"), 200, QStringLiteral("OK")));
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(sent), "<value>");
        return texts;
    };
    const SessionDescription offer(SessionDescriptionType::offer, holdSdp);
    const QStringList theirs = exchange(
        [&] {
            return outgoing.setHeld(true, offer,
                                    std::make_shared<SipReinviteOperationControl>(calling_, 180s));
        },
        [&] { return outgoing.sendDtmf(QStringLiteral("5")); },
        [&](const SipMessage &response) { outgoing.handleMessage(response); });
    const QStringList ours = exchange(
        [&] {
            return session_->setHeld(true, offer,
                                     std::make_shared<SipReinviteOperationControl>(calling_, 180s));
        },
        [&] { return session_->sendDtmf(QStringLiteral("5")); },
        [&](const SipMessage &response) { session_->handleMessage(response); });
    ASSERT_EQ(theirs.size(), 4);
    ASSERT_EQ(ours.size(), 4);

    const char *kinds[] = {"re-INVITE", "ACK of the 488", "ACK of the 2xx", "INFO"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i]);
        const SipMessage their = testing::decodeSent(theirs[i].toUtf8());
        const SipMessage our = testing::decodeSent(ours[i].toUtf8());
        // The same target, the same route, the same fixed headers.
        EXPECT_EQ(our.requestLine()->method(), their.requestLine()->method());
        EXPECT_EQ(our.requestLine()->requestUri(), their.requestLine()->requestUri());
        for (const QStringView name : {u"route", u"max-forwards", u"allow", u"supported", u"user-agent",
                                       u"content-type", u"proxy-authorization"}) {
            EXPECT_EQ(our.headersIn({name}), their.headersIn({name})) << name.toString().toStdString();
        }
        EXPECT_EQ(our.body(), their.body());
        // Our From is the answering side's To: the From and To values trade places.
        EXPECT_EQ(our.headerValue(u"From"), QStringLiteral("<sip:alice@example.org>;tag=") + localTag);
        EXPECT_EQ(our.headerValue(u"To"), QStringLiteral("\"Bob\" <sip:bob@example.org>;tag=caller7"));
    }
    // The re-INVITE, the 2xx ACK and the INFO name From first on this side, To first on the other;
    // the 488's ACK copies the re-INVITE's Via, Max-Forwards, From, Call-ID and Route on both.
    EXPECT_EQ(headerNames(theirs[0]),
              (QStringList{"Via", "Max-Forwards", "To", "From", "Call-ID", "CSeq", "Route", "Route",
                           "Contact", "Allow", "Supported", "User-Agent", "Proxy-Authorization",
                           "Content-Type", "Content-Length"}));
    EXPECT_EQ(headerNames(ours[0]), withFromBeforeTo(headerNames(theirs[0])));
    EXPECT_EQ(headerNames(ours[1]), headerNames(theirs[1]));
    EXPECT_EQ(headerNames(theirs[2]),
              (QStringList{"Via", "Max-Forwards", "To", "From", "Call-ID", "CSeq", "Proxy-Authorization",
                           "Route", "Route", "User-Agent", "Content-Length"}));
    EXPECT_EQ(headerNames(ours[2]), withFromBeforeTo(headerNames(theirs[2])));
    EXPECT_EQ(headerNames(ours[3]), withFromBeforeTo(headerNames(theirs[3])));
    // The outgoing side registered its flow for outbound; the answering side's Contact names none.
    const SipMessage theirReinvite = testing::decodeSent(theirs[0].toUtf8());
    const SipMessage ourReinvite = testing::decodeSent(ours[0].toUtf8());
    EXPECT_EQ(theirReinvite.headerValue(u"Contact"), u'<' + contactUri + QStringLiteral(";ob>"));
    EXPECT_EQ(ourReinvite.headerValue(u"Contact"), u'<' + contactUri + u'>');
    outgoing.dispose().ignore();
    scheduler_.runUntilIdle();
}

}  // namespace
}  // namespace vexo
