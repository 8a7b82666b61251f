#include "vexo_calling/sip_engine/controllers/call_runtime_controller.h"

#include <gtest/gtest.h>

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
using Signal = CallSignalingState;

const QString contactUri = QStringLiteral("sip:m9x2@k3j2m9q1.invalid;transport=ws");
const QString offerSdp = QStringLiteral(
    "v=0\r\no=- 7 7 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n");
const QString answerSdp = QStringLiteral(
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 9 RTP/AVP 0\r\na=sendrecv\r\n");
const QString holdOfferSdp = QStringLiteral(
    "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 9 RTP/AVP 0\r\na=sendonly\r\n");
const QString portZeroAnswerSdp = QStringLiteral(
    "v=0\r\no=- 7 8 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
    "m=audio 0 RTP/AVP 0\r\na=recvonly\r\n");
const QString recvonlyAnswerSdp = QStringLiteral(
    "v=0\r\no=- 7 8 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=recvonly\r\n");

QString methodOf(const SipMessage &message) {
    return message.requestLine() ? message.requestLine()->method() : QString();
}
QString statusOf(const SipMessage &message) {
    return message.statusLine() ? QString::number(message.statusLine()->statusCode()) + u' ' +
                                      message.statusLine()->reasonPhrase()
                                : methodOf(message);
}
QString toTagOf(const SipMessage &message) {
    return message.to().tag().value_or(QString());
}

// A request of the caller as the proxy relays it.
struct Request {
    QString method = QStringLiteral("INVITE");
    qint64 cseq = 101;
    QString branch = QStringLiteral("z9hG4bKproxy1");
    QString from = QStringLiteral("\"Bob\" <sip:bob@example.org>;tag=caller7");
    QString to = QStringLiteral("<sip:alice@example.org>");
    QString callId = QStringLiteral("6c1f0e2d@10.0.0.9");
    std::optional<QString> contentType = QStringLiteral("application/sdp");
    QByteArray body = offerSdp.toUtf8();
    QList<SipHeader> extra = {};
    bool via = true;

    SipMessage build() const {
        QList<SipHeader> headers;
        if (via) {
            headers << SipHeader(QStringLiteral("Via"),
                                 QStringLiteral("SIP/2.0/WSS 10.0.0.1;branch=") + branch)
                    << SipHeader(QStringLiteral("Via"),
                                 QStringLiteral("SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bKc1"));
        }
        headers << SipHeader(QStringLiteral("Max-Forwards"), QStringLiteral("69"))
                << SipHeader(QStringLiteral("From"), from) << SipHeader(QStringLiteral("To"), to)
                << SipHeader(QStringLiteral("Call-ID"), callId)
                << SipHeader(QStringLiteral("CSeq"), QString::number(cseq) + u' ' + method)
                << SipHeader(QStringLiteral("Contact"), QStringLiteral("<sip:bob@10.0.0.9:5060>"));
        headers += extra;
        if (contentType && !body.isEmpty())
            headers << SipHeader(QStringLiteral("Content-Type"), *contentType);
        return SipMessage(SipRequestLine(method, contactUri), headers, body);
    }
};

Request invite(const QString &callId = QStringLiteral("6c1f0e2d@10.0.0.9"),
               const QString &branch = QStringLiteral("z9hG4bKproxy1")) {
    Request request;
    request.callId = callId;
    request.branch = branch;
    return request;
}

class SipCallRuntimeControllerTest : public ::testing::Test {
public:
    SipCallRuntimeControllerTest() {
        transport_.connect(QStringLiteral("ws://sip.example.org"), false, 5s, {}, {}).ignore();
        scheduler_.flushMicrotasks();
        makeController();
    }
    ~SipCallRuntimeControllerTest() override {
        if (controller_) {
            transport_.failSends(std::nullopt);
            controller_->dispose().ignore();
            scheduler_.runUntilIdle();
            controller_.reset();
            scheduler_.runUntilIdle();
        }
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    void makeController() {
        controller_ = std::make_unique<SipCallRuntimeController>(SipCallRuntimeController::Arguments{
            .transport = transport_,
            .identity = SipRegistrationIdentity({.registrarUri = "sip:example.org",
                                                 .addressOfRecord = "sip:alice@example.org",
                                                 .contactUri = contactUri,
                                                 .sentBy = "k3j2m9q1.invalid",
                                                 .callId = "registration-call-id",
                                                 .fromTag = "registration-tag",
                                                 .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"}),
            .authorizationStrategy = authorization_,
            .viaTransport = "WS",
            .userAgent = "Vexo/1.0",
            .isRegistered = [this] { return registered_; },
            .onCallEvent = [this](const CallSignalingEvent &event) { events_.push_back(event); },
            .random = random_,
            .scheduler = calling_,
            .admissionPolicy = policy_,
            .onDiagnostic =
                [this](const CallingDiagnostic &diagnostic) { diagnostics_.push_back(diagnostic); },
        });
    }

    void receive(const SipMessage &message) {
        transport_.receive(SipMessageEncoder().encode(message));
        scheduler_.advance(0s);
    }
    void receive(const Request &request) { receive(request.build()); }

    std::vector<SipMessage> takeSent() {
        std::vector<SipMessage> messages;
        for (const QByteArray &bytes : transport_.takeSent()) messages.push_back(testing::decodeSent(bytes));
        return messages;
    }
    QStringList takeSentLines() {
        QStringList lines;
        for (const SipMessage &message : takeSent()) lines << statusOf(message);
        return lines;
    }
    QStringList stateNames() const {
        QStringList names;
        for (const CallSignalingEvent &event : events_) names << wireName(event.state);
        return names;
    }

    // ---- outgoing calls

    async::Future<void> start(const QString &id = QStringLiteral("call-1"), const QString &target = "100") {
        auto started = controller_->startOutgoingCall(
            CallId(id), CallTarget(target), SessionDescription(SessionDescriptionType::offer, answerSdp),
            OutgoingCallOptions());
        scheduler_.advance(0s);
        return started;
    }
    SipMessage lastInvite(const QString &callId) {
        for (auto it = outgoingInvites_.rbegin(); it != outgoingInvites_.rend(); ++it) {
            if (it->callId() == callId) return *it;
        }
        ADD_FAILURE() << "no INVITE for " << callId.toStdString();
        return SipMessage(SipStatusLine(500, "none"), {});
    }
    // Starts the call and keeps its INVITE.
    void place(const QString &id = QStringLiteral("call-1")) {
        auto started = start(id);
        ASSERT_EQ(outcomeText(started), "<value>");
        for (const SipMessage &message : takeSent()) {
            if (methodOf(message) == u"INVITE") outgoingInvites_.push_back(message);
        }
    }
    // The peer's response to `request`, with its tag on the To.
    static SipMessage responseTo(const SipMessage &request, int status, const QString &reason,
                                 const QString &body = {}, const QString &toTag = QStringLiteral("b0b7a9")) {
        QList<SipHeader> headers = request.headersIn({u"via"});
        headers << SipHeader("From", *request.headerValue(u"From"));
        const QString to = *request.headerValue(u"To");
        headers << SipHeader("To", to.contains(";tag=") || status == 100 ? to : to + ";tag=" + toTag);
        headers << SipHeader("Call-ID", request.callId()) << SipHeader("CSeq", *request.headerValue(u"CSeq"));
        if (request.cseq().method() == u"INVITE" && status / 100 == 2)
            headers << SipHeader("Contact", "<sip:carol@10.0.0.2:5070>");
        if (!body.isEmpty()) headers << SipHeader("Content-Type", "application/sdp");
        return SipMessage(SipStatusLine(status, reason), headers, body.toUtf8());
    }
    void confirmOutgoing(const QString &id = QStringLiteral("call-1")) {
        place(id);
        receive(responseTo(lastInvite(id), 200, "OK", offerSdp));
        const QStringList sent = takeSentLines();
        ASSERT_EQ(sent, QStringList{"ACK"});
        ASSERT_EQ(events_.back().state, Signal::confirmed);
    }
    // A request of the callee inside an outgoing dialog.
    Request fromCallee(const QString &id, const QString &method, qint64 cseq) {
        const SipMessage ours = lastInvite(id);
        Request request;
        request.method = method;
        request.cseq = cseq;
        request.branch = QStringLiteral("z9hG4bKcallee") + QString::number(cseq);
        request.from = *ours.headerValue(u"To") + ";tag=b0b7a9";
        request.to = *ours.headerValue(u"From");
        request.callId = id;
        request.body = {};
        return request;
    }
    // The response the session or the controller sent to the last request of `method` it got.
    SipMessage lastSentRequest(const std::vector<SipMessage> &sent, const QString &method) {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (methodOf(*it) == method) return *it;
        }
        ADD_FAILURE() << "no " << method.toStdString() << " was sent";
        return SipMessage(SipStatusLine(500, "none"), {});
    }

    // ---- incoming calls

    // The caller's INVITE is admitted and rings; the new call's id.
    CallId ring(const Request &request = invite()) {
        const std::size_t before = events_.size();
        receive(request);
        std::vector<SipMessage> sent = takeSent();
        EXPECT_EQ(sent.size(), 2u);
        if (events_.size() <= before || events_[before].state != Signal::incoming) {
            ADD_FAILURE() << "not admitted";
            return CallId("none");
        }
        return events_[before].callId;
    }
    // Rings, answers and takes the caller's ACK; the local tag of the dialog.
    QString confirmIncoming(const CallId &id, const Request &request = invite()) {
        auto answered = controller_->answerIncomingCall(
            id, SessionDescription(SessionDescriptionType::answer, answerSdp));
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(answered), "<value>");
        std::vector<SipMessage> sent = takeSent();
        EXPECT_EQ(sent.size(), 1u);
        const QString tag = sent.empty() ? QString() : toTagOf(sent.front());
        Request ack = request;
        ack.method = "ACK";
        ack.branch = "z9hG4bKack" + request.branch;
        ack.to = request.to + ";tag=" + tag;
        ack.body = {};
        receive(ack);
        EXPECT_EQ(events_.back().state, Signal::confirmed);
        return tag;
    }
    Request fromCaller(const Request &initial, const QString &localTag, const QString &method, qint64 cseq) {
        Request request = initial;
        request.method = method;
        request.cseq = cseq;
        request.branch = "z9hG4bKcaller" + QString::number(cseq);
        request.to = initial.to + ";tag=" + localTag;
        request.body = {};
        return request;
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler calling_{scheduler_};
    FakeSipTransport transport_{calling_};
    testing::ScriptedCallAuthorization authorization_;
    QRandomGenerator random_{11};
    bool registered_ = true;
    IncomingCallAdmissionPolicy policy_{true, IncomingCallRejectionReason::busy, 8, false};
    std::vector<CallSignalingEvent> events_;
    std::vector<CallingDiagnostic> diagnostics_;
    std::vector<SipMessage> outgoingInvites_;
    std::unique_ptr<SipCallRuntimeController> controller_;
};

// ---- events

TEST_F(SipCallRuntimeControllerTest, EventsOfAllCallsShareOneSequenceThatStartsAtOne) {
    place("call-1");
    ring();
    receive(responseTo(lastInvite("call-1"), 180, "Ringing"));
    std::vector<qint64> sequences;
    for (const auto &event : events_) sequences.push_back(event.sequence);
    EXPECT_EQ(sequences, (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(stateNames(), (QStringList{"inviting", "incoming", "ringing", "ringing"}));
}

TEST_F(SipCallRuntimeControllerTest, AnOutgoingCallReportsItsResponsesAndItsDialogOnceConfirmed) {
    place("call-1");
    receive(responseTo(lastInvite("call-1"), 100, "Trying"));
    receive(responseTo(lastInvite("call-1"), 180, "Ringing"));
    receive(responseTo(lastInvite("call-1"), 200, "OK", offerSdp));
    EXPECT_EQ(stateNames(), (QStringList{"inviting", "trying", "ringing", "confirmed"}));
    const CallSignalingEvent &confirmed = events_.back();
    EXPECT_EQ(confirmed.statusCode, 200);
    ASSERT_TRUE(confirmed.remoteDescription);
    EXPECT_EQ(confirmed.remoteDescription->sdp(), offerSdp);
    ASSERT_TRUE(confirmed.signalingMetadata && confirmed.signalingMetadata->dialog());
    EXPECT_EQ(confirmed.signalingMetadata->dialog()->callId(), "call-1");
    EXPECT_EQ(confirmed.signalingMetadata->dialog()->remoteTag(), "b0b7a9");
    EXPECT_EQ(confirmed.signalingMetadata->dialog()->localTag()->size(), 20);
    EXPECT_FALSE(events_[1].signalingMetadata);  // no headers were given with the call
    EXPECT_FALSE(confirmed.remoteTarget);
}

TEST_F(SipCallRuntimeControllerTest, ARejectedOutgoingCallFailsWithItsConvertedFailureAndGoesAtOnce) {
    place("call-1");
    receive(responseTo(lastInvite("call-1"), 486, "Busy Here"));
    ASSERT_EQ(events_.back().state, Signal::failed);
    ASSERT_TRUE(events_.back().failure);
    const CallingFailure &failure = *events_.back().failure;
    EXPECT_EQ(failure.code(), "call.rejected");
    EXPECT_EQ(failure.kind(), CallingFailureKind::rejected);
    EXPECT_FALSE(failure.recoverable());
    EXPECT_EQ(failure.details().value("statusCode"), "486");
    scheduler_.advance(0s);
    EXPECT_FALSE(controller_->hasOutgoingCall(CallId("call-1")));
    EXPECT_EQ(takeSentLines(), QStringList{"ACK"});
}

// ---- starting outgoing calls

TEST_F(SipCallRuntimeControllerTest, TargetsBecomeSipUris) {
    struct Row {
        QString target;
        QString requestUri;  // empty: refused
        QString failure;
    };
    const std::vector<Row> rows = {
        {"100", "sip:100@example.org", {}},
        {" bob@pbx.example.org ", "sip:bob@pbx.example.org", {}},
        {"SIPS:Bob@pbx.example.org", "SIPS:Bob@pbx.example.org", {}},
        {"sip:carol@example.org", "sip:carol@example.org", {}},
        {"bo b", {}, "(target): SIP target is invalid."},
        {"sip:bo b@example.org", {}, "A valid SIP URI is required."},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.target.toStdString());
        const QString id = QStringLiteral("call-%1").arg(++n);
        auto started = start(id, row.target);
        if (row.requestUri.isEmpty()) {
            EXPECT_TRUE(outcomeText(started).contains(row.failure)) << outcomeText(started).toStdString();
            EXPECT_FALSE(controller_->hasOutgoingCall(CallId(id)));
            EXPECT_TRUE(takeSent().empty());
            continue;
        }
        ASSERT_EQ(outcomeText(started), "<value>");
        const std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().requestLine()->requestUri(), row.requestUri);
    }
}

TEST_F(SipCallRuntimeControllerTest, ABareTargetIsEscapedIntoTheUserPartAndAFullOneIsKept) {
    const std::vector<std::pair<QString, QString>> rows = {
        {"user_spy#op_7", "sip:user_spy%23op_7@example.org"},
        {"*12#", "sip:*12%23@example.org"},
        {"101", "sip:101@example.org"},
        {"+7(912)-a.b!~'&=$,;?/", "sip:+7(912)-a.b!~'&=$,;?/@example.org"},
        {"50%25<>\"", "sip:50%25%3C%3E%22@example.org"},
        {"100%", "sip:100%25@example.org"},
        {QStringLiteral("анна"), "sip:%D0%B0%D0%BD%D0%BD%D0%B0@example.org"},
        {"alice@host", "sip:alice@host"},
        {"sip:user_spy%2342@host", "sip:user_spy%2342@host"},
    };
    int n = 0;
    for (const auto &[target, requestUri] : rows) {
        SCOPED_TRACE(target.toStdString());
        auto started = start(QStringLiteral("escaped-%1").arg(++n), target);
        ASSERT_EQ(outcomeText(started), "<value>");
        const std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().requestLine()->requestUri(), requestUri);
    }
}

TEST_F(SipCallRuntimeControllerTest, StartingRefusesWithoutRegistrationAndForAKeptId) {
    registered_ = false;
    auto refused = start("call-1");
    ASSERT_TRUE(refused.hasError());
    try {
        std::rethrow_exception(refused.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.registration_required");
        EXPECT_EQ(e.failure().kind(), CallingFailureKind::registration);
        EXPECT_EQ(e.failure().message(), "A confirmed SIP registration is required to make a call.");
        EXPECT_TRUE(e.failure().recoverable());
    }
    registered_ = true;
    place("call-1");
    auto duplicate = start("call-1");
    EXPECT_EQ(outcomeText(duplicate),
              "CallingFailure(call.duplicate_id, Call call-1 already exists in the SIP runtime.)");
}

TEST_F(SipCallRuntimeControllerTest, AStartThatFailsRemovesTheCallBeforeItIsRaised) {
    transport_.dropConnection();
    scheduler_.advance(0s);
    auto started = start("call-1");
    scheduler_.advance(0s);
    EXPECT_TRUE(outcomeText(started).contains("SIP transport is not connected."))
        << outcomeText(started).toStdString();
    EXPECT_FALSE(controller_->hasOutgoingCall(CallId("call-1")));
}

// ---- requests no session claims

TEST_F(SipCallRuntimeControllerTest, AnUnknownByeIsAnswered481WithItsToAndOneWithoutViaGetsNothing) {
    Request bye = invite("nobody@10.0.0.9");
    bye.method = "BYE";
    bye.to = "<sip:alice@example.org>;tag=zz1";
    bye.body = {};
    receive(bye);
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent[0]), "481 Call/Transaction Does Not Exist");
    EXPECT_EQ(*sent[0].headerValue(u"To"), bye.to);
    EXPECT_EQ(sent[0].headersNamed(u"via").size(), 2);
    EXPECT_EQ(*sent[0].headerValue(u"User-Agent"), "Vexo/1.0");
    bye.via = false;
    receive(bye);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(events_.empty());
}

TEST_F(SipCallRuntimeControllerTest, UnknownNotifiesAreAnsweredByTheirEventPackage) {
    struct Row {
        std::optional<QString> event;
        std::optional<QString> subscriptionState;
        QString toTag;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"Message-Summary;id=1", "active", {}, "200 OK"},
        {"message-summary", "  ", {}, "400 Bad Request"},
        {"refer", "active;expires=60", {}, "481 Subscription Does Not Exist"},
        {"refer", std::nullopt, {}, "400 Bad Request"},
        {"presence", "active", {}, "489 Bad Event"},
        {std::nullopt, "active", {}, "400 Bad Request"},
        {"message-summary", "active", "their1", "200 OK"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event.value_or("<none>").toStdString());
        Request notify = invite("notify@10.0.0.9");
        notify.method = "NOTIFY";
        notify.body = {};
        if (!row.toTag.isEmpty()) notify.to += ";tag=" + row.toTag;
        if (row.event) notify.extra << SipHeader("Event", *row.event);
        if (row.subscriptionState) notify.extra << SipHeader("Subscription-State", *row.subscriptionState);
        receive(notify);
        std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(statusOf(sent[0]), row.expected);
        if (row.toTag.isEmpty()) {
            EXPECT_EQ(toTagOf(sent[0]).size(), 20);
        } else {
            EXPECT_EQ(*sent[0].headerValue(u"To"), notify.to);
        }
    }
}

// ---- new INVITEs

// A peer that sends INVITE after INVITE and cancels each at once leaves a call per INVITE for the
// retire window: past the bound new ones are refused without an event and without being kept.
TEST_F(SipCallRuntimeControllerTest, IncomingCallsStopAtTheirBoundWhereANewInviteIsRefused503) {
    for (std::size_t n = 0; n < SipCallRuntimeController::maxIncomingCalls; ++n) {
        Request request = invite(QStringLiteral("flood-%1").arg(n), QStringLiteral("z9hG4bKflood%1").arg(n));
        receive(request);
        Request cancel = request;
        cancel.method = "CANCEL";
        cancel.body = {};
        receive(cancel);
    }
    takeSent();
    ASSERT_EQ(std::size_t(controller_->callCount()), SipCallRuntimeController::maxIncomingCalls);
    events_.clear();
    receive(invite(QStringLiteral("one-more"), QStringLiteral("z9hG4bKmore")));
    const std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent[0]), "503 Service Unavailable");
    EXPECT_EQ(sent[0].headerValue(u"Retry-After"), "32");
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(std::size_t(controller_->callCount()), SipCallRuntimeController::maxIncomingCalls);
    // Once the cancelled calls have gone, INVITEs are taken again.
    scheduler_.advance(SipCallRuntimeController::retireDelay);
    ring(invite(QStringLiteral("later"), QStringLiteral("z9hG4bKlater")));
}

// A flood past a bound is one warning, not one for each refused INVITE; the bound is reported
// again once it has freed a place and is reached anew.
TEST_F(SipCallRuntimeControllerTest, EachBoundOnANewInviteIsReportedOnceEachTimeItIsReached) {
    int n = 0;
    const auto fillCalls = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const int k = ++n;
            Request request =
                invite(QStringLiteral("flood-%1").arg(k), QStringLiteral("z9hG4bKflood%1").arg(k));
            receive(request);
            Request cancel = request;
            cancel.method = "CANCEL";
            cancel.body = {};
            receive(cancel);
        }
        takeSent();
    };
    const auto refused = [&] {
        const int k = ++n;
        receive(invite(QStringLiteral("over-%1").arg(k), QStringLiteral("z9hG4bKover%1").arg(k)));
        const std::vector<SipMessage> sent = takeSent();
        return sent.size() == 1 && statusOf(sent[0]) == "503 Service Unavailable";
    };
    const QString callsFull = QStringLiteral(
        "Incoming calls reached their bound of 64: new INVITEs are refused 503 until older calls are "
        "forgotten.");
    fillCalls(SipCallRuntimeController::maxIncomingCalls);
    EXPECT_TRUE(diagnostics_.empty());
    ASSERT_TRUE(refused());
    ASSERT_TRUE(refused());
    ASSERT_EQ(diagnostics_.size(), 1u);
    EXPECT_EQ(diagnostics_[0].severity, CallingDiagnosticSeverity::warning);
    EXPECT_EQ(diagnostics_[0].category, CallingDiagnosticCategory::sip);
    EXPECT_EQ(diagnostics_[0].message, callsFull);
    EXPECT_EQ(diagnostics_[0].occurredAt, scheduler_.now());

    scheduler_.advance(SipCallRuntimeController::retireDelay);
    ring(invite(QStringLiteral("later"), QStringLiteral("z9hG4bKlater")));
    fillCalls(SipCallRuntimeController::maxIncomingCalls - 1);
    ASSERT_TRUE(refused());
    ASSERT_EQ(diagnostics_.size(), 2u);
    EXPECT_EQ(diagnostics_[1].message, callsFull);
}

TEST_F(SipCallRuntimeControllerTest, TheBoundOnRejectedInvitesIsReportedOnce) {
    for (std::size_t i = 0; i < SipCallRuntimeController::maxRejectedInvites; ++i) {
        Request request =
            invite(QStringLiteral("typeless-%1").arg(i), QStringLiteral("z9hG4bKtypeless%1").arg(i));
        request.contentType = std::nullopt;
        receive(request);
    }
    takeSent();
    EXPECT_TRUE(diagnostics_.empty());
    for (int i = 0; i < 2; ++i) {
        receive(invite(QStringLiteral("over-%1").arg(i), QStringLiteral("z9hG4bKover%1").arg(i)));
        const std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(statusOf(sent[0]), "503 Service Unavailable");
    }
    ASSERT_EQ(diagnostics_.size(), 1u);
    EXPECT_EQ(diagnostics_[0].message,
              "Rejected INVITEs kept for their retransmissions reached their bound of 256: new INVITEs are "
              "refused 503 until older ones are forgotten.");
}

// Over a reliable transport the ACK of a rejection ends its transaction: a peer that ACKs every
// rejection never meets the bound on the rejections kept; one that does not, does.
TEST_F(SipCallRuntimeControllerTest, AnAckedRejectionIsForgottenAtItsAck) {
    const auto rejectAndAck = [&](std::size_t i, bool ackIt, const QString &ackTag = {}) {
        Request request =
            invite(QStringLiteral("typeless-%1").arg(i), QStringLiteral("z9hG4bKtypeless%1").arg(i));
        request.contentType = std::nullopt;
        receive(request);
        const std::vector<SipMessage> sent = takeSent();
        if (sent.size() != 2u) return QStringLiteral("%1 responses").arg(sent.size());
        if (ackIt) {
            Request ack = request;
            ack.method = "ACK";
            ack.to = request.to + ";tag=" + (ackTag.isEmpty() ? toTagOf(sent[1]) : ackTag);
            ack.body = {};
            receive(ack);
            if (!transport_.sent().empty()) return QStringLiteral("the ACK was answered");
        }
        return statusOf(sent[1]);
    };
    for (std::size_t i = 0; i < 2 * SipCallRuntimeController::maxRejectedInvites; ++i) {
        ASSERT_EQ(rejectAndAck(i, true), "415 Unsupported Media Type") << i;
    }
    EXPECT_TRUE(diagnostics_.empty());

    // An ACK of another response's tag is not this rejection's: it is kept for its retransmissions.
    ASSERT_EQ(rejectAndAck(1000, true, "elsewhere"), "415 Unsupported Media Type");
    Request again = invite(QStringLiteral("typeless-1000"), QStringLiteral("z9hG4bKtypeless1000"));
    again.contentType = std::nullopt;
    receive(again);
    EXPECT_EQ(takeSentLines(), QStringList{"415 Unsupported Media Type"});
    for (std::size_t i = 1; i < SipCallRuntimeController::maxRejectedInvites; ++i)
        ASSERT_EQ(rejectAndAck(2000 + i, false), "415 Unsupported Media Type") << i;
    receive(invite(QStringLiteral("over"), QStringLiteral("z9hG4bKover")));
    EXPECT_EQ(takeSentLines(), QStringList{"503 Service Unavailable"});
}

TEST_F(SipCallRuntimeControllerTest, UnusableOffersAreRefusedWithoutAnEventAndReplayedTheSame) {
    struct Row {
        const char *name;
        std::optional<QString> contentType;
        QByteArray body;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"no Content-Type", std::nullopt, offerSdp.toUtf8(), "415 Unsupported Media Type"},
        {"another type", QStringLiteral("text/plain"), offerSdp.toUtf8(), "415 Unsupported Media Type"},
        {"empty body", QStringLiteral("application/sdp"), {}, "488 Not Acceptable Here"},
        {"blank body", QStringLiteral("application/sdp"), " \r\n", "488 Not Acceptable Here"},
        {"space before v=", QStringLiteral("application/sdp"), " v=0\r\n", "488 Not Acceptable Here"},
        {"no media section", QStringLiteral("application/sdp"),
         "v=0\r\no=- 7 7 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n",
         "488 Not Acceptable Here"},
        {"video only", QStringLiteral("application/sdp"),
         "v=0\r\no=- 7 7 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
         "m=video 5000 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\n",
         "488 Not Acceptable Here"},
        {"audio refused by port 0", QStringLiteral("application/sdp"),
         "v=0\r\no=- 7 7 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
         "m=audio 0 RTP/AVP 0\r\nm=video 5000 RTP/AVP 96\r\n",
         "488 Not Acceptable Here"},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Request request = invite(QStringLiteral("refused-%1").arg(++n));
        request.contentType = row.contentType;
        request.body = row.body;
        if (row.body.isEmpty() && row.contentType)
            request.extra << SipHeader("Content-Type", *row.contentType);
        receive(request);
        std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(statusOf(sent[0]), "100 Trying");
        EXPECT_EQ(toTagOf(sent[0]), "");
        EXPECT_EQ(statusOf(sent[1]), row.expected);
        const QString tag = toTagOf(sent[1]);
        EXPECT_EQ(tag.size(), 20);
        scheduler_.advance(31s);
        receive(request);
        std::vector<SipMessage> again = takeSent();
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(statusOf(again[0]), row.expected);
        EXPECT_EQ(toTagOf(again[0]), tag);
        scheduler_.advance(1s);
    }
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(controller_->callCount(), 0);
}

TEST_F(SipCallRuntimeControllerTest, AnInviteWithMalformedUtf8GetsNoResponseAtAll) {
    Request request = invite();
    request.body = QByteArray("v=0\r\n\xC3\x28\r\n");
    receive(request);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(events_.empty());
}

TEST_F(SipCallRuntimeControllerTest, WithoutRegistrationAnInviteIsRejected480OnceWithinItsMemory) {
    registered_ = false;
    receive(invite());
    std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(statusOf(sent[0]), "100 Trying");
    EXPECT_EQ(statusOf(sent[1]), "480 Temporarily Unavailable");
    const QString tag = toTagOf(sent[1]);
    ASSERT_EQ(events_.size(), 1u);
    const CallSignalingEvent &rejected = events_[0];
    EXPECT_EQ(rejected.state, Signal::rejected);
    EXPECT_EQ(rejected.statusCode, 480);
    EXPECT_EQ(rejected.reason, "Temporarily Unavailable");
    EXPECT_EQ(rejected.endReason, CallEndReason::unavailable);
    ASSERT_TRUE(rejected.remoteTarget);
    EXPECT_EQ(rejected.remoteTarget->address(), "sip:bob@example.org");
    EXPECT_EQ(rejected.remoteTarget->displayName(), "Bob");
    ASSERT_TRUE(rejected.signalingMetadata && rejected.signalingMetadata->dialog());
    EXPECT_EQ(rejected.signalingMetadata->dialog()->localTag(), tag);
    EXPECT_EQ(rejected.signalingMetadata->dialog()->remoteTag(), "caller7");
    EXPECT_TRUE(rejected.callId.value().startsWith("incoming-"));

    scheduler_.advance(31s);
    receive(invite());
    sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(statusOf(sent[0]), "480 Temporarily Unavailable");
    EXPECT_EQ(toTagOf(sent[0]), tag);
    EXPECT_EQ(events_.size(), 1u);

    scheduler_.advance(1s);
    receive(invite());
    sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(toTagOf(sent[1]), tag);
    EXPECT_EQ(events_.size(), 2u);
    EXPECT_NE(events_[1].callId, events_[0].callId);

    // A rejection whose sending fails is neither remembered nor told.
    transport_.failSends(SipTransportException("gone", SipTransportFailureKind::send));
    receive(invite("other@10.0.0.9"));
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(SipCallRuntimeControllerTest, AdmissionFollowsThePolicy) {
    struct Row {
        const char *name;
        IncomingCallAdmissionPolicy policy;
        bool liveOutgoing;
        bool liveIncoming;
        QString expected;  // empty: admitted
        std::optional<CallEndReason> endReason;
    };
    using Reason = IncomingCallRejectionReason;
    const std::vector<Row> rows = {
        {"enabled", {true, Reason::busy, 1, false}, false, false, {}, {}},
        {"at the maximum", {true, Reason::busy, 1, false}, false, true, "486 Busy Here", CallEndReason::busy},
        {"under the maximum", {true, Reason::busy, 2, false}, false, true, {}, {}},
        {"any live call refused",
         {true, Reason::busy, 4, true},
         true,
         false,
         "486 Busy Here",
         CallEndReason::busy},
        {"live outgoing allowed", {true, Reason::busy, 4, false}, true, false, {}, {}},
        {"disabled busy",
         {false, Reason::busy, 4, false},
         false,
         false,
         "486 Busy Here",
         CallEndReason::busy},
        {"disabled unavailable",
         {false, Reason::temporarilyUnavailable, 4, false},
         false,
         false,
         "480 Temporarily Unavailable",
         CallEndReason::unavailable},
        {"disabled declined",
         {false, Reason::declined, 4, false},
         false,
         false,
         "603 Decline",
         CallEndReason::rejected},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        controller_->dispose().ignore();
        scheduler_.runUntilIdle();
        events_.clear();
        outgoingInvites_.clear();
        transport_.takeSent();
        policy_ = row.policy;
        makeController();
        if (row.liveOutgoing) place("call-1");
        if (row.liveIncoming) ring(invite("first@10.0.0.9"));
        events_.clear();
        receive(invite("second@10.0.0.9"));
        std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 2u);
        if (row.expected.isEmpty()) {
            EXPECT_EQ(statusOf(sent[1]), "180 Ringing");
            ASSERT_FALSE(events_.empty());
            EXPECT_EQ(events_[0].state, Signal::incoming);
            continue;
        }
        EXPECT_EQ(statusOf(sent[1]), row.expected);
        ASSERT_EQ(events_.size(), 1u);
        EXPECT_EQ(events_[0].state, Signal::rejected);
        EXPECT_EQ(events_[0].endReason, row.endReason);
    }
}

TEST_F(SipCallRuntimeControllerTest, AnEndedCallThatIsStillKeptDoesNotCountAsLive) {
    policy_ = {true, IncomingCallRejectionReason::busy, 1, false};
    makeController();
    const CallId first = ring(invite("first@10.0.0.9"));
    receive(invite("second@10.0.0.9", "z9hG4bKsecond"));
    EXPECT_EQ(takeSentLines(), (QStringList{"100 Trying", "486 Busy Here"}));
    auto rejected = controller_->rejectIncomingCall(first, CallRejectReason::declined);
    scheduler_.advance(0s);
    ASSERT_EQ(outcomeText(rejected), "<value>");
    takeSent();
    EXPECT_TRUE(controller_->hasIncomingCall(first));
    events_.clear();
    receive(invite("third@10.0.0.9", "z9hG4bKthird"));
    EXPECT_EQ(takeSentLines(), (QStringList{"100 Trying", "180 Ringing"}));
    EXPECT_EQ(events_.front().state, Signal::incoming);
}

TEST_F(SipCallRuntimeControllerTest, AnAdmittedInviteIsAnnouncedBeforeItsSessionRings) {
    receive(invite());
    EXPECT_EQ(takeSentLines(), (QStringList{"100 Trying", "180 Ringing"}));
    ASSERT_EQ(stateNames(), (QStringList{"incoming", "ringing"}));
    const CallSignalingEvent &incoming = events_[0];
    EXPECT_TRUE(incoming.callId.value().startsWith("incoming-"));
    EXPECT_EQ(incoming.callId.value().size(), 33);
    ASSERT_TRUE(incoming.remoteDescription);
    EXPECT_EQ(incoming.remoteDescription->sdp(), offerSdp);
    EXPECT_EQ(incoming.remoteDescription->type(), SessionDescriptionType::offer);
    ASSERT_TRUE(incoming.signalingMetadata && incoming.signalingMetadata->dialog());
    EXPECT_EQ(incoming.signalingMetadata->dialog()->callId(), "6c1f0e2d@10.0.0.9");
    EXPECT_EQ(incoming.signalingMetadata->dialog()->remoteTag(), "caller7");
    EXPECT_EQ(incoming.signalingMetadata->headers().valueOf("x-none"), std::nullopt);
    EXPECT_FALSE(incoming.signalingMetadata->headers().values().empty());
    EXPECT_EQ(incoming.remoteTarget->address(), "sip:bob@example.org");
    EXPECT_FALSE(incoming.statusCode);
    const CallSignalingEvent &ringing = events_[1];
    EXPECT_EQ(ringing.callId, incoming.callId);
    ASSERT_TRUE(ringing.remoteDescription);
    EXPECT_EQ(ringing.remoteTarget->address(), "sip:bob@example.org");
    EXPECT_EQ(ringing.signalingMetadata, incoming.signalingMetadata);
}

TEST_F(SipCallRuntimeControllerTest, AnotherInviteOfAKnownCallIdIsDroppedAndARetransmissionReplayed) {
    ring();
    receive(invite("6c1f0e2d@10.0.0.9", "z9hG4bKproxy2"));
    EXPECT_TRUE(takeSent().empty());
    receive(invite());
    EXPECT_EQ(takeSentLines(), QStringList{"180 Ringing"});
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(SipCallRuntimeControllerTest, AnAnswerAndARejectionReachTheIncomingSession) {
    const CallId first = ring(invite("first@10.0.0.9"));
    confirmIncoming(first, invite("first@10.0.0.9"));
    EXPECT_EQ(stateNames().mid(2), (QStringList{"answering", "answering", "confirmed"}));
    EXPECT_FALSE(events_[2].remoteDescription);  // only a ringing event carries the offer
    const CallId second = ring(invite("second@10.0.0.9", "z9hG4bKsecond"));
    auto rejected = controller_->rejectIncomingCall(second, CallRejectReason::notAcceptable);
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(rejected), "<value>");
    EXPECT_EQ(takeSentLines(), QStringList{"488 Not Acceptable Here"});
    EXPECT_EQ(events_.back().state, Signal::terminated);
}

// ---- transport loss and undecodable frames

TEST_F(SipCallRuntimeControllerTest, LosingTheTransportReachesEverySessionOutgoingFirst) {
    place("call-1");
    ring();
    events_.clear();
    transport_.dropConnection();
    scheduler_.advance(0s);
    // The outgoing call fails when its transaction reports, a moment after the incoming one.
    ASSERT_EQ(stateNames(), (QStringList{"failed", "failed"}));
    const CallSignalingEvent &outgoing = events_[0].callId == CallId("call-1") ? events_[0] : events_[1];
    const CallSignalingEvent &incoming = events_[0].callId == CallId("call-1") ? events_[1] : events_[0];
    EXPECT_EQ(outgoing.callId, CallId("call-1"));
    EXPECT_EQ(outgoing.failure->kind(), CallingFailureKind::transport);
    EXPECT_TRUE(outgoing.failure->recoverable());
    EXPECT_EQ(incoming.failure->code(), "call.incoming_transport");
    EXPECT_TRUE(incoming.failure->details().isEmpty());
}

// Over WebSocket one frame is one message: a frame that cannot be decoded hides no other call's
// response, so it fails no call (it once failed every call in set-up).
TEST_F(SipCallRuntimeControllerTest, AnUndecodableFrameFailsNoCall) {
    place("call-1");
    place("call-2");
    ring();
    receive(responseTo(lastInvite("call-2"), 200, "OK", offerSdp));
    takeSent();
    events_.clear();
    for (const QByteArray &frame :
         {QByteArray("NOT SIP AT ALL\r\n\r\n"), QByteArray("SIP/2.0 180 Ringing\r\nBad Name: x\r\n\r\n"),
          QByteArray("sip/2.0 200 OK\r\nCall-ID: call-1\r\n\r\n")}) {
        transport_.receive(frame);
        scheduler_.advance(0s);
    }
    EXPECT_EQ(stateNames(), QStringList{});
    EXPECT_EQ(takeSentLines(), QStringList{});
    // The next frames are read: the calls in set-up go on.
    receive(responseTo(lastInvite("call-1"), 180, "Ringing"));
    receive(responseTo(lastInvite("call-2"), 200, "OK", offerSdp));
    EXPECT_EQ(takeSentLines(), QStringList{"ACK"});
    EXPECT_EQ(stateNames(), QStringList{"ringing"});
}

// Each WebSocket message is decoded alone: junk without a blank line is not the start of the far
// end's next request, so its BYE still ends the call (it was once read as a request "garbage").
TEST_F(SipCallRuntimeControllerTest, JunkBeforeTheFarEndsByeLeavesTheByeToEndTheCall) {
    for (const bool outgoing : {true, false}) {
        SCOPED_TRACE(outgoing ? "outgoing" : "incoming");
        Request bye;
        if (outgoing) {
            confirmOutgoing("call-out");
            bye = fromCallee("call-out", "BYE", 1);
        } else {
            const Request initial = invite("6c1f0e2d@10.0.0.7", "z9hG4bKproxy7");
            const QString tag = confirmIncoming(ring(initial), initial);
            bye = fromCaller(initial, tag, "BYE", 102);
        }
        takeSent();
        events_.clear();
        transport_.receive(QByteArrayLiteral("garbage without a blank line"));
        scheduler_.advance(50ms);
        EXPECT_TRUE(takeSent().empty());
        receive(bye);
        const std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(statusOf(sent[0]), "200 OK");
        EXPECT_EQ(*sent[0].headerValue(u"CSeq"), *bye.build().headerValue(u"CSeq"));
        EXPECT_EQ(stateNames(), QStringList{"terminated"});
        EXPECT_EQ(events_.back().endReason, CallEndReason::remoteHangup);
    }
}

// ---- commands

TEST_F(SipCallRuntimeControllerTest, CommandsFailWithTheirCodes) {
    confirmOutgoing("call-2");
    place("call-1");
    const CallId incoming = ring();
    // A hold of call 2 that waits for its authorization owns the dialog throughout the table.
    authorization_.holdAuthorize = true;
    auto running = controller_->setCallHeld(CallId("call-2"), true,
                                            SessionDescription(SessionDescriptionType::offer, holdOfferSdp),
                                            calling_.now().add(60s), 5, false);
    scheduler_.advance(0s);
    ASSERT_EQ(outcomeText(running), "<pending>");
    const CallId nobody("nobody");
    const SessionDescription answer(SessionDescriptionType::answer, answerSdp);
    const SessionDescription offer(SessionDescriptionType::offer, holdOfferSdp);
    struct Row {
        const char *name;
        std::function<async::Future<void>()> command;
        QString code;  // empty: no CallingException
        QString message;
        CallingFailureKind kind = CallingFailureKind::notFound;
        TextMap details = {};
    };
    const std::vector<Row> rows = {
        {"hangup", [&] { return controller_->hangupCall(nobody); }, "call.not_found",
         "Call nobody does not exist in the SIP runtime."},
        {"cancel of an incoming call", [&] { return controller_->cancelCall(incoming); }, "call.not_found",
         QStringLiteral("Call %1 does not exist in the SIP runtime.").arg(incoming.value())},
        {"answer of an outgoing call",
         [&] { return controller_->answerIncomingCall(CallId("call-1"), answer); }, "call.incoming_not_found",
         "Incoming call call-1 does not exist in the SIP runtime."},
        {"reject", [&] { return controller_->rejectIncomingCall(nobody, CallRejectReason::busy); },
         "call.incoming_not_found", "Incoming call nobody does not exist in the SIP runtime."},
        {"dtmf", [&] { return controller_->sendDtmf(nobody, "1"); }, "call.not_found",
         "Call nobody does not exist in the SIP runtime."},
        {"hold",
         [&] { return controller_->setCallHeld(nobody, true, offer, calling_.now().add(10s), 1, false); },
         "call.not_found", "Call nobody does not exist in the SIP runtime."},
        {"answer remote offer",
         [&] { return controller_->answerRemoteOffer(nobody, 2, answer); },
         {},
         "Bad state: Call nobody does not exist in the SIP runtime."},
        {"reject remote offer",
         [&] { return controller_->rejectRemoteOffer(nobody, 2, "Not Here", 488); },
         {},
         "Bad state: Call nobody does not exist in the SIP runtime."},
        {"transfer to itself",
         [&] { return controller_->attendedTransfer(CallId("call-1"), CallId("call-1")); },
         "call.transfer_same_dialog", "Attended transfer requires two different calls.",
         CallingFailureKind::invalidState},
        {"transfer of a missing call",
         [&] { return controller_->attendedTransfer(CallId("call-1"), nobody); },
         "call.transfer_dialog_not_found", "Both calls must exist for attended transfer.",
         CallingFailureKind::notFound,
         TextMap{{"primaryCallId", "call-1"}, {"consultationCallId", "nobody"}}},
        {"start unregistered",
         [&] {
             registered_ = false;
             auto refused = start("call-9");
             registered_ = true;
             return refused;
         },
         "call.registration_required", "A confirmed SIP registration is required to make a call.",
         CallingFailureKind::registration},
        {"start duplicate", [&] { return start("call-1"); }, "call.duplicate_id",
         "Call call-1 already exists in the SIP runtime.", CallingFailureKind::invalidState},
        {"hold while another runs",
         [&] {
             return controller_->setCallHeld(CallId("call-2"), false, offer, calling_.now().add(10s), 6,
                                             false);
         },
         "call.negotiation_in_progress", "Another hold operation still owns this dialog.",
         CallingFailureKind::invalidState},
        {"hold of an unanswered call",
         [&] {
             return controller_->setCallHeld(CallId("call-1"), true, offer, calling_.now().add(10s), 1,
                                             false);
         },
         {},
         "Bad state: Only a confirmed SIP dialog can be renegotiated."},
        {"answer of an unknown remote offer",
         [&] { return controller_->answerRemoteOffer(CallId("call-1"), 2, answer); },
         {},
         "Bad state: No remote re-INVITE is pending."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto result = row.command();
        scheduler_.advance(0s);
        ASSERT_TRUE(result.hasError());
        try {
            std::rethrow_exception(result.error().exception);
        } catch (const CallingException &e) {
            EXPECT_EQ(e.failure().code(), row.code);
            EXPECT_EQ(e.failure().message(), row.message);
            EXPECT_EQ(e.failure().kind(), row.kind);
            EXPECT_EQ(e.failure().details(), row.details);
            EXPECT_EQ(e.failure().recoverable(), row.kind == CallingFailureKind::registration);
        } catch (const StateError &e) {
            EXPECT_TRUE(row.code.isEmpty());
            EXPECT_EQ(e.toString(), row.message);
        }
    }
    EXPECT_TRUE(controller_->hasOutgoingCall(CallId("call-1")));
    controller_->cancelCallHeld(CallId("call-2"), 5);
    scheduler_.advance(0s);
    EXPECT_TRUE(running.hasError());
    running.ignore();
}

TEST_F(SipCallRuntimeControllerTest, TransferBetweenTwoIncomingCallsHasNoReferDialog) {
    const Request first = invite("first@10.0.0.9");
    const Request second = invite("second@10.0.0.9", "z9hG4bKsecond");
    const CallId a = ring(first);
    confirmIncoming(a, first);
    const CallId b = ring(second);
    auto unconfirmed = controller_->attendedTransfer(a, b);
    scheduler_.advance(0s);
    EXPECT_TRUE(outcomeText(unconfirmed).contains("Incoming SIP call is ringing"))
        << outcomeText(unconfirmed).toStdString();
    confirmIncoming(b, second);
    auto transfer = controller_->attendedTransfer(a, b);
    scheduler_.advance(0s);
    ASSERT_TRUE(transfer.hasError());
    try {
        std::rethrow_exception(transfer.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.transfer_refer_dialog_not_available");
        EXPECT_EQ(e.failure().message(), "Attended transfer requires at least one outgoing SIP dialog.");
        EXPECT_EQ(e.failure().kind(), CallingFailureKind::invalidState);
        EXPECT_EQ(e.failure().details(),
                  (TextMap{{"primaryCallId", a.value()}, {"consultationCallId", b.value()}}));
    }
}

TEST_F(SipCallRuntimeControllerTest, DtmfFailuresAreRecodedAndBadTonesPassUnchanged) {
    confirmOutgoing("call-1");
    auto bad = controller_->sendDtmf(CallId("call-1"), "X");
    scheduler_.advance(0s);
    EXPECT_TRUE(outcomeText(bad).contains("Unsupported DTMF tone.")) << outcomeText(bad).toStdString();
    auto dtmf = controller_->sendDtmf(CallId("call-1"), "5");
    scheduler_.advance(0s);
    const std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(methodOf(sent[0]), "INFO");
    receive(responseTo(sent[0], 500, "Server Error"));
    ASSERT_TRUE(dtmf.hasError());
    try {
        std::rethrow_exception(dtmf.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.dtmf_failed");
        EXPECT_EQ(e.failure().details().value("statusCode"), "500");
    }
}

// ---- hold and resume

class HoldTest : public SipCallRuntimeControllerTest {
public:
    async::Future<void> hold(qint64 operationId, bool held = true, bool refresh = false) {
        auto result = controller_->setCallHeld(
            CallId("call-1"), held, SessionDescription(SessionDescriptionType::offer, holdOfferSdp),
            calling_.now().add(60s), operationId, refresh);
        scheduler_.advance(0s);
        return result;
    }
    SipMessage sentReinvite() {
        const std::vector<SipMessage> sent = takeSent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? SipMessage(SipStatusLine(500, "none"), {}) : sent.front();
    }
};

TEST_F(HoldTest, OneHoldAtATimeAndTheAnswerTellsWhetherThePeerHoldsToo) {
    confirmOutgoing();
    events_.clear();
    auto first = hold(1);
    const SipMessage reinvite = sentReinvite();
    EXPECT_EQ(methodOf(reinvite), "INVITE");
    auto second = hold(2);
    EXPECT_EQ(outcomeText(second),
              "CallingFailure(call.negotiation_in_progress, Another hold operation still owns this dialog.)");
    receive(responseTo(reinvite, 200, "OK", portZeroAnswerSdp));
    ASSERT_EQ(outcomeText(first), "<value>");
    ASSERT_EQ(stateNames(), QStringList{"held"});
    EXPECT_EQ(events_[0].remotelyHeld, true);
    EXPECT_EQ(events_[0].statusCode, 200);
    EXPECT_EQ(events_[0].reason, "OK");
    EXPECT_EQ(events_[0].remoteDescription->sdp(), portZeroAnswerSdp);
    EXPECT_FALSE(events_[0].remoteOfferCSeq);
    takeSent();  // the ACK
    auto resume = hold(3, true, true);
    receive(responseTo(sentReinvite(), 200, "OK", recvonlyAnswerSdp));
    ASSERT_EQ(outcomeText(resume), "<value>");
    EXPECT_EQ(events_.back().remotelyHeld, false);
}

TEST_F(HoldTest, AFailedHoldFreesTheCallForTheNext) {
    confirmOutgoing();
    auto first = hold(1);
    receive(responseTo(sentReinvite(), 488, "Not Acceptable Here"));
    ASSERT_TRUE(first.hasError());
    try {
        std::rethrow_exception(first.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.rejected");
        EXPECT_EQ(e.failure().details().value("statusCode"), "488");
    }
    takeSent();
    auto next = hold(2);
    EXPECT_EQ(methodOf(sentReinvite()), "INVITE");
    EXPECT_EQ(outcomeText(next), "<pending>");
    next.ignore();
}

TEST_F(HoldTest, CancellingTheHoldInItsWaitsFailsItAtOnceAndKeepsTheDialog) {
    for (const bool inAuthorization : {false, true}) {
        SCOPED_TRACE(inAuthorization ? "authorization wait" : "glare wait");
        confirmOutgoing(inAuthorization ? "call-1" : "call-1");
        authorization_.holdAuthorize = inAuthorization;
        auto held = hold(7);
        if (!inAuthorization) {
            receive(responseTo(sentReinvite(), 491, "Request Pending"));
            EXPECT_EQ(takeSentLines(), QStringList{"ACK"});
        }
        controller_->cancelCallHeld(CallId("call-1"), 6);  // another operation's id changes nothing
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(held), "<pending>");
        controller_->cancelCallHeld(CallId("call-1"), 7);
        scheduler_.advance(0s);
        ASSERT_TRUE(held.hasError());
        try {
            std::rethrow_exception(held.error().exception);
        } catch (const CallingException &e) {
            EXPECT_EQ(e.failure().code(), "call.canceled");
            EXPECT_EQ(e.failure().kind(), CallingFailureKind::canceled);
            EXPECT_EQ(e.failure().message(), "Local re-INVITE operation canceled.");
        }
        EXPECT_EQ(events_.back().state, Signal::confirmed);
        EXPECT_TRUE(takeSent().empty());
        authorization_.holdAuthorize = false;
        authorization_.held.reset();
        // Ends this round: the next one starts from a fresh controller.
        controller_->dispose().ignore();
        scheduler_.runUntilIdle();
        transport_.takeSent();
        events_.clear();
        outgoingInvites_.clear();
        makeController();
    }
}

TEST_F(HoldTest, AHoldThePeersDialogNoLongerKnowsFailsAsDialogGone) {
    for (const bool incomingCall : {false, true}) {
        SCOPED_TRACE(incomingCall ? "incoming" : "outgoing");
        CallId id("call-1");
        if (incomingCall) {
            id = ring();
            confirmIncoming(id);
        } else {
            confirmOutgoing();
        }
        auto held = controller_->setCallHeld(id, true,
                                             SessionDescription(SessionDescriptionType::offer, holdOfferSdp),
                                             calling_.now().add(60s), 1, false);
        scheduler_.advance(0s);
        receive(responseTo(sentReinvite(), 481, "Call/Transaction Does Not Exist"));
        scheduler_.advance(0s);
        ASSERT_TRUE(held.hasError());
        try {
            std::rethrow_exception(held.error().exception);
        } catch (const CallingException &e) {
            EXPECT_EQ(e.failure().code(), "call.dialog_gone");
            EXPECT_EQ(e.failure().details().value("statusCode"), "481");
        }
        EXPECT_EQ(events_.back().state, Signal::terminated);
        controller_->dispose().ignore();
        scheduler_.runUntilIdle();
        transport_.takeSent();
        events_.clear();
        outgoingInvites_.clear();
        makeController();
    }
}

TEST_F(HoldTest, ACancelledReInviteThatIsAcceptedEndsTheDialog) {
    confirmOutgoing();
    auto held = hold(1);
    const SipMessage reinvite = sentReinvite();
    controller_->cancelCallHeld(CallId("call-1"), 1);
    scheduler_.advance(0s);
    receive(responseTo(reinvite, 200, "OK", portZeroAnswerSdp));
    const QStringList sent = takeSentLines();
    EXPECT_TRUE(sent.contains("ACK"));
    EXPECT_TRUE(sent.contains("BYE"));
    EXPECT_TRUE(held.hasError());
    held.ignore();
    bool ended = false;
    for (const auto &event : events_) {
        ended = ended || (event.reason == "Canceled re-INVITE was accepted by the remote peer");
    }
    EXPECT_TRUE(ended);
}

// ---- the peer's re-INVITE

TEST_F(SipCallRuntimeControllerTest, ThePeersHoldIsOfferedAndAppliedAsEvents) {
    confirmOutgoing();
    events_.clear();
    Request reinvite = fromCallee("call-1", "INVITE", 1);
    reinvite.body = holdOfferSdp.toUtf8();
    receive(reinvite);
    ASSERT_EQ(stateNames(), QStringList{"remoteOffer"});
    EXPECT_EQ(events_[0].remoteOfferCSeq, 1);
    EXPECT_EQ(events_[0].remotelyHeld, true);
    EXPECT_EQ(events_[0].remoteDescription->sdp(), holdOfferSdp);
    takeSent();
    auto answered = controller_->answerRemoteOffer(
        CallId("call-1"), 1, SessionDescription(SessionDescriptionType::answer, answerSdp));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(answered), "<value>");
    EXPECT_EQ(takeSentLines(), QStringList{"200 OK"});
    Request ack = fromCallee("call-1", "ACK", 1);
    receive(ack);
    ASSERT_EQ(stateNames(), (QStringList{"remoteOffer", "remoteHeld"}));
    EXPECT_EQ(events_[1].statusCode, 200);
    EXPECT_EQ(events_[1].reason, "OK");
    EXPECT_EQ(events_[1].remoteOfferCSeq, 1);
}

// A re-INVITE that leaves no audio cannot be answered: it is refused as a first INVITE would be,
// and the call goes on as it was.
TEST_F(SipCallRuntimeControllerTest, AReinviteWithoutAudioIsRefused488AndTheCallGoesOn) {
    confirmOutgoing();
    events_.clear();
    Request reinvite = fromCallee("call-1", "INVITE", 1);
    reinvite.body = portZeroAnswerSdp.toUtf8();
    receive(reinvite);
    EXPECT_EQ(takeSentLines(), QStringList{"488 Not Acceptable Here"});
    receive(fromCallee("call-1", "ACK", 1));
    EXPECT_EQ(stateNames(), QStringList{});
    EXPECT_TRUE(takeSent().empty());

    // The dialog lives on: its next offer is the application's again.
    reinvite = fromCallee("call-1", "INVITE", 2);
    reinvite.body = holdOfferSdp.toUtf8();
    receive(reinvite);
    EXPECT_EQ(stateNames(), QStringList{"remoteOffer"});
    EXPECT_EQ(takeSentLines(), QStringList{"100 Trying"});
}

// ---- retirement

TEST_F(SipCallRuntimeControllerTest, AnEndedIncomingCallIsKept32sThenRemoved) {
    const CallId id = ring();
    auto rejected = controller_->rejectIncomingCall(id, CallRejectReason::busy);
    scheduler_.advance(0s);
    ASSERT_EQ(outcomeText(rejected), "<value>");
    EXPECT_EQ(events_.back().endReason, CallEndReason::busy);
    scheduler_.advance(32s - 1us);
    EXPECT_TRUE(controller_->hasIncomingCall(id));
    receive(invite());  // its retransmission still reaches the session
    EXPECT_EQ(takeSentLines(), (QStringList{"486 Busy Here", "486 Busy Here"}));
    scheduler_.advance(1us);
    EXPECT_FALSE(controller_->hasIncomingCall(id));
}

TEST_F(HoldTest, AnEndedCallIsKeptWhileAReInviteResponseMayStillNeedIt) {
    confirmOutgoing();
    const DateTime sentAt = calling_.now();
    auto held = hold(1);
    receive(responseTo(sentReinvite(), 408, "Request Timeout"));
    scheduler_.advance(0s);
    EXPECT_TRUE(held.hasError());
    held.ignore();
    ASSERT_TRUE((events_.back().state == Signal::terminated || events_.back().state == Signal::failed))
        << wireName(events_.back().state).toStdString();
    EXPECT_TRUE(controller_->hasOutgoingCall(CallId("call-1")));
    scheduler_.advance(sentAt.add(67s - 1us).difference(calling_.now()));
    EXPECT_TRUE(controller_->hasOutgoingCall(CallId("call-1")));
    scheduler_.advance(sentAt.add(67s).difference(calling_.now()));
    EXPECT_FALSE(controller_->hasOutgoingCall(CallId("call-1")));
}

// ---- attended transfer

TEST_F(SipCallRuntimeControllerTest, ATransferEndsBothCallsWhichByeAndGoAfter32s) {
    confirmOutgoing("call-1");
    confirmOutgoing("call-2");
    events_.clear();
    auto transfer = controller_->attendedTransfer(CallId("call-1"), CallId("call-2"));
    scheduler_.advance(0s);
    const std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(methodOf(sent[0]), "REFER");
    EXPECT_EQ(sent[0].callId(), "call-2");  // the consultation call carries the REFER
    EXPECT_TRUE(sent[0].headerValue(u"Refer-To")->contains("Replaces=call-1"));
    receive(responseTo(sent[0], 202, "Accepted"));
    Request notify = fromCallee("call-2", "NOTIFY", 5);
    notify.extra = {SipHeader("Event", "refer"),
                    SipHeader("Subscription-State", "terminated;reason=noresource")};
    notify.contentType = "message/sipfrag;version=2.0";
    notify.body = "SIP/2.0 200 OK\r\n";
    receive(notify);
    EXPECT_EQ(takeSentLines(), QStringList{"200 OK"});
    ASSERT_EQ(outcomeText(transfer), "<value>");
    ASSERT_EQ(stateNames(), (QStringList{"terminated", "terminated"}));
    EXPECT_EQ(events_[0].callId, CallId("call-1"));
    EXPECT_EQ(events_[0].endReason, CallEndReason::transferred);
    EXPECT_EQ(events_[1].callId, CallId("call-2"));
    scheduler_.advance(32s - 1us);
    EXPECT_EQ(controller_->callCount(), 2);
    EXPECT_TRUE(takeSent().empty());
    scheduler_.advance(1us);
    const std::vector<SipMessage> byes = takeSent();
    ASSERT_EQ(byes.size(), 2u);
    EXPECT_EQ(methodOf(byes[0]), "BYE");
    EXPECT_EQ(methodOf(byes[1]), "BYE");
    EXPECT_EQ(controller_->callCount(), 0);
}

TEST_F(SipCallRuntimeControllerTest, ARefusedReferFailsTheTransferAndBothCallsGoOn) {
    confirmOutgoing("call-1");
    confirmOutgoing("call-2");
    events_.clear();
    auto transfer = controller_->attendedTransfer(CallId("call-1"), CallId("call-2"));
    scheduler_.advance(0s);
    const SipMessage refer = takeSent().at(0);
    receive(responseTo(refer, 603, "Decline"));
    ASSERT_TRUE(transfer.hasError());
    try {
        std::rethrow_exception(transfer.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.rejected");
        EXPECT_EQ(e.failure().details().value("statusCode"), "603");
    }
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(controller_->callCount(), 2);
}

// ---- what the events carry

TEST_F(SipCallRuntimeControllerTest, TheHeadersOfAnOutgoingCallGoWithEveryEventAndItsDialogOnceConfirmed) {
    auto started = controller_->startOutgoingCall(
        CallId("call-1"), CallTarget("100"), SessionDescription(SessionDescriptionType::offer, answerSdp),
        OutgoingCallOptions(SignalingHeaders{{"x-queue", {"sales"}}}));
    scheduler_.advance(0s);
    ASSERT_EQ(outcomeText(started), "<value>");
    const SipMessage ours = takeSent().at(0);
    EXPECT_EQ(ours.headerValue(u"X-Queue"), "sales");
    receive(responseTo(ours, 200, "OK", offerSdp));
    ASSERT_EQ(stateNames(), (QStringList{"inviting", "confirmed"}));
    ASSERT_TRUE(events_[0].signalingMetadata);
    EXPECT_FALSE(events_[0].signalingMetadata->dialog());
    EXPECT_EQ(events_[0].signalingMetadata->headers().valueOf("x-queue"), "sales");
    ASSERT_TRUE(events_[1].signalingMetadata && events_[1].signalingMetadata->dialog());
    EXPECT_EQ(events_[1].signalingMetadata->headers().valueOf("x-queue"), "sales");
}

TEST_F(SipCallRuntimeControllerTest, APeerOfferWhoseAckNeverComesIsReportedFailed) {
    confirmOutgoing();
    events_.clear();
    Request reinvite = fromCallee("call-1", "INVITE", 1);
    reinvite.body = holdOfferSdp.toUtf8();
    receive(reinvite);
    auto answered = controller_->answerRemoteOffer(
        CallId("call-1"), 1, SessionDescription(SessionDescriptionType::answer, answerSdp));
    scheduler_.advance(0s);
    ASSERT_EQ(outcomeText(answered), "<value>");
    scheduler_.advance(32s);
    ASSERT_EQ(stateNames(), (QStringList{"remoteOffer", "remoteOfferFailed"}));
    const CallSignalingEvent &failed = events_[1];
    EXPECT_EQ(failed.remoteOfferCSeq, 1);
    EXPECT_EQ(failed.remotelyHeld, true);  // the answer was applied
    ASSERT_TRUE(failed.failure);
    EXPECT_EQ(failed.failure->code(), "call.remote_reinvite_failed");
    EXPECT_EQ(failed.failure->kind(), CallingFailureKind::protocol);
    EXPECT_TRUE(failed.failure->recoverable());
    EXPECT_FALSE(failed.remoteDescription);
}

TEST_F(SipCallRuntimeControllerTest, AnIncomingHoldIsConvertedByItsOwnCodes) {
    const Request initial = invite();
    const CallId id = ring(initial);
    confirmIncoming(id, initial);
    events_.clear();
    const auto hold = [&](qint64 operationId) {
        auto result = controller_->setCallHeld(
            id, true, SessionDescription(SessionDescriptionType::offer, holdOfferSdp),
            calling_.now().add(60s), operationId, false);
        scheduler_.advance(0s);
        return result;
    };
    auto refused = hold(1);
    const SipMessage first = takeSent().at(0);
    EXPECT_EQ(methodOf(first), "INVITE");
    receive(responseTo(first, 488, "Not Acceptable Here"));
    ASSERT_TRUE(refused.hasError());
    try {
        std::rethrow_exception(refused.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "call.incoming_hold_failed");
        EXPECT_EQ(e.failure().details().value("statusCode"), "488");
    }
    takeSent();
    auto held = hold(2);
    receive(responseTo(takeSent().at(0), 200, "OK", portZeroAnswerSdp));
    ASSERT_EQ(outcomeText(held), "<value>");
    ASSERT_EQ(stateNames(), QStringList{"held"});
    EXPECT_EQ(events_[0].callId, id);
    EXPECT_EQ(events_[0].remotelyHeld, true);
}

TEST_F(SipCallRuntimeControllerTest, AnIncomingCallThatCannotRingGoesAtOnce) {
    transport_.failSends(SipTransportException("gone", SipTransportFailureKind::send));
    receive(invite());
    scheduler_.advance(0s);
    // The session's own `failed` tells of it; the call is not kept for its retire window.
    ASSERT_EQ(stateNames(), (QStringList{"incoming", "failed"}));
    EXPECT_EQ(events_[1].failure->code(), "call.incoming_transport");
    EXPECT_EQ(controller_->callCount(), 0);
    scheduler_.advance(40s);
    EXPECT_EQ(events_.size(), 2u);
    transport_.failSends(std::nullopt);
    // Its Call-ID is free again.
    receive(invite("6c1f0e2d@10.0.0.9", "z9hG4bKagain"));
    EXPECT_EQ(takeSentLines(), (QStringList{"100 Trying", "180 Ringing"}));
}

// ---- stop and dispose

TEST_F(SipCallRuntimeControllerTest, DisposedEveryCommandButCancelCallHeldFails) {
    confirmOutgoing();
    auto disposed = controller_->dispose();
    scheduler_.runUntilIdle();
    ASSERT_EQ(outcomeText(disposed), "<value>");
    EXPECT_EQ(controller_->callCount(), 0);
    EXPECT_EQ(takeSentLines(), QStringList{"BYE"});
    const SessionDescription sdp(SessionDescriptionType::answer, answerSdp);
    const CallId id("call-1");
    const std::vector<std::function<async::Future<void>()>> commands = {
        [&] { return start("call-2"); },
        [&] { return controller_->answerIncomingCall(id, sdp); },
        [&] { return controller_->rejectIncomingCall(id, CallRejectReason::busy); },
        [&] { return controller_->cancelCall(id); },
        [&] { return controller_->hangupCall(id); },
        [&] {
            return controller_->setCallHeld(id, true,
                                            SessionDescription(SessionDescriptionType::offer, holdOfferSdp),
                                            calling_.now().add(5s), 1, false);
        },
        [&] { return controller_->sendDtmf(id, "1"); },
        [&] { return controller_->answerRemoteOffer(id, 1, sdp); },
        [&] { return controller_->rejectRemoteOffer(id, 1, "No", 488); },
        [&] { return controller_->attendedTransfer(id, CallId("call-2")); },
        [&] {
            controller_->setIncomingCallAdmissionPolicy(policy_);
            return async::Future<void>::completed();
        },
    };
    for (const auto &command : commands) {
        async::Future<void> result;
        try {
            result = command();
        } catch (const StateError &e) {
            EXPECT_EQ(e.toString(), "Bad state: SIP call runtime is disposed.");
            continue;
        }
        scheduler_.advance(0s);
        EXPECT_EQ(outcomeText(result), "Bad state: SIP call runtime is disposed.");
    }
    controller_->cancelCallHeld(id, 1);
    events_.clear();
    receive(invite());
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(events_.empty());
}

TEST_F(SipCallRuntimeControllerTest, AfterStopTheControllerStillAdmitsCalls) {
    ring();
    auto stopped = controller_->stop();
    scheduler_.runUntilIdle();
    ASSERT_EQ(outcomeText(stopped), "<value>");
    EXPECT_EQ(controller_->callCount(), 0);
    takeSent();
    ring(invite("again@10.0.0.9"));
    EXPECT_EQ(controller_->callCount(), 1);
}

// ---- cancelling a call the callee has just answered

TEST_F(SipCallRuntimeControllerTest, CancellingAnAnsweredCallHangsUpInstead) {
    confirmOutgoing();
    events_.clear();
    auto cancelled = controller_->cancelCall(CallId("call-1"));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(cancelled), "<value>");
    const std::vector<SipMessage> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(methodOf(sent[0]), "BYE");
    receive(responseTo(sent[0], 200, "OK"));
    EXPECT_EQ(stateNames(), (QStringList{"terminating", "terminated"}));
    EXPECT_EQ(events_.back().endReason, CallEndReason::localHangup);
}

TEST_F(SipCallRuntimeControllerTest, CancellingACallThatIsEndingDoesNothing) {
    confirmOutgoing();
    auto hungUp = controller_->hangupCall(CallId("call-1"));
    scheduler_.advance(0s);
    const SipMessage bye = takeSent().at(0);
    events_.clear();
    auto cancelled = controller_->cancelCall(CallId("call-1"));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(cancelled), "<value>");
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(events_.empty());
    receive(responseTo(bye, 200, "OK"));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
}

TEST_F(HoldTest, CancellingAnEndedCallDoesNothing) {
    confirmOutgoing();
    auto held = hold(1);
    receive(responseTo(sentReinvite(), 408, "Request Timeout"));
    scheduler_.advance(0s);
    takeSent();
    ASSERT_TRUE(controller_->hasOutgoingCall(CallId("call-1")));
    events_.clear();
    auto cancelled = controller_->cancelCall(CallId("call-1"));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(cancelled), "<value>");
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(events_.empty());
    held.ignore();
}

TEST_F(SipCallRuntimeControllerTest, ACancelBeforeTheAnswerStillCancels) {
    place("call-1");
    receive(responseTo(lastInvite("call-1"), 180, "Ringing"));
    auto cancelled = controller_->cancelCall(CallId("call-1"));
    scheduler_.advance(0s);
    EXPECT_EQ(outcomeText(cancelled), "<value>");
    EXPECT_EQ(takeSentLines(), QStringList{"CANCEL"});
    EXPECT_EQ(events_.back().state, Signal::canceling);
}

// ---- stop ends every call at the far end: a BYE per dialog, a CANCEL per unanswered INVITE and
// a 480 per ringing one

TEST_F(SipCallRuntimeControllerTest, StopEndsEveryCallAtTheFarEndAndRemovesIt) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "sends fail" : "sends succeed");
        confirmOutgoing("call-1");
        place("call-2");
        receive(responseTo(lastInvite("call-2"), 180, "Ringing"));
        const Request waiting = invite("waiting@10.0.0.9", "z9hG4bKw");
        const CallId waitingId = ring(waiting);
        auto answered = controller_->answerIncomingCall(
            waitingId, SessionDescription(SessionDescriptionType::answer, answerSdp));
        scheduler_.advance(0s);
        ASSERT_EQ(outcomeText(answered), "<value>");
        const QString waitingTag = toTagOf(takeSent().at(0));
        const Request confirmed = invite("confirmed@10.0.0.9", "z9hG4bKc");
        const QString confirmedTag = confirmIncoming(ring(confirmed), confirmed);
        ring(invite("ringing@10.0.0.9", "z9hG4bKr"));
        ASSERT_EQ(controller_->callCount(), 5);
        events_.clear();
        if (failing) transport_.failSends(SipTransportException("gone", SipTransportFailureKind::send));
        auto stopped = controller_->stop();
        scheduler_.runUntilIdle();
        EXPECT_EQ(outcomeText(stopped), "<value>");
        EXPECT_EQ(controller_->callCount(), 0);
        EXPECT_TRUE(events_.empty());
        if (!failing) {
            std::vector<SipMessage> sent;
            QStringList others;
            for (const SipMessage &message : takeSent()) {
                if (methodOf(message) == u"BYE") {
                    sent.push_back(message);
                } else {
                    others << statusOf(message) + u' ' + message.callId();
                }
            }
            others.sort();
            EXPECT_EQ(others, (QStringList{"480 Temporarily Unavailable ringing@10.0.0.9", "CANCEL call-2"}));
            ASSERT_EQ(sent.size(), 3u);
            const SipMessage ours = lastInvite("call-1");
            EXPECT_EQ(sent[0].callId(), "call-1");
            EXPECT_EQ(*sent[0].headerValue(u"From"), *ours.headerValue(u"From"));
            EXPECT_EQ(*sent[0].headerValue(u"To"), *ours.headerValue(u"To") + ";tag=b0b7a9");
            EXPECT_EQ(sent[1].callId(), "waiting@10.0.0.9");
            EXPECT_EQ(*sent[1].headerValue(u"From"), waiting.to + ";tag=" + waitingTag);
            EXPECT_EQ(*sent[1].headerValue(u"To"), waiting.from);
            EXPECT_EQ(sent[2].callId(), "confirmed@10.0.0.9");
            EXPECT_EQ(*sent[2].headerValue(u"From"), confirmed.to + ";tag=" + confirmedTag);
            // Without a transaction: nothing waits for their answers.
            scheduler_.advance(40s);
            EXPECT_TRUE(takeSent().empty());
        }
        transport_.failSends(std::nullopt);
        transport_.takeSent();
        events_.clear();
        outgoingInvites_.clear();
    }
}

// ---- requests inside a live dialog that its session does not take

TEST_F(SipCallRuntimeControllerTest, RequestsTheDialogHasNoUseForGetAFinalResponseAndTheCallGoesOn) {
    confirmOutgoing("call-1");
    const Request initial = invite("confirmed@10.0.0.9");
    const CallId incoming = ring(initial);
    const QString localTag = confirmIncoming(incoming, initial);
    events_.clear();
    struct Row {
        QString method;
        QByteArray body;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"INFO", {}, "200 OK"},
        {"INFO", "Signal=5\r\nDuration=160\r\n", "200 OK"},
        {"INFO", "<xml/>", "415 Unsupported Media Type"},
        {"UPDATE", {}, "200 OK"},
        {"UPDATE", offerSdp.toUtf8(), "488 Not Acceptable Here"},
        {"REFER", {}, "403 Forbidden"},
        {"CANCEL", {}, "481 Call/Transaction Does Not Exist"},
        {"SUBSCRIBE", {}, "501 Not Implemented"},
        {"MESSAGE", "hello", {}},
        {"OPTIONS", {}, {}},
    };
    qint64 cseq = 10;
    for (const bool outgoingDialog : {true, false}) {
        for (const Row &row : rows) {
            SCOPED_TRACE((row.method + (outgoingDialog ? " outgoing" : " incoming")).toStdString());
            Request request = outgoingDialog ? fromCallee("call-1", row.method, ++cseq)
                                             : fromCaller(initial, localTag, row.method, ++cseq);
            request.body = row.body;
            if (!row.body.isEmpty()) {
                request.contentType = row.method != u"INFO"      ? "application/sdp"
                                      : row.body.startsWith("<") ? "application/xml"
                                                                 : "application/dtmf-relay";
            }
            receive(request);
            const std::vector<SipMessage> sent = takeSent();
            if (row.expected.isEmpty()) {
                EXPECT_TRUE(sent.empty());
                continue;
            }
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(statusOf(sent[0]), row.expected);
            EXPECT_EQ(*sent[0].headerValue(u"To"), request.to);
            EXPECT_EQ(*sent[0].headerValue(u"CSeq"), QString::number(cseq) + u' ' + row.method);
            // A refused body names what would be read.
            if (row.expected.startsWith(u"415")) {
                EXPECT_EQ(sent[0].headerValue(u"Accept"), "application/dtmf-relay");
            }
        }
    }
    EXPECT_TRUE(events_.empty());
    auto dtmf = controller_->sendDtmf(CallId("call-1"), "1");
    scheduler_.advance(0s);
    const SipMessage info = takeSent().at(0);
    receive(responseTo(info, 200, "OK"));
    EXPECT_EQ(outcomeText(dtmf), "<value>");
    auto incomingDtmf = controller_->sendDtmf(incoming, "2");
    scheduler_.advance(0s);
    const SipMessage incomingInfo = takeSent().at(0);
    EXPECT_EQ(methodOf(incomingInfo), "INFO");
    receive(responseTo(incomingInfo, 200, "OK"));
    EXPECT_EQ(outcomeText(incomingDtmf), "<value>");
    auto hangup = controller_->hangupCall(incoming);
    scheduler_.advance(0s);
    const SipMessage bye = takeSent().at(0);
    EXPECT_EQ(methodOf(bye), "BYE");
    receive(responseTo(bye, 200, "OK"));
    EXPECT_EQ(outcomeText(hangup), "<value>");
    EXPECT_EQ(events_.back().state, Signal::terminated);
}

TEST_F(SipCallRuntimeControllerTest, RequestsThatNameNoDialogOfOursGet481) {
    confirmOutgoing("call-1");
    struct Row {
        const char *name;
        QString callId;
        QString remoteTag;  // the From tag the request carries
        QString method;
        QString expected;  // empty: nothing is sent
    };
    const std::vector<Row> rows = {
        {"another remote tag", "call-1", "stranger", "INFO", "481 Call/Transaction Does Not Exist"},
        {"another Call-ID", "call-2", "b0b7a9", "UPDATE", "481 Call/Transaction Does Not Exist"},
        {"a re-INVITE of another dialog", "call-1", "stranger", "INVITE",
         "481 Call/Transaction Does Not Exist"},
        {"an ACK", "call-1", "stranger", "ACK", {}},
    };
    qint64 cseq = 20;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Request request = fromCallee("call-1", row.method, ++cseq);
        request.callId = row.callId;
        request.from = request.from.replace("tag=b0b7a9", "tag=" + row.remoteTag);
        receive(request);
        const std::vector<SipMessage> sent = takeSent();
        if (row.expected.isEmpty()) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(statusOf(sent[0]), row.expected);
    }
    // A CANCEL whose INVITE this side never had.
    Request cancel = invite(QStringLiteral("unknown@10.0.0.9"));
    cancel.method = QStringLiteral("CANCEL");
    cancel.body = {};
    receive(cancel);
    EXPECT_EQ(takeSentLines(), QStringList{"481 Call/Transaction Does Not Exist"});
    EXPECT_EQ(events_.back().state, Signal::confirmed);
}

TEST_F(SipCallRuntimeControllerTest, AReinviteOfADialogBeingEndedIsAnswered481) {
    for (const bool outgoingDialog : {true, false}) {
        SCOPED_TRACE(outgoingDialog ? "outgoing" : "incoming");
        const Request initial = invite(outgoingDialog ? "unused@10.0.0.9" : "ending@10.0.0.9");
        QString localTag;
        CallId id("call-ending");
        if (outgoingDialog) {
            confirmOutgoing(id.value());
        } else {
            id = ring(initial);
            localTag = confirmIncoming(id, initial);
        }
        // An earlier offer of the peer's, refused, leaves the dialog able to take re-INVITEs.
        Request earlier = outgoingDialog ? fromCallee(id.value(), "INVITE", 201)
                                         : fromCaller(initial, localTag, "INVITE", 201);
        earlier.body = offerSdp.toUtf8();
        receive(earlier);
        auto refused = controller_->rejectRemoteOffer(id, 201, "Not Acceptable Here", 488);
        scheduler_.advance(0s);
        ASSERT_EQ(outcomeText(refused), "<value>");
        Request ack = earlier;
        ack.method = "ACK";
        ack.body = {};
        receive(ack);
        takeSent();
        auto hangup = controller_->hangupCall(id);
        scheduler_.advance(0s);
        const std::vector<SipMessage> bye = takeSent();
        ASSERT_EQ(bye.size(), 1u);
        events_.clear();
        Request reinvite = outgoingDialog ? fromCallee(id.value(), "INVITE", 202)
                                          : fromCaller(initial, localTag, "INVITE", 202);
        reinvite.body = offerSdp.toUtf8();
        receive(reinvite);
        EXPECT_EQ(takeSentLines(), QStringList{"481 Call/Transaction Does Not Exist"});
        EXPECT_TRUE(events_.empty());
        receive(responseTo(bye.front(), 200, "OK"));
        EXPECT_EQ(outcomeText(hangup), "<value>");
    }
}

TEST_F(SipCallRuntimeControllerTest, RequestsOfAnEndedDialogGetNothingFromTheController) {
    const CallId id = ring();
    auto rejected = controller_->rejectIncomingCall(id, CallRejectReason::busy);
    scheduler_.advance(0s);
    takeSent();
    Request info = invite();
    info.method = "INFO";
    info.cseq = 102;
    info.branch = "z9hG4bKinfo";
    info.body = {};
    receive(info);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(outcomeText(rejected), "<value>");
}

// ---- a call to oneself: both legs share one Call-ID, each is a dialog of its own

TEST_F(SipCallRuntimeControllerTest, ACallToOneselfEndsBothLegsWhenTheCallerHangsUp) {
    place("call-self");
    // The proxy brings the INVITE back to this client, which rings.
    receive(lastInvite("call-self"));
    ASSERT_EQ(events_.back().state, Signal::ringing);
    const CallId incoming = events_.back().callId;
    ASSERT_NE(incoming, CallId("call-self"));
    for (const SipMessage &provisional : takeSent()) receive(provisional);
    auto answered = controller_->answerIncomingCall(
        incoming, SessionDescription(SessionDescriptionType::answer, offerSdp));
    scheduler_.advance(0s);
    ASSERT_EQ(outcomeText(answered), "<value>");
    const auto lastStateOf = [this](const CallId &id) {
        for (auto event = events_.rbegin(); event != events_.rend(); ++event) {
            if (event->callId == id) return std::optional<Signal>(event->state);
        }
        return std::optional<Signal>();
    };
    // The 200 reaches the caller's leg, whose ACK reaches the callee's.
    for (int hop = 0; hop < 2; ++hop) {
        const std::vector<SipMessage> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        receive(sent.front());
    }
    EXPECT_EQ(lastStateOf(CallId("call-self")), Signal::confirmed);
    EXPECT_EQ(lastStateOf(incoming), Signal::confirmed);

    auto hangup = controller_->hangupCall(CallId("call-self"));
    scheduler_.advance(0s);
    const std::vector<SipMessage> bye = takeSent();
    ASSERT_EQ(bye.size(), 1u);
    ASSERT_EQ(methodOf(bye.front()), "BYE");
    receive(bye.front());
    EXPECT_EQ(lastStateOf(incoming), Signal::terminated);
    EXPECT_EQ(events_.back().endReason, CallEndReason::remoteHangup);
    const std::vector<SipMessage> ok = takeSent();
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(statusOf(ok.front()), "200 OK");
    receive(ok.front());
    EXPECT_EQ(outcomeText(hangup), "<value>");
    EXPECT_EQ(lastStateOf(CallId("call-self")), Signal::terminated);
    EXPECT_EQ(events_.back().endReason, CallEndReason::localHangup);
    EXPECT_TRUE(takeSent().empty());
}

}  // namespace
}  // namespace vexo
