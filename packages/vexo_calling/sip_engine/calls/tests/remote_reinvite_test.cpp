#include "vexo_calling/sip_engine/calls/remote_reinvite.h"

#include "calls_test_support.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using calls_testing::outcomeText;

const QString offerSdp =
    QStringLiteral("v=0\r\no=- 1 2 IN IP4 192.0.2.2\r\ns=-\r\nm=audio 4000 RTP/AVP 0\r\na=sendonly\r\n");
const QString answerSdp =
    QStringLiteral("v=0\r\no=- 7 8 IN IP4 192.0.2.10\r\ns=-\r\nm=audio 6000 RTP/AVP 0\r\na=recvonly\r\n");

QString topVia(const QString &branch) {
    if (branch.isEmpty()) return QStringLiteral("SIP/2.0/WSS proxy.invalid;rport");
    return QStringLiteral("SIP/2.0/WSS proxy.invalid;branch=") + branch + QStringLiteral(";rport");
}

// What the peer sends inside the dialog. The proxy's Via, which names the transaction, stands above
// the peer's, as it arrives.
struct Request {
    QString method = QStringLiteral("INVITE");
    qint64 cseq = 2;
    QString branch = QStringLiteral("z9hG4bKpeer2");
    QByteArray body = offerSdp.toUtf8();
    std::optional<QString> contentType = QStringLiteral("application/sdp");
    QString cseqMethod = {};  // the method when empty
    QString fromTag = QStringLiteral("remote");
    QString toTag = QStringLiteral("local");
    QString callId = QStringLiteral("call-1");
    QList<SipHeader> extra = {
        SipHeader(QStringLiteral("Contact"), QStringLiteral("<sip:bob@192.0.2.2:5070;transport=ws>"))};

    SipMessage build() const {
        QList<SipHeader> headers{
            SipHeader(QStringLiteral("Via"), topVia(branch)),
            SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS peer.invalid;branch=z9hG4bKpeer")),
            SipHeader(QStringLiteral("From"), QStringLiteral("\"Bob\" <sip:bob@example.org>;tag=") + fromTag),
            SipHeader(QStringLiteral("To"), QStringLiteral("<sip:alice@example.org>;tag=") + toTag),
            SipHeader(QStringLiteral("Call-ID"), callId),
            SipHeader(QStringLiteral("CSeq"),
                      QString::number(cseq) + u' ' + (cseqMethod.isEmpty() ? method : cseqMethod))};
        headers << extra;
        if (contentType && method == QLatin1String("INVITE"))
            headers << SipHeader(QStringLiteral("Content-Type"), *contentType);
        return SipMessage(SipRequestLine(method, QStringLiteral("sip:alice@192.0.2.10;transport=ws")),
                          headers, method == QLatin1String("INVITE") ? body : QByteArray());
    }
};

Request reinvite(qint64 cseq = 2, const QString &branch = QStringLiteral("z9hG4bKpeer2")) {
    Request request;
    request.cseq = cseq;
    request.branch = branch;
    return request;
}
Request ack(qint64 cseq = 2) {
    Request request;
    request.method = QStringLiteral("ACK");
    request.cseq = cseq;
    request.branch = QStringLiteral("z9hG4bKpeerack");
    request.extra = {};
    return request;
}
Request cancel(qint64 cseq = 2, const QString &branch = QStringLiteral("z9hG4bKpeer2")) {
    Request request;
    request.method = QStringLiteral("CANCEL");
    request.cseq = cseq;
    request.branch = branch;
    request.extra = {};
    return request;
}

// The exact text of a response to `request`, headers in the order the controller writes them.
QString responseText(const Request &request, int status, const QString &reason, const QStringList &extra = {},
                     const QString &body = {}) {
    QString text = QStringLiteral("SIP/2.0 %1 %2\r\n").arg(status).arg(reason);
    text += QStringLiteral("Via: ") + topVia(request.branch) + QStringLiteral("\r\n");
    text += QStringLiteral("Via: SIP/2.0/WSS peer.invalid;branch=z9hG4bKpeer\r\n");
    text += QStringLiteral("From: \"Bob\" <sip:bob@example.org>;tag=remote\r\n");
    text += QStringLiteral("To: <sip:alice@example.org>;tag=local\r\n");
    text += QStringLiteral("Call-ID: call-1\r\n");
    text += QStringLiteral("CSeq: %1 %2\r\n").arg(request.cseq).arg(request.method);
    for (const QString &line : extra) text += line + QStringLiteral("\r\n");
    text += QStringLiteral("User-Agent: Vexo-Test/1.0\r\n");
    text += QStringLiteral("Content-Length: %1\r\n\r\n").arg(body.toUtf8().size());
    return text + body;
}

QString okWithAnswer(const Request &request) {
    return responseText(
        request, 200, QStringLiteral("OK"),
        {QStringLiteral("Contact: <sip:alice@192.0.2.10:5066;transport=ws>"),
         QStringLiteral("Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY"),
         QStringLiteral("Supported: replaces,outbound"), QStringLiteral("Content-Type: application/sdp")},
        answerSdp);
}

class SipRemoteReinviteControllerTest : public calls_testing::CallsTest {
protected:
    SipRemoteReinviteController &controller(std::optional<qint64> initialRemoteCSeq = std::nullopt) {
        if (!controller_) {
            SipRemoteReinviteCallbacks callbacks{
                [this](const SipRemoteReinviteOffer &offer) {
                    events_ << QStringLiteral("offer %1 hold=%2").arg(offer.cseq).arg(offer.remoteHold);
                    offers_.push_back(offer);
                },
                [this](const SipRemoteReinviteOffer &offer) {
                    events_ << QStringLiteral("applied %1").arg(offer.cseq);
                },
                [this](const SipRemoteReinviteOffer &offer, const QString &reason, bool answerApplied) {
                    events_ << QStringLiteral("failed %1 %2 answerApplied=%3")
                                   .arg(offer.cseq)
                                   .arg(reason)
                                   .arg(answerApplied);
                },
                [this](const QString &uri) { events_ << QStringLiteral("target ") + uri; },
                [this](const CallingDiagnostic &diagnostic) { diagnostics_.push_back(diagnostic); },
            };
            controller_ = std::make_unique<SipRemoteReinviteController>(
                transport_, callingScheduler_,
                SipRemoteReinviteDialog{QStringLiteral("call-1"), QStringLiteral("local"),
                                        QStringLiteral("remote"),
                                        QStringLiteral("sip:alice@192.0.2.10:5066;transport=ws"),
                                        QStringLiteral("Vexo-Test/1.0"), initialRemoteCSeq},
                std::move(callbacks));
        }
        return *controller_;
    }
    bool handle(const Request &request, bool localOperationPending = false) {
        const bool taken = controller().handleRequest(request.build(), localOperationPending);
        scheduler_.flushMicrotasks();
        return taken;
    }
    async::Future<void> answer(qint64 cseq = 2) {
        auto done = controller().answer(cseq, SessionDescription(SessionDescriptionType::answer, answerSdp));
        scheduler_.flushMicrotasks();
        return done;
    }
    // Opens the offer of re-INVITE 2 and drops the 100 it sent.
    void openOffer() {
        ASSERT_TRUE(handle(reinvite()));
        ASSERT_EQ(takeSentText(), QStringList{responseText(reinvite(), 100, QStringLiteral("Trying"))});
        events_.clear();
    }

    std::unique_ptr<SipRemoteReinviteController> controller_;
    QStringList events_;
    std::vector<SipRemoteReinviteOffer> offers_;
    std::vector<CallingDiagnostic> diagnostics_;
};

TEST_F(SipRemoteReinviteControllerTest, AnAcceptableOfferIsTriedAndHandedToTheApplication) {
    EXPECT_TRUE(handle(reinvite()));
    EXPECT_EQ(takeSentText(), QStringList{responseText(reinvite(), 100, QStringLiteral("Trying"))});
    EXPECT_EQ(events_, QStringList{"offer 2 hold=1"});
    ASSERT_EQ(offers_.size(), 1u);
    EXPECT_EQ(offers_[0].offer.type(), SessionDescriptionType::offer);
    EXPECT_EQ(offers_[0].offer.sdp(), offerSdp);
    EXPECT_TRUE(controller().hasOpenOffer());
    EXPECT_EQ(controller().lastRemoteCSeq(), 2);
    EXPECT_EQ(controller().cachedResponseCount(), 0u);  // the 100 is held, not cached
}

TEST_F(SipRemoteReinviteControllerTest, RefusesWhatItCannotTakeWithTheExactFinalResponseAndReplaysIt) {
    struct Case {
        const char *name;
        Request request;
        bool localOperationPending;
        int status;
        const char *reason;
        QStringList extra;
    };
    const auto with = [](auto change) {
        Request request = reinvite();
        change(request);
        return request;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"own hold re-INVITE in flight", reinvite(), true, 491, "Request Pending", {}},
             {"no body", with([](Request &r) { r.body.clear(); }), false, 488, "Not Acceptable Here", {}},
             {"Content-Type of another media type",
              with([](Request &r) { r.contentType = QStringLiteral("text/plain"); }),
              false,
              415,
              "Unsupported Media Type",
              {}},
             {"no Content-Type",
              with([](Request &r) { r.contentType.reset(); }),
              false,
              415,
              "Unsupported Media Type",
              {}},
             {"SDP in capitals with a charset, body without v=",
              with([](Request &r) {
                  r.contentType = QStringLiteral("APPLICATION/SDP; charset=utf-8");
                  r.body = "o=- 1 2 IN IP4 192.0.2.2\r\nm=audio 4000 RTP/AVP 0\r\n";
              }),
              false,
              488,
              "Not Acceptable Here",
              {}},
             {"not valid UTF-8",
              with([](Request &r) { r.body = "v=0\r\nm=audio 4000 RTP/AVP 0\r\ns=\xC3(\r\n"; }),
              false,
              488,
              "Not Acceptable Here",
              {}},
             {"only white space",
              with([](Request &r) { r.body = " \r\n\t"; }),
              false,
              488,
              "Not Acceptable Here",
              {}},
             {"no audio",
              with([](Request &r) { r.body = "v=0\r\nm=video 5000 RTP/AVP 96\r\n"; }),
              false,
              488,
              "Not Acceptable Here",
              {}},
             {"only audio of port 0",
              with([](Request &r) { r.body = "v=0\r\nm=audio 0 RTP/AVP 0\r\n"; }),
              false,
              488,
              "Not Acceptable Here",
              {}},
             {"audio of port 0 beside video",
              with([](Request &r) { r.body = "v=0\r\nm=video 5000 RTP/AVP 96\r\nm=audio 0 RTP/AVP 0\r\n"; }),
              false,
              488,
              "Not Acceptable Here",
              {}},
         }) {
        SCOPED_TRACE(c.name);
        controller_.reset();
        events_.clear();
        EXPECT_TRUE(handle(c.request, c.localOperationPending));
        const QString expected = responseText(c.request, c.status, QString::fromUtf8(c.reason), c.extra);
        EXPECT_EQ(takeSentText(), QStringList{expected});
        EXPECT_TRUE(events_.isEmpty());
        EXPECT_FALSE(controller().hasOpenOffer());
        EXPECT_EQ(controller().lastRemoteCSeq(), 2);  // raised although refused
        // A retransmission gets the cached response; its ACK is absorbed.
        EXPECT_TRUE(handle(c.request));
        EXPECT_EQ(takeSentText(), QStringList{expected});
        EXPECT_TRUE(handle(ack()));
        EXPECT_TRUE(transport_.sent().empty());
        // Kept for 32 s, then a retransmission counts as out of order.
        scheduler_.advance(32s);
        EXPECT_EQ(controller().cachedResponseCount(), 0u);
        EXPECT_FALSE(handle(ack()));
        EXPECT_TRUE(handle(c.request));
        EXPECT_EQ(takeSentText(),
                  QStringList{responseText(c.request, 500, QStringLiteral("CSeq Out of Order"))});
    }
}

TEST_F(SipRemoteReinviteControllerTest, ACSeqNotAboveTheLastOneIsOutOfOrderAlsoWithANewBranch) {
    openOffer();
    ASSERT_TRUE(answer().hasValue());
    EXPECT_TRUE(handle(ack()));
    transport_.takeSent();
    events_.clear();

    const Request sameNumber = reinvite(2, QStringLiteral("z9hG4bKnew"));
    EXPECT_TRUE(handle(sameNumber));
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(sameNumber, 500, QStringLiteral("CSeq Out of Order"))});
    const Request lower = reinvite(1, QStringLiteral("z9hG4bKlower"));
    EXPECT_TRUE(handle(lower));
    EXPECT_EQ(takeSentText(), QStringList{responseText(lower, 500, QStringLiteral("CSeq Out of Order"))});
    EXPECT_TRUE(handle(sameNumber));  // replayed from the cache
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(sameNumber, 500, QStringLiteral("CSeq Out of Order"))});
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(SipRemoteReinviteControllerTest, TheFirstReinviteOfAnIncomingDialogMustBeAboveItsInitialInvite) {
    controller(1);
    const Request first = reinvite(1, QStringLiteral("z9hG4bKfirst"));
    EXPECT_TRUE(handle(first));
    EXPECT_EQ(takeSentText(), QStringList{responseText(first, 500, QStringLiteral("CSeq Out of Order"))});
    EXPECT_TRUE(handle(reinvite(2)));
    EXPECT_EQ(events_, QStringList{"offer 2 hold=1"});
}

TEST_F(SipRemoteReinviteControllerTest, ASecondReinviteWhileAnOfferIsOpenIsAskedToRetryAfterASecond) {
    openOffer();
    const Request second = reinvite(3, QStringLiteral("z9hG4bKpeer3"));
    EXPECT_TRUE(handle(second));
    EXPECT_EQ(takeSentText(), QStringList{responseText(second, 500, QStringLiteral("Server Internal Error"),
                                                       {QStringLiteral("Retry-After: 1")})});
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_EQ(controller().lastRemoteCSeq(), 3);
    EXPECT_TRUE(handle(second));  // replayed from the cache
    EXPECT_EQ(takeSentText(), QStringList{responseText(second, 500, QStringLiteral("Server Internal Error"),
                                                       {QStringLiteral("Retry-After: 1")})});
    // The open offer still stands and can be answered.
    EXPECT_TRUE(answer().hasValue());
}

// A peer that keeps sending refused re-INVITEs fills the kept responses only up to their bound.
TEST_F(SipRemoteReinviteControllerTest, KeptResponsesStopAtTheirBoundWhereANewReinviteIsAskedToRetry) {
    const auto refused = [](qint64 cseq) {
        Request request = reinvite(cseq, QStringLiteral("z9hG4bKflood") + QString::number(cseq));
        request.body.clear();
        return request;
    };
    const qint64 bound = SipRemoteReinviteController::maxCachedResponses;
    for (qint64 cseq = 2; cseq < 2 + bound; ++cseq) ASSERT_TRUE(handle(refused(cseq)));
    takeSentText();
    EXPECT_EQ(controller().cachedResponseCount(), std::size_t(bound));
    const Request over = refused(2 + bound);
    EXPECT_TRUE(handle(over));
    EXPECT_EQ(takeSentText(), QStringList{responseText(over, 500, QStringLiteral("Server Internal Error"),
                                                       {QStringLiteral("Retry-After: 32")})});
    EXPECT_EQ(controller().cachedResponseCount(), std::size_t(bound));
    // The ACKs of kept responses are absorbed by their CSeq; one of no kept response is not.
    EXPECT_TRUE(handle(ack(2)));
    EXPECT_TRUE(handle(ack(1 + bound)));
    EXPECT_FALSE(handle(ack(3 + bound)));
    // Once they expire there is room again.
    scheduler_.advance(SipRemoteReinviteController::responseRetention);
    EXPECT_EQ(controller().cachedResponseCount(), 0u);
    EXPECT_FALSE(handle(ack(2)));
    EXPECT_TRUE(handle(refused(4 + bound)));
    EXPECT_EQ(controller().cachedResponseCount(), 1u);
}

// A flood past the bound is one warning, not one for each refused re-INVITE; the bound is
// reported again once it has freed a place and is reached anew.
TEST_F(SipRemoteReinviteControllerTest, TheBoundOnKeptResponsesIsReportedOnceEachTimeItIsReached) {
    const auto refused = [](qint64 cseq) {
        Request request = reinvite(cseq, QStringLiteral("z9hG4bKflood") + QString::number(cseq));
        request.body.clear();
        return request;
    };
    const qint64 bound = SipRemoteReinviteController::maxCachedResponses;
    qint64 cseq = 2;
    for (qint64 i = 0; i < bound; ++i) ASSERT_TRUE(handle(refused(cseq++)));
    EXPECT_TRUE(diagnostics_.empty());
    ASSERT_TRUE(handle(refused(cseq++)));
    ASSERT_TRUE(handle(refused(cseq++)));
    const QString full = QStringLiteral(
        "Responses kept for the peer's re-INVITEs reached their bound of 256: new re-INVITEs are refused 500 "
        "until older ones are forgotten.");
    ASSERT_EQ(diagnostics_.size(), 1u);
    EXPECT_EQ(diagnostics_[0].severity, CallingDiagnosticSeverity::warning);
    EXPECT_EQ(diagnostics_[0].message, full);
    scheduler_.advance(SipRemoteReinviteController::responseRetention);
    for (qint64 i = 0; i <= bound; ++i) ASSERT_TRUE(handle(refused(cseq++)));
    ASSERT_EQ(diagnostics_.size(), 2u);
    EXPECT_EQ(diagnostics_[1].message, full);
}

TEST_F(SipRemoteReinviteControllerTest, RetransmissionsGetTheTryingThenTheAnswerThenTheCachedAnswer) {
    openOffer();
    EXPECT_TRUE(handle(reinvite()));
    EXPECT_EQ(takeSentText(), QStringList{responseText(reinvite(), 100, QStringLiteral("Trying"))});

    auto answered = answer();
    EXPECT_TRUE(answered.hasValue());
    EXPECT_EQ(takeSentText(), QStringList{okWithAnswer(reinvite())});
    EXPECT_TRUE(handle(reinvite()));
    EXPECT_EQ(takeSentText(), QStringList{okWithAnswer(reinvite())});
    EXPECT_EQ(controller().cachedResponseCount(), 0u);  // cached once acknowledged

    EXPECT_TRUE(handle(ack()));
    EXPECT_EQ(events_, (QStringList{"target sip:bob@192.0.2.2:5070;transport=ws", "applied 2"}));
    EXPECT_FALSE(controller().hasOpenOffer());
    EXPECT_EQ(controller().cachedResponseCount(), 1u);
    EXPECT_TRUE(handle(reinvite()));
    EXPECT_EQ(takeSentText(), QStringList{okWithAnswer(reinvite())});
    EXPECT_TRUE(handle(ack()));  // a repeated ACK is absorbed
    EXPECT_EQ(events_.size(), 2);
    EXPECT_FALSE(handle(ack(5)));  // an ACK that matches nothing
}

TEST_F(SipRemoteReinviteControllerTest, OnlyAContactOfExactlyOneUriBecomesTheRemoteTarget) {
    struct Case {
        const char *name;
        QList<SipHeader> contacts;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"none", {}},
             {"two",
              {SipHeader(QStringLiteral("Contact"), QStringLiteral("<sip:a@192.0.2.2>, <sip:b@192.0.2.3>"))}},
             {"unparsable", {SipHeader(QStringLiteral("Contact"), QStringLiteral("<sip:a@192.0.2.2"))}},
             {"wildcard", {SipHeader(QStringLiteral("Contact"), QStringLiteral("*"))}},
         }) {
        SCOPED_TRACE(c.name);
        controller_.reset();
        events_.clear();
        Request request = reinvite();
        request.extra = c.contacts;
        ASSERT_TRUE(handle(request));
        ASSERT_TRUE(answer().hasValue());
        EXPECT_TRUE(handle(ack()));
        EXPECT_EQ(events_, (QStringList{"offer 2 hold=1", "applied 2"}));
        transport_.takeSent();
    }
}

TEST_F(SipRemoteReinviteControllerTest, AnAnsweredOfferWithoutAckFailsAfter32SecondsWithTheAnswerApplied) {
    openOffer();
    scheduler_.advance(20s);
    ASSERT_TRUE(answer().hasValue());
    transport_.takeSent();
    scheduler_.advance(32s - 1us);
    EXPECT_TRUE(events_.isEmpty());
    scheduler_.advance(1us);
    EXPECT_EQ(events_, QStringList{"failed 2 Remote re-INVITE ACK timed out. answerApplied=1"});
    EXPECT_FALSE(controller().hasOpenOffer());
    EXPECT_TRUE(transport_.sent().empty());  // the answer timer was stopped by the answer
    // The 200 is kept: a late retransmission still gets it and the late ACK is absorbed.
    EXPECT_TRUE(handle(reinvite()));
    EXPECT_EQ(takeSentText(), QStringList{okWithAnswer(reinvite())});
    EXPECT_TRUE(handle(ack()));
    EXPECT_EQ(events_.size(), 1);
}

TEST_F(SipRemoteReinviteControllerTest, WithoutAnAnswerFor32SecondsThePeerGets500AndNoCallbackIsMade) {
    openOffer();
    scheduler_.advance(32s - 1us);
    EXPECT_TRUE(transport_.sent().empty());
    scheduler_.advance(1us);
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(reinvite(), 500, QStringLiteral("Server Internal Error"))});
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_EQ(outcomeText(answer()), "Bad state: No remote re-INVITE with CSeq 2 is pending.");
    EXPECT_TRUE(handle(reinvite()));  // replayed
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(reinvite(), 500, QStringLiteral("Server Internal Error"))});
}

TEST_F(SipRemoteReinviteControllerTest, TheApplicationsRejectionIsSentCachedAndEndsTheOfferWithoutCallback) {
    openOffer();
    auto rejected = controller().reject(2, QStringLiteral("Not Acceptable Here"), 488);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(rejected.hasValue());
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(reinvite(), 488, QStringLiteral("Not Acceptable Here"))});
    EXPECT_FALSE(controller().hasOpenOffer());
    EXPECT_TRUE(handle(reinvite()));
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(reinvite(), 488, QStringLiteral("Not Acceptable Here"))});
    EXPECT_TRUE(handle(ack()));
    EXPECT_TRUE(events_.isEmpty());
    scheduler_.advance(40s);  // neither timer of the closed offer fires
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipRemoteReinviteControllerTest, AnswerAndRejectRefuseWhatTheyCannotDo) {
    struct Case {
        const char *name;
        std::function<async::Future<void>(SipRemoteReinviteController &)> call;
        const char *text;
    };
    const auto answerWith = [](qint64 cseq, SessionDescriptionType type) {
        return [cseq, type](SipRemoteReinviteController &c) {
            return c.answer(cseq, SessionDescription(type, answerSdp));
        };
    };
    openOffer();
    for (const Case &c : std::initializer_list<Case>{
             {"another CSeq", answerWith(3, SessionDescriptionType::answer),
              "Bad state: No remote re-INVITE with CSeq 3 is pending."},
             {"an offer for an answer", answerWith(2, SessionDescriptionType::offer),
              "Invalid argument(s) (localAnswer): A local SDP answer is required."},
             {"a 2xx rejection",
              [](SipRemoteReinviteController &c) { return c.reject(2, QStringLiteral("OK"), 200); },
              "RangeError (statusCode): Invalid value: Not in inclusive range 300..699: 200"},
             {"a 7xx rejection",
              [](SipRemoteReinviteController &c) { return c.reject(2, QStringLiteral("X"), 700); },
              "RangeError (statusCode): Invalid value: Not in inclusive range 300..699: 700"},
         }) {
        SCOPED_TRACE(c.name);
        auto outcome = c.call(controller());
        scheduler_.flushMicrotasks();
        EXPECT_EQ(outcomeText(outcome), c.text);
        EXPECT_TRUE(controller().hasOpenOffer());
    }
    ASSERT_TRUE(answer().hasValue());
    EXPECT_EQ(outcomeText(answer()), "Bad state: Remote re-INVITE with CSeq 2 is already answered.");
    EXPECT_EQ(outcomeText(controller().reject(2, QStringLiteral("Busy Here"), 486)),
              "Bad state: Remote re-INVITE with CSeq 2 is already answered.");
    controller().dispose().ignore();
    EXPECT_EQ(outcomeText(answer()), "Bad state: Remote re-INVITE controller is disposed.");
    transport_.takeSent();
}

TEST_F(SipRemoteReinviteControllerTest, AFailedSendOfTheAnswerLeavesTheOfferOpenUnansweredAndWithoutTimers) {
    openOffer();
    transport_.failSends(
        SipTransportException(QStringLiteral("Socket closed."), SipTransportFailureKind::send));
    EXPECT_EQ(outcomeText(answer()), "SipTransportException: Socket closed.");
    transport_.failSends(std::nullopt);
    EXPECT_TRUE(controller().hasOpenOffer());
    scheduler_.advance(40s);  // neither the answer timer nor an ACK timer runs
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_TRUE(answer().hasValue());
    EXPECT_EQ(takeSentText(), QStringList{okWithAnswer(reinvite())});
    EXPECT_TRUE(handle(ack()));
    EXPECT_EQ(events_, (QStringList{"target sip:bob@192.0.2.2:5070;transport=ws", "applied 2"}));
}

TEST_F(SipRemoteReinviteControllerTest, ACancelBeforeTheAnswerEndsTheOfferWith200And487) {
    openOffer();
    EXPECT_FALSE(handle(cancel(2, QStringLiteral("z9hG4bKotherbranch"))));
    EXPECT_FALSE(handle(cancel(3)));
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(handle(cancel()));
    EXPECT_EQ(events_, QStringList{"failed 2 Remote re-INVITE was canceled. answerApplied=0"});
    EXPECT_EQ(takeSentText(),
              (QStringList{responseText(cancel(), 200, QStringLiteral("OK")),
                           responseText(reinvite(), 487, QStringLiteral("Request Terminated"))}));
    EXPECT_FALSE(controller().hasOpenOffer());
    EXPECT_EQ(outcomeText(answer()), "Bad state: No remote re-INVITE with CSeq 2 is pending.");
    EXPECT_TRUE(handle(reinvite()));  // the 487 is replayed, the 200 to the CANCEL is not kept
    EXPECT_EQ(takeSentText(),
              QStringList{responseText(reinvite(), 487, QStringLiteral("Request Terminated"))});
    EXPECT_FALSE(handle(cancel()));
    EXPECT_TRUE(handle(ack()));
    scheduler_.advance(40s);
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(events_.size(), 1);
}

TEST_F(SipRemoteReinviteControllerTest, ACancelAfterTheAnswerIsAnswered200AndChangesNothingElse) {
    openOffer();
    ASSERT_TRUE(answer().hasValue());
    transport_.takeSent();
    EXPECT_TRUE(handle(cancel()));
    EXPECT_EQ(takeSentText(), QStringList{responseText(cancel(), 200, QStringLiteral("OK"))});
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(controller().hasOpenOffer());
    EXPECT_EQ(controller().cachedResponseCount(), 0u);
    EXPECT_TRUE(handle(ack()));
    EXPECT_EQ(events_, (QStringList{"target sip:bob@192.0.2.2:5070;transport=ws", "applied 2"}));
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipRemoteReinviteControllerTest, ACancelAfterTheAnswerStillLeavesTheAckTimeOutToEndTheOffer) {
    openOffer();
    scheduler_.advance(5s);
    ASSERT_TRUE(answer().hasValue());
    scheduler_.advance(10s);
    EXPECT_TRUE(handle(cancel()));
    transport_.takeSent();
    scheduler_.advance(22s - 1us);
    EXPECT_TRUE(events_.isEmpty());
    scheduler_.advance(1us);  // 32 s after the answer
    EXPECT_EQ(events_, QStringList{"failed 2 Remote re-INVITE ACK timed out. answerApplied=1"});
    EXPECT_TRUE(transport_.sent().empty());  // no 487, no 500
}

TEST_F(SipRemoteReinviteControllerTest, TakesOnlyInviteAckAndCancelOfItsDialog) {
    struct Case {
        const char *name;
        Request request;
    };
    const auto with = [](auto change) {
        Request request = reinvite();
        change(request);
        return request;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"another method", with([](Request &r) { r.method = QStringLiteral("BYE"); })},
             {"another Call-ID", with([](Request &r) { r.callId = QStringLiteral("call-2"); })},
             {"another From tag", with([](Request &r) { r.fromTag = QStringLiteral("stranger"); })},
             {"another To tag", with([](Request &r) { r.toTag = QStringLiteral("elsewhere"); })},
             {"a CSeq of another method", with([](Request &r) { r.cseqMethod = QStringLiteral("ACK"); })},
             {"no Via branch", with([](Request &r) { r.branch = QString(); })},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(handle(c.request));
    }
    const SipMessage brokenCSeq(
        SipRequestLine(QStringLiteral("INVITE"), QStringLiteral("sip:alice@192.0.2.10")),
        {SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS peer.invalid;branch=z9hG4bKx")),
         SipHeader(QStringLiteral("From"), QStringLiteral("<sip:bob@example.org>;tag=remote")),
         SipHeader(QStringLiteral("To"), QStringLiteral("<sip:alice@example.org>;tag=local")),
         SipHeader(QStringLiteral("Call-ID"), QStringLiteral("call-1")),
         SipHeader(QStringLiteral("CSeq"), QStringLiteral("two INVITE"))});
    EXPECT_FALSE(controller().handleRequest(brokenCSeq, false));
    const SipMessage response(SipStatusLine(200, QStringLiteral("OK")), reinvite().build().headers());
    EXPECT_FALSE(controller().handleRequest(response, false));
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(transport_.sent().empty());
    EXPECT_EQ(controller().lastRemoteCSeq(), std::nullopt);
}

TEST_F(SipRemoteReinviteControllerTest, DisposeClosesTheOfferWithoutCallbackAndForgetsTheResponses) {
    const Request refused = reinvite(1, QStringLiteral("z9hG4bKrefused"));
    EXPECT_TRUE(handle(refused, true));
    transport_.takeSent();
    openOffer();
    auto disposed = controller().dispose();
    auto again = controller().dispose();
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(disposed.hasValue());
    EXPECT_TRUE(again.hasValue());
    EXPECT_TRUE(controller().isDisposed());
    EXPECT_FALSE(controller().hasOpenOffer());
    EXPECT_EQ(controller().cachedResponseCount(), 0u);
    EXPECT_FALSE(handle(reinvite()));
    EXPECT_FALSE(handle(refused));
    scheduler_.advance(40s);
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipRemoteReinviteControllerTest, ACallbackMayDestroyTheController) {
    SipRemoteReinviteCallbacks callbacks;
    callbacks.onOfferFailed = [this](const SipRemoteReinviteOffer &, const QString &, bool) {
        controller_.reset();
    };
    callbacks.onRemoteOffer = [](const SipRemoteReinviteOffer &) {};
    controller_ = std::make_unique<SipRemoteReinviteController>(
        transport_, callingScheduler_,
        SipRemoteReinviteDialog{QStringLiteral("call-1"), QStringLiteral("local"), QStringLiteral("remote"),
                                QStringLiteral("sip:alice@192.0.2.10"), QStringLiteral("Vexo-Test/1.0")},
        std::move(callbacks));
    ASSERT_TRUE(controller_->handleRequest(reinvite().build(), false));
    EXPECT_TRUE(controller_->handleRequest(cancel().build(), false));
    EXPECT_EQ(controller_, nullptr);
    scheduler_.runUntilIdle();
}

}  // namespace
}  // namespace vexo
