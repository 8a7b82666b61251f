#include <gtest/gtest.h>

#include "vexo_calling/sip_engine/calls/tests/outgoing_call_dialog_fixture.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace outgoing_call_testing;
using State = SipOutgoingCallState;
using Kind = SipOutgoingCallFailureKind;

// ---- BYE

TEST_F(SipOutgoingCallDialogTest, ByeCarriesTheAuthorizationBeforeTheRoutes) {
    confirmed({SipHeader("Record-Route", "<sip:edge.example.org;lr>"),
               SipHeader("Record-Route", "<sip:core.example.org;lr>")});
    authorization_.upFront = "Digest response=\"up\"";
    auto hungUp = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(hungUp), "<value>");
    EXPECT_EQ(states(), (std::vector{State::terminating}));
    const SipMessage bye = lastSent("BYE");
    EXPECT_EQ(lastSentText("BYE"), "BYE " + remoteTarget +
                                       " SIP/2.0\r\n"
                                       "Via: SIP/2.0/WS " +
                                       sentBy + ";branch=" + branchOf(bye) +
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
                                       "CSeq: 2 BYE\r\n"
                                       "Proxy-Authorization: Digest response=\"up\"\r\n"
                                       "Route: <sip:core.example.org;lr>\r\n"
                                       "Route: <sip:edge.example.org;lr>\r\n"
                                       "User-Agent: Vexo/1.0\r\n"
                                       "Content-Length: 0\r\n"
                                       "\r\n");
    EXPECT_EQ(authorization_.authorized.back(),
              SipAuthorizationRequest("BYE", remoteTarget, false, "Proxy-Authorization"));
    ASSERT_TRUE(reply({200, "OK"}, "BYE"));
    EXPECT_EQ(states(), (std::vector{State::terminating, State::terminated}));
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::localHangup);
    EXPECT_EQ(session_->snapshot().statusCode(), 200);
    EXPECT_EQ(session_->snapshot().reason(), "OK");
}

TEST_F(SipOutgoingCallDialogTest, TheByeEndsTheCallByItsOutcome) {
    struct Case {
        const char *name;
        std::function<void(SipOutgoingCallDialogTest &)> peer;
        State state;
        const char *failure;
        std::optional<int> status;
        int byes;
    };
    const std::initializer_list<Case> cases{
        {"481 counts as ended",
         [](auto &t) {
             ASSERT_TRUE(t.reply({481, "Call/Transaction Does Not Exist"}, "BYE"));
         },
         State::terminated, "", 481, 1},
        {"407 twice",
         [](auto &t) {
             ASSERT_TRUE(t.reply({407, "Proxy Authentication Required"}, "BYE"));
             ASSERT_TRUE(t.reply({407, "Proxy Authentication Required"}, "BYE"));
         },
         State::failed,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): BYE authorization was rejected "
         "with 407 Proxy Authentication Required.",
         407, 2},
        {"no final response within 32 s",
         [](auto &t) {
             t.scheduler_.advance(32s - 1us);
             EXPECT_EQ(t.session_->snapshot().state(), State::terminating);
             t.scheduler_.advance(1us);
         },
         State::failed,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.timeout): BYE transaction timed out after "
         "0:00:32.000000.",
         std::nullopt, 1},
        {"500",
         [](auto &t) {
             ASSERT_TRUE(t.reply({500, "Server Error"}, "BYE"));
         },
         State::failed,
         "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): BYE was rejected with 500 Server "
         "Error.",
         500, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &t = *this;
        t.renew();
        t.confirmed();
        t.session_->hangup().ignore();
        t.scheduler_.advance(0s);
        c.peer(t);
        EXPECT_EQ(t.session_->snapshot().state(), c.state);
        EXPECT_EQ(t.failureText(), c.failure);
        const auto &failure = t.session_->snapshot().failure();
        EXPECT_EQ(failure ? failure->statusCode() : t.session_->snapshot().statusCode(), c.status);
        EXPECT_EQ(t.sentRequests(), std::vector<QString>(static_cast<std::size_t>(c.byes), "BYE"));
    }
}

TEST_F(SipOutgoingCallDialogTest, ASecondHangupDuringTheFirstsAuthorizationSendsNothing) {
    confirmed();
    authorization_.holdAuthorize = true;
    auto first = session_->hangup();
    auto second = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(second), "<value>");
    EXPECT_TRUE(transport_.sent().empty());
    authorization_.held->complete(std::nullopt);
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(first), "<value>");
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"BYE"}));
    auto third = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(third),
              "Bad state: Only a confirmed SIP dialog can be terminated by BYE.");
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"BYE"}));
}

TEST_F(SipOutgoingCallDialogTest, HangupOutsideAConfirmedDialog) {
    start();
    auto early = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(early),
              "Bad state: Only a confirmed SIP dialog can be terminated by BYE.");
    confirm();
    session_->hangup().ignore();
    scheduler_.advance(0s);
    ASSERT_TRUE(reply({200, "OK"}, "BYE"));
    auto late = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(late), "<value>");
    session_->dispose().ignore();
    scheduler_.runUntilIdle();
    auto disposed = session_->hangup();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(disposed), "Bad state: Outgoing SIP call is disposed.");
}

TEST_F(SipOutgoingCallDialogTest, CancelWhileTheByeRunsChangesNothing) {
    confirmed();
    session_->hangup().ignore();
    scheduler_.advance(0s);
    auto canceled = session_->cancel();
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(canceled), "<value>");
    EXPECT_EQ(states(), (std::vector{State::terminating}));
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"BYE"}));
    ASSERT_TRUE(reply({200, "OK"}, "BYE"));
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::localHangup);
}

// ---- DTMF

TEST_F(SipOutgoingCallDialogTest, TheInfoForTone5) {
    confirmed();
    auto sent = session_->sendDtmf("5");
    scheduler_.advance(0s);
    const SipMessage info = lastSent("INFO");
    EXPECT_EQ(lastSentText("INFO"), "INFO " + remoteTarget +
                                        " SIP/2.0\r\n"
                                        "Via: SIP/2.0/WS " +
                                        sentBy + ";branch=" + branchOf(info) +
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
                                        "CSeq: 2 INFO\r\n"
                                        "Content-Type: application/dtmf-relay\r\n"
                                        "User-Agent: Vexo/1.0\r\n"
                                        "Content-Length: 24\r\n"
                                        "\r\n"
                                        "Signal=5\r\nDuration=160\r\n");
    EXPECT_EQ(testing::outcomeText(sent), "<pending>");
    ASSERT_TRUE(reply({200, "OK"}, "INFO"));
    EXPECT_EQ(testing::outcomeText(sent), "<value>");
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    // The INFO is over: the next tone may go.
    auto next = session_->sendDtmf("#");
    scheduler_.advance(0s);
    EXPECT_EQ(lastSent("INFO").cseq(), SipCSeqValue(3, "INFO"));
    ASSERT_TRUE(reply({200, "OK"}, "INFO"));
    EXPECT_EQ(testing::outcomeText(next), "<value>");
}

TEST_F(SipOutgoingCallDialogTest, UnsupportedTonesAreRefused) {
    confirmed();
    for (const char *tone : {"a", "E", "12", "", " 1"}) {
        SCOPED_TRACE(tone);
        auto refused = session_->sendDtmf(tone);
        scheduler_.advance(0s);
        EXPECT_EQ(testing::outcomeText(refused), "Invalid argument(s) (tone): Unsupported DTMF tone.");
    }
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipOutgoingCallDialogTest, DtmfOutsideAConfirmedDialogIsRefused) {
    start();
    auto early = session_->sendDtmf("1");
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(early), "Bad state: Only a confirmed SIP dialog can send DTMF.");
    confirm();
    transport_.dropConnection();
    scheduler_.advance(0s);
    auto offline = session_->sendDtmf("1");
    scheduler_.advance(0s);
    EXPECT_EQ(
        testing::outcomeText(offline),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): SIP transport is not connected for "
        "a dialog request.");
}

TEST_F(SipOutgoingCallDialogTest, ARejectedInfoFailsWithTheResponsesDetails) {
    confirmed();
    auto sent = session_->sendDtmf("9");
    scheduler_.advance(0s);
    ASSERT_TRUE(reply({486, "Busy Here", {SipHeader("Server", "desk-phone 2.1")}}, "INFO"));
    EXPECT_EQ(
        testing::outcomeText(sent),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): DTMF INFO was rejected with 486 Busy "
        "Here.");
    const auto failure = callFailureOf(sent);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 486);
    EXPECT_EQ(failure->details(),
              (TextMap{{"callId", sipCallId}, {"targetUri", targetUri}, {"server", "desk-phone 2.1"}}));
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
}

TEST_F(SipOutgoingCallDialogTest, AChallengedInfoIsSentOnceMore) {
    confirmed();
    auto sent = session_->sendDtmf("*");
    scheduler_.advance(0s);
    ASSERT_TRUE(
        reply({407, "Proxy Authentication Required", {SipHeader("Proxy-Authenticate", "Digest realm=\"x\"")}},
              "INFO"));
    const SipMessage retried = lastSent("INFO");
    EXPECT_EQ(retried.cseq(), SipCSeqValue(3, "INFO"));
    EXPECT_EQ(retried.headerValue(u"Proxy-Authorization"), "Digest response=\"1\"");
    EXPECT_EQ(authorization_.challenges.back(), "Digest realm=\"x\"");
    ASSERT_TRUE(reply({407, "Proxy Authentication Required"}, "INFO"));
    EXPECT_EQ(
        testing::outcomeText(sent),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): DTMF INFO authorization was "
        "rejected with 407 Proxy Authentication Required.");
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"INFO", "INFO"}));
}

TEST_F(SipOutgoingCallDialogTest, HangupSupersedesARunningInfo) {
    confirmed();
    auto sent = session_->sendDtmf("1");
    scheduler_.advance(0s);
    session_->hangup().ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(
        testing::outcomeText(sent),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Call termination superseded DTMF.");
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"INFO", "BYE"}));
}

// ---- REFER with Replaces

class SipOutgoingCallReferTest : public SipOutgoingCallDialogTest {
public:
    void transfer(const SipDialogReference &replaced = consultation()) {
        // Read by outcomeText; a row left pending fails unseen when the next row disposes its session.
        transferred_ = session_->attendedTransfer(replaced);
        transferred_.ignore();
        scheduler_.advance(0s);
    }
    SipMessage notify(qint64 cseq, const QString &event, const QByteArray &sipfrag) const {
        return peerRequest("NOTIFY", cseq,
                           {SipHeader("Event", event), SipHeader("Subscription-State", "active;expires=60"),
                            SipHeader("Content-Type", "message/sipfrag;version=2.0")},
                           sipfrag, "z9hG4bKnotify" + QString::number(cseq));
    }
    async::Future<void> transferred_;
};

TEST_F(SipOutgoingCallReferTest, TheReferNamesTheReplacedDialog) {
    struct Case {
        const char *name;
        QString uri;
        QString referTo;
    };
    for (const Case &c : {
             Case{"plain URI", "sip:carol@example.org",
                  "<sip:carol@example.org?Replaces=c-1%40host%3Bto-tag%3Drt1%3Bfrom-tag%3Dlt1>"},
             Case{"URI with headers", "sip:carol@example.org?X-Line=2",
                  "<sip:carol@example.org?X-Line=2&Replaces=c-1%40host%3Bto-tag%3Drt1%3Bfrom-tag%3Dlt1>"},
         }) {
        SCOPED_TRACE(c.name);
        renew();
        authorization_.upFront = "Digest response=\"up\"";
        confirmed({SipHeader("Record-Route", "<sip:edge.example.org;lr>")});
        transfer(consultation(c.uri));
        const SipMessage refer = lastSent("REFER");
        EXPECT_EQ(lastSentText("REFER"), "REFER " + remoteTarget +
                                             " SIP/2.0\r\n"
                                             "Via: SIP/2.0/WS " +
                                             sentBy + ";branch=" + branchOf(refer) +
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
                                             "CSeq: 2 REFER\r\n"
                                             "Proxy-Authorization: Digest response=\"up\"\r\n"
                                             "Route: <sip:edge.example.org;lr>\r\n"
                                             "Refer-To: " +
                                             c.referTo +
                                             "\r\n"
                                             "Referred-By: <sip:alice@example.org>\r\n"
                                             "Contact: <" +
                                             contactUri +
                                             ";ob>\r\n"
                                             "Allow-Events: refer\r\n"
                                             "Supported: replaces,outbound\r\n"
                                             "User-Agent: Vexo/1.0\r\n"
                                             "Content-Length: 0\r\n"
                                             "\r\n");
    }
}

TEST_F(SipOutgoingCallReferTest, NotifiesAreMatchedToTheReferByTheirEvent) {
    struct Case {
        const char *name;
        QString event;
        int answer;
    };
    for (const Case &c : {
             Case{"no id, first REFER", "refer", 200},
             Case{"id equal to the CSeq", "refer;id=2", 200},
             Case{"case and blanks", " Refer ; ID = 2 ", 200},
             Case{"another id", "refer;id=7", 481},
             Case{"two ids", "refer;id=2;id=2", 481},
             Case{"id without a value", "refer;id", 481},
             Case{"another event", "presence", 481},
             Case{"no event", "", 481},
         }) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        transfer();
        ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
        transport_.takeSent();
        SipMessage request = notify(5, c.event, "SIP/2.0 200 OK\r\n");
        if (c.event.isEmpty()) request = peerRequest("NOTIFY", 5, {}, "SIP/2.0 200 OK\r\n");
        EXPECT_TRUE(deliver(request));
        EXPECT_EQ(sentResponses(), (std::vector<QString>{QString::number(c.answer) + " NOTIFY"}));
        EXPECT_EQ(testing::outcomeText(transferred_), c.answer == 200 ? "<value>" : "<pending>");
        if (c.answer == 481) {
            EXPECT_EQ(sentMessages().front().statusLine()->reasonPhrase(), "Call/Transaction Does Not Exist");
        }
    }
}

TEST_F(SipOutgoingCallReferTest, ANotifyWithoutIdDoesNotMatchTheSecondRefer) {
    confirmed();
    transfer();
    ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
    ASSERT_TRUE(deliver(notify(5, "refer", "SIP/2.0 486 Busy Here\r\n")));
    EXPECT_EQ(
        testing::outcomeText(transferred_),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): Attended transfer failed with SIP "
        "status 486.");
    transfer();
    EXPECT_EQ(lastSent("REFER").cseq(), SipCSeqValue(3, "REFER"));
    ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
    transport_.takeSent();
    ASSERT_TRUE(deliver(notify(6, "refer", "SIP/2.0 200 OK\r\n")));
    EXPECT_EQ(sentResponses(), (std::vector<QString>{"481 NOTIFY"}));
    ASSERT_TRUE(deliver(notify(7, "refer;id=3", "SIP/2.0 200 OK\r\n")));
    EXPECT_EQ(testing::outcomeText(transferred_), "<value>");
}

TEST_F(SipOutgoingCallReferTest, TheSipfragDecidesTheTransfer) {
    struct Case {
        const char *name;
        std::vector<QByteArray> bodies;
        const char *outcome;
        std::optional<int> status;
    };
    const std::initializer_list<Case> cases{
        {"100, then 200", {"SIP/2.0 100 Trying\r\n", "SIP/2.0 200 OK\r\n"}, "<value>", std::nullopt},
        {"lower case, no reason", {"  sip/2.0 204\r\n"}, "<value>", std::nullopt},
        {"180 alone", {"SIP/2.0 180 Ringing\r\n"}, "<pending>", std::nullopt},
        {"486",
         {"SIP/2.0 486 Busy Here\r\n"},
         "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): Attended transfer failed with SIP "
         "status "
         "486.",
         486},
        {"no status line",
         {"Trying\r\n"},
         "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Attended transfer NOTIFY has "
         "invalid "
         "message/sipfrag.",
         std::nullopt},
        {"four digits",
         {"SIP/2.0 2000 OK\r\n"},
         "SipOutgoingCallException(SipOutgoingCallFailureKind.protocol): Attended transfer NOTIFY has "
         "invalid "
         "message/sipfrag.",
         std::nullopt},
        {"bytes that are no UTF-8 after the status",
         {"SIP/2.0 603 \xff\xfe\r\n"},
         "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): Attended transfer failed with SIP "
         "status "
         "603.",
         603},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        transfer();
        ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
        transport_.takeSent();
        qint64 cseq = 10;
        for (const QByteArray &body : c.bodies) ASSERT_TRUE(deliver(notify(cseq++, "refer", body)));
        EXPECT_EQ(sentResponses(), std::vector<QString>(c.bodies.size(), "200 NOTIFY"));
        EXPECT_EQ(testing::outcomeText(transferred_), c.outcome);
        if (c.status) {
            const auto failure = callFailureOf(transferred_);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->statusCode(), c.status);
        }
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    }
}

TEST_F(SipOutgoingCallReferTest, ANotifyBeforeThe202IsTaken) {
    confirmed();
    transfer();
    ASSERT_TRUE(deliver(notify(5, "refer", "SIP/2.0 200 OK\r\n")));
    EXPECT_EQ(testing::outcomeText(transferred_), "<pending>");
    ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
    EXPECT_EQ(testing::outcomeText(transferred_), "<value>");
    scheduler_.advance(60s);
    EXPECT_EQ(testing::outcomeText(transferred_), "<value>");
}

TEST_F(SipOutgoingCallReferTest, TheNotifyIsAwaited32Seconds) {
    confirmed();
    transfer();
    scheduler_.advance(10s);
    ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
    scheduler_.advance(32s - 1us);
    EXPECT_EQ(testing::outcomeText(transferred_), "<pending>");
    scheduler_.advance(1us);
    EXPECT_EQ(
        testing::outcomeText(transferred_),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.timeout): Attended transfer NOTIFY timed out "
        "after 0:00:32.000000.");
    // The REFER is over: its late NOTIFY is not this session's any more.
    EXPECT_FALSE(deliver(notify(5, "refer", "SIP/2.0 200 OK\r\n")));
}

TEST_F(SipOutgoingCallReferTest, AChallengedReferKeepsItsOrdinal) {
    confirmed();
    transfer();
    ASSERT_TRUE(reply({407, "Proxy Authentication Required"}, "REFER"));
    const SipMessage retried = lastSent("REFER");
    EXPECT_EQ(retried.cseq(), SipCSeqValue(3, "REFER"));
    EXPECT_EQ(retried.headerValue(u"Proxy-Authorization"), "Digest response=\"1\"");
    ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
    transport_.takeSent();
    // Still the session's first REFER, so a NOTIFY without id is its own.
    ASSERT_TRUE(deliver(notify(5, "refer", "SIP/2.0 200 OK\r\n")));
    EXPECT_EQ(sentResponses(), (std::vector<QString>{"200 NOTIFY"}));
    EXPECT_EQ(testing::outcomeText(transferred_), "<value>");
}

TEST_F(SipOutgoingCallReferTest, ReferFailuresEndTheTransferOnly) {
    struct Case {
        const char *name;
        std::function<void(SipOutgoingCallReferTest &)> peer;
        const char *outcome;
    };
    const std::initializer_list<Case> cases{
        {"rejected",
         [](auto &t) {
             ASSERT_TRUE(t.reply({603, "Decline"}, "REFER"));
         },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.rejected): REFER was rejected with 603 "
         "Decline."},
        {"challenged twice",
         [](auto &t) {
             ASSERT_TRUE(t.reply({401, "Unauthorized"}, "REFER"));
             ASSERT_TRUE(t.reply({401, "Unauthorized"}, "REFER"));
         },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.authorization): REFER authorization was "
         "rejected "
         "with 401 Unauthorized."},
        {"transport lost after the 202",
         [](auto &t) {
             ASSERT_TRUE(t.reply({202, "Accepted"}, "REFER"));
             t.session_->handleTransportLost();
             t.scheduler_.advance(0s);
         },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): SIP transport disconnected during "
         "attended transfer."},
        {"transport lost before the 202",
         [](auto &t) {
             t.session_->handleTransportLost();
             t.scheduler_.advance(0s);
         },
         "SipOutgoingCallException(SipOutgoingCallFailureKind.transport): SIP transport disconnected during "
         "attended transfer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        confirmed();
        transfer();
        c.peer(*this);
        EXPECT_EQ(testing::outcomeText(transferred_), c.outcome);
        EXPECT_EQ(session_->snapshot().state(), State::confirmed);
        EXPECT_EQ(snapshots_.size(), 0u);
    }
}

TEST_F(SipOutgoingCallReferTest, TheBusyRule) {
    confirmed();
    transfer();
    auto dtmf = session_->sendDtmf("1");
    auto refer = session_->attendedTransfer(consultation());
    auto hold = session_->setHeld(true, SessionDescription(SessionDescriptionType::offer, offerSdp),
                                  std::make_shared<SipReinviteOperationControl>(calling_));
    scheduler_.advance(0s);
    for (const auto *outcome : {&dtmf, &refer}) {
        EXPECT_EQ(testing::outcomeText(*outcome),
                  "Bad state: Another in-dialog SIP operation is in progress.");
    }
    EXPECT_EQ(testing::outcomeText(hold), "Bad state: Another in-dialog SIP operation is in progress.");
    EXPECT_EQ(sentRequests(), (std::vector<QString>{"REFER"}));
}

TEST_F(SipOutgoingCallReferTest, ThePeersByeEndsTheCallAndTheTransfer) {
    confirmed();
    transfer();
    ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
    transport_.takeSent();
    const SipMessage bye = peerRequest("BYE", 5, {}, {}, "z9hG4bKbye5");
    ASSERT_TRUE(deliver(bye));
    EXPECT_EQ(QString::fromUtf8(transport_.sent().at(0)),
              "SIP/2.0 200 OK\r\n"
              "Via: SIP/2.0/WS 10.0.0.2:5070;branch=z9hG4bKbye5\r\n"
              "From: " +
                  remoteTo +
                  "\r\n"
                  "To: <sip:alice@example.org>;tag=" +
                  localTag +
                  "\r\n"
                  "Call-ID: " +
                  sipCallId +
                  "\r\n"
                  "CSeq: 5 BYE\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Content-Length: 0\r\n"
                  "\r\n");
    EXPECT_EQ(
        testing::outcomeText(transferred_),
        "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Remote peer ended the call during "
        "attended transfer.");
    EXPECT_EQ(states(), (std::vector{State::terminated}));
    EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::remoteHangup);
    EXPECT_EQ(session_->snapshot().reason(), "Remote BYE");
    // The call has ended: a BYE that comes again is no longer this session's.
    EXPECT_FALSE(deliver(bye));
    EXPECT_EQ(states(), (std::vector{State::terminated}));
}

TEST_F(SipOutgoingCallReferTest, ThePeersByeBeforeThe202CancelsTheRefer) {
    confirmed();
    transfer();
    ASSERT_TRUE(deliver(peerRequest("BYE", 5)));
    EXPECT_EQ(testing::outcomeText(transferred_),
              "SipOutgoingCallException(SipOutgoingCallFailureKind.canceled): Remote peer terminated the SIP "
              "dialog.");
    EXPECT_EQ(session_->snapshot().state(), State::terminated);
}

TEST_F(SipOutgoingCallReferTest, AfterTheTransferOneByeLeaves) {
    for (const bool peerHangsUp : {false, true}) {
        SCOPED_TRACE(peerHangsUp ? "the peer sends its BYE first" : "only this side's BYE");
        renew();
        confirmed();
        transfer();
        ASSERT_TRUE(reply({202, "Accepted"}, "REFER"));
        ASSERT_TRUE(deliver(notify(5, "refer", "SIP/2.0 200 OK\r\n")));
        ASSERT_EQ(testing::outcomeText(transferred_), "<value>");
        transport_.takeSent();
        session_->markTransferred();
        EXPECT_EQ(states(), (std::vector{State::terminated}));
        EXPECT_EQ(session_->snapshot().endReason(), CallEndReason::transferred);
        EXPECT_EQ(session_->snapshot().reason(), "Attended transfer completed");
        EXPECT_TRUE(transport_.sent().empty());
        if (peerHangsUp) {
            ASSERT_TRUE(deliver(peerRequest("BYE", 6)));
            EXPECT_EQ(sentResponses(), (std::vector<QString>{"200 BYE"}));
        }
        for (int i = 0; i < 3; ++i) {
            auto sent = session_->sendByeAfterTransfer();
            scheduler_.advance(0s);
            EXPECT_EQ(testing::outcomeText(sent), "<value>");
        }
        EXPECT_EQ(sentRequests(), peerHangsUp ? std::vector<QString>{} : std::vector<QString>{"BYE"});
        if (!peerHangsUp) {
            EXPECT_EQ(lastSent("BYE").cseq(), SipCSeqValue(3, "BYE"));
        }
        session_->markTransferred();
        EXPECT_EQ(states(), (std::vector{State::terminated}));
    }
}

TEST_F(SipOutgoingCallReferTest, TransferOutsideAConfirmedDialog) {
    start();
    transfer();
    EXPECT_EQ(testing::outcomeText(transferred_), "Bad state: Only a confirmed SIP dialog can send REFER.");
    EXPECT_EQ(testing::thrownText([&] { session_->dialogReference(); }),
              "Bad state: The SIP dialog is not confirmed.");
    confirm();
    EXPECT_EQ(session_->dialogReference(),
              (SipDialogReference{
                  .remoteUri = targetUri, .callId = sipCallId, .localTag = localTag, .remoteTag = "b0b7a9"}));
}

TEST_F(SipOutgoingCallReferTest, ADialogWithAnEmptyRemoteTagCannotBeReferenced) {
    start();
    const SipMessage answer =
        responseTo("INVITE", {200, "OK", {SipHeader("Contact", "<" + remoteTarget + ">")}, answerSdp});
    QList<SipHeader> headers;
    for (const SipHeader &header : answer.headers()) {
        headers.append(header.name() == u"To" ? SipHeader("To", "<sip:bob@example.org>;tag=") : header);
    }
    ASSERT_TRUE(deliver(SipMessage(*answer.statusLine(), headers, answer.body())));
    ASSERT_EQ(session_->snapshot().state(), State::confirmed);
    EXPECT_EQ(testing::thrownText([&] { session_->dialogReference(); }),
              "Bad state: The SIP dialog has no remote tag.");
    // Nor can the peer's re-INVITEs be told apart from another dialog's.
    EXPECT_FALSE(deliver(peerRequest("INVITE", 3)));
}

// ---- the peer's re-INVITE

TEST_F(SipOutgoingCallDialogTest, APeersReinviteReachesTheApplication) {
    std::vector<QString> reports;
    auto a = arguments();
    a.onRemoteOffer = [&](const SipRemoteReinviteOffer &offer) {
        reports.push_back("offer " + QString::number(offer.cseq) + (offer.remoteHold ? " hold" : ""));
    };
    a.onRemoteOfferApplied = [&](const SipRemoteReinviteOffer &offer) {
        reports.push_back("applied " + QString::number(offer.cseq));
    };
    a.onRemoteOfferFailed = [&](const SipRemoteReinviteOffer &offer, const QString &reason, bool applied) {
        reports.push_back("failed " + QString::number(offer.cseq) + ' ' + reason +
                          (applied ? " applied" : ""));
    };
    session_ = std::make_unique<SipOutgoingCallSession>(a);
    subscription_ = session_->snapshots().listen(
        [this](const SipOutgoingCallSnapshot &snapshot) { snapshots_.push_back(snapshot); });
    auto early = session_->answerRemoteOffer(1, SessionDescription(SessionDescriptionType::answer, offerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(early), "Bad state: No remote re-INVITE is pending.");
    confirmed();
    auto none = session_->rejectRemoteOffer(3, "Not Acceptable Here", 488);
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(none), "Bad state: No remote re-INVITE is pending.");

    const QString held = QString(answerSdp).replace("a=sendrecv", "a=sendonly");
    ASSERT_TRUE(deliver(peerRequest(
        "INVITE", 3,
        {SipHeader("Contact", "<sip:bob@10.0.0.9:5070>"), SipHeader("Content-Type", "application/sdp")},
        held.toUtf8(), "z9hG4bKreinvite3")));
    EXPECT_EQ(reports, (std::vector<QString>{"offer 3 hold"}));
    // While the offer is open no tone may go.
    auto dtmf = session_->sendDtmf("1");
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(dtmf), "Bad state: Another in-dialog SIP operation is in progress.");
    auto answered =
        session_->answerRemoteOffer(3, SessionDescription(SessionDescriptionType::answer, offerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(testing::outcomeText(answered), "<value>");
    EXPECT_EQ(sentResponses().back(), "200 INVITE");
    ASSERT_TRUE(deliver(peerRequest("ACK", 3, {}, {}, "z9hG4bKack3")));
    EXPECT_EQ(reports, (std::vector<QString>{"offer 3 hold", "applied 3"}));
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
    // A second offer that the peer takes back before it is answered.
    ASSERT_TRUE(deliver(peerRequest("INVITE", 4, {SipHeader("Content-Type", "application/sdp")},
                                    answerSdp.toUtf8(), "z9hG4bKreinvite4")));
    ASSERT_TRUE(deliver(peerRequest("CANCEL", 4, {}, {}, "z9hG4bKreinvite4")));
    EXPECT_EQ(reports, (std::vector<QString>{"offer 3 hold", "applied 3", "offer 4",
                                             "failed 4 Remote re-INVITE was canceled."}));
    // The peer's new Contact is where the dialog's requests go now.
    transport_.takeSent();
    session_->sendDtmf("2").ignore();
    scheduler_.advance(0s);
    EXPECT_EQ(lastSent("INFO").requestLine()->requestUri(), "sip:bob@10.0.0.9:5070");
}

TEST_F(SipOutgoingCallDialogTest, RequestsOutsideTheDialogAreNotTaken) {
    start();
    // Before the answer there is no dialog to end or renegotiate.
    EXPECT_FALSE(deliver(peerRequest("BYE", 5)));
    EXPECT_FALSE(deliver(peerRequest("INVITE", 5)));
    confirm();
    EXPECT_FALSE(deliver(peerRequest("NOTIFY", 5, {SipHeader("Event", "refer")}, "SIP/2.0 200 OK\r\n")));
    EXPECT_FALSE(deliver(peerRequest("OPTIONS", 5)));
    EXPECT_EQ(session_->snapshot().state(), State::confirmed);
}

}  // namespace
}  // namespace vexo
