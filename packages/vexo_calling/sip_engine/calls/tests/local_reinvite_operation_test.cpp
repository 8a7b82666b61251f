#include "vexo_calling/sip_engine/calls/local_reinvite_operation.h"

#include "calls_test_support.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using calls_testing::outcomeText;

QList<SipHeader> dialogHeaders(const QString &branch) {
    return {SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS client.invalid;branch=") + branch),
            SipHeader(QStringLiteral("From"), QStringLiteral("<sip:alice@example.org>;tag=local")),
            SipHeader(QStringLiteral("To"), QStringLiteral("<sip:bob@example.org>;tag=remote")),
            SipHeader(QStringLiteral("Call-ID"), QStringLiteral("call-1")),
            SipHeader(QStringLiteral("CSeq"), QStringLiteral("2 INVITE"))};
}

SipMessage reinvite() {
    return SipMessage(
        SipRequestLine(QStringLiteral("INVITE"), QStringLiteral("sip:bob@192.0.2.1;transport=ws")),
        dialogHeaders(QStringLiteral("z9hG4bKhold1")), "v=0\r\nm=audio 4000 RTP/AVP 0\r\n");
}

SipMessage response(int status, const QString &branch = QStringLiteral("z9hG4bKhold1")) {
    return SipMessage(SipStatusLine(status, QStringLiteral("Reason")), dialogHeaders(branch));
}

class SipLocalReinviteOperationTest : public calls_testing::CallsTest {
protected:
    SipLocalReinviteOperation operation_{reinvite(), callingScheduler_, transport_};
};

TEST_F(SipLocalReinviteOperationTest, SendsTheReinviteOnceAndGivesTheFinalResponse) {
    auto result = operation_.run();
    ASSERT_EQ(transport_.sent().size(), 1u);
    EXPECT_EQ(transport_.sent()[0], SipMessageEncoder().encode(reinvite()));
    EXPECT_FALSE(operation_.handleResponse(response(200, QStringLiteral("z9hG4bKother"))));
    EXPECT_TRUE(operation_.handleResponse(response(180)));
    EXPECT_TRUE(operation_.provisionalReceived());
    scheduler_.advance(34s);
    EXPECT_TRUE(operation_.handleResponse(response(200)));
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().statusLine()->statusCode(), 200);
    scheduler_.advance(10s);  // the deadline was stopped with the outcome
    EXPECT_FALSE(operation_.timedOut());
}

TEST_F(SipLocalReinviteOperationTest, AProvisionalAndNothingElseFailsExactly35SecondsAfterRun) {
    auto result = operation_.run();
    scheduler_.advance(1s);
    EXPECT_TRUE(operation_.handleResponse(response(180)));
    scheduler_.advance(34s - 1us);
    EXPECT_EQ(outcomeText(result), "<pending>");
    EXPECT_FALSE(operation_.timedOut());
    scheduler_.advance(1us);
    EXPECT_EQ(outcomeText(result),
              "SipClientTransactionException(SipClientTransactionFailureKind.timeout): Local re-INVITE final "
              "response timed out after 0:00:35.000000.");
    EXPECT_TRUE(operation_.timedOut());
    EXPECT_FALSE(operation_.handleResponse(response(200)));
}

TEST_F(SipLocalReinviteOperationTest, WithoutAProvisionalTheTransactionsOwn32SecondsApply) {
    auto result = operation_.run();
    scheduler_.advance(32s - 1us);
    EXPECT_EQ(outcomeText(result), "<pending>");
    scheduler_.advance(1us);
    EXPECT_EQ(
        outcomeText(result),
        "SipClientTransactionException(SipClientTransactionFailureKind.timeout): INVITE transaction timed "
        "out after 0:00:32.000000.");
    scheduler_.advance(10s);
    EXPECT_FALSE(operation_.timedOut());
}

TEST_F(SipLocalReinviteOperationTest, EndsAsToldWithTheKindAndMessageOfEachEnding) {
    struct Case {
        const char *name;
        std::function<void(SipLocalReinviteOperation &)> end;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"cancel",
              [](SipLocalReinviteOperation &o) {
                  o.cancel(QStringLiteral("SIP dialog termination superseded the re-INVITE."));
              },
              "SipClientTransactionException(SipClientTransactionFailureKind.canceled): SIP dialog "
              "termination "
              "superseded the re-INVITE."},
             {"transport lost", [](SipLocalReinviteOperation &o) { o.handleTransportLost(); },
              "SipClientTransactionException(SipClientTransactionFailureKind.transport): SIP transport "
              "disconnected during dialog negotiation."},
             {"dispose", [](SipLocalReinviteOperation &o) { o.dispose().ignore(); },
              "SipClientTransactionException(SipClientTransactionFailureKind.canceled): Local SIP re-INVITE "
              "operation disposed."},
         }) {
        SCOPED_TRACE(c.name);
        SipLocalReinviteOperation operation(reinvite(), callingScheduler_, transport_);
        auto result = operation.run();
        EXPECT_TRUE(operation.handleResponse(response(183)));
        c.end(operation);
        scheduler_.flushMicrotasks();
        EXPECT_EQ(outcomeText(result), c.text);
        scheduler_.advance(40s);  // the 35 s deadline no longer fires
        EXPECT_FALSE(operation.timedOut());
    }
}

TEST_F(SipLocalReinviteOperationTest, RunsOnceAndNotAfterDispose) {
    auto result = operation_.run();
    try {
        (void)operation_.run();
        ADD_FAILURE() << "expected StateError";
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), "Bad state: Local SIP re-INVITE operation already started.");
    }
    auto disposed = operation_.dispose();
    auto again = operation_.dispose();
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(disposed.hasValue());
    EXPECT_TRUE(again.hasValue());
    result.ignore();

    SipLocalReinviteOperation fresh(reinvite(), callingScheduler_, transport_);
    fresh.dispose().ignore();
    try {
        (void)fresh.run();
        ADD_FAILURE() << "expected StateError";
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), "Bad state: Local SIP re-INVITE operation is disposed.");
    }
}

TEST_F(SipLocalReinviteOperationTest, DisposeAfterTheFinalResponseLeavesItsOutcome) {
    auto result = operation_.run();
    EXPECT_TRUE(operation_.handleResponse(response(486)));
    scheduler_.flushMicrotasks();
    operation_.dispose().ignore();
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().statusLine()->statusCode(), 486);
}

}  // namespace
}  // namespace vexo
