#include "client_operator/spy/client_operator_spy_state.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Phase = ClientOperatorSpyPhase;

ClientMonitoredCall call(const char *id) {
    return ClientMonitoredCall({.callId = QString::fromLatin1(id)});
}

TEST(ClientOperatorSpyTarget, TrimsAndRefusesBlankIdsAndTitles) {
    const ClientOperatorSpyTarget target(QStringLiteral(" op_7 "), QStringLiteral(" Анна "),
                                         QStringLiteral("  "));
    EXPECT_EQ(target.userId(), QStringLiteral("op_7"));
    EXPECT_EQ(target.title(), QStringLiteral("Анна"));
    EXPECT_FALSE(target.phone().has_value());
    struct Case {
        const char *userId;
        const char *title;
        const char *name;
    };
    for (const Case &c : {Case{" ", "Анна", "userId"}, Case{"op_7", "\t", "title"}}) {
        SCOPED_TRACE(c.name);
        try {
            ClientOperatorSpyTarget(QString::fromUtf8(c.userId), QString::fromUtf8(c.title));
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QString::fromLatin1(c.name));
            EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
        }
    }
}

TEST(ClientOperatorSpyState, CopyWithKeepsSetsAndClearsTheFieldsThatMayBeAbsent) {
    const DateTime at = DateTime::local(2026, 12, 28, 10, 0, 0);
    const auto state = ClientOperatorSpyState(
        {.target = ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна")),
         .callId = CallId(QStringLiteral("s1")),
         .lastUpdatedAt = at});
    const auto kept = state.copyWith({.phase = Phase::active});
    EXPECT_EQ(kept.callId(), CallId(QStringLiteral("s1")));
    EXPECT_EQ(kept.lastUpdatedAt(), at);
    EXPECT_EQ(kept.target()->userId(), QStringLiteral("op_7"));
    const auto cleared =
        state.copyWith({.callId = Field<CallId>::clear(), .lastUpdatedAt = Field<DateTime>::clear()});
    EXPECT_FALSE(cleared.callId().has_value());
    EXPECT_FALSE(cleared.lastUpdatedAt().has_value());
    EXPECT_TRUE(cleared.target().has_value());
    EXPECT_EQ(state.copyWith({.callId = CallId(QStringLiteral("s2"))}).callId(),
              CallId(QStringLiteral("s2")));
}

TEST(ClientOperatorSpyState, TheModeMayChangeOnlyInAnActiveCallWithTheColleagueInACall) {
    const auto ready = ClientOperatorSpyState(
        {.phase = Phase::active, .calls = {call("c1")}, .callState = CallState::active});
    EXPECT_TRUE(canChangeMode(ready));
    EXPECT_FALSE(canChangeMode(ready.copyWith({.phase = Phase::ending})));
    EXPECT_FALSE(canChangeMode(ready.copyWith({.calls = QList<ClientMonitoredCall>{}})));
    EXPECT_FALSE(canChangeMode(ready.copyWith({.callState = CallState::held})));
    EXPECT_FALSE(canChangeMode(ready.copyWith({.modePending = true})));
    EXPECT_FALSE(canChangeMode(ClientOperatorSpyState::initial()));
}

TEST(ClientOperatorSpyState, EnumerationsHaveTheirNames) {
    EXPECT_EQ(clientEnumText(Phase::connecting), QStringLiteral("ClientOperatorSpyPhase.connecting"));
    EXPECT_EQ(clientEnumText(ClientOperatorSpyRefreshStatus::stale),
              QStringLiteral("ClientOperatorSpyRefreshStatus.stale"));
}

}  // namespace
}  // namespace vexo
