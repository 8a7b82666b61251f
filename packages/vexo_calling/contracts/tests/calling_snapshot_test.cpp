#include "vexo_calling/contracts/calling_snapshot.h"

#include <gtest/gtest.h>

#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_event.h"

namespace vexo {
namespace {

const DateTime t0 = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000, true);

CallSnapshot call(const char *id, CallState state, bool remotelyHeld = false) {
    return CallSnapshot({.callId = CallId(id),
                         .direction = CallDirection::outgoing,
                         .state = state,
                         .target = CallTarget("sip:100@pbx"),
                         .createdAt = t0,
                         .remotelyHeld = remotelyHeld});
}

CallingSnapshot snapshotOf(std::vector<CallSnapshot> calls) {
    return CallingSnapshot().copyWith({.revision = 1, .calls = CallSnapshotMap(calls)});
}

TEST(CallSnapshot, CopyWithReplacesGivenFieldsAndNeverClears) {
    const CallingFailure failure("call.x", CallingFailureKind::media, "m");
    const CallSnapshot ended = call("a", CallState::terminating)
                                   .copyWith({.state = CallState::terminated,
                                              .endedAt = t0.add(Duration(5)),
                                              .endReason = CallEndReason::remoteHangup,
                                              .failure = failure,
                                              .muted = true,
                                              .responseCode = 200,
                                              .responseReason = QStringLiteral("OK")});
    const CallSnapshot kept = ended.copyWith({.endReason = std::nullopt, .failure = std::nullopt});
    EXPECT_EQ(kept.state(), CallState::terminated);
    EXPECT_EQ(kept.endReason(), CallEndReason::remoteHangup);
    EXPECT_EQ(kept.failure(), failure);
    EXPECT_EQ(kept.endedAt(), t0.add(Duration(5)));
    EXPECT_TRUE(kept.muted());
    EXPECT_EQ(kept.responseCode(), 200);
    EXPECT_EQ(kept.responseReason(), "OK");
    EXPECT_EQ(kept.callId(), CallId("a"));
    EXPECT_EQ(kept.createdAt(), t0);
    EXPECT_FALSE(kept.copyWith({.muted = false}).muted());
}

TEST(CallSnapshotMap, KeepsFirstAppearanceOrderWhenCallsAreReplaced) {
    const CallSnapshotMap calls =
        CallSnapshotMap().with(call("a", CallState::active)).with(call("b", CallState::held));
    const CallSnapshotMap replaced =
        calls.with(call("a", CallState::holding)).with(call("c", CallState::incoming));
    std::vector<QString> order;
    for (const CallSnapshot &c : replaced) order.push_back(c.callId().value());
    EXPECT_EQ(order, (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(replaced.find(CallId("a"))->state(), CallState::holding);
    EXPECT_EQ(calls.find(CallId("a"))->state(), CallState::active);  // the older map is untouched
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.find(CallId("c")), nullptr);
}

TEST(CallingSnapshot, InitialSnapshotKnowsNothing) {
    const CallingSnapshot initial;
    EXPECT_EQ(initial.revision(), 0);
    EXPECT_EQ(initial.registration(), RegistrationSnapshot());
    EXPECT_EQ(initial.registration().state, RegistrationState::stopped);
    EXPECT_EQ(initial.signalingConnection().state, SignalingConnectionState::stopped);
    EXPECT_EQ(initial.controlRestriction(), std::nullopt);
    EXPECT_TRUE(initial.calls().isEmpty());
    EXPECT_EQ(initial.callById(CallId("a")), std::nullopt);
}

TEST(CallingSnapshot, SingleActiveCallIgnoresRemotelyHeldAndEndedCalls) {
    struct Case {
        const char *name;
        std::vector<CallSnapshot> calls;
        std::optional<CallId> expected;
    };
    const std::vector<Case> cases = {
        {"one remotely held",
         {call("a", CallState::active, true), call("b", CallState::active)},
         CallId("b")},
        {"two plain active", {call("a", CallState::active), call("b", CallState::active)}, std::nullopt},
        {"one active one held", {call("a", CallState::active), call("b", CallState::held)}, CallId("a")},
        {"only remotely held", {call("a", CallState::active, true)}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapshotOf(c.calls).singleActiveCallId(), c.expected);
    }
}

TEST(CallingSnapshot, OneHeldAndOneActiveCountsOnlyLiveCalls) {
    struct Case {
        const char *name;
        std::vector<CallSnapshot> calls;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"held active failed",
         {call("a", CallState::held), call("b", CallState::active, true), call("c", CallState::failed)},
         true},
        {"two held one active",
         {call("a", CallState::held), call("b", CallState::held), call("c", CallState::active)},
         false},
        {"held only", {call("a", CallState::held)}, false},
        {"held and holding", {call("a", CallState::held), call("b", CallState::holding)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapshotOf(c.calls).hasOneHeldAndOneActiveCall(), c.expected);
    }
}

TEST(CallingSnapshot, LiveCallsKeepTheMapOrder) {
    const CallingSnapshot snapshot = snapshotOf(
        {call("a", CallState::terminated), call("b", CallState::ringing), call("c", CallState::held)});
    std::vector<QString> ids;
    for (const CallSnapshot &c : snapshot.liveCalls()) ids.push_back(c.callId().value());
    EXPECT_EQ(ids, (std::vector<QString>{"b", "c"}));
}

TEST(CallingSnapshot, ClearingTheRestrictionWinsOverAGivenOne) {
    const CallingControlRestriction restriction{.restrictedAt = t0, .affectedCallIds = {CallId("a")}};
    const CallingSnapshot restricted =
        CallingSnapshot().copyWith({.revision = 4, .controlRestriction = restriction});
    EXPECT_EQ(restricted.controlRestriction(), restriction);
    EXPECT_EQ(restricted.copyWith({.revision = 5}).controlRestriction(), restriction);
    const CallingSnapshot cleared = restricted.copyWith(
        {.revision = 5, .clearControlRestriction = true, .controlRestriction = restriction});
    EXPECT_EQ(cleared.revision(), 5);
    EXPECT_EQ(cleared.controlRestriction(), std::nullopt);
}

TEST(CallingSnapshot, CopyWithKeepsWhatIsNotGiven) {
    const RegistrationSnapshot registered{.state = RegistrationState::registered, .sequence = 3, .cSeq = 2};
    const CallingSnapshot base =
        snapshotOf({call("a", CallState::active)}).copyWith({.revision = 2, .registration = registered});
    const CallingSnapshot next =
        base.copyWith({.revision = 3,
                       .signalingConnection = SignalingConnectionSnapshot{
                           .state = SignalingConnectionState::connected, .sequence = 1}});
    EXPECT_EQ(next.registration(), registered);
    EXPECT_EQ(next.calls().size(), 1u);
    EXPECT_EQ(next.signalingConnection().state, SignalingConnectionState::connected);
}

TEST(CallingEvent, EveryKindCarriesRevisionAndTime) {
    const std::vector<CallingEvent> events = {
        CallChangedEvent{{1, t0}},
        CallingFailureEvent{{2, t0}, CallingFailure("a.b", CallingFailureKind::media, "m"), CallId("a")},
        CallMicrophoneLevelChangedEvent{{3, t0.add(Duration(1))}, CallId("a"), 0.5},
        CallingControlRestrictionChangedEvent{{4, t0}, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(revisionOf(events[2]), 3);
    EXPECT_EQ(occurredAtOf(events[2]), t0.add(Duration(1)));
    EXPECT_EQ(std::get<CallingFailureEvent>(events[1]).callId, CallId("a"));
}

}  // namespace
}  // namespace vexo
