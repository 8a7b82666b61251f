#include "vexo_calling/contracts/call_state.h"

#include <gtest/gtest.h>

#include <QMap>

#include "vexo_calling/contracts/testing/expect_calling_exception.h"

namespace vexo {
namespace {

// Every allowed change besides staying in the same state.
const QMap<QString, QStringList> &allowedChanges() {
    static const QMap<QString, QStringList> table = {
        {"preparing", {"inviting", "terminating", "terminated", "failed"}},
        {"incoming", {"connecting", "terminating", "terminated", "failed"}},
        {"inviting", {"progressing", "ringing", "connecting", "terminating", "terminated", "failed"}},
        {"progressing", {"ringing", "connecting", "terminating", "terminated", "failed"}},
        {"ringing", {"connecting", "terminating", "terminated", "failed"}},
        {"connecting", {"active", "terminating", "terminated", "failed"}},
        {"active", {"holding", "transferring", "terminating", "terminated", "failed"}},
        {"holding", {"held", "active", "terminating", "terminated", "failed"}},
        {"held", {"resuming", "transferring", "terminating", "terminated", "failed"}},
        {"resuming", {"active", "held", "terminating", "terminated", "failed"}},
        {"transferring", {"active", "held", "terminating", "terminated", "failed"}},
        {"terminating", {"terminated", "failed"}},
        {"terminated", {}},
        {"failed", {}},
    };
    return table;
}

TEST(CallState, AllowsExactlyTheTabledChangesAndStayingPut) {
    ASSERT_EQ(allowedChanges().size(), static_cast<qsizetype>(enumCount<CallState>()));
    for (CallState from : enumValues<CallState>()) {
        for (CallState to : enumValues<CallState>()) {
            const bool expected = from == to || allowedChanges().value(wireName(from)).contains(wireName(to));
            EXPECT_EQ(canTransitionTo(from, to), expected)
                << wireName(from).toStdString() << " -> " << wireName(to).toStdString();
            if (expected) ensureCanTransitionTo(from, to);
        }
    }
}

TEST(CallState, RefusedChangeNamesBothStatesInMessageAndDetails) {
    struct Case {
        CallState from;
        CallState to;
        const char *message;
    };
    for (const Case &c :
         {Case{CallState::terminated, CallState::active, "Call cannot transition from terminated to active."},
          Case{CallState::incoming, CallState::active, "Call cannot transition from incoming to active."},
          Case{CallState::failed, CallState::terminated,
               "Call cannot transition from failed to terminated."}}) {
        SCOPED_TRACE(c.message);
        const CallingFailure failure =
            testing::expectCallingException([&] { ensureCanTransitionTo(c.from, c.to); });
        EXPECT_EQ(failure.code(), "call.invalid_transition");
        EXPECT_EQ(failure.kind(), CallingFailureKind::invalidState);
        EXPECT_EQ(failure.message(), c.message);
        EXPECT_FALSE(failure.recoverable());
        EXPECT_EQ(failure.details(), (TextMap{{"from", wireName(c.from)}, {"to", wireName(c.to)}}));
    }
}

TEST(CallState, OnlyTerminatedAndFailedAreNotLive) {
    for (CallState state : enumValues<CallState>()) {
        EXPECT_EQ(isLive(state), state != CallState::terminated && state != CallState::failed)
            << wireName(state).toStdString();
    }
    EXPECT_EQ(enumText(CallState::held), "CallState.held");
}

}  // namespace
}  // namespace vexo
