#include <gtest/gtest.h>

#include "vexo_calling/sip_engine/calls/tests/outgoing_call_dialog_fixture.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace outgoing_call_testing;
using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;

const QString holdSdp = QString(offerSdp).replace("a=sendrecv", "a=sendonly");
const QString heldAnswerSdp = QString(answerSdp).replace("a=sendrecv", "a=recvonly");

class SipOutgoingCallHoldTest : public SipOutgoingCallDialogTest {
public:
    // Starts a hold (or resume) under a control of `budget`; `held_` is its future.
    void hold(bool held = true, bool refresh = false, Duration budget = 180s) {
        control_ = std::make_shared<SipReinviteOperationControl>(calling_, budget);
        held_ = session_->setHeld(
            held, SessionDescription(SessionDescriptionType::offer, held ? holdSdp : offerSdp), control_,
            refresh);
        // Read by outcomeText; a row left pending fails unseen when the next row disposes its session.
        held_.ignore();
        scheduler_.advance(0s);
    }
    bool answerReinvite(const Reply &reply) { return this->reply(reply, "INVITE"); }
    int sentCount(const QString &method) const {
        int count = 0;
        for (const QString &sent : sentMethods()) count += sent == method;
        return count;
    }

    std::shared_ptr<SipReinviteOperationControl> control_;
    async::Future<SipDialogNegotiationResult> held_;
};

TEST_F(SipOutgoingCallHoldTest, TheReinviteHasItsOwnOrderAndItsAckTheSameAuthorization) {
    confirmed({SipHeader("Record-Route", "<sip:edge.example.org;lr>")});
    authorization_.upFront = "Digest response=\"up\"";
    hold();
    ASSERT_EQ(testing::outcomeText(held_), "<pending>");
    EXPECT_EQ(authorization_.authorized.back(),
              SipAuthorizationRequest("INVITE", remoteTarget, false, "Proxy-Authorization"));
    const SipMessage reinvite = lastSent("INVITE");
    const QByteArray body = holdSdp.toUtf8();
    EXPECT_EQ(lastSentText("INVITE"),
              "INVITE " + remoteTarget +
                  " SIP/2.0\r\n"
                  "Via: SIP/2.0/WS " +
                  sentBy + ";branch=" + branchOf(reinvite) +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "To: " +
                  remoteTo +
                  "\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "CSeq: 2 INVITE\r\n"
                  "Route: <sip:edge.example.org;lr>\r\n"
                  "Contact: <" +
                  contactUri +
                  ";ob>\r\n"
                  "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                  "Supported: ice,replaces,outbound\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Proxy-Authorization: Digest response=\"up\"\r\n"
                  "Content-Type: application/sdp\r\n"
                  "Content-Length: " +
                  QString::number(body.size()) + "\r\n\r\n" + holdSdp);
    EXPECT_FALSE(session_->isHeld());
    const SipMessage accepted = responseTo("INVITE", {200, "OK", {}, heldAnswerSdp});
    ASSERT_TRUE(deliver(accepted));
    ASSERT_TRUE(held_.hasValue());
    EXPECT_EQ(held_.value().answer.sdp(), heldAnswerSdp);
    EXPECT_EQ(held_.value().answer.type(), SessionDescriptionType::answer);
    EXPECT_EQ(held_.value().statusCode, 200);
    EXPECT_EQ(held_.value().reasonPhrase, "OK");
    EXPECT_TRUE(session_->isHeld());
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    const SipMessage ack = lastSent("ACK");
    const QString ackText = lastSentText("ACK");
    EXPECT_EQ(ackText, "ACK " + remoteTarget +
                           " SIP/2.0\r\n"
                           "Via: SIP/2.0/WS " +
                           sentBy + ";branch=" + branchOf(ack) +
                           "\r\n"
                           "Max-Forwards: 69\r\n"
                           "To: " +
                           remoteTo +
                           "\r\n"
                           "From: <sip:alice@example.org>;tag=" +
                           localTag +
                           "\r\n"
                           "Call-ID: " +
                           sipCallId +
                           "\r\n"
                           "CSeq: 2 ACK\r\n"
                           "Proxy-Authorization: Digest response=\"up\"\r\n"
                           "Route: <sip:edge.example.org;lr>\r\n"
                           "User-Agent: Vexo/1.0\r\n"
                           "Content-Length: 0\r\n"
                           "\r\n");
    EXPECT_NE(branchOf(ack), branchOf(reinvite));
    // The peer did not see the ACK and sends its 2xx again: the same ACK goes again.
    transport_.takeSent();
    ASSERT_TRUE(deliver(accepted));
    ASSERT_EQ(transport_.sent().size(), 1u);
    EXPECT_EQ(QString::fromUtf8(transport_.sent()[0]), ackText);
    EXPECT_TRUE(session_->hasCachedReinviteResponses());
}

TEST_F(SipOutgoingCallHoldTest, TheSameHoldStateIsRefusedUnlessRefreshed) {
    confirmed();
    hold(true);
    ASSERT_TRUE(answerReinvite({200, "OK", {}, heldAnswerSdp}));
    ASSERT_TRUE(session_->isHeld());
    transport_.takeSent();
    hold(true);
    EXPECT_EQ(testing::outcomeText(held_), "Bad state: The SIP dialog already has the requested hold state.");
    EXPECT_TRUE(transport_.sent().empty());
    hold(true, true);
    EXPECT_EQ(lastSent("INVITE").cseq(), SipCSeqValue(3, "INVITE"));
    ASSERT_TRUE(answerReinvite({200, "OK", {}, heldAnswerSdp}));
    EXPECT_EQ(testing::outcomeText(held_), "<value>");
    hold(false);
    ASSERT_TRUE(answerReinvite({200, "OK", {}, answerSdp}));
    EXPECT_EQ(testing::outcomeText(held_), "<value>");
    EXPECT_FALSE(session_->isHeld());
}

TEST_F(SipOutgoingCallHoldTest, RefusalsComeBeforeAnythingIsSent) {
    struct Case {
        const char *name;
        std::function<void(SipOutgoingCallHoldTest &)> before;
        std::function<async::Future<SipDialogNegotiationResult>(SipOutgoingCallHoldTest &)> call;
        const char *outcome;
    };
    const auto holdWith = [](SessionDescriptionType type) {
        return [type](SipOutgoingCallHoldTest &t) {
            return t.session_->setHeld(true, SessionDescription(type, holdSdp),
                                       std::make_shared<SipReinviteOperationControl>(t.calling_));
        };
    };
    const std::initializer_list<Case> cases{
        {"an answer instead of an offer", [](auto &) {}, holdWith(SessionDescriptionType::answer),
         "Invalid argument(s) (localOffer): A hold re-INVITE requires an SDP offer."},
        {"a tone is being sent", [](auto &t) { t.session_->sendDtmf("1").ignore(); },
         holdWith(SessionDescriptionType::offer),
         "Bad state: Another in-dialog SIP operation is in progress."},
        {"a hold is under way",
         [](auto &t) {
             t.session_
                 ->setHeld(true, SessionDescription(SessionDescriptionType::offer, holdSdp),
                           std::make_shared<SipReinviteOperationControl>(t.calling_))
                 .ignore();
         },
         holdWith(SessionDescriptionType::offer),
         "Bad state: Another in-dialog SIP operation is in progress."},
        {"the peer's offer awaits its answer",
         [](auto &t) {
             ASSERT_TRUE(t.deliver(t.peerRequest("INVITE", 3, {SipHeader("Content-Type", "application/sdp")},
                                                 answerSdp.toUtf8(), "z9hG4bKpeer3")));
         },
         holdWith(SessionDescriptionType::offer),
         "Bad state: Another in-dialog SIP operation is in progress."},
        {"the BYE is being authorized",
         [](auto &t) {
             t.authorization_.holdAuthorize = true;
             t.session_->hangup().ignore();
         },
         holdWith(SessionDescriptionType::offer),
         "Bad state: Another in-dialog SIP operation is in progress."},
        {"the dialog ended", [](auto &t) { ASSERT_TRUE(t.deliver(t.peerRequest("BYE", 3))); },
         holdWith(SessionDescriptionType::offer),
         "Bad state: Only a confirmed SIP dialog can be renegotiated."},
        {"disposed",
         [](auto &t) {
             t.session_->dispose().ignore();
             t.scheduler_.runUntilIdle();
         },
         holdWith(SessionDescriptionType::offer), "Bad state: Outgoing SIP call is disposed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        c.before(*this);
        scheduler_.advance(0s);
        const int invites = sentCount("INVITE");
        auto refused = c.call(*this);
        scheduler_.advance(0s);
        EXPECT_EQ(testing::outcomeText(refused), c.outcome);
        EXPECT_EQ(sentCount("INVITE"), invites);
    }
    renew();
    start();
    hold();
    EXPECT_EQ(testing::outcomeText(held_), "Bad state: Only a confirmed SIP dialog can be renegotiated.");
}

// How long after the ACK of a 491 the next re-INVITE left, in 10 ms steps; none within 20 s.
std::optional<Duration> retryWait(SipOutgoingCallHoldTest &t) {
    const int invites = t.sentCount("INVITE");
    for (Duration waited = 0s; waited <= 20s; waited += 10ms) {
        if (t.sentCount("INVITE") > invites) return waited;
        t.scheduler_.advance(10ms);
    }
    return std::nullopt;
}

TEST_F(SipOutgoingCallHoldTest, GlareIsRetriedAfterARandomWait) {
    struct Case {
        const char *name;
        QList<SipHeader> extra;
        Duration lowest;
        Duration highest;
    };
    for (const Case &c : {
             Case{"no Retry-After", {}, 2100ms, 4000ms},
             Case{"Retry-After 5", {SipHeader("Retry-After", "5")}, 7100ms, 9000ms},
         }) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        hold();
        const SipMessage first = lastSent("INVITE");
        ASSERT_TRUE(answerReinvite({491, "Request Pending", c.extra}));
        const SipMessage ack = lastSent("ACK");
        EXPECT_EQ(branchOf(ack), branchOf(first));
        EXPECT_EQ(ack.cseq(), SipCSeqValue(2, "ACK"));
        const std::optional<Duration> waited = retryWait(*this);
        ASSERT_TRUE(waited);
        EXPECT_GE(*waited, c.lowest);
        EXPECT_LE(*waited, c.highest);
        const SipMessage second = lastSent("INVITE");
        EXPECT_EQ(second.cseq(), SipCSeqValue(3, "INVITE"));
        EXPECT_NE(branchOf(second), branchOf(first));
        ASSERT_TRUE(answerReinvite({200, "OK", {}, heldAnswerSdp}));
        EXPECT_EQ(testing::outcomeText(held_), "<value>");
        EXPECT_TRUE(session_->isHeld());
    }
}

TEST_F(SipOutgoingCallHoldTest, GlareThatIsNotToBeRetriedFailsTheHoldOnly) {
    struct Case {
        const char *name;
        QList<SipHeader> extra;
        int invites;
    };
    for (const Case &c : {
             Case{"Retry-After of 2147480 s", {SipHeader("Retry-After", "2147480")}, 1},
             Case{"the fifth 491 in a row", {}, 5},
         }) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        hold();
        for (int i = 0; i < c.invites; ++i) {
            ASSERT_TRUE(answerReinvite({491, "Request Pending", c.extra}));
            if (i + 1 < c.invites) {
                ASSERT_TRUE(retryWait(*this));
            }
        }
        EXPECT_EQ(
            testing::outcomeText(held_),
            "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): Hold re-INVITE was rejected with "
            "491 Request Pending.");
        EXPECT_EQ(callFailureOf(held_)->statusCode(), 491);
        EXPECT_EQ(callFailureOf(held_)->details().value("sipResponseAction"), "ackAndRetryGlare");
        EXPECT_EQ(sentCount("INVITE"), c.invites);
        EXPECT_EQ(sentCount("ACK"), c.invites);
        scheduler_.advance(30s);
        EXPECT_EQ(sentCount("INVITE"), c.invites);
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        EXPECT_TRUE(snapshots_.empty());
        EXPECT_FALSE(session_->isHeld());
    }
}

TEST_F(SipOutgoingCallHoldTest, AChallengeIsAnsweredOnceAndItsAnswerRidesOnTheAck) {
    confirmed();
    hold();
    ASSERT_TRUE(answerReinvite(
        {407, "Proxy Authentication Required", {SipHeader("Proxy-Authenticate", "Digest realm=\"x\"")}}));
    EXPECT_EQ(lastSent("ACK").cseq(), SipCSeqValue(2, "ACK"));
    const SipMessage retried = lastSent("INVITE");
    EXPECT_EQ(retried.cseq(), SipCSeqValue(3, "INVITE"));
    EXPECT_EQ(retried.headerValue(u"Proxy-Authorization"), "Digest response=\"1\"");
    EXPECT_EQ(authorization_.asked.back(),
              SipAuthorizationRequest("INVITE", remoteTarget, false, "Proxy-Authorization"));
    ASSERT_TRUE(answerReinvite({200, "OK", {}, heldAnswerSdp}));
    EXPECT_EQ(testing::outcomeText(held_), "<value>");
    const SipMessage ack = lastSent("ACK");
    EXPECT_EQ(ack.cseq(), SipCSeqValue(3, "ACK"));
    EXPECT_EQ(ack.headerValue(u"Proxy-Authorization"), "Digest response=\"1\"");

    // A second challenge in one operation is not answered.
    hold(false);
    ASSERT_TRUE(answerReinvite({401, "Unauthorized"}));
    ASSERT_TRUE(answerReinvite({401, "Unauthorized"}));
    EXPECT_EQ(
        testing::outcomeText(held_),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): SIP authorization rejected the "
        "re-INVITE.");
    EXPECT_EQ(callFailureOf(held_)->statusCode(), 401);
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    EXPECT_TRUE(session_->isHeld());
}

TEST_F(SipOutgoingCallHoldTest, HowAReinviteEndsTheHoldOrTheDialog) {
    struct Case {
        const char *name;
        std::function<void(SipOutgoingCallHoldTest &)> peer;
        Duration budget;
        const char *outcome;
        std::vector<QString> sent;
        std::optional<CallEndReason> endReason;
        QString reason;
    };
    const auto answered = [](Reply reply) {
        return [reply](SipOutgoingCallHoldTest &t) { ASSERT_TRUE(t.answerReinvite(reply)); };
    };
    const std::vector<Case> cases{
        {"481",
         answered({481, "Call/Transaction Does Not Exist"}),
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): The remote peer no longer has the "
         "SIP "
         "dialog (481 Call/Transaction Does Not Exist).",
         {"INVITE", "ACK", "BYE"},
         CallEndReason::protocolFailure,
         "Call/Transaction Does Not Exist"},
        {"408",
         answered({408, "Request Timeout"}),
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): Hold re-INVITE was rejected with "
         "408 "
         "Request Timeout.",
         {"INVITE", "ACK", "BYE"},
         CallEndReason::timeout,
         "Remote re-INVITE timeout"},
        {"488",
         answered({488, "Not Acceptable Here"}),
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): Hold re-INVITE was rejected with "
         "488 Not "
         "Acceptable Here.",
         {"INVITE", "ACK"},
         std::nullopt,
         ""},
        {"less than 35 s left",
         [](auto &) {},
         34s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.timeout): Local re-INVITE operation has no "
         "remaining "
         "time budget.",
         {},
         std::nullopt,
         ""},
        {"a 180, then nothing for 35 s",
         [](auto &t) {
             ASSERT_TRUE(t.answerReinvite({180, "Ringing"}));
             t.scheduler_.advance(35s - 1us);
             EXPECT_EQ(t.sentCount("BYE"), 0);
             t.scheduler_.advance(1us);
         },
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.timeout): Local re-INVITE final response timed "
         "out "
         "after 0:00:35.000000.",
         {"INVITE", "BYE"},
         CallEndReason::timeout,
         "Local re-INVITE final response timeout"},
        {"nothing for 32 s",
         [](auto &t) { t.scheduler_.advance(32s); },
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.timeout): INVITE transaction timed out after "
         "0:00:32.000000.",
         {"INVITE", "BYE"},
         CallEndReason::timeout,
         "Local re-INVITE final response timeout"},
        {"a 2xx after the control was cancelled",
         [](auto &t) {
             t.control_->cancel();
             t.scheduler_.advance(0s);
             ASSERT_TRUE(t.answerReinvite({200, "OK", {}, heldAnswerSdp}));
         },
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Local re-INVITE operation canceled.",
         {"INVITE", "ACK", "BYE"},
         CallEndReason::canceled,
         "Canceled re-INVITE was accepted by the remote peer"},
        {"a failure after the control was cancelled",
         [](auto &t) {
             t.control_->cancel();
             ASSERT_TRUE(t.answerReinvite({486, "Busy Here"}));
         },
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Local re-INVITE operation canceled.",
         {"INVITE", "ACK"},
         std::nullopt,
         ""},
        {"a 2xx without SDP",
         answered({200, "OK"}),
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Successful hold re-INVITE response "
         "has no "
         "SDP answer.",
         {"INVITE", "ACK", "BYE"},
         CallEndReason::protocolFailure,
         "Accepted re-INVITE has no SDP answer"},
        {"a 2xx whose SDP is white space only",
         answered({200, "OK", {}, " \r\n\t\r\n"}),
         180s,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Successful hold re-INVITE response "
         "has no "
         "SDP answer.",
         {"INVITE", "ACK", "BYE"},
         CallEndReason::protocolFailure,
         "Accepted re-INVITE has no SDP answer"},
        {"a 2xx whose SDP is no UTF-8",
         [](auto &t) {
             const SipMessage accepted = t.responseTo("INVITE", {200, "OK", {}, heldAnswerSdp});
             ASSERT_TRUE(t.deliver(
                 SipMessage(*accepted.statusLine(), accepted.headers(), QByteArray("v=0\r\n\xff\r\n"))));
         },
         180s,
         "",
         {"INVITE", "ACK", "BYE"},
         CallEndReason::protocolFailure,
         "Accepted re-INVITE has an invalid SDP answer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        hold(true, false, c.budget);
        c.peer(*this);
        scheduler_.advance(0s);
        if (QString(c.outcome).isEmpty()) {
            EXPECT_EQ(
                testing::outcomeText(held_),
                "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Successful hold re-INVITE "
                "response has an invalid SDP answer.");
        } else {
            EXPECT_EQ(testing::outcomeText(held_), c.outcome);
        }
        EXPECT_EQ(sentRequests(), c.sent);
        EXPECT_FALSE(session_->isHeld());
        if (c.endReason) {
            EXPECT_EQ(states(), (std::vector{State::terminating, State::terminated}));
            EXPECT_EQ(session_->snapshot().endReason(), c.endReason);
            EXPECT_EQ(session_->snapshot().reason(), c.reason);
        } else {
            EXPECT_TRUE(snapshots_.empty());
            EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        }
    }
}

TEST_F(SipOutgoingCallHoldTest, TheMendedBlankAnswerIsNotTakenForAnAnswer) {
    // The 2xx carries a body declared SDP that holds nothing: the peer accepted the hold, so the
    // dialog must not stay up as if nothing had changed.
    confirmed();
    hold();
    ASSERT_TRUE(answerReinvite({200, "OK", {SipHeader("Content-Type", "application/sdp")}, "   "}));
    EXPECT_EQ(callFailureOf(held_)->kind(), Kind::protocol);
    EXPECT_EQ(callFailureOf(held_)->statusCode(), 200);
    EXPECT_EQ(callFailureOf(held_)->details().value("sipResponseAction"), "success");
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
    EXPECT_EQ(sentCount("BYE"), 1);
}

TEST_F(SipOutgoingCallHoldTest, ANewContactOfThe2xxMovesLaterRequests) {
    confirmed();
    hold();
    ASSERT_TRUE(answerReinvite(
        {200, "OK", {SipHeader("Contact", "<sip:bob@10.0.0.7:5070;transport=ws>")}, heldAnswerSdp}));
    EXPECT_EQ(lastSent("ACK").requestLine()->requestUri(), "sip:bob@10.0.0.7:5070;transport=ws");
    session_->sendDtmf("3").ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(lastSent("INFO").requestLine()->requestUri(), "sip:bob@10.0.0.7:5070;transport=ws");
}

TEST_F(SipOutgoingCallHoldTest, ThePeersByeCutsTheGlareWaitShort) {
    confirmed();
    hold();
    ASSERT_TRUE(answerReinvite({491, "Request Pending"}));
    scheduler_.advance(1s);
    ASSERT_TRUE(deliver(peerRequest("BYE", 7)));
    EXPECT_EQ(callFailureOf(held_)->kind(), Kind::canceled);
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::remoteHangup);
    scheduler_.advance(30s);
    EXPECT_EQ(sentCount("INVITE"), 1);
    EXPECT_EQ(sentResponses(), (std::vector<QString>{"200 BYE"}));
}

TEST_F(SipOutgoingCallHoldTest, HangupSupersedesTheReinviteInFlight) {
    confirmed();
    hold();
    session_->hangup().ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(held_),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): SIP dialog termination "
              "superseded the "
              "re-INVITE.");
    // The 2xx that the peer still sends is acknowledged though nobody waits for it.
    ASSERT_TRUE(answerReinvite({200, "OK", {}, heldAnswerSdp}));
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"INVITE", "BYE", "ACK"}));
}

TEST_F(SipOutgoingCallHoldTest, ThePeersReinviteDuringOurHoldIsToldToWait) {
    confirmed();
    hold();
    ASSERT_TRUE(deliver(peerRequest("INVITE", 3, {SipHeader("Content-Type", "application/sdp")},
                                    answerSdp.toUtf8(), "z9hG4bKpeer3")));
    EXPECT_EQ(sentResponses(), (std::vector<QString>{"491 INVITE"}));
    ASSERT_TRUE(answerReinvite({200, "OK", {}, heldAnswerSdp}));
    EXPECT_EQ(testing::outcomeText(held_), "<value>");
}

TEST_F(SipOutgoingCallHoldTest, TransportLossCancelsTheHold) {
    confirmed();
    hold();
    ASSERT_TRUE(answerReinvite({491, "Request Pending"}));
    session_->handleTransportLost();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(held_),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): Local re-INVITE operation "
              "canceled.");
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    scheduler_.advance(30s);
    EXPECT_EQ(sentCount("INVITE"), 1);
}

TEST_F(SipOutgoingCallHoldTest, DisposeEndsEveryOperationInFlight) {
    struct Case {
        const char *name;
        std::function<async::Future<void>(SipOutgoingCallHoldTest &)> begin;
        const char *outcome;
    };
    const auto holding = [](SipOutgoingCallHoldTest &t) {
        t.hold();
        return t.held_.then([](const SipDialogNegotiationResult &) {});
    };
    const std::initializer_list<Case> cases{
        {"an INFO", [](auto &t) { return t.session_->sendDtmf("1"); },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Outgoing SIP DTMF disposed."},
        {"a REFER before its 202", [](auto &t) { return t.session_->attendedTransfer(consultation()); },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Outgoing SIP REFER disposed."},
        {"a REFER awaiting its NOTIFY",
         [](auto &t) {
             auto transfer = t.session_->attendedTransfer(consultation());
             t.scheduler_.advance(0s);
             EXPECT_TRUE(t.reply({202, "Accepted"}, "REFER"));
             return transfer;
         },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Attended transfer was disposed."},
        {"a re-INVITE awaiting its final response", holding,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Outgoing SIP re-INVITE disposed."},
        {"a hold in its glare wait",
         [&holding](auto &t) {
             auto held = holding(t);
             EXPECT_TRUE(t.answerReinvite({491, "Request Pending"}));
             return held;
         },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Local re-INVITE operation "
         "canceled."},
        {"the peer's offer awaiting its answer",
         [](auto &t) {
             EXPECT_TRUE(t.deliver(t.peerRequest("INVITE", 3, {SipHeader("Content-Type", "application/sdp")},
                                                 answerSdp.toUtf8(), "z9hG4bKpeer3")));
             return async::Future<void>::completed();
         },
         "<value>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        async::Future<void> operation = c.begin(*this);
        operation.ignore();
        scheduler_.advance(0s);
        const std::size_t sent = transport_.sent().size();
        auto disposed = session_->dispose();
        scheduler_.advance(0s);
        EXPECT_EQ(testing::outcomeText(disposed), "<value>");
        EXPECT_EQ(testing::outcomeText(operation), c.outcome);
        EXPECT_EQ(states(), (std::vector{State::disposed}));
        EXPECT_EQ(scheduler_.pendingTimers(), 0u);
        scheduler_.advance(60s);
        EXPECT_EQ(transport_.sent().size(), sent);
    }
}

}  // namespace
}  // namespace vexo
