#include "vexo_calling/sip_engine/calls/outgoing_call_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/calls/tests/outgoing_call_fixture.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace outgoing_call_testing;
using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;

// ---- construction

TEST_F(SipOutgoingCallSessionTest, RefusesBadArgumentsInTheirOrder) {
    struct Case {
        const char *name;
        std::function<void(SipOutgoingCallSession::Arguments &)> change;
        const char *expected;
    };
    const std::initializer_list<Case> cases{
        {"blank local tag", [](auto &a) { a.localTag = "  "; },
         "Invalid argument (localTag): A SIP token is required.: \"  \""},
        {"local tag with a control character", [](auto &a) { a.localTag = "a\u0001b"; },
         "Invalid argument (localTag): A SIP token is required.: \"a\\u0001b\""},
        {"tel URI before a bad tag's successor", [](auto &a) { a.targetUri = "tel:+4930123"; },
         "Invalid argument (targetUri): A valid SIP URI is required.: \"tel:+4930123\""},
        {"URI with a blank", [](auto &a) { a.targetUri = "sip:bob @example.org"; },
         "Invalid argument (targetUri): A valid SIP URI is required.: \"sip:bob @example.org\""},
        {"Call-ID with a blank", [](auto &a) { a.callId = CallId("a b"); },
         "Invalid argument (callId): A SIP token is required.: \"a b\""},
        {"answer instead of offer",
         [](auto &a) { a.localOffer = SessionDescription(SessionDescriptionType::answer, offerSdp); },
         "Invalid argument(s) (localOffer): Outgoing INVITE requires an SDP offer."},
        {"transport-owned header",
         [](auto &a) {
             a.headers = SignalingHeaders({{"Via", {"x"}}});
         },
         "Invalid argument (headers): Transport-owned headers cannot be supplied by an application.: "
         "\"via\""},
        {"bad tag comes before a bad URI",
         [](auto &a) {
             a.localTag = "";
             a.targetUri = "tel:1";
         },
         "Invalid argument (localTag): A SIP token is required.: \"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto a = arguments();
        c.change(a);
        EXPECT_EQ(testing::thrownText([&] { SipOutgoingCallSession session(a); }), c.expected);
    }
}

TEST_F(SipOutgoingCallSessionTest, FailureTextNamesTheKind) {
    EXPECT_EQ(
        SipOutgoingCallException(Kind::rejected, "INVITE was rejected with 486 Busy Here.", 486).toString(),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): INVITE was rejected with 486 Busy "
        "Here.");
}

// ---- start and the first INVITE

TEST_F(SipOutgoingCallSessionTest, FirstInviteCarriesEveryHeaderInOrder) {
    authorization_.upFront = "Bearer up-front";
    makeSession(SignalingHeaders({{"x-call-tag", {"first", "second"}}}));
    start();
    EXPECT_EQ(testing::outcomeText(started_), "<value>");
    ASSERT_EQ(transport_.sent().size(), 1u);
    const QString branch = branchOf(lastSent("INVITE"));
    EXPECT_TRUE(QRegularExpression("^z9hG4bK[0-9a-f]{24}$").match(branch).hasMatch()) << branch.toStdString();
    const QByteArray body = offerSdp.toUtf8();
    EXPECT_EQ(QString::fromUtf8(transport_.sent()[0]),
              "INVITE sip:bob@example.org SIP/2.0\r\n"
              "Via: SIP/2.0/WS " +
                  sentBy + ";branch=" + branch +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "To: <sip:bob@example.org>\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "CSeq: 1 INVITE\r\n"
                  "Contact: <" +
                  contactUri +
                  ";ob>\r\n"
                  "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                  "Supported: ice,replaces,outbound\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Proxy-Authorization: Bearer up-front\r\n"
                  "X-Call-Tag: first\r\n"
                  "X-Call-Tag: second\r\n"
                  "Content-Type: application/sdp\r\n"
                  "Content-Length: " +
                  QString::number(body.size()) +
                  "\r\n"
                  "\r\n" +
                  offerSdp);
    ASSERT_EQ(authorization_.authorized.size(), 1u);
    EXPECT_EQ(authorization_.authorized[0],
              SipAuthorizationRequest("INVITE", targetUri, false, "Proxy-Authorization"));
    EXPECT_EQ(states(), (std::vector{State::inviting}));
}

TEST_F(SipOutgoingCallSessionTest, ContactKeepsAnOutboundParameterItAlreadyHas) {
    for (const QString &uri :
         {QStringLiteral("sip:m9x2@h.invalid;ob"), QStringLiteral("sip:m9x2@h.invalid;OB;transport=ws"),
          QStringLiteral("sip:m9x2@h.invalid;ob=1")}) {
        SCOPED_TRACE(uri.toStdString());
        auto a = arguments();
        auto fields = a.identity.fields();
        fields.contactUri = uri;
        a.identity = SipRegistrationIdentity(fields);
        SipOutgoingCallSession session(a);
        transport_.takeSent();
        session.start().ignore();
        scheduler_.advance(0s);
        EXPECT_EQ(lastSent("INVITE").headerValue(u"Contact"), "<" + uri + ">");
        session.dispose().ignore();
        scheduler_.advance(0s);
    }
}

TEST_F(SipOutgoingCallSessionTest, StartingTwiceIsAStateError) {
    start();
    auto again = session_->start();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(again), "Bad state: Outgoing SIP call already started.");
    EXPECT_EQ(transport_.sent().size(), 1u);
}

TEST_F(SipOutgoingCallSessionTest, StartingWithTheTransportDownPublishesNothing) {
    (void)transport_.disconnect();
    makeSession();
    auto started = session_->start();
    scheduler_.advance(0s);
    EXPECT_EQ(
        testing::outcomeText(started),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): SIP transport is not connected.");
    EXPECT_TRUE(snapshots_.empty());
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipOutgoingCallSessionTest, AfterDisposeTheOperationsRefuseAndMessagesAreNotTaken) {
    start();
    const SipMessage ringing = responseTo("INVITE", {180, "Ringing"});
    (void)session_->dispose();
    scheduler_.advance(0s);
    auto again = session_->start();
    auto canceled = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(again), "Bad state: Outgoing SIP call is disposed.");
    EXPECT_EQ(testing::outcomeText(canceled), "Bad state: Outgoing SIP call is disposed.");
    EXPECT_FALSE(session_->handleMessage(ringing));
}

// ---- provisional and final responses

TEST_F(SipOutgoingCallSessionTest, ResponseSequencesGiveTheirSnapshots) {
    struct Step {
        Reply reply;
        State state;
        std::optional<int> status;
        std::optional<QString> reason;
        bool answer;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"100, 180, 200",
              {{{100, "Trying", {}, {}, {}}, State::trying, 100, "Trying", false},
               {{180, "Ringing"}, State::ringing, 180, "Ringing", false},
               {{200, "OK", {SipHeader("Contact", "<sip:bob@10.0.0.2>")}, answerSdp},
                State::confirmed,
                200,
                "OK",
                true}}},
             {"183 with SDP, then 200 without",
              {{{183, "Session Progress", {}, earlySdp}, State::earlyMedia, 183, "Session Progress", true},
               {{200, "OK"}, State::confirmed, 200, "OK", true}}},
             {"a 199 is some other provisional",
              {{{199, "Early Dialog Terminated", {}, {}, {}},
                State::trying,
                199,
                "Early Dialog Terminated",
                false}}},
         }) {
        SCOPED_TRACE(c.name);
        snapshots_.clear();
        session_.reset();
        transport_.takeSent();
        start();
        std::size_t seen = 1;
        for (const Step &step : c.steps) {
            EXPECT_TRUE(reply(step.reply));
            ASSERT_EQ(snapshots_.size(), seen + 1);
            const SipOutgoingCallSnapshot &s = snapshots_.back();
            ++seen;
            EXPECT_EQ(s.state(), step.state);
            EXPECT_EQ(s.statusCode(), step.status);
            EXPECT_EQ(s.reason(), step.reason);
            EXPECT_EQ(s.remoteDescription().has_value(), step.answer);
            EXPECT_EQ(s.endReason(), std::nullopt);
            EXPECT_FALSE(s.failure().has_value());
            EXPECT_EQ(s.callId(), CallId(sipCallId));
            EXPECT_EQ(s.updatedAt(), scheduler_.now());
        }
        if (c.steps.size() == 2 && c.steps[0].state == State::earlyMedia) {
            EXPECT_EQ(snapshots_.back().remoteDescription()->sdp(), earlySdp);
            EXPECT_EQ(snapshots_.back().remoteDescription()->type(), SessionDescriptionType::answer);
        }
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

TEST_F(SipOutgoingCallSessionTest, ProvisionalWithSdpThatIsNoUtf8CarriesNoAnswerButStillMovesTheState) {
    start();
    ASSERT_TRUE(reply({183, "Session Progress", {}, earlySdp}));
    QList<SipHeader> headers = responseTo("INVITE", {180, "Ringing"}).headers();
    headers.append(SipHeader("Content-Type", "application/sdp"));
    ASSERT_TRUE(
        deliver(SipMessage(SipStatusLine(180, "Ringing"), headers, QByteArray("v=0\r\n\xff\xfe\r\n"))));
    EXPECT_EQ(states(), (std::vector{State::inviting, State::earlyMedia, State::ringing}));
    ASSERT_TRUE(snapshots_.back().remoteDescription());
    EXPECT_EQ(snapshots_.back().remoteDescription()->sdp(), earlySdp);
    ASSERT_TRUE(reply({200, "OK"}));
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    EXPECT_EQ(session_->snapshot().remoteDescription()->sdp(), earlySdp);
}

TEST_F(SipOutgoingCallSessionTest, RejectionFailsTheCallWithTheResponsesDetails) {
    start();
    ASSERT_TRUE(reply(
        {486,
         "Busy Here",
         {SipHeader("Reason", "Q.850;cause=17;text=\"User busy\""), SipHeader("Server", "desk-phone 2.1")}}));
    const SipOutgoingCallSnapshot &s = session_->snapshot();
    EXPECT_EQ(s.state(), State::failed);
    EXPECT_EQ(s.statusCode(), 486);
    EXPECT_EQ(s.reason(), "Busy Here");
    EXPECT_EQ(s.endReason(), std::nullopt);
    ASSERT_TRUE(s.failure());
    EXPECT_EQ(s.failure()->kind(), Kind::rejected);
    EXPECT_EQ(s.failure()->message(), "INVITE was rejected with 486 Busy Here.");
    EXPECT_EQ(s.failure()->statusCode(), 486);
    EXPECT_EQ(s.failure()->details(), (TextMap{{"callId", sipCallId},
                                               {"targetUri", targetUri},
                                               {"reasonHeader", "Q.850;cause=17;text=\"User busy\""},
                                               {"server", "desk-phone 2.1"}}));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK"}));
}

TEST_F(SipOutgoingCallSessionTest, AcknowledgesAFailureWithTheInvitesOwnHeaders) {
    start();
    ASSERT_TRUE(reply({486, "Busy Here"}));
    const SipMessage invite = lastSent("INVITE");
    EXPECT_EQ(lastSentText("ACK"),
              "ACK sip:bob@example.org SIP/2.0\r\n"
              "Via: " +
                  *invite.headerValue(u"Via") +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "To: <sip:bob@example.org>;tag=b0b7a9\r\n"
                  "CSeq: 1 ACK\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Content-Length: 0\r\n"
                  "\r\n");
}

TEST_F(SipOutgoingCallSessionTest, AFailureWithoutToCannotBeAcknowledged) {
    start();
    QList<SipHeader> headers;
    const SipMessage unavailable = responseTo("INVITE", {480, "Temporarily Unavailable"});
    for (const SipHeader &header : unavailable.headers()) {
        if (header.name() != u"To") headers.append(header);
    }
    ASSERT_TRUE(deliver(SipMessage(SipStatusLine(480, "Temporarily Unavailable"), headers)));
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(failureText(),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Unexpected outgoing SIP "
              "call failure.");
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE"}));
}

// ---- challenges

TEST_F(SipOutgoingCallSessionTest, AnswersOneChallengeWithANewInvite) {
    start();
    const SipMessage first = lastSent("INVITE");
    ASSERT_TRUE(reply({407,
                       "Proxy Authentication Required",
                       {SipHeader("Proxy-Authenticate", "Digest realm=\"example.org\", nonce=\"n1\"")}}));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK", "INVITE"}));
    ASSERT_EQ(authorization_.challenges.size(), 1u);
    EXPECT_EQ(authorization_.challenges[0], "Digest realm=\"example.org\", nonce=\"n1\"");
    EXPECT_EQ(authorization_.asked[0],
              SipAuthorizationRequest("INVITE", targetUri, false, "Proxy-Authorization"));

    const SipMessage second = lastSent("INVITE");
    const QString branch = branchOf(second);
    EXPECT_NE(branch, branchOf(first));
    const QByteArray body = offerSdp.toUtf8();
    EXPECT_EQ(lastSentText("INVITE"),
              "INVITE sip:bob@example.org SIP/2.0\r\n"
              "Via: SIP/2.0/WS " +
                  sentBy + ";branch=" + branch +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "To: <sip:bob@example.org>\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "CSeq: 2 INVITE\r\n"
                  "Contact: <" +
                  contactUri +
                  ";ob>\r\n"
                  "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                  "Supported: ice,replaces,outbound\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Proxy-Authorization: Digest response=\"1\"\r\n"
                  "Content-Type: application/sdp\r\n"
                  "Content-Length: " +
                  QString::number(body.size()) +
                  "\r\n"
                  "\r\n" +
                  offerSdp);

    confirm();
    EXPECT_EQ(states(), (std::vector{State::inviting, State::confirmed}));
    EXPECT_EQ(lastSent("ACK").cseq(), SipCSeqValue(2, "ACK"));
}

TEST_F(SipOutgoingCallSessionTest, A401IsAnsweredUnderAuthorization) {
    start();
    ASSERT_TRUE(
        reply({401, "Unauthorized", {SipHeader("WWW-Authenticate", "Digest realm=\"r\", nonce=\"n\"")}}));
    EXPECT_EQ(authorization_.asked[0], SipAuthorizationRequest("INVITE", targetUri, false, "Authorization"));
    EXPECT_EQ(lastSent("INVITE").headerValue(u"Authorization"), "Digest response=\"1\"");
}

TEST_F(SipOutgoingCallSessionTest, ChallengesThatCannotBeAnsweredFailTheCall) {
    struct Case {
        const char *name;
        std::function<void(testing::ScriptedCallAuthorization &)> script;
        int challenges;
        std::vector<QString> sent;
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"second challenge",
              [](auto &) {},
              2,
              {"INVITE", "ACK", "INVITE", "ACK"},
              "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): SIP call authorization "
              "was rejected."},
             {"strategy cannot answer",
              [](auto &a) { a.answerable = false; },
              1,
              {"INVITE", "ACK"},
              "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): SIP call authorization "
              "was rejected."},
             {"strategy fails to answer",
              [](auto &a) { a.refuseToRespond = true; },
              1,
              {"INVITE", "ACK"},
              "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): Unable to authorize the "
              "outgoing "
              "SIP call."},
         }) {
        SCOPED_TRACE(c.name);
        session_.reset();
        snapshots_.clear();
        transport_.takeSent();
        authorization_ = testing::ScriptedCallAuthorization();
        c.script(authorization_);
        start();
        for (int i = 0; i < c.challenges; ++i) {
            ASSERT_TRUE(
                reply({407, "Proxy Authentication Required", {SipHeader("Proxy-Authenticate", "Digest x")}}));
        }
        EXPECT_EQ(sentMethods(), c.sent);
        EXPECT_EQ(session_->snapshot().state(), State::failed);
        EXPECT_EQ(failureText(), c.failure);
        EXPECT_EQ(session_->snapshot().failure()->statusCode(), 407);
        if (c.challenges == 2) {
            const auto messages = sentMessages();
            EXPECT_EQ(messages[2].cseq(), SipCSeqValue(2, "INVITE"));
            EXPECT_EQ(messages[2].from().tag(), localTag);
            EXPECT_EQ(messages[2].callId(), sipCallId);
            EXPECT_NE(branchOf(messages[2]), branchOf(messages[0]));
            EXPECT_EQ(messages[3].cseq(), SipCSeqValue(2, "ACK"));
        }
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

// ---- the dialog and its ACK

TEST_F(SipOutgoingCallSessionTest, TheAckOfA2xxFollowsTheRouteSet) {
    struct Case {
        const char *name;
        QList<SipHeader> headers;
        QString requestUri;
        QStringList routes;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"loose router",
              {SipHeader("Record-Route", "<sip:a.example.org;lr>"),
               SipHeader("Record-Route", "<sip:b.example.org;lr>"),
               SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")},
              "sip:bob@10.0.0.2:5070",
              {"<sip:b.example.org;lr>", "<sip:a.example.org;lr>"}},
             {"strict router",
              {SipHeader("Record-Route", "<sip:a.example.org>"),
               SipHeader("Record-Route", "<sip:b.example.org>"),
               SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")},
              "sip:b.example.org",
              {"<sip:a.example.org>", "<sip:bob@10.0.0.2:5070>"}},
             {"one line with two values gives two entries",
              {SipHeader("Record-Route", "<sip:a.example.org;lr>, <sip:b.example.org;lr>"),
               SipHeader("Record-Route", "<sip:c.example.org;lr>"),
               SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")},
              "sip:bob@10.0.0.2:5070",
              {"<sip:c.example.org;lr>", "<sip:b.example.org;lr>", "<sip:a.example.org;lr>"}},
             {"no Record-Route",
              {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")},
              "sip:bob@10.0.0.2:5070",
              {}},
             {"no Contact", {}, targetUri, {}},
             {"wildcard Contact", {SipHeader("Contact", "*")}, targetUri, {}},
         }) {
        SCOPED_TRACE(c.name);
        session_.reset();
        transport_.takeSent();
        start();
        ASSERT_TRUE(reply({200, "OK", c.headers, answerSdp}));
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        const SipMessage ack = lastSent("ACK");
        EXPECT_EQ(ack.requestLine()->requestUri(), c.requestUri);
        QStringList routes;
        for (const SipHeader &route : ack.headersNamed(u"Route")) routes.append(route.value());
        EXPECT_EQ(routes, c.routes);
        EXPECT_EQ(session_->dialogRequestUri(), c.requestUri);
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

TEST_F(SipOutgoingCallSessionTest, TheAckOfA2xxIsBuiltFromTheDialog) {
    start();
    confirm({SipHeader("Record-Route", "<sip:proxy.example.org;lr>")});
    const SipMessage ack = lastSent("ACK");
    const QString branch = branchOf(ack);
    EXPECT_NE(branch, branchOf(lastSent("INVITE")));
    EXPECT_EQ(lastSentText("ACK"),
              "ACK sip:bob@10.0.0.2:5070 SIP/2.0\r\n"
              "Via: SIP/2.0/WS " +
                  sentBy + ";branch=" + branch +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "To: <sip:bob@example.org>;tag=b0b7a9\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "CSeq: 1 ACK\r\n"
                  "Route: <sip:proxy.example.org;lr>\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Content-Length: 0\r\n"
                  "\r\n");
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK"}));
}

// A 200 of SIPp (a desk phone's stand-in) that Kamailio relayed from UDP to our WebSocket: Kamailio
// recorded its route twice (one entry per side), and SIPp echoes both in one comma-joined line.
TEST_F(SipOutgoingCallSessionTest, TheAckOfA2xxRelayedByKamailioTakesBothRecordRoutes) {
    const SipMessage ok = testing::decodeSent(fixture("kamailio_sipp_invite_200.sip"));
    ASSERT_EQ(ok.headersNamed(u"Record-Route").size(), 1);
    QList<SipHeader> relayed = ok.headersIn({u"record-route", u"contact"});
    start();
    ASSERT_TRUE(reply({200, "OK", relayed, QString::fromUtf8(ok.body())}));
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    const SipMessage ack = lastSent("ACK");
    EXPECT_EQ(ack.requestLine()->requestUri(), "sip:127.0.0.1:25070;transport=UDP");
    QStringList routes;
    for (const SipHeader &route : ack.headersNamed(u"Route")) routes.append(route.value());
    EXPECT_EQ(routes, (QStringList{"<sip:127.0.0.1:28080;transport=ws;r2=on;lr;ftag=c2985e07834dfa146900>",
                                   "<sip:127.0.0.1:25060;r2=on;lr;ftag=c2985e07834dfa146900>"}));
}

TEST_F(SipOutgoingCallSessionTest, A200WithoutSdpAfterNoAnswerIsAcknowledgedAndEndedByBye) {
    start();
    ASSERT_TRUE(reply({180, "Ringing"}));
    ASSERT_TRUE(reply({200,
                       "OK",
                       {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>"),
                        SipHeader("Record-Route", "<sip:proxy.example.org;lr>")}}));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK", "BYE"}));
    EXPECT_EQ(states(), (std::vector{State::inviting, State::ringing, State::failed}));
    const SipOutgoingCallSnapshot &s = session_->snapshot();
    ASSERT_TRUE(s.failure());
    EXPECT_EQ(s.failure()->kind(), Kind::protocol);
    EXPECT_EQ(s.failure()->message(), "Successful INVITE response did not contain an SDP answer.");
    EXPECT_EQ(s.failure()->statusCode(), 200);

    const SipMessage bye = lastSent("BYE");
    EXPECT_EQ(bye.requestLine()->requestUri(), "sip:bob@10.0.0.2:5070");
    EXPECT_EQ(bye.headerValue(u"Route"), "<sip:proxy.example.org;lr>");
    EXPECT_EQ(bye.headerValue(u"To"), "<sip:bob@example.org>;tag=b0b7a9");
    EXPECT_EQ(bye.cseq(), SipCSeqValue(2, "BYE"));
    EXPECT_EQ(authorization_.authorized.back(),
              SipAuthorizationRequest("BYE", "sip:bob@10.0.0.2:5070", false, "Proxy-Authorization"));
    // No transaction follows that BYE: its answer is nobody's.
    EXPECT_FALSE(reply({200, "OK"}, "BYE"));
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

TEST_F(SipOutgoingCallSessionTest, A200WhoseSdpIsNoUtf8CountsAsOneWithoutAnAnswer) {
    start();
    QList<SipHeader> headers = responseTo("INVITE", {200, "OK"}).headers();
    headers.append(SipHeader("Contact", "<sip:bob@10.0.0.2:5070>"));
    headers.append(SipHeader("Content-Type", "application/sdp"));
    ASSERT_TRUE(deliver(SipMessage(SipStatusLine(200, "OK"), headers, QByteArray("v=0\r\n\xff\xfe\r\n"))));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK", "BYE"}));
    EXPECT_EQ(failureText(),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Successful INVITE "
              "response did not contain an SDP answer.");
}

TEST_F(SipOutgoingCallSessionTest, TheByeAfterA200WithoutSdpGivesUpAfter32Seconds) {
    start();
    authorization_.holdAuthorize = true;
    ASSERT_TRUE(reply({200, "OK", {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")}}));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK"}));
    EXPECT_EQ(states(), (std::vector{State::inviting}));
    scheduler_.advance(32s - 1us);
    EXPECT_EQ(states(), (std::vector{State::inviting}));
    scheduler_.advance(1us);
    EXPECT_EQ(states(), (std::vector{State::inviting, State::failed}));
    EXPECT_EQ(failureText(),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Successful INVITE "
              "response did not contain an SDP answer.");
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK"}));
}

TEST_F(SipOutgoingCallSessionTest, A200WithoutToTagIsAcknowledgedWithTheToAsReceived) {
    start();
    ASSERT_TRUE(reply(
        {200,
         "OK",
         {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>"), SipHeader("Record-Route", "<sip:a.example.org>"),
          SipHeader("Record-Route", "<sip:b.example.org;lr>")},
         answerSdp,
         QString()}));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK"}));
    const SipMessage ack = lastSent("ACK");
    EXPECT_EQ(ack.requestLine()->requestUri(), "sip:bob@10.0.0.2:5070");
    QStringList routes;
    for (const SipHeader &route : ack.headersNamed(u"Route")) routes.append(route.value());
    EXPECT_EQ(routes, (QStringList{"<sip:b.example.org;lr>", "<sip:a.example.org>"}));
    EXPECT_EQ(ack.headerValue(u"To"), "<sip:bob@example.org>");
    EXPECT_EQ(ack.cseq(), SipCSeqValue(1, "ACK"));
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(failureText(),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Successful INVITE "
              "response is missing the remote To tag.");
    // No dialog exists, so no request can go into it.
    EXPECT_EQ(session_->dialogRequestUri(), targetUri);
}

TEST_F(SipOutgoingCallSessionTest, ARetransmitted2xxOfTheFirstInviteGetsTheSameAck) {
    start();
    ASSERT_TRUE(reply({407, "Proxy Authentication Required", {SipHeader("Proxy-Authenticate", "Digest x")}}));
    const SipMessage ok =
        responseTo("INVITE", {200, "OK", {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")}, answerSdp});
    ASSERT_TRUE(deliver(ok));
    const QByteArray ack = transport_.sent().back();
    ASSERT_EQ(testing::decodeSent(ack).cseq(), SipCSeqValue(2, "ACK"));
    transport_.takeSent();

    EXPECT_TRUE(deliver(ok));
    ASSERT_EQ(transport_.sent().size(), 1u);
    EXPECT_EQ(transport_.sent()[0], ack);
    EXPECT_TRUE(deliver(ok));
    EXPECT_EQ(transport_.sent().size(), 2u);

    struct Case {
        const char *name;
        SipMessage message;
    };
    QList<SipHeader> forked;
    QList<SipHeader> otherCSeq;
    for (const SipHeader &header : ok.headers()) {
        forked.append(header.name() == u"To" ? SipHeader("To", "<sip:bob@example.org>;tag=other") : header);
        otherCSeq.append(header.name() == u"CSeq" ? SipHeader("CSeq", "1 INVITE") : header);
    }
    for (const Case &c : std::initializer_list<Case>{
             {"the challenged INVITE's CSeq",
              SipMessage(SipStatusLine(200, "OK"), otherCSeq, answerSdp.toUtf8())},
         }) {
        SCOPED_TRACE(c.name);
        transport_.takeSent();
        EXPECT_FALSE(deliver(c.message));
        EXPECT_TRUE(transport_.sent().empty());
    }
    EXPECT_EQ(states(), (std::vector{State::inviting, State::confirmed}));
}

// ---- forks: a proxy that rings several callees may bring more than one answer

TEST_F(SipOutgoingCallSessionTest, AnAnswerOfAForkNotKeptIsAcknowledgedAndEndedAlongItsOwnRoute) {
    start();
    confirm();
    const SipMessage second = responseTo("INVITE", {200,
                                                    "OK",
                                                    {SipHeader("Contact", "<sip:carol@10.0.0.3:5080>"),
                                                     SipHeader("Record-Route", "<sip:edge.example.org;lr>")},
                                                    answerSdp,
                                                    "fork2"});
    transport_.takeSent();
    EXPECT_TRUE(deliver(second));
    const std::vector<SipMessage> sent = sentMessages();
    ASSERT_EQ(sentMethods(), (std::vector<QString>{"ACK", "BYE"}));
    for (const SipMessage &request : sent) {
        EXPECT_EQ(request.requestLine()->requestUri(), "sip:carol@10.0.0.3:5080");
        EXPECT_EQ(request.to().tag(), "fork2");
        EXPECT_EQ(request.callId(), second.callId());
        EXPECT_EQ(request.headerValue(u"Route"), "<sip:edge.example.org;lr>");
    }
    EXPECT_EQ(sent[0].cseq(), SipCSeqValue(1, "ACK"));
    EXPECT_EQ(sent[1].cseq(), SipCSeqValue(2, "BYE"));
    // Its retransmission gets the same ACK again, and no second BYE.
    const QByteArray ack = transport_.sent().front();
    transport_.takeSent();
    EXPECT_TRUE(deliver(second));
    ASSERT_EQ(transport_.sent().size(), 1u);
    EXPECT_EQ(transport_.sent().front(), ack);
    EXPECT_EQ(states(), (std::vector{State::inviting, State::confirmed}));
}

TEST_F(SipOutgoingCallSessionTest, AnEarlyAnswerCountsOnlyForTheForkThatSentIt) {
    for (const bool sameFork : {true, false}) {
        SCOPED_TRACE(sameFork ? "the same fork" : "another fork");
        session_.reset();
        snapshots_.clear();
        transport_.takeSent();
        start();
        ASSERT_TRUE(reply({183, "Session Progress", {}, answerSdp, "fork1"}));
        ASSERT_TRUE(reply({200,
                           "OK",
                           {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")},
                           {},
                           sameFork ? "fork1" : "fork2"}));
        if (sameFork) {
            EXPECT_EQ(session_->snapshot().state(), State::confirmed);
            ASSERT_TRUE(session_->snapshot().remoteDescription());
            EXPECT_EQ(session_->snapshot().remoteDescription()->sdp(), answerSdp);
        } else {
            // The answering callee sent no SDP: its dialog is ended and the call fails.
            EXPECT_EQ(session_->snapshot().state(), State::failed);
            EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "ACK", "BYE"}));
        }
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

// ---- cancel

TEST_F(SipOutgoingCallSessionTest, CancelSendsTheInvitesHeadersWithItsOwnCSeq) {
    start();
    ASSERT_TRUE(reply({180, "Ringing"}));
    auto canceled = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(canceled), "<value>");
    const SipMessage invite = lastSent("INVITE");
    EXPECT_EQ(lastSentText("CANCEL"),
              "CANCEL sip:bob@example.org SIP/2.0\r\n"
              "Via: " +
                  *invite.headerValue(u"Via") +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "To: <sip:bob@example.org>\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "CSeq: 1 CANCEL\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Content-Length: 0\r\n"
                  "\r\n");
    EXPECT_EQ(states(), (std::vector{State::inviting, State::ringing, State::canceling}));
}

TEST_F(SipOutgoingCallSessionTest, CancelEndsOnTheFinalResponse) {
    struct Case {
        const char *name;
        std::vector<Reply> replies;
        std::vector<State> states;
        std::vector<QString> sent;
        std::optional<CallEndReason> endReason;
        std::optional<int> status;
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"487",
              {{487, "Request Terminated"}},
              {State::inviting, State::canceling, State::terminated},
              {"INVITE", "CANCEL", "ACK"},
              CallEndReason::canceled,
              487,
              ""},
             {"486",
              {{486, "Busy Here"}},
              {State::inviting, State::canceling, State::failed},
              {"INVITE", "CANCEL", "ACK"},
              std::nullopt,
              486,
              "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): INVITE was rejected with 486 "
              "Busy Here."},
             {"407",
              {{407, "Proxy Authentication Required"}},
              {State::inviting, State::canceling, State::terminated},
              {"INVITE", "CANCEL", "ACK"},
              CallEndReason::canceled,
              407,
              ""},
             {"a 180 after the CANCEL, then 487",
              {{180, "Ringing"}, {487, "Request Terminated"}},
              {State::inviting, State::canceling, State::ringing, State::terminated},
              {"INVITE", "CANCEL", "ACK"},
              CallEndReason::canceled,
              487,
              ""},
         }) {
        SCOPED_TRACE(c.name);
        session_.reset();
        snapshots_.clear();
        transport_.takeSent();
        start();
        auto canceled = session_->cancel();
        scheduler_.advance(0s);
        for (const Reply &r : c.replies) ASSERT_TRUE(reply(r));
        EXPECT_EQ(states(), c.states);
        EXPECT_EQ(sentMethods(), c.sent);
        EXPECT_EQ(session_->snapshot().endReason(), c.endReason);
        EXPECT_EQ(session_->snapshot().statusCode(), c.status);
        EXPECT_EQ(failureText(), c.failure);
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

// A callee that lost the transaction answers neither the CANCEL nor the INVITE.
TEST_F(SipOutgoingCallSessionTest, ACancelThatNoFinalResponseFollowsEndsTheCallAfter64T1) {
    struct Case {
        const char *name;
        std::optional<Reply> toCancel;
        Duration wait;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"nothing answers", std::nullopt, sip_timers::transactionTimeout},
             {"the CANCEL gets 200 and no 487 follows", Reply{200, "OK"}, sip_timers::transactionTimeout},
             {"the CANCEL gets 481", Reply{481, "Call/Transaction Does Not Exist"}, Duration(0)},
         }) {
        SCOPED_TRACE(c.name);
        session_.reset();
        snapshots_.clear();
        transport_.takeSent();
        start();
        ASSERT_TRUE(reply({180, "Ringing"}));
        auto canceled = session_->cancel();
        scheduler_.advance(0s);
        if (c.toCancel) {
            EXPECT_TRUE(reply(*c.toCancel, QStringLiteral("CANCEL")));
        }
        if (c.wait > Duration(0)) {
            scheduler_.advance(c.wait - 1ms);
            EXPECT_EQ(session_->snapshot().state(), State::canceling);
            scheduler_.advance(1ms);
        }
        EXPECT_EQ(session_->snapshot().state(), State::terminated);
        EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::canceled);
        EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "CANCEL"}));
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

TEST_F(SipOutgoingCallSessionTest, AnInviteThatOnlyRingsIsCancelledAfterThreeMinutes) {
    start();
    ASSERT_TRUE(reply({180, "Ringing"}));
    scheduler_.advance(sip_timers::timerC - 1ms);
    EXPECT_EQ(sentMethods(), std::vector<QString>{"INVITE"});
    scheduler_.advance(1ms);
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "CANCEL"}));
    EXPECT_EQ(session_->snapshot().state(), State::canceling);
    ASSERT_TRUE(reply({487, "Request Terminated"}));
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::canceled);
}

TEST_F(SipOutgoingCallSessionTest, CancelOutsideAnUnansweredInviteChangesNothingOrIsRefused) {
    makeSession();
    auto early = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(early), "<value>");
    EXPECT_TRUE(snapshots_.empty());

    start();
    (void)session_->cancel();
    (void)session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "CANCEL"}));
    ASSERT_TRUE(reply({487, "Request Terminated"}));
    const std::size_t published = snapshots_.size();
    auto late = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(late), "<value>");
    EXPECT_EQ(snapshots_.size(), published);

    session_.reset();
    snapshots_.clear();
    start();
    confirm();
    auto refused = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(refused), "Bad state: Confirmed calls require a BYE dialog transaction.");
}

TEST_F(SipOutgoingCallSessionTest, CancelWhileTheInviteAwaitsAuthorizationEndsAtOnce) {
    authorization_.holdAuthorize = true;
    makeSession();
    auto started = session_->start();
    scheduler_.advance(0s);
    auto canceled = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(canceled), "<value>");
    EXPECT_EQ(states(), (std::vector{State::terminated}));
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::canceled);
    EXPECT_EQ(session_->snapshot().reason(), "Canceled before INVITE authorization completed");
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(started), "<value>");
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(states(), (std::vector{State::terminated}));
}

TEST_F(SipOutgoingCallSessionTest, DisposeWhileTheInviteAwaitsAuthorizationFailsTheStart) {
    authorization_.holdAuthorize = true;
    makeSession();
    auto started = session_->start();
    scheduler_.advance(0s);
    (void)session_->dispose();
    scheduler_.advance(0s);
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(started),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): "
              "Outgoing SIP call stopped before authorization completed.");
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(states(), (std::vector{State::disposed}));
}

TEST_F(SipOutgoingCallSessionTest, ACanceledCallAnswered2xxIsAcknowledgedAndEndedByBye) {
    start();
    (void)session_->cancel();
    scheduler_.advance(0s);
    ASSERT_TRUE(reply({200, "OK", {SipHeader("Contact", "<sip:bob@10.0.0.2:5070>")}, answerSdp}));
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "CANCEL", "ACK", "BYE"}));
    EXPECT_EQ(states(), (std::vector{State::inviting, State::canceling, State::terminating}));
    EXPECT_EQ(snapshots_.back().statusCode(), 200);
    EXPECT_EQ(snapshots_.back().remoteDescription()->sdp(), answerSdp);
    const SipMessage bye = lastSent("BYE");
    EXPECT_EQ(bye.requestLine()->requestUri(), "sip:bob@10.0.0.2:5070");
    EXPECT_EQ(bye.cseq(), SipCSeqValue(2, "BYE"));
    EXPECT_EQ(bye.headerValue(u"To"), "<sip:bob@example.org>;tag=b0b7a9");

    ASSERT_TRUE(reply({200, "OK"}, "BYE"));
    EXPECT_EQ(states(),
              (std::vector{State::inviting, State::canceling, State::terminating, State::terminated}));
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::canceled);
    EXPECT_EQ(session_->snapshot().statusCode(), 200);
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE", "CANCEL", "ACK", "BYE"}));
}

TEST_F(SipOutgoingCallSessionTest, TheByeOfACanceledCallEndsByItsResponse) {
    struct Case {
        const char *name;
        std::function<void(SipOutgoingCallSessionTest &)> answer;
        State state;
        const char *failure;
        std::vector<QString> sent;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"481 ends it like a 2xx",
              [](auto &t) {
                  ASSERT_TRUE(t.reply({481, "Call/Transaction Does Not Exist"}, "BYE"));
              },
              State::terminated,
              "",
              {"INVITE", "CANCEL", "ACK", "BYE"}},
             {"another rejection fails it",
              [](auto &t) {
                  ASSERT_TRUE(t.reply({500, "Server Error"}, "BYE"));
              },
              State::failed,
              "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): BYE was rejected with 500 "
              "Server Error.",
              {"INVITE", "CANCEL", "ACK", "BYE"}},
             {"no answer within 32 s",
              [](auto &t) { t.scheduler_.advance(32s); },
              State::failed,
              "SipOutgoingCallException(SipOutgoingCallFailureKind.timeout): BYE transaction timed out after "
              "0:00:32.000000.",
              {"INVITE", "CANCEL", "ACK", "BYE"}},
             {"two challenges",
              [](auto &t) {
                  ASSERT_TRUE(t.reply({407, "Proxy Authentication Required"}, "BYE"));
                  ASSERT_TRUE(t.reply({407, "Proxy Authentication Required"}, "BYE"));
              },
              State::failed,
              "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): BYE authorization was "
              "rejected with "
              "407 Proxy Authentication Required.",
              {"INVITE", "CANCEL", "ACK", "BYE", "BYE"}},
             {"a challenge, then 200",
              [](auto &t) {
                  ASSERT_TRUE(t.reply({401, "Unauthorized"}, "BYE"));
                  ASSERT_TRUE(t.reply({200, "OK"}, "BYE"));
              },
              State::terminated,
              "",
              {"INVITE", "CANCEL", "ACK", "BYE", "BYE"}},
         }) {
        SCOPED_TRACE(c.name);
        session_.reset();
        snapshots_.clear();
        transport_.takeSent();
        authorization_ = testing::ScriptedCallAuthorization();
        start();
        (void)session_->cancel();
        scheduler_.advance(0s);
        ASSERT_TRUE(reply({200, "OK", {}, answerSdp}));
        c.answer(*this);
        EXPECT_EQ(session_->snapshot().state(), c.state);
        EXPECT_EQ(failureText(), c.failure);
        EXPECT_EQ(sentMethods(), c.sent);
        if (c.sent.size() == 5) {
            const SipMessage retried = lastSent("BYE");
            EXPECT_EQ(retried.cseq(), SipCSeqValue(3, "BYE"));
            if (c.state == State::terminated) {
                EXPECT_EQ(retried.headerValue(u"Authorization"), "Digest response=\"1\"");
                EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::canceled);
            }
        }
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

// ---- received messages

TEST_F(SipOutgoingCallSessionTest, MessagesOfOtherCallsAreNotTaken) {
    makeSession();
    const QList<SipHeader> base{SipHeader("Via", "SIP/2.0/WS x.invalid;branch=z9hG4bKabc"),
                                SipHeader("CSeq", "1 INVITE")};
    EXPECT_FALSE(session_->handleMessage(
        SipMessage(SipStatusLine(180, "Ringing"), base + QList{SipHeader("Call-ID", sipCallId)})));
    start();
    struct Case {
        const char *name;
        QList<SipHeader> headers;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"another Call-ID", base + QList{SipHeader("Call-ID", "other")}},
             {"two Call-IDs", base + QList{SipHeader("Call-ID", sipCallId), SipHeader("Call-ID", sipCallId)}},
             {"no Call-ID", base},
             {"a request of this call", base + QList{SipHeader("Call-ID", sipCallId)}},
         }) {
        SCOPED_TRACE(c.name);
        const bool request = std::string_view(c.name) == "a request of this call";
        EXPECT_FALSE(session_->handleMessage(
            request ? SipMessage(SipRequestLine("BYE", contactUri),
                                 c.headers + QList{SipHeader("From", "<sip:bob@example.org>;tag=b0b7a9")})
                    : SipMessage(SipStatusLine(180, "Ringing"), c.headers)));
    }
    EXPECT_EQ(states(), (std::vector{State::inviting}));
}

// ---- transport loss, decoding failures, disposal

TEST_F(SipOutgoingCallSessionTest, TransportLossFailsAnUnansweredCallButKeepsADialog) {
    start();
    ASSERT_TRUE(reply({180, "Ringing"}));
    session_->handleTransportLost();
    scheduler_.advance(0s);
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(failureText(),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): SIP transport "
              "disconnected during INVITE.");

    session_.reset();
    snapshots_.clear();
    start();
    confirm();
    session_->handleTransportLost();
    scheduler_.advance(0s);
    EXPECT_EQ(states(), (std::vector{State::inviting, State::confirmed}));
}

TEST_F(SipOutgoingCallSessionTest, TransportLossWhileTheByeRunsFailsTheEnd) {
    start();
    (void)session_->cancel();
    scheduler_.advance(0s);
    ASSERT_TRUE(reply({200, "OK", {}, answerSdp}));
    session_->handleTransportLost();
    scheduler_.advance(0s);
    EXPECT_EQ(states(), (std::vector{State::inviting, State::canceling, State::terminating, State::failed}));
    EXPECT_EQ(failureText(),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): SIP transport "
              "disconnected during dialog termination.");
}

TEST_F(SipOutgoingCallSessionTest, UndecodableFramesFailTheInviteByKind) {
    struct Case {
        Kind given;
        Kind result;
    };
    for (const Case &c : std::initializer_list<Case>{{Kind::timeout, Kind::timeout},
                                                     {Kind::transport, Kind::transport},
                                                     {Kind::canceled, Kind::canceled},
                                                     {Kind::authorization, Kind::protocol},
                                                     {Kind::rejected, Kind::protocol},
                                                     {Kind::protocol, Kind::protocol}}) {
        SCOPED_TRACE(enumText(c.given).toStdString());
        session_.reset();
        start();
        const auto cause = std::make_exception_ptr(FormatError("Broken frame."));
        session_->failInviteTransaction(
            SipOutgoingCallException(c.given, "Unable to decode SIP response.", 400, {}, cause));
        scheduler_.advance(0s);
        const auto &failure = session_->snapshot().failure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(session_->snapshot().state(), State::failed);
        EXPECT_EQ(failure->kind(), c.result);
        EXPECT_EQ(failure->message(), "Unable to decode SIP response.");
        EXPECT_EQ(failure->cause(), cause);
        session_->dispose().ignore();
        scheduler_.advance(0s);
    }
}

TEST_F(SipOutgoingCallSessionTest, UndecodableFramesLeaveAConfirmedCallAlone) {
    start();
    confirm();
    session_->failInviteTransaction(
        SipOutgoingCallException(Kind::protocol, "Unable to decode SIP response."));
    scheduler_.advance(0s);
    EXPECT_EQ(states(), (std::vector{State::inviting, State::confirmed}));
}

TEST_F(SipOutgoingCallSessionTest, DisposePublishesOnceAndLeavesNothingRunning) {
    start();
    ASSERT_TRUE(reply({180, "Ringing"}));
    bool done = false;
    auto doneSubscription = session_->snapshots().listen([](const auto &) {}, {}, [&done] { done = true; });
    auto disposed = session_->dispose();
    auto again = session_->dispose();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(disposed), "<value>");
    EXPECT_EQ(testing::outcomeText(again), "<value>");
    EXPECT_EQ(states(), (std::vector{State::inviting, State::ringing, State::disposed}));
    EXPECT_TRUE(done);
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
    EXPECT_EQ(sentMethods(), (std::vector<QString>{"INVITE"}));
    EXPECT_FALSE(session_->hasCachedReinviteResponses());
    EXPECT_EQ(session_->retainUntil(), std::nullopt);
}

TEST_F(SipOutgoingCallSessionTest, DisposeEndsARunningByeWithoutAnotherSnapshot) {
    start();
    (void)session_->cancel();
    scheduler_.advance(0s);
    ASSERT_TRUE(reply({200, "OK", {}, answerSdp}));
    (void)session_->dispose();
    scheduler_.advance(0s);
    EXPECT_EQ(states(),
              (std::vector{State::inviting, State::canceling, State::terminating, State::disposed}));
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vexo
