#include "vexo_calling/sip_engine/calls/tests/incoming_call_test_fixture.h"

namespace vexo {
namespace {

using namespace incoming_testing;

// ---- the responses to the INVITE, byte for byte

const QString inviteHeaders = QStringLiteral(
    "Via: SIP/2.0/WSS 10.0.0.1;branch=z9hG4bKproxy1\r\n"
    "Via: SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bKcaller1;rport=5060\r\n"
    "From: \"Bob\" <sip:bob@example.org>;tag=caller7\r\n");
const QString recordRoutes = QStringLiteral(
    "Record-Route: <sip:10.0.0.1;transport=ws;r2=on;lr>\r\n"
    "Record-Route: <sip:10.0.0.1;r2=on;lr>\r\n");
const QString taggedTo = QStringLiteral("To: <sip:alice@example.org>;tag=a1b2c3d4e5f6a7b8c9d0\r\n");
const QString callHeaders = QStringLiteral("Call-ID: 6c1f0e2d@10.0.0.9\r\nCSeq: 101 INVITE\r\n");

TEST_F(SipIncomingCallSessionTest, TryingKeepsTheToAsReceivedAndRingingJoinsTheDialog) {
    ring();
    EXPECT_EQ(sentTexts(),
              (QStringList{
                  "SIP/2.0 100 Trying\r\n" + inviteHeaders + "To: <sip:alice@example.org>\r\n" + callHeaders +
                      "User-Agent: Vexo/1.0\r\nContent-Length: 0\r\n\r\n",
                  "SIP/2.0 180 Ringing\r\n" + recordRoutes + inviteHeaders + taggedTo + callHeaders +
                      "Contact: <sip:m9x2@k3j2m9q1.invalid;transport=ws>\r\n"
                      "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                      "Supported: replaces,outbound\r\n"
                      "User-Agent: Vexo/1.0\r\nContent-Length: 0\r\n\r\n",
              }));
    EXPECT_EQ(states(), std::vector<State>{State::ringing});
    EXPECT_EQ(session_->snapshot().statusCode(), 180);
    EXPECT_EQ(session_->snapshot().reason(), "Ringing");
}

TEST_F(SipIncomingCallSessionTest, TheAnswerCarriesTheDialogHeadersAndTheSdp) {
    ring();
    transport_.takeSent();
    answer();
    EXPECT_EQ(
        sentTexts(),
        QStringList{"SIP/2.0 200 OK\r\n" + recordRoutes + inviteHeaders + taggedTo + callHeaders +
                    "Contact: <sip:m9x2@k3j2m9q1.invalid;transport=ws>\r\n"
                    "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                    "Supported: replaces,outbound\r\n"
                    "Content-Type: application/sdp\r\n"
                    "User-Agent: Vexo/1.0\r\n" +
                    QStringLiteral("Content-Length: %1\r\n\r\n").arg(answerSdp.toUtf8().size()) + answerSdp});
    EXPECT_EQ(states(), (std::vector<State>{State::ringing, State::answering, State::waitingForAck}));
    EXPECT_EQ(session_->snapshot().statusCode(), 200);
    EXPECT_EQ(session_->snapshot().reason(), "OK");
}

TEST_F(SipIncomingCallSessionTest, ARejectionCopiesNoRecordRouteAndNamesNoContact) {
    ring();
    transport_.takeSent();
    auto rejected = session_->reject(QStringLiteral("Busy Here"), 486);
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(rejected), "<value>");
    EXPECT_EQ(sentTexts(), QStringList{"SIP/2.0 486 Busy Here\r\n" + inviteHeaders + taggedTo + callHeaders +
                                       "User-Agent: Vexo/1.0\r\nContent-Length: 0\r\n\r\n"});
}

TEST_F(SipIncomingCallSessionTest, AToThatAlreadyHasATagIsLeftAlone) {
    Request invite = initialInvite();
    invite.toTag = QStringLiteral("");  // a tag parameter, however empty, is the peer's to set
    ring(invite);
    for (const SipMessage &response : sentMessages()) {
        EXPECT_EQ(response.headerValue(u"To"), "<sip:alice@example.org>;tag=");
    }
}

TEST_F(SipIncomingCallSessionTest, EachRejectionEndsWithItsReason) {
    struct Case {
        int status;
        const char *reason;
        CallEndReason endReason;
    };
    for (const Case &c :
         std::initializer_list<Case>{{486, "Busy Here", CallEndReason::busy},
                                     {480, "Temporarily Unavailable", CallEndReason::unavailable},
                                     {603, "Decline", CallEndReason::rejected},
                                     {302, "Moved Temporarily", CallEndReason::rejected},
                                     {699, "Whatever", CallEndReason::rejected}}) {
        SCOPED_TRACE(c.status);
        snapshots_.clear();
        ring();
        transport_.takeSent();
        auto rejected = session_->reject(QString::fromUtf8(c.reason), c.status);
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(rejected), "<value>");
        EXPECT_EQ(sentSummary(), QStringList{QString::number(c.status) + " INVITE"});
        const SipIncomingCallSnapshot &last = session_->snapshot();
        EXPECT_EQ(last.state(), State::terminated);
        EXPECT_EQ(last.statusCode(), c.status);
        EXPECT_EQ(last.reason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(last.endReason(), c.endReason);
        EXPECT_FALSE(last.failure());
        // The ACK of the rejection is absorbed.
        EXPECT_TRUE(deliver(inDialog(QStringLiteral("ACK"), 101, QStringLiteral("z9hG4bKproxy1"))));
        EXPECT_EQ(session_->snapshot().state(), State::terminated);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

// ---- retransmissions of the INVITE

TEST_F(SipIncomingCallSessionTest, ARetransmittedInviteGetsTheLastResponseAgain) {
    struct Case {
        const char *name;
        std::function<void(SipIncomingCallSessionTest &)> reach;
        const char *resent;
        State state;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"ringing", [](SipIncomingCallSessionTest &t) { t.ring(); }, "180 INVITE", State::ringing},
             {"answered",
              [](SipIncomingCallSessionTest &t) {
                  t.ring();
                  t.answer();
              },
              "200 INVITE", State::waitingForAck},
             {"confirmed", [](SipIncomingCallSessionTest &t) { t.confirm(); }, "200 INVITE",
              State::confirmed},
             {"rejected",
              [](SipIncomingCallSessionTest &t) {
                  t.ring();
                  t.session_->reject(QStringLiteral("Decline"), 603).ignore();
                  t.scheduler_.advance(0s);
              },
              "603 INVITE", State::terminated}}) {
        SCOPED_TRACE(c.name);
        snapshots_.clear();
        c.reach(*this);
        const std::size_t published = snapshots_.size();
        const QByteArray last = transport_.sent().back();
        transport_.takeSent();
        EXPECT_TRUE(deliver(initialInvite()));
        EXPECT_EQ(sentSummary(), QStringList{QString::fromUtf8(c.resent)});
        EXPECT_EQ(transport_.sent().back(), last);
        EXPECT_EQ(snapshots_.size(), published);
        EXPECT_EQ(session_->snapshot().state(), c.state);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, AnInviteOfAnotherTransactionIsNotTaken) {
    ring();
    transport_.takeSent();
    Request other = initialInvite();
    other.branch = QStringLiteral("z9hG4bKproxy2");
    EXPECT_FALSE(deliver(other));
    other = initialInvite();
    other.callId = QStringLiteral("another-call");
    EXPECT_FALSE(deliver(other));
    EXPECT_TRUE(transport_.sent().empty());
}

// ---- the lifecycle

TEST_F(SipIncomingCallSessionTest, TheAckConfirmsTheAnsweredCall) {
    confirm();
    EXPECT_EQ(states(),
              (std::vector<State>{State::ringing, State::answering, State::waitingForAck, State::confirmed}));
    EXPECT_EQ(session_->snapshot().statusCode(), 200);
    EXPECT_EQ(session_->snapshot().reason(), "OK");
    for (const auto &snapshot : snapshots_) {
        EXPECT_EQ(snapshot.remoteOffer().sdp(), offerSdp);
        EXPECT_EQ(snapshot.callId().value(), "incoming-0123456789abcdef01234567");
    }
    // Once confirmed, nothing is left to time out.
    scheduler_.advance(60s);
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
}

TEST_F(SipIncomingCallSessionTest, AnAckOfTheInviteIsAbsorbedWhereverTheCallIs) {
    struct Case {
        const char *name;
        std::function<void(SipIncomingCallSessionTest &)> reach;
        State state;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"confirmed", [](SipIncomingCallSessionTest &t) { t.confirm(); }, State::confirmed},
             {"terminated",
              [](SipIncomingCallSessionTest &t) {
                  t.confirm();
                  t.deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKbye")));
              },
              State::terminated},
             {"failed",
              [](SipIncomingCallSessionTest &t) {
                  t.ring();
                  t.transport_.dropConnection();
                  t.session_->handleTransportLost();
              },
              State::failed}}) {
        SCOPED_TRACE(c.name);
        c.reach(*this);
        const std::size_t published = snapshots_.size();
        transport_.takeSent();
        EXPECT_TRUE(deliver(ackOfInvite()));
        EXPECT_EQ(snapshots_.size(), published);
        EXPECT_EQ(session_->snapshot().state(), c.state);
        EXPECT_TRUE(transport_.sent().empty());
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
        transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
        scheduler_.flushMicrotasks();
    }
}

TEST_F(SipIncomingCallSessionTest, ACancelEndsTheCallUntilTheAnswerIsOnItsWay) {
    ring();
    transport_.takeSent();
    EXPECT_TRUE(deliver(cancelOfInvite()));
    EXPECT_EQ(sentSummary(), (QStringList{"200 CANCEL", "487 INVITE"}));
    const auto sent = sentMessages();
    EXPECT_EQ(sent[0].headerValue(u"To"), "<sip:alice@example.org>;tag=" + localTag);
    EXPECT_EQ(sent[1].statusLine()->reasonPhrase(), "Request Terminated");
    const SipIncomingCallSnapshot &last = session_->snapshot();
    EXPECT_EQ(last.state(), State::terminated);
    EXPECT_EQ(last.endReason(), CallEndReason::canceled);
    EXPECT_EQ(last.statusCode(), 487);
    EXPECT_EQ(last.reason(), "Request Terminated");
    // The 487 is what a retransmitted INVITE now gets, and the call cannot be answered any more.
    transport_.takeSent();
    EXPECT_TRUE(deliver(initialInvite()));
    EXPECT_EQ(sentSummary(), QStringList{"487 INVITE"});
    auto answered = session_->answer(SessionDescription(SessionDescriptionType::answer, answerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(answered), "Bad state: Incoming SIP call is terminated; expected ringing.");
}

TEST_F(SipIncomingCallSessionTest, ACancelThatMeetsTheAnswerOnItsWayLosesToIt) {
    ring();
    transport_.takeSent();
    auto answered = session_->answer(SessionDescription(SessionDescriptionType::answer, answerSdp));
    ASSERT_EQ(session_->snapshot().state(), State::answering);
    // The 200 has been handed to the transport: the peer will see it before any 487.
    EXPECT_TRUE(session_->handleMessage(cancelOfInvite().build()));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(answered), "<value>");
    EXPECT_EQ(sentSummary(), (QStringList{"200 INVITE", "200 CANCEL"}));
    EXPECT_EQ(states(), (std::vector<State>{State::ringing, State::answering, State::waitingForAck}));
}

TEST_F(SipIncomingCallSessionTest, ACancelAfterTheAnswerIsAnsweredAndChangesNothing) {
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged);
        snapshots_.clear();
        ring();
        answer();
        if (acknowledged) deliver(ackOfInvite());
        const State state = session_->snapshot().state();
        transport_.takeSent();
        EXPECT_TRUE(deliver(cancelOfInvite()));
        EXPECT_EQ(sentSummary(), QStringList{"200 CANCEL"});
        EXPECT_EQ(session_->snapshot().state(), state);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, ThePeersByeEndsTheDialog) {
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged);
        snapshots_.clear();
        ring();
        answer();
        if (acknowledged) deliver(ackOfInvite());
        transport_.takeSent();
        EXPECT_TRUE(deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKbye"))));
        EXPECT_EQ(sentSummary(), QStringList{"200 BYE"});
        const SipIncomingCallSnapshot &last = session_->snapshot();
        EXPECT_EQ(last.state(), State::terminated);
        EXPECT_EQ(last.endReason(), CallEndReason::remoteHangup);
        EXPECT_EQ(last.reason(), "Remote BYE");
        EXPECT_EQ(last.statusCode(), 200);
        // The ACK wait of an unacknowledged answer ended with the dialog.
        transport_.takeSent();
        scheduler_.advance(40s);
        EXPECT_TRUE(transport_.sent().empty());
        EXPECT_EQ(session_->snapshot().state(), State::terminated);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, AByeBeforeTheAnswerIsNotTheSessionsToTake) {
    ring();
    transport_.takeSent();
    EXPECT_FALSE(deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKbye"))));
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(session_->snapshot().state(), State::ringing);
}

TEST_F(SipIncomingCallSessionTest, AnAnswerThatCannotBeSentFailsTheCall) {
    struct Case {
        const char *name;
        std::function<async::Future<void>(SipIncomingCallSession &)> operation;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"start", [](SipIncomingCallSession &s) { return s.start(); },
              "Unable to respond to the incoming SIP INVITE."},
             {"answer",
              [](SipIncomingCallSession &s) {
                  return s.answer(SessionDescription(SessionDescriptionType::answer, answerSdp));
              },
              "Unable to send the incoming call answer."},
             {"reject", [](SipIncomingCallSession &s) { return s.reject(QStringLiteral("Busy Here"), 486); },
              "Unable to reject the incoming call."}}) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "start") {
            makeSession();
        } else {
            ring();
        }
        transport_.failSends(
            SipTransportException(QStringLiteral("Socket closed."), SipTransportFailureKind::send));
        auto result = c.operation(*session_);
        scheduler_.advance(0s);
        // The caller gets the transport's own error; the snapshot tells why the call ended.
        EXPECT_EQ(outcomeText(result), "SipTransportException: Socket closed.");
        const SipIncomingCallSnapshot &last = session_->snapshot();
        EXPECT_EQ(last.state(), State::failed);
        EXPECT_EQ(last.endReason(), CallEndReason::transportFailure);
        ASSERT_TRUE(last.failure());
        EXPECT_EQ(last.failure()->toString(),
                  QStringLiteral("SipIncomingCallException(CallingFailureKind.transport): ") + c.message);
        EXPECT_TRUE(last.failure()->cause());
        transport_.failSends(std::nullopt);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

// ---- the ACK wait

TEST_F(SipIncomingCallSessionTest, WithoutAnAckForThirtyTwoSecondsAByeLeavesAndTheCallFails) {
    ring();
    answer();
    transport_.takeSent();
    scheduler_.advance(32s - 1us);
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(session_->snapshot().state(), State::waitingForAck);
    scheduler_.advance(1us);
    EXPECT_EQ(sentSummary(), QStringList{"BYE"});
    EXPECT_EQ(states().back(), State::failed);
    EXPECT_EQ(session_->snapshot().updatedAt(), snapshots_[2].updatedAt().add(32s));
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::timeout);
    EXPECT_EQ(failureText(),
              "SipIncomingCallException(CallingFailureKind.timeout): ACK was not received for the accepted "
              "incoming call.");
    // Nobody waits for the BYE's answer.
    EXPECT_FALSE(deliver(responseTo(QStringLiteral("BYE"), 200, QStringLiteral("OK"))));
}

TEST_F(SipIncomingCallSessionTest, TheByeOfTheAckTimeOutWaitsForItsAuthorizationWithinItsBudget) {
    ring();
    answer();
    transport_.takeSent();
    authorization_.holdAuthorize = true;
    scheduler_.advance(32s);
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(session_->snapshot().state(), State::waitingForAck);
    // An authorization that never comes gives up after 32 s, and the call fails all the same.
    scheduler_.advance(32s);
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::timeout);
}

// ---- hangup

TEST_F(SipIncomingCallSessionTest, TheByeGoesAlongTheRouteWithTheDialogsAddresses) {
    confirm();
    transport_.takeSent();
    authorization_.upFront = QStringLiteral("Digest username=\"alice\"");
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    ASSERT_EQ(sentSummary(), QStringList{"BYE"});
    const SipMessage bye = lastSent(QStringLiteral("BYE"));
    const QString branch = bye.topVia().branch().value_or(QString());
    EXPECT_TRUE(branch.startsWith("z9hG4bK"));
    EXPECT_EQ(QString::fromUtf8(transport_.sent().front()),
              "BYE sip:bob@10.0.0.9:5060 SIP/2.0\r\n"
              "Via: SIP/2.0/WS k3j2m9q1.invalid;branch=" +
                  branch +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "From: <sip:alice@example.org>;tag=a1b2c3d4e5f6a7b8c9d0\r\n"
                  "To: \"Bob\" <sip:bob@example.org>;tag=caller7\r\n"
                  "Call-ID: 6c1f0e2d@10.0.0.9\r\n"
                  "CSeq: 1 BYE\r\n"
                  "Proxy-Authorization: Digest username=\"alice\"\r\n"
                  "Route: <sip:10.0.0.1;transport=ws;r2=on;lr>\r\n"
                  "Route: <sip:10.0.0.1;r2=on;lr>\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(authorization_.authorized.back(),
              SipAuthorizationRequest("BYE", "sip:bob@10.0.0.9:5060", false, "Proxy-Authorization"));
    EXPECT_EQ(states().back(), State::terminating);
    EXPECT_TRUE(deliver(responseTo(QStringLiteral("BYE"), 200, QStringLiteral("OK"))));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    const SipIncomingCallSnapshot &last = session_->snapshot();
    EXPECT_EQ(last.state(), State::terminated);
    EXPECT_EQ(last.endReason(), CallEndReason::localHangup);
    EXPECT_EQ(last.statusCode(), 200);
    EXPECT_EQ(last.reason(), "OK");
}

TEST_F(SipIncomingCallSessionTest, AHangupBeforeTheAckEndsTheAckWait) {
    ring();
    answer();
    transport_.takeSent();
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_TRUE(deliver(responseTo(QStringLiteral("BYE"), 200, QStringLiteral("OK"))));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_EQ(states().back(), State::terminated);
    scheduler_.advance(40s);
    EXPECT_EQ(sentSummary(), QStringList{"BYE"});
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::localHangup);
}

TEST_F(SipIncomingCallSessionTest, AStrictRouterBecomesTheRequestUriAndAJoinedLineGivesAnEntryForEachValue) {
    struct Case {
        QStringList recordRoutes;
        const char *requestUri;
        QStringList routes;
    };
    for (const Case &c : std::initializer_list<Case>{{{"<sip:10.0.0.1;r2=on>", "<sip:10.0.0.2;lr>"},
                                                      "sip:10.0.0.1;r2=on",
                                                      {"<sip:10.0.0.2;lr>", "<sip:bob@10.0.0.9:5060>"}},
                                                     {{"<sip:10.0.0.1;lr>, <sip:10.0.0.2;lr>"},
                                                      "sip:bob@10.0.0.9:5060",
                                                      {"<sip:10.0.0.1;lr>", "<sip:10.0.0.2;lr>"}},
                                                     {{}, "sip:bob@10.0.0.9:5060", {}}}) {
        SCOPED_TRACE(c.recordRoutes.join(" | ").toStdString());
        Request invite = initialInvite();
        invite.recordRoutes = c.recordRoutes;
        confirm(invite);
        transport_.takeSent();
        session_->hangup().ignore();
        scheduler_.advance(0s);
        const SipMessage bye = lastSent(QStringLiteral("BYE"));
        EXPECT_EQ(bye.requestLine()->requestUri(), c.requestUri);
        QStringList routes;
        for (const SipHeader &route : bye.headersNamed(u"Route")) routes << route.value();
        EXPECT_EQ(routes, c.routes);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, TheByesFinalResponseDecidesHowTheCallEnds) {
    struct Case {
        int status;
        const char *reason;
        State state;
        std::optional<CallEndReason> endReason;
        const char *failure;
        const char *thrown;
    };
    for (const Case &c : std::initializer_list<Case>{
             {200, "OK", State::terminated, CallEndReason::localHangup, "", "<value>"},
             {202, "Accepted", State::terminated, CallEndReason::localHangup, "", "<value>"},
             {481, "Call/Transaction Does Not Exist", State::terminated, CallEndReason::localHangup, "",
              "<value>"},
             {486, "Busy Here", State::failed, CallEndReason::protocolFailure,
              "SipIncomingCallException(CallingFailureKind.rejected): BYE was rejected with 486.",
              "SipIncomingCallException(CallingFailureKind.rejected): BYE was rejected with 486."},
             {500, "Server Internal Error", State::failed, CallEndReason::protocolFailure,
              "SipIncomingCallException(CallingFailureKind.rejected): BYE was rejected with 500.",
              "SipIncomingCallException(CallingFailureKind.rejected): BYE was rejected with 500."}}) {
        SCOPED_TRACE(c.status);
        confirm();
        transport_.takeSent();
        auto hungUp = session_->hangup();
        scheduler_.advance(0s);
        EXPECT_TRUE(deliver(responseTo(QStringLiteral("BYE"), c.status, QString::fromUtf8(c.reason))));
        EXPECT_EQ(outcomeText(hungUp), c.thrown);
        const SipIncomingCallSnapshot &last = session_->snapshot();
        EXPECT_EQ(last.state(), c.state);
        EXPECT_EQ(last.endReason(), c.endReason);
        EXPECT_EQ(failureText(), c.failure);
        if (c.state == State::terminated) {
            EXPECT_EQ(last.statusCode(), c.status);
            EXPECT_EQ(last.reason(), QString::fromUtf8(c.reason));
        } else {
            EXPECT_EQ(last.failure()->statusCode(), c.status);
            EXPECT_EQ(last.failure()->details().value(QStringLiteral("sipStatusCode")),
                      QString::number(c.status));
            EXPECT_EQ(last.failure()->details().value(QStringLiteral("sipMethod")), "BYE");
        }
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, AByeIsAuthorizedOnceAndASecondChallengeFailsTheCall) {
    for (const int status : {401, 407}) {
        SCOPED_TRACE(status);
        confirm();
        transport_.takeSent();
        authorization_.asked.clear();
        const QString reason =
            status == 401 ? QStringLiteral("Unauthorized") : QStringLiteral("Proxy Authentication Required");
        const QString challengeName =
            status == 401 ? QStringLiteral("WWW-Authenticate") : "Proxy-Authenticate";
        const QString headerName = status == 401 ? QStringLiteral("Authorization") : "Proxy-Authorization";
        auto hungUp = session_->hangup();
        scheduler_.advance(0s);
        EXPECT_TRUE(
            deliver(responseTo(QStringLiteral("BYE"), status, reason,
                               {SipHeader(challengeName, "Digest realm=\"example.org\", nonce=\"1\"")})));
        ASSERT_EQ(sentSummary(), (QStringList{"BYE", "BYE"}));
        const SipMessage retry = lastSent(QStringLiteral("BYE"));
        EXPECT_EQ(retry.cseq().sequence(), 2);
        EXPECT_EQ(retry.headerValue(headerName),
                  "Digest response=\"" + QString::number(authorization_.responses) + "\"");
        EXPECT_NE(retry.topVia().branch(), sentMessages().front().topVia().branch());
        ASSERT_EQ(authorization_.asked.size(), 1u);
        EXPECT_EQ(authorization_.asked[0].authorizationHeaderName(), headerName);
        EXPECT_EQ(authorization_.challenges.back(), "Digest realm=\"example.org\", nonce=\"1\"");

        const SipMessage second = responseTo(QStringLiteral("BYE"), status, reason);
        EXPECT_TRUE(deliver(second));
        const QString expected = QStringLiteral(
                                     "SipIncomingCallException(CallingFailureKind.authentication): BYE "
                                     "authorization was rejected with %1 %2.")
                                     .arg(status)
                                     .arg(reason);
        EXPECT_EQ(outcomeText(hungUp), expected);
        EXPECT_EQ(failureText(), expected);
        EXPECT_EQ(session_->snapshot().failure()->statusCode(), status);
        EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::protocolFailure);
        EXPECT_EQ(authorization_.asked.size(), 1u);  // a retry is never asked about again
        // The transaction is gone: its late responses are no longer the session's.
        EXPECT_FALSE(deliver(second));
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, AChallengeTheStrategyCannotAnswerFailsTheCall) {
    confirm();
    transport_.takeSent();
    authorization_.answerable = false;
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    deliver(responseTo(QStringLiteral("BYE"), 407, QStringLiteral("Proxy Authentication Required")));
    EXPECT_EQ(outcomeText(hungUp),
              "SipIncomingCallException(CallingFailureKind.authentication): BYE authorization was rejected "
              "with 407 Proxy Authentication Required.");
    EXPECT_EQ(sentSummary(), QStringList{"BYE"});
}

TEST_F(SipIncomingCallSessionTest, AnUnansweredByeTimesOutAfterThirtyTwoSeconds) {
    confirm();
    auto hungUp = session_->hangup();
    scheduler_.advance(32s - 1us);
    EXPECT_EQ(outcomeText(hungUp), "<pending>");
    scheduler_.advance(1us);
    EXPECT_TRUE(outcomeText(hungUp).startsWith("SipIncomingCallException(CallingFailureKind.timeout): "));
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::timeout);
}

TEST_F(SipIncomingCallSessionTest, AHangupDuringItsAuthorizationWaitSendsNothingOnceDisposed) {
    confirm();
    transport_.takeSent();
    authorization_.holdAuthorize = true;
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    auto disposed = session_->dispose();
    scheduler_.advance(0s);
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_TRUE(transport_.sent().empty());
}

// ---- transport loss

TEST_F(SipIncomingCallSessionTest, TransportLossFailsACallThatIsNotYetADialog) {
    struct Case {
        const char *name;
        std::function<void(SipIncomingCallSessionTest &)> reach;
        bool fails;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"never started", [](SipIncomingCallSessionTest &t) { t.makeSession(); }, false},
             {"ringing", [](SipIncomingCallSessionTest &t) { t.ring(); }, true},
             {"terminating",
              [](SipIncomingCallSessionTest &t) {
                  t.confirm();
                  t.session_->hangup().ignore();
                  t.scheduler_.advance(0s);
              },
              true},
             {"waitingForAck",
              [](SipIncomingCallSessionTest &t) {
                  t.ring();
                  t.answer();
              },
              false},
             {"confirmed", [](SipIncomingCallSessionTest &t) { t.confirm(); }, false}}) {
        SCOPED_TRACE(c.name);
        snapshots_.clear();
        c.reach(*this);
        const std::size_t published = snapshots_.size();
        const State state = session_->snapshot().state();
        transport_.dropConnection();
        session_->handleTransportLost();
        scheduler_.advance(0s);
        if (c.fails) {
            EXPECT_EQ(snapshots_.size(), published + 1);
            EXPECT_EQ(session_->snapshot().state(), State::failed);
            EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::transportFailure);
            EXPECT_EQ(
                failureText(),
                "SipIncomingCallException(CallingFailureKind.transport): SIP transport disconnected during "
                "incoming INVITE.");
        } else {
            EXPECT_EQ(snapshots_.size(), published);
            EXPECT_EQ(session_->snapshot().state(), state);
        }
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
        transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
        scheduler_.flushMicrotasks();
    }
}

TEST_F(SipIncomingCallSessionTest, AConfirmedDialogOutlivesTheTransportAndCanStillBeHungUp) {
    confirm();
    transport_.dropConnection();
    session_->handleTransportLost();
    transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
    scheduler_.flushMicrotasks();
    transport_.takeSent();
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(sentSummary(), QStringList{"BYE"});
    deliver(responseTo(QStringLiteral("BYE"), 200, QStringLiteral("OK")));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
}

// ---- attended transfer

TEST_F(SipIncomingCallSessionTest, ATransferredDialogIsClosedByExactlyOneBye) {
    confirm();
    session_->markTransferred();
    const SipIncomingCallSnapshot &last = session_->snapshot();
    EXPECT_EQ(last.state(), State::terminated);
    EXPECT_EQ(last.endReason(), CallEndReason::transferred);
    EXPECT_EQ(last.reason(), "Attended transfer completed");
    transport_.takeSent();
    std::vector<async::Future<void>> sends;
    for (int i = 0; i < 3; ++i) sends.push_back(session_->sendByeAfterTransfer());
    scheduler_.advance(0s);
    for (auto &sent : sends) EXPECT_EQ(outcomeText(sent), "<value>");
    ASSERT_EQ(sentSummary(), QStringList{"BYE"});
    EXPECT_EQ(lastSent(QStringLiteral("BYE")).cseq().sequence(), 1);
    session_->sendByeAfterTransfer().ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(sentSummary(), QStringList{"BYE"});
}

TEST_F(SipIncomingCallSessionTest, ThePeersByeAfterATransferIsAnsweredAndSparesOurs) {
    confirm();
    session_->markTransferred();
    const std::size_t published = snapshots_.size();
    transport_.takeSent();
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKbye"))));
    EXPECT_EQ(sentSummary(), QStringList{"200 BYE"});
    EXPECT_EQ(snapshots_.size(), published);
    transport_.takeSent();
    session_->sendByeAfterTransfer().ignore();
    scheduler_.advance(0s);
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipIncomingCallSessionTest, TheDialogReferenceNamesTheCallersSide) {
    confirm();
    const SipDialogReference reference = session_->dialogReference();
    EXPECT_EQ(reference, (SipDialogReference{.remoteUri = "sip:bob@example.org",
                                             .callId = sipCallId,
                                             .localTag = localTag,
                                             .remoteTag = "caller7"}));
}

// ---- requests inside the dialog

TEST_F(SipIncomingCallSessionTest, AReinviteOfTheConfirmedDialogReachesTheRemoteReinviteController) {
    confirm();
    transport_.takeSent();
    // The first re-INVITE must count above the initial INVITE.
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("INVITE"), 101, QStringLiteral("z9hG4bKre1"))));
    EXPECT_EQ(sentSummary(), QStringList{"500 INVITE"});
    EXPECT_EQ(sentMessages().back().statusLine()->reasonPhrase(), "CSeq Out of Order");
    EXPECT_TRUE(events_.isEmpty());
    transport_.takeSent();

    EXPECT_TRUE(deliver(inDialog(QStringLiteral("INVITE"), 102, QStringLiteral("z9hG4bKre2"))));
    EXPECT_EQ(events_, QStringList{"offer 102"});
    EXPECT_EQ(sentSummary(), QStringList{"100 INVITE"});
    transport_.takeSent();
    auto answered =
        session_->answerRemoteOffer(102, SessionDescription(SessionDescriptionType::answer, answerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(answered), "<value>");
    EXPECT_EQ(sentSummary(), QStringList{"200 INVITE"});
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("ACK"), 102, QStringLiteral("z9hG4bKre2ack"))));
    EXPECT_EQ(events_, (QStringList{"offer 102", "applied 102"}));
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
}

TEST_F(SipIncomingCallSessionTest, AReinviteWithANewContactMovesTheDialogsTarget) {
    confirm();
    Request reinvite = inDialog(QStringLiteral("INVITE"), 102, QStringLiteral("z9hG4bKre2"));
    reinvite.contact = QStringLiteral("<sip:bob@10.0.0.77:5062>");
    deliver(reinvite);
    session_->answerRemoteOffer(102, SessionDescription(SessionDescriptionType::answer, answerSdp)).ignore();
    scheduler_.advance(0s);
    deliver(inDialog(QStringLiteral("ACK"), 102, QStringLiteral("z9hG4bKre2ack")));
    transport_.takeSent();
    session_->hangup().ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(lastSent(QStringLiteral("BYE")).requestLine()->requestUri(), "sip:bob@10.0.0.77:5062");
    EXPECT_EQ(authorization_.authorized.back().requestUri(), "sip:bob@10.0.0.77:5062");
}

TEST_F(SipIncomingCallSessionTest, AReinviteBeforeTheAckIsNotTaken) {
    ring();
    answer();
    transport_.takeSent();
    EXPECT_FALSE(deliver(inDialog(QStringLiteral("INVITE"), 102, QStringLiteral("z9hG4bKre2"))));
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(SipIncomingCallSessionTest, WithoutTheCallersTagInDialogRequestsGet481) {
    Request invite = initialInvite();
    invite.fromTag = QString();
    confirm(invite);
    struct Case {
        const char *method;
        QStringList sent;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"INVITE", {"481 INVITE"}}, {"CANCEL", {"481 CANCEL"}}, {"ACK", {}}}) {
        SCOPED_TRACE(c.method);
        transport_.takeSent();
        Request request = inDialog(QString::fromUtf8(c.method), 102, QStringLiteral("z9hG4bKre2"));
        request.fromTag = QString();
        EXPECT_TRUE(deliver(request));
        EXPECT_EQ(sentSummary(), c.sent);
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    }
    auto refused =
        session_->answerRemoteOffer(102, SessionDescription(SessionDescriptionType::answer, answerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(refused), "Bad state: No remote re-INVITE is pending.");
}

TEST_F(SipIncomingCallSessionTest, ThePeersByeEndsAnOpenRemoteOfferWithTheDialog) {
    confirm();
    deliver(inDialog(QStringLiteral("INVITE"), 102, QStringLiteral("z9hG4bKre2")));
    ASSERT_EQ(events_, QStringList{"offer 102"});
    transport_.takeSent();
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("BYE"), 103, QStringLiteral("z9hG4bKbye"))));
    EXPECT_EQ(sentSummary(), QStringList{"200 BYE"});
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
    auto answered =
        session_->answerRemoteOffer(102, SessionDescription(SessionDescriptionType::answer, answerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(answered), "Bad state: No remote re-INVITE is pending.");
    // The open offer's answer timer went with its controller.
    transport_.takeSent();
    scheduler_.advance(40s);
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipIncomingCallSessionTest, BackgroundSendsThatFailReportNothing) {
    confirm();
    transport_.failSends(
        SipTransportException(QStringLiteral("Socket closed."), SipTransportFailureKind::send));
    EXPECT_TRUE(deliver(initialInvite()));
    EXPECT_TRUE(deliver(cancelOfInvite()));
    EXPECT_TRUE(deliver(inDialog(QStringLiteral("BYE"), 102, QStringLiteral("z9hG4bKbye"))));
    scheduler_.runUntilIdle();
    // The peer has ended the dialog whether or not its 200 left; the fixture checks that nothing
    // reached the uncaught-error handler.
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
}

// ---- preconditions

TEST_F(SipIncomingCallSessionTest, OperationsRefuseTheWrongStateBeforeDoingAnything) {
    const SessionDescription localAnswer(SessionDescriptionType::answer, answerSdp);
    const SessionDescription offer(SessionDescriptionType::offer, offerSdp);
    struct Case {
        const char *name;
        std::function<void(SipIncomingCallSessionTest &)> reach;
        std::function<async::Future<void>(SipIncomingCallSession &)> operation;
        const char *error;
    };
    const auto ringing = [](SipIncomingCallSessionTest &t) { t.ring(); };
    const auto confirmed = [](SipIncomingCallSessionTest &t) { t.confirm(); };
    const auto disposed = [](SipIncomingCallSessionTest &t) {
        t.ring();
        t.session_->dispose().ignore();
        t.scheduler_.advance(0s);
    };
    const auto dialogReference = [](SipIncomingCallSession &s) {
        s.dialogReference();
        return async::Future<void>::completed();
    };
    for (const Case &c : std::vector<Case>{
             {"answer when confirmed", confirmed,
              [&](SipIncomingCallSession &s) { return s.answer(localAnswer); },
              "Bad state: Incoming SIP call is confirmed; expected ringing."},
             {"answer with an offer", ringing, [&](SipIncomingCallSession &s) { return s.answer(offer); },
              "Invalid argument(s) (localAnswer): A local SDP answer is required."},
             {"reject with 200", ringing, [](SipIncomingCallSession &s) { return s.reject("OK", 200); },
              "Invalid argument (statusCode): 200"},
             {"reject with 700", ringing, [](SipIncomingCallSession &s) { return s.reject("Odd", 700); },
              "Invalid argument (statusCode): 700"},
             {"reject when confirmed", confirmed,
              [](SipIncomingCallSession &s) { return s.reject("Busy", 486); },
              "Bad state: Incoming SIP call is confirmed; expected ringing."},
             {"hangup when ringing", ringing, [](SipIncomingCallSession &s) { return s.hangup(); },
              "Bad state: Incoming SIP call is ringing; expected waitingForAck, confirmed."},
             {"start twice", ringing, [](SipIncomingCallSession &s) { return s.start(); },
              "Bad state: Incoming SIP call already started."},
             {"dialog reference when ringing", ringing, dialogReference,
              "Bad state: Incoming SIP call is ringing; expected confirmed."},
             {"start when disposed", disposed, [](SipIncomingCallSession &s) { return s.start(); },
              "Bad state: Incoming SIP call is disposed."},
             {"answer when disposed", disposed, [&](SipIncomingCallSession &s) { return s.answer(offer); },
              "Bad state: Incoming SIP call is disposed."},
             {"hangup when disposed", disposed, [](SipIncomingCallSession &s) { return s.hangup(); },
              "Bad state: Incoming SIP call is disposed."},
             {"remote answer when disposed", disposed,
              [&](SipIncomingCallSession &s) { return s.answerRemoteOffer(2, localAnswer); },
              "Bad state: Incoming SIP call is disposed."},
             {"remote rejection without a re-INVITE", confirmed,
              [](SipIncomingCallSession &s) { return s.rejectRemoteOffer(2, "Busy", 486); },
              "Bad state: No remote re-INVITE is pending."}}) {
        SCOPED_TRACE(c.name);
        c.reach(*this);
        const std::size_t published = snapshots_.size();
        const State state = session_->snapshot().state();
        transport_.takeSent();
        QString outcome;
        try {
            auto result = c.operation(*session_);
            scheduler_.advance(0s);
            outcome = outcomeText(result);
        } catch (const Error &error) {
            outcome = error.toString();
        }
        EXPECT_EQ(outcome, c.error);
        EXPECT_TRUE(transport_.sent().empty());
        EXPECT_EQ(snapshots_.size(), published);
        EXPECT_EQ(session_->snapshot().state(), state);
        session_->dispose().ignore();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipIncomingCallSessionTest, ADialogWithoutTheCallersTagHasNoReference) {
    Request invite = initialInvite();
    invite.fromTag = QStringLiteral("");
    confirm(invite);
    try {
        session_->dialogReference();
        ADD_FAILURE() << "nothing was thrown";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), "The incoming SIP dialog has no remote tag.");
    }
}

// ---- disposal

TEST_F(SipIncomingCallSessionTest, DisposalPublishesNothingClosesTheStreamAndCancelsTheBye) {
    confirm();
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    const std::size_t published = snapshots_.size();
    auto disposed = session_->dispose();
    EXPECT_EQ(session_->dispose(), disposed);
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(disposed), "<value>");
    EXPECT_TRUE(streamClosed_);
    EXPECT_EQ(snapshots_.size(), published);
    EXPECT_EQ(session_->snapshot().state(), State::terminating);
    EXPECT_EQ(outcomeText(hungUp),
              "SipIncomingCallException(CallingFailureKind.canceled): Incoming SIP call disposed.");
    EXPECT_FALSE(session_->handleMessage(ackOfInvite().build()));
}

TEST_F(SipIncomingCallSessionTest, DisposalStopsTheAckWait) {
    ring();
    answer();
    session_->dispose().ignore();
    scheduler_.advance(0s);
    transport_.takeSent();
    scheduler_.advance(40s);
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(session_->snapshot().state(), State::waitingForAck);
    EXPECT_FALSE(session_->retainUntil());
}

// ---- the failure mapping

TEST(SipIncomingCallExceptionMapping, EachErrorBecomesItsKind) {
    struct Case {
        std::exception_ptr error;
        const char *text;
    };
    const auto transportCause = std::make_exception_ptr(StateError(QStringLiteral("socket")));
    for (const Case &c : std::vector<Case>{
             {std::make_exception_ptr(SipTransportException("Gone.", SipTransportFailureKind::send)),
              "SipIncomingCallException(CallingFailureKind.transport): Gone."},
             {std::make_exception_ptr(SipAuthorizationException("No realm.")),
              "SipIncomingCallException(CallingFailureKind.authentication): No realm."},
             {std::make_exception_ptr(SipIncomingCallException(Kind::rejected, "As is.", 486)),
              "SipIncomingCallException(CallingFailureKind.rejected): As is."},
             {std::make_exception_ptr(
                  SipClientTransactionException(SipClientTransactionFailureKind::timeout, "Late.")),
              "SipIncomingCallException(CallingFailureKind.timeout): Late."},
             {std::make_exception_ptr(
                  SipClientTransactionException(SipClientTransactionFailureKind::transport, "Lost.")),
              "SipIncomingCallException(CallingFailureKind.transport): Lost."},
             {std::make_exception_ptr(
                  SipClientTransactionException(SipClientTransactionFailureKind::protocol, "Odd.")),
              "SipIncomingCallException(CallingFailureKind.protocol): Odd."},
             {std::make_exception_ptr(
                  SipClientTransactionException(SipClientTransactionFailureKind::canceled, "Stopped.")),
              "SipIncomingCallException(CallingFailureKind.canceled): Stopped."},
             {std::make_exception_ptr(StateError("Busy.")),
              "SipIncomingCallException(CallingFailureKind.protocol): Unexpected incoming SIP dialog "
              "negotiation "
              "failure."}}) {
        SCOPED_TRACE(c.text);
        const SipIncomingCallException mapped = toIncomingCallException(c.error);
        EXPECT_EQ(mapped.toString(), c.text);
    }
    const SipIncomingCallException unchanged = toIncomingCallException(
        std::make_exception_ptr(SipIncomingCallException(Kind::rejected, "As is.", 486)));
    EXPECT_EQ(unchanged.statusCode(), 486);
    // A transport error's own cause is kept; without one the error itself is the cause.
    const SipIncomingCallException withCause = toIncomingCallException(std::make_exception_ptr(
        SipTransportException("Gone.", SipTransportFailureKind::send, transportCause)));
    EXPECT_EQ(withCause.cause(), transportCause);
    const auto bare = std::make_exception_ptr(StateError("Busy."));
    EXPECT_EQ(toIncomingCallException(bare).cause(), bare);
}

}  // namespace
}  // namespace vexo
