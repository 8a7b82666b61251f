#include "vexo_calling/sip_engine/transaction/client_transaction.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Kind = SipClientTransactionFailureKind;

QList<SipHeader> headers(const QString &via, const QString &cseq) {
    QList<SipHeader> result;
    if (!via.isNull()) result << SipHeader(QStringLiteral("Via"), via);
    result << SipHeader(QStringLiteral("Call-ID"), QStringLiteral("call-1"))
           << SipHeader(QStringLiteral("CSeq"), cseq);
    return result;
}

SipMessage request(const QString &method,
                   const QString &via = QStringLiteral("SIP/2.0/WS a.invalid;branch=z9hG4bKabc")) {
    return SipMessage(SipRequestLine(method, QStringLiteral("sip:bob@example.org")),
                      headers(via, QStringLiteral("1 ") + method));
}

SipMessage response(int status, const QString &cseq,
                    const QString &via = QStringLiteral("SIP/2.0/WS a.invalid;branch=z9hG4bKabc")) {
    return SipMessage(SipStatusLine(status, QStringLiteral("Reason")), headers(via, cseq));
}

class SipClientTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto connected = transport_.connect(QStringLiteral("ws://127.0.0.1:5066"), false, 10s, {}, {});
        scheduler_.flushMicrotasks();
        ASSERT_TRUE(connected.hasValue());
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler callingScheduler_{scheduler_};
    FakeSipTransport transport_{callingScheduler_};
};

TEST_F(SipClientTransactionTest, SendsTheEncodedRequestOnce) {
    SipNonInviteClientTransaction transaction(request(QStringLiteral("MESSAGE")), transport_,
                                              callingScheduler_);
    EXPECT_EQ(transaction.key().toString(), "SipTransactionKey(branch: z9hG4bKabc, method: MESSAGE)");
    EXPECT_EQ(transaction.state(), SipClientTransactionState::idle);
    auto result = transaction.start();
    EXPECT_EQ(transaction.state(), SipClientTransactionState::trying);
    ASSERT_EQ(transport_.sent().size(), 1u);
    EXPECT_EQ(transport_.sent()[0], SipMessageEncoder().encode(transaction.request()));
    EXPECT_EQ(testing::thrownText([&] { (void)transaction.start(); }),
              "Bad state: SIP client transaction already started.");
    EXPECT_EQ(transport_.sent().size(), 1u);
    transaction.cancel(QStringLiteral("done"));
    scheduler_.flushMicrotasks();
    result.ignore();
}

TEST_F(SipClientTransactionTest, NonInviteTimesOutAfter32SecondsEvenAfterAProvisional) {
    SipNonInviteClientTransaction transaction(request(QStringLiteral("MESSAGE")), transport_,
                                              callingScheduler_);
    auto result = transaction.start();
    scheduler_.advance(31s);
    EXPECT_TRUE(transaction.handleResponse(response(100, QStringLiteral("1 MESSAGE"))));
    EXPECT_EQ(transaction.state(), SipClientTransactionState::proceeding);
    scheduler_.advance(1s - 1us);
    EXPECT_EQ(async::testing::outcomeText(result), "<pending>");
    scheduler_.advance(1us);
    EXPECT_EQ(async::testing::outcomeText(result),
              "SipClientTransactionException(SipClientTransactionFailureKind.timeout): "
              "MESSAGE transaction timed out after 0:00:32.000000.");
    EXPECT_EQ(transaction.state(), SipClientTransactionState::terminated);
    EXPECT_FALSE(transaction.handleResponse(response(200, QStringLiteral("1 MESSAGE"))));
}

TEST_F(SipClientTransactionTest, InviteHasNoTimerOfItsOwnAfterAProvisional) {
    SipInviteClientTransaction transaction(request(QStringLiteral("INVITE")), transport_, callingScheduler_);
    std::vector<int> provisional;
    bool closed = false;
    auto subscription = transaction.provisionalResponses().listen(
        [&](const SipMessage &message) { provisional.push_back(message.statusLine()->statusCode()); },
        nullptr, [&] { closed = true; });
    auto result = transaction.start();
    EXPECT_TRUE(transaction.handleResponse(response(180, QStringLiteral("1 INVITE"))));
    EXPECT_EQ(provisional, std::vector<int>{180});
    scheduler_.advance(1h);
    EXPECT_EQ(async::testing::outcomeText(result), "<pending>");

    EXPECT_TRUE(transaction.handleResponse(response(200, QStringLiteral("1 INVITE"))));
    EXPECT_FALSE(transaction.handleResponse(response(200, QStringLiteral("1 INVITE"))));
    EXPECT_FALSE(transaction.handleResponse(response(183, QStringLiteral("1 INVITE"))));
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().statusLine()->statusCode(), 200);
    EXPECT_EQ(provisional, std::vector<int>{180});
    EXPECT_TRUE(closed);
}

TEST_F(SipClientTransactionTest, InviteWithoutAProvisionalTimesOutAfter32Seconds) {
    SipInviteClientTransaction transaction(request(QStringLiteral("INVITE")), transport_, callingScheduler_);
    auto result = transaction.start();
    scheduler_.advance(32s);
    EXPECT_EQ(async::testing::outcomeText(result),
              "SipClientTransactionException(SipClientTransactionFailureKind.timeout): "
              "INVITE transaction timed out after 0:00:32.000000.");
}

TEST_F(SipClientTransactionTest, TakesOnlyResponsesWithItsBranchAndMethod) {
    struct Case {
        const char *name;
        SipMessage message;
        bool taken;
    };
    const QString via = QStringLiteral("SIP/2.0/WS a.invalid;branch=z9hG4bKabc");
    for (const Case &c : std::initializer_list<Case>{
             {"lower-case CSeq method", response(200, QStringLiteral("1 invite")), true},
             {"branch in other case",
              response(200, QStringLiteral("1 INVITE"),
                       QStringLiteral("SIP/2.0/WS a.invalid;branch=Z9HG4BKABC")),
              false},
             {"other branch",
              response(200, QStringLiteral("1 INVITE"),
                       QStringLiteral("SIP/2.0/WS a.invalid;branch=z9hG4bKxyz")),
              false},
             {"other method", response(200, QStringLiteral("1 CANCEL")), false},
             {"no branch", response(200, QStringLiteral("1 INVITE"), QStringLiteral("SIP/2.0/WS a.invalid")),
              false},
             {"empty branch",
              response(200, QStringLiteral("1 INVITE"), QStringLiteral("SIP/2.0/WS a.invalid;branch=")),
              false},
             {"branch that is no token",
              response(200, QStringLiteral("1 INVITE"),
                       QStringLiteral("SIP/2.0/WS a.invalid;branch=z9hG4bK@abc")),
              false},
             {"no Via", response(200, QStringLiteral("1 INVITE"), QString()), false},
             {"broken CSeq", response(200, QStringLiteral("INVITE")), false},
             {"a request", request(QStringLiteral("INVITE")), false},
         }) {
        SCOPED_TRACE(c.name);
        SipInviteClientTransaction transaction(request(QStringLiteral("INVITE"), via), transport_,
                                               callingScheduler_);
        EXPECT_FALSE(transaction.handleResponse(c.message));  // not started yet
        auto result = transaction.start();
        EXPECT_EQ(transaction.handleResponse(c.message), c.taken);
        EXPECT_EQ(transaction.state(),
                  c.taken ? SipClientTransactionState::terminated : SipClientTransactionState::trying);
        transaction.cancel(QStringLiteral("test over"));
        scheduler_.flushMicrotasks();
        result.ignore();
    }
}

TEST_F(SipClientTransactionTest, AResponseWhoseKeyIsRefusedByTheTokenRuleIsNotTaken) {
    // Not a header parse error: the strict token rule refuses the branch with an argument error,
    // which must not escape into the transport's listener.
    const SipMessage hostile =
        response(200, QStringLiteral("1 INVITE"), QStringLiteral("SIP/2.0/WS a.invalid;branch=z9hG4bK{abc}"));
    EXPECT_THROW(SipTransactionKey::fromMessage(hostile), ArgumentError);
    SipInviteClientTransaction transaction(request(QStringLiteral("INVITE")), transport_, callingScheduler_);
    auto result = transaction.start();
    EXPECT_FALSE(transaction.handleResponse(hostile));
    EXPECT_EQ(transaction.state(), SipClientTransactionState::trying);
    EXPECT_TRUE(transaction.handleResponse(response(200, QStringLiteral("1 INVITE"))));
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(result.hasValue());
}

TEST_F(SipClientTransactionTest, RefusesRequestsOfTheWrongKind) {
    struct Case {
        std::function<void()> build;
        const char *failure;
    };
    auto &transport = transport_;
    auto &scheduler = callingScheduler_;
    for (const Case &c : std::initializer_list<Case>{
             {[&] { SipNonInviteClientTransaction(request(QStringLiteral("invite")), transport, scheduler); },
              "Invalid argument(s) (request): INVITE requires an INVITE client transaction."},
             {[&] {
                  SipNonInviteClientTransaction(response(200, QStringLiteral("1 BYE")), transport, scheduler);
              },
              "Invalid argument(s) (request): Request is required."},
             {[&] { SipInviteClientTransaction(request(QStringLiteral("BYE")), transport, scheduler); },
              "Invalid argument(s) (request): INVITE request is required."},
             {[&] {
                  SipInviteClientTransaction(response(200, QStringLiteral("1 INVITE")), transport, scheduler);
              },
              "Invalid argument(s) (request): INVITE request is required."},
             {[&] {
                  SipNonInviteClientTransaction(
                      request(QStringLiteral("INVITE"), QStringLiteral("SIP/2.0/WS a.invalid")), transport,
                      scheduler);
              },
              "FormatException: Top Via branch parameter is required for transaction matching."},
         }) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(testing::thrownText(c.build).section('\n', 0, 0), c.failure);
    }
    SipInviteClientTransaction invite(request(QStringLiteral("INVITE")), transport_, callingScheduler_);
    auto result = invite.start();
    EXPECT_EQ(testing::thrownText([&] { (void)invite.start(); }),
              "Bad state: SIP INVITE transaction already started.");
    invite.cancel(QStringLiteral("done"));
    scheduler_.flushMicrotasks();
    result.ignore();
}

TEST_F(SipClientTransactionTest, ASendFailureFailsTheTransactionAsTransport) {
    transport_.failSends(
        SipTransportException(QStringLiteral("Connection lost."), SipTransportFailureKind::send));
    SipNonInviteClientTransaction transaction(request(QStringLiteral("BYE")), transport_, callingScheduler_);
    auto result = transaction.start();
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(result.hasError());
    try {
        std::rethrow_exception(result.error().exception);
    } catch (const SipClientTransactionException &error) {
        EXPECT_EQ(error.kind(), Kind::transport);
        EXPECT_EQ(error.message(), "Unable to send BYE request.");
        EXPECT_EQ(async::errorText(error.cause()), "SipTransportException: Connection lost.");
    }
    EXPECT_EQ(transaction.state(), SipClientTransactionState::terminated);
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

TEST_F(SipClientTransactionTest, CancelWinsOnlyBeforeTheFinalResponse) {
    SipNonInviteClientTransaction done(request(QStringLiteral("BYE")), transport_, callingScheduler_);
    auto completed = done.start();
    done.handleResponse(response(200, QStringLiteral("1 BYE")));
    done.cancel(QStringLiteral("too late"));
    SipNonInviteClientTransaction pending(request(QStringLiteral("BYE")), transport_, callingScheduler_);
    auto canceled = pending.start();
    pending.cancel(QStringLiteral("Call ended."));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(async::testing::outcomeText(completed), "<value>");
    EXPECT_EQ(async::testing::outcomeText(canceled),
              "SipClientTransactionException(SipClientTransactionFailureKind.canceled): Call ended.");
    EXPECT_FALSE(pending.handleResponse(response(200, QStringLiteral("1 BYE"))));
    EXPECT_EQ(scheduler_.pendingTimers(), 0u);
}

TEST(MessageTransactionFailure, MapsEachKindToAMessageFailure) {
    struct Case {
        Kind kind;
        std::exception_ptr cause;
        const char *code;
        CallingFailureKind failureKind;
        bool recoverable;
        TextMap details;
    };
    const auto cause = std::make_exception_ptr(StateError(QStringLiteral("Transport is disposed.")));
    for (const Case &c : std::initializer_list<Case>{
             {Kind::timeout, nullptr, "message.timeout", CallingFailureKind::timeout, true, {}},
             {Kind::transport,
              cause,
              "message.transport",
              CallingFailureKind::transport,
              true,
              {{"error", "Bad state: Transport is disposed."}}},
             {Kind::protocol, nullptr, "message.protocol", CallingFailureKind::protocol, false, {}},
             {Kind::canceled, nullptr, "message.canceled", CallingFailureKind::canceled, false, {}},
         }) {
        SCOPED_TRACE(c.code);
        const CallingFailure failure = messageTransactionFailure(
            SipClientTransactionException(c.kind, QStringLiteral("It failed."), c.cause));
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.kind(), c.failureKind);
        EXPECT_EQ(failure.message(), "It failed.");
        EXPECT_EQ(failure.recoverable(), c.recoverable);
        EXPECT_EQ(failure.details(), c.details);
    }
}

}  // namespace
}  // namespace vexo
