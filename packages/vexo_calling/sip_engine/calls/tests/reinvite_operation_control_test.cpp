#include "vexo_calling/sip_engine/calls/reinvite_operation_control.h"

#include "calls_test_support.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using calls_testing::outcomeText;
using Kind = SipClientTransactionFailureKind;

const QString budget = QStringLiteral(
    "SipClientTransactionException(SipClientTransactionFailureKind.timeout): Local re-INVITE operation has "
    "no "
    "remaining time budget.");
const QString canceled = QStringLiteral(
    "SipClientTransactionException(SipClientTransactionFailureKind.canceled): Local re-INVITE operation "
    "canceled.");

QString thrownText(const SipReinviteOperationControl &control, Duration reserve = Duration::zero()) {
    try {
        control.throwIfUnavailable(reserve);
    } catch (const Error &error) {
        return error.toString();
    }
    return QStringLiteral("<available>");
}

class SipReinviteOperationControlTest : public calls_testing::CallsTest {};

TEST_F(SipReinviteOperationControlTest, ADeadlineInThePastCancelsItInsideTheConstruction) {
    for (Duration late : {Duration::zero(), Duration(1s)}) {
        SCOPED_TRACE(late.count());
        SipReinviteOperationControl control(callingScheduler_, callingScheduler_.now().add(-late));
        EXPECT_TRUE(control.isCanceled());
        EXPECT_TRUE(control.isExpired());
        EXPECT_TRUE(control.isDone());
        EXPECT_EQ(control.cancelKind(), Kind::timeout);
        EXPECT_TRUE(control.completion().isCompleted());
        EXPECT_EQ(thrownText(control), budget);
    }
}

TEST_F(SipReinviteOperationControlTest, ExpiresAtItsDeadlineAndNotAMicrosecondBefore) {
    SipReinviteOperationControl control(callingScheduler_, 10s);
    EXPECT_EQ(control.deadline(), callingScheduler_.now().add(10s));
    scheduler_.advance(10s - 1us);
    EXPECT_EQ(control.remaining(), 1us);
    EXPECT_FALSE(control.isDone());
    EXPECT_EQ(thrownText(control), "<available>");
    EXPECT_EQ(thrownText(control, 2us), budget);  // not enough for the reserve, though not canceled
    EXPECT_FALSE(control.isCanceled());
    scheduler_.advance(1us);
    EXPECT_TRUE(control.isCanceled());
    EXPECT_TRUE(control.isExpired());
    EXPECT_EQ(control.cancelKind(), Kind::timeout);
    EXPECT_EQ(thrownText(control), budget);
}

TEST_F(SipReinviteOperationControlTest, TheDefaultBudgetIs180Seconds) {
    SipReinviteOperationControl control(callingScheduler_);
    EXPECT_EQ(control.remaining(), 180s);
    scheduler_.advance(180s);
    EXPECT_TRUE(control.isExpired());
}

TEST_F(SipReinviteOperationControlTest, AReserveLargerThanWhatIsLeftFailsWithTheBudgetMessage) {
    SipReinviteOperationControl control(callingScheduler_, 20s);
    EXPECT_EQ(thrownText(control, 35s), budget);
    EXPECT_EQ(thrownText(control, 20s), "<available>");
    EXPECT_FALSE(control.isCanceled());
}

TEST_F(SipReinviteOperationControlTest, TheFirstCancellationDecidesTheKind) {
    SipReinviteOperationControl control(callingScheduler_, 60s);
    control.cancel(Kind::transport);
    control.cancel();
    EXPECT_EQ(control.cancelKind(), Kind::transport);
    EXPECT_FALSE(control.isExpired());
    EXPECT_EQ(
        thrownText(control),
        "SipClientTransactionException(SipClientTransactionFailureKind.transport): Local re-INVITE operation "
        "canceled.");
    scheduler_.advance(60s);  // the expiry was cancelled with it
    EXPECT_EQ(control.cancelKind(), Kind::transport);
}

TEST_F(SipReinviteOperationControlTest, DisposeCancelsWithTheDefaultKindOnce) {
    SipReinviteOperationControl control(callingScheduler_, 60s);
    control.dispose();
    control.dispose();
    EXPECT_TRUE(control.isDisposed());
    EXPECT_TRUE(control.isDone());
    EXPECT_EQ(control.cancelKind(), Kind::canceled);
    EXPECT_EQ(thrownText(control), canceled);
}

TEST_F(SipReinviteOperationControlTest, GuardHandsOnTheValueOrErrorOfAFutureThatCompletesFirst) {
    SipReinviteOperationControl control(callingScheduler_, 60s);
    async::Completer<int> value;
    auto guarded = control.guard(value.future());
    value.complete(7);
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(guarded.hasValue());
    EXPECT_EQ(guarded.value(), 7);

    async::Completer<void> failing;
    auto failed = control.guard(failing.future());
    failing.completeError(StateError("Transport gone."));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(outcomeText(failed), "Bad state: Transport gone.");
}

TEST_F(SipReinviteOperationControlTest, GuardFailsWhenTheControlEndsFirstAndDropsWhatTheFutureBringsLater) {
    struct Case {
        const char *name;
        std::function<void(SipReinviteOperationControl &)> end;
        Duration advance;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"canceled", [](SipReinviteOperationControl &control) { control.cancel(); }, Duration::zero(),
              "SipClientTransactionException(SipClientTransactionFailureKind.canceled): Local re-INVITE "
              "operation canceled."},
             {"transport", [](SipReinviteOperationControl &control) { control.cancel(Kind::transport); },
              Duration::zero(),
              "SipClientTransactionException(SipClientTransactionFailureKind.transport): Local re-INVITE "
              "operation canceled."},
             {"expired", [](SipReinviteOperationControl &) {}, 30s,
              "SipClientTransactionException(SipClientTransactionFailureKind.timeout): Local re-INVITE "
              "operation has no remaining time budget."},
         }) {
        SCOPED_TRACE(c.name);
        SipReinviteOperationControl control(callingScheduler_, 30s);
        async::Completer<int> never;
        async::Completer<int> late;
        auto waitingForNever = control.guard(never.future());
        auto waitingForLate = control.guard(late.future());
        c.end(control);
        scheduler_.advance(c.advance);
        EXPECT_EQ(outcomeText(waitingForNever), c.text);
        EXPECT_EQ(outcomeText(waitingForLate), c.text);
        late.completeError(StateError("Late failure nobody waits for."));
        scheduler_.flushMicrotasks();
        EXPECT_EQ(outcomeText(waitingForLate), c.text);
    }
    EXPECT_TRUE(scheduler_.uncaughtErrors().empty());
}

TEST_F(SipReinviteOperationControlTest,
       GuardOfAnEndedControlFailsAtOnceAndTheFuturesLaterErrorGoesUnreported) {
    SipReinviteOperationControl control(callingScheduler_, 30s);
    control.cancel();
    async::Completer<int> pending;
    auto guarded = control.guard(pending.future());
    EXPECT_EQ(outcomeText(guarded), canceled);
    pending.completeError(StateError("Nobody listens."));
    scheduler_.runUntilIdle();
    EXPECT_TRUE(scheduler_.uncaughtErrors().empty());
}

TEST_F(SipReinviteOperationControlTest, ACancellationBetweenTheFuturesWinAndTheResumptionStillFailsTheStep) {
    SipReinviteOperationControl control(callingScheduler_, 30s);
    async::Completer<int> value;
    auto guarded = control.guard(value.future());
    value.complete(1);
    control.cancel();  // before the guard's continuation has run
    scheduler_.flushMicrotasks();
    EXPECT_EQ(outcomeText(guarded), canceled);

    // Also when the value arrives only after the cancel: the control won the race then.
    SipReinviteOperationControl second(callingScheduler_, 30s);
    async::Completer<int> later;
    auto afterCancel = second.guard(later.future());
    second.cancel(Kind::transport);
    later.complete(2);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(
        outcomeText(afterCancel),
        "SipClientTransactionException(SipClientTransactionFailureKind.transport): Local re-INVITE operation "
        "canceled.");
}

TEST_F(SipReinviteOperationControlTest, DestroyingTheControlEndsTheWaitsItGuards) {
    async::Future<int> guarded;
    async::Completer<int> never;
    {
        SipReinviteOperationControl control(callingScheduler_, 30s);
        guarded = control.guard(never.future());
    }
    scheduler_.flushMicrotasks();
    EXPECT_EQ(outcomeText(guarded), canceled);
    scheduler_.advance(30s);  // no timer of the gone control fires
}

}  // namespace
}  // namespace vexo
