#include "vexo_calling_integration/controller/vexo_calling_view_state_builder.h"

#include <gtest/gtest.h>

#include "calling_fixtures.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using testing::at;
using testing::call;
using testing::calling;

struct Inputs {
    CallingSessionLimits limits{.maxSimultaneousCalls = 8};
    VexoCallContextMap contexts;
    VexoCallDisplayInfoMap displayInfo;
    VexoCallingTimingSnapshot timing;
    std::optional<CallId> selection;

    VexoCallingViewState build(const CallingSnapshot &snapshot) {
        selection = maintainSelection(snapshot, selection);
        return buildCallingViewState({.snapshot = snapshot,
                                      .limits = limits,
                                      .contexts = contexts,
                                      .displayInfo = displayInfo,
                                      .timing = timing,
                                      .selection = selection});
    }
    void context(const QString &id, VexoCallPurpose purpose, bool awaiting = false,
                 VexoCallDisplayInfo info = {}) {
        contexts.insert_or_assign(CallId(id), VexoCallContext({.callId = CallId(id),
                                                               .purpose = purpose,
                                                               .displayInfo = std::move(info),
                                                               .awaitingRemoteParty = awaiting}));
    }
};

std::vector<QString> idsOf(const std::vector<VexoCallCardSnapshot> &cards) {
    std::vector<QString> ids;
    for (const auto &card : cards) ids.push_back(card.callId.value());
    return ids;
}

CallingControlRestriction restriction() {
    return {.restrictedAt = at(10, 0, 0), .affectedCallIds = {CallId("a")}};
}

TEST(VexoCallingViewStateBuilderTest, WithoutCallsOnlyTheRegistrationAndTheRestrictionDecide) {
    struct Case {
        RegistrationState registration;
        bool restricted;
        bool canStartCall;
    };
    for (const Case &c : std::initializer_list<Case>{{RegistrationState::registered, false, true},
                                                     {RegistrationState::refreshing, false, true},
                                                     {RegistrationState::registering, false, false},
                                                     {RegistrationState::recovering, false, false},
                                                     {RegistrationState::registered, true, false}}) {
        SCOPED_TRACE((wireName(c.registration) + (c.restricted ? " restricted" : "")).toStdString());
        Inputs inputs;
        const auto state = inputs.build(
            calling({}, 3, c.registration, c.restricted ? std::optional(restriction()) : std::nullopt));
        EXPECT_TRUE(state.calls.empty());
        EXPECT_TRUE(state.endedCalls.empty());
        EXPECT_EQ(state.selectedCallId, std::nullopt);
        EXPECT_EQ(state.revision, 3);
        EXPECT_EQ(state.actions.canStartCall, c.canStartCall);
        EXPECT_FALSE(state.actions.canHangupActiveCall);
        EXPECT_FALSE(state.actions.canTransfer);
        EXPECT_EQ(state.actions.canToggleMicrophone, !c.restricted);
        EXPECT_EQ(state.actions.controlsRestricted, c.restricted);
    }
}

TEST(VexoCallingViewStateBuilderTest, LiveCardsRunOldestFirstAndEndedOnesNewestFirst) {
    Inputs inputs;
    const auto state = inputs.build(
        calling({call("b", CallState::active, at(10, 0, 0)), call("z", CallState::terminated, at(9, 0, 0)),
                 call("a2", CallState::held, at(10, 0, 0)), call("a10", CallState::incoming, at(10, 0, 0)),
                 call("old", CallState::held, at(9, 59, 0)), call("y", CallState::failed, at(9, 30, 0))}));
    EXPECT_EQ(idsOf(state.calls), (std::vector<QString>{"old", "a10", "a2", "b"}));
    EXPECT_EQ(idsOf(state.endedCalls), (std::vector<QString>{"y", "z"}));
    EXPECT_EQ(state.selectedCallId, CallId("old"));
    ASSERT_NE(state.selectedCall(), nullptr);
    EXPECT_TRUE(state.selectedCall()->isSelected);
}

TEST(VexoCallingViewStateBuilderTest, StartingACallNeedsRoomAndNoCallInSetUp) {
    struct Case {
        const char *name;
        std::vector<CallSnapshot> calls;
        bool canStartCall;
    };
    std::vector<CallSnapshot> eightHeld, sevenHeld;
    for (int i = 0; i < 8; ++i) eightHeld.push_back(call(QString::number(i), CallState::held));
    sevenHeld.assign(eightHeld.begin(), eightHeld.end() - 1);
    auto sevenHeldAndEnded = sevenHeld;
    sevenHeldAndEnded.push_back(call("ended", CallState::terminated));
    for (const Case &c : std::vector<Case>{
             {"eight held", eightHeld, false},
             {"seven held", sevenHeld, true},
             {"seven held and an ended one", sevenHeldAndEnded, true},
             {"ringing", {call("r", CallState::ringing)}, false},
             {"held beside", {call("h", CallState::held)}, true},
             {"held and ringing", {call("h", CallState::held), call("r", CallState::ringing)}, false},
             {"incoming", {call("i", CallState::incoming, at(10, 0, 0), CallDirection::incoming)}, true},
             {"resuming", {call("h", CallState::resuming)}, false},
             {"terminating", {call("t", CallState::terminating)}, false}}) {
        SCOPED_TRACE(c.name);
        Inputs inputs;
        EXPECT_EQ(inputs.build(calling(c.calls)).actions.canStartCall, c.canStartCall);
    }
}

TEST(VexoCallingViewStateBuilderTest, ARemotelyHeldActiveCallCanOnlyBeHungUp) {
    Inputs inputs;
    const auto state = inputs.build(calling({call("a", CallState::active).copyWith({.remotelyHeld = true})}));
    ASSERT_EQ(state.calls.size(), 1u);
    const auto &card = state.calls.front();
    EXPECT_EQ(card.statusLabel, QStringLiteral("удержание другой стороной"));
    EXPECT_FALSE(card.canToggleHold);
    EXPECT_FALSE(card.canSendDtmf);
    EXPECT_TRUE(card.canHangup);
    EXPECT_FALSE(state.actions.canHangupActiveCall);

    const auto plain = inputs.build(calling({call("a", CallState::active)}));
    EXPECT_TRUE(plain.calls.front().canToggleHold);
    EXPECT_TRUE(plain.calls.front().canSendDtmf);
    EXPECT_TRUE(plain.actions.canHangupActiveCall);

    // The toolbar's hang-up ends the one active call; with two it would have to guess.
    const auto two = inputs.build(calling({call("a", CallState::active), call("b", CallState::active)}));
    EXPECT_FALSE(two.actions.canHangupActiveCall);
}

TEST(VexoCallingViewStateBuilderTest, TransferNeedsExactlyOneHeldAndOneActiveCall) {
    struct Case {
        const char *name;
        std::vector<CallSnapshot> calls;
        bool canTransfer;
    };
    for (const Case &c : std::vector<Case>{
             {"held and active", {call("h", CallState::held), call("a", CallState::active)}, true},
             {"two held and active",
              {call("h", CallState::held), call("g", CallState::held), call("a", CallState::active)},
              false},
             {"active alone", {call("a", CallState::active)}, false},
             {"held and ended active",
              {call("h", CallState::held), call("a", CallState::terminated)},
              false}}) {
        SCOPED_TRACE(c.name);
        Inputs inputs;
        EXPECT_EQ(inputs.build(calling(c.calls)).actions.canTransfer, c.canTransfer);
    }
    Inputs withoutTransfer;
    withoutTransfer.limits.supportsAttendedTransfer = false;
    EXPECT_FALSE(withoutTransfer.build(calling({call("h", CallState::held), call("a", CallState::active)}))
                     .actions.canTransfer);
}

TEST(VexoCallingViewStateBuilderTest, ARestrictionLeavesOnlyHangingUp) {
    Inputs inputs;
    const auto state = inputs.build(
        calling({call("i", CallState::incoming, at(10, 0, 0), CallDirection::incoming),
                 call("h", CallState::held, at(10, 0, 1)), call("a", CallState::active, at(10, 0, 2))},
                1, RegistrationState::registered, restriction()));
    for (const auto &card : state.calls) {
        SCOPED_TRACE((card.callId.value()).toStdString());
        EXPECT_TRUE(card.canHangup);
        EXPECT_FALSE(card.canAnswer);
        EXPECT_FALSE(card.canReject);
        EXPECT_FALSE(card.canToggleHold);
        EXPECT_FALSE(card.canSendDtmf);
    }
    EXPECT_FALSE(state.actions.canStartCall);
    EXPECT_FALSE(state.actions.canTransfer);
    EXPECT_FALSE(state.actions.canToggleMicrophone);
    EXPECT_TRUE(state.actions.controlsRestricted);
}

TEST(VexoCallingViewStateBuilderTest, ASelectedListenInCallTurnsTheMicrophoneToggleOff) {
    Inputs inputs;
    inputs.context("spy", VexoCallPurpose::supervisorSpy);
    const auto snapshot =
        calling({call("a", CallState::active, at(10, 0, 0)), call("spy", CallState::active, at(10, 0, 1))});
    EXPECT_TRUE(inputs.build(snapshot).actions.canToggleMicrophone);
    inputs.selection = CallId("spy");
    const auto state = inputs.build(snapshot);
    EXPECT_FALSE(state.actions.canToggleMicrophone);
    EXPECT_EQ(state.calls.back().purpose, VexoCallPurpose::supervisorSpy);
}

TEST(VexoCallingViewStateBuilderTest, StatusLabels) {
    const auto failure = CallingFailure("sip.timeout", CallingFailureKind::timeout, "No answer");
    struct Case {
        const char *name;
        CallSnapshot call;
        bool awaiting;
        const char *label;
    };
    const auto base = call("c", CallState::active);
    for (const Case &c : std::vector<Case>{
             {"awaiting", base.copyWith({.state = CallState::ringing}), true, "ожидание данных участника"},
             {"awaiting ended", base.copyWith({.state = CallState::terminated}), true, "завершен"},
             {"incoming", base.copyWith({.state = CallState::incoming}), false, "входящий"},
             {"preparing", base.copyWith({.state = CallState::preparing}), false, "подготовка"},
             {"inviting", base.copyWith({.state = CallState::inviting}), false, "вызов"},
             {"progressing", base.copyWith({.state = CallState::progressing}), false, "дозвон"},
             {"ringing", base.copyWith({.state = CallState::ringing}), false, "дозвон"},
             {"connecting", base.copyWith({.state = CallState::connecting}), false, "соединение"},
             {"active", base, false, "активен"},
             {"holding", base.copyWith({.state = CallState::holding}), false, "удержание"},
             {"held", base.copyWith({.state = CallState::held}), false, "на удержании"},
             {"resuming", base.copyWith({.state = CallState::resuming}), false, "возврат"},
             {"transferring", base.copyWith({.state = CallState::transferring}), false, "перевод"},
             {"terminating", base.copyWith({.state = CallState::terminating}), false, "завершение"},
             {"terminated with phrase only",
              base.copyWith({.state = CallState::terminated, .responseReason = QStringLiteral("Bye")}), false,
              "завершен"},
             {"terminated with code",
              base.copyWith({.state = CallState::terminated,
              .responseCode = 200,
              .responseReason = QStringLiteral(" ")}),
              false, "200"},
             {"failed busy",
              base.copyWith({.state = CallState::failed,
              .failure = failure,
              .responseCode = 486,
              .responseReason = QStringLiteral(" Busy Here ")}),
              false, "486 Busy Here"},
             {"failed phrase only",
              base.copyWith({.state = CallState::failed,
              .failure = failure,
              .responseReason = QStringLiteral(" Gone ")}),
              false, "Gone"},
             {"failed with failure", base.copyWith({.state = CallState::failed, .failure = failure}), false,
              "sip.timeout: No answer"},
             {"failed bare", base.copyWith({.state = CallState::failed}), false, "ошибка"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callStatusLabel(c.call, c.awaiting), QString::fromUtf8(c.label));
    }
}

TEST(VexoCallingViewStateBuilderTest, ACallAwaitingItsRemotePartySaysSoUntilItEnds) {
    Inputs inputs;
    inputs.context("a", VexoCallPurpose::standard, true);
    const auto a = call("a", CallState::active);
    EXPECT_EQ(inputs.build(calling({a})).calls.front().statusLabel,
              QStringLiteral("ожидание данных участника"));
    EXPECT_TRUE(inputs.build(calling({a})).calls.front().awaitingRemoteParty);
    const auto ended =
        inputs.build(calling({a.copyWith({.state = CallState::terminated})})).endedCalls.front();
    EXPECT_EQ(ended.statusLabel, QStringLiteral("завершен"));
    EXPECT_FALSE(ended.awaitingRemoteParty);
}

TEST(VexoCallingViewStateBuilderTest, CardTextsPreferTheStoredDisplayInformation) {
    Inputs inputs;
    inputs.context("a", VexoCallPurpose::queue, false,
                   {.displayName = QStringLiteral("From context"), .queueId = QStringLiteral("q1")});
    inputs.context(
        "b", VexoCallPurpose::queue, false,
        {.displayName = QStringLiteral("  "), .queueId = "q2", .campaignName = QStringLiteral("Spring")});
    inputs.displayInfo.insert_or_assign(
        CallId("a"),
        VexoCallDisplayInfo{.phone = QStringLiteral(" 2001 "), .queueName = QStringLiteral(" Sales ")});
    const auto plain = CallSnapshot({.callId = CallId("c"),
                                     .direction = CallDirection::incoming,
                                     .state = CallState::incoming,
                                     .target = CallTarget("sip:300@pbx", QStringLiteral(" Desk ")),
                                     .createdAt = at(10, 0, 2)});
    const auto state = inputs.build(calling(
        {call("a", CallState::active, at(10, 0, 0)), call("b", CallState::held, at(10, 0, 1)), plain}));
    ASSERT_EQ(state.calls.size(), 3u);
    EXPECT_EQ(state.calls[0].title, "2001");
    EXPECT_EQ(state.calls[0].subtitle, "Sales");
    EXPECT_EQ(state.calls[1].title, "sip:b@pbx");
    EXPECT_EQ(state.calls[1].subtitle, "Spring");
    EXPECT_EQ(state.calls[1].address, "sip:b@pbx");
    EXPECT_EQ(state.calls[2].title, "Desk");
    EXPECT_EQ(state.calls[2].subtitle, "");
    EXPECT_EQ(state.calls[2].purpose, VexoCallPurpose::standard);
    EXPECT_TRUE(state.calls[2].canAnswer);
    EXPECT_TRUE(state.calls[2].canReject);
}

TEST(VexoCallingViewStateBuilderTest, FooterKinds) {
    using C = SignalingConnectionState;
    using R = RegistrationState;
    using K = VexoCallingStatusKind;
    struct Case {
        C connection;
        R registration;
        K signaling;
        K overall;
    };
    for (const Case &c :
         std::initializer_list<Case>{{C::connected, R::registered, K::ready, K::ready},
                                     {C::connected, R::refreshing, K::ready, K::ready},
                                     {C::reconnecting, R::refreshing, K::recovering, K::connecting},
                                     {C::disconnected, R::registered, K::recovering, K::recovering},
                                     {C::connecting, R::connecting, K::connecting, K::connecting},
                                     {C::connected, R::registering, K::ready, K::connecting},
                                     {C::connected, R::recovering, K::ready, K::recovering},
                                     {C::failed, R::failed, K::failed, K::failed},
                                     {C::connected, R::unregistering, K::ready, K::stopped},
                                     {C::stopped, R::stopped, K::stopped, K::stopped}}) {
        SCOPED_TRACE((wireName(c.connection) + " " + wireName(c.registration)).toStdString());
        const CallingSnapshot snapshot(1, RegistrationSnapshot{.state = c.registration},
                                       SignalingConnectionSnapshot{.state = c.connection}, std::nullopt, {});
        Inputs inputs;
        const auto footer = inputs.build(snapshot).footer;
        EXPECT_EQ(footer.signalingLine.label, "WSS");
        EXPECT_EQ(footer.signalingLine.stateName, wireName(c.connection));
        EXPECT_EQ(footer.signalingLine.kind, c.signaling);
        EXPECT_EQ(footer.registrationLine.label, "SIP");
        EXPECT_EQ(footer.registrationLine.stateName, wireName(c.registration));
        EXPECT_EQ(footer.registrationLine.kind, c.overall);
        EXPECT_EQ(footer.overall, c.overall);
    }
}

TEST(VexoCallingViewStateBuilderTest, TheMutedFlagFollowsTheSelectedCallElseTheFirstWithALiveMicrophone) {
    const auto snapshot = calling({call("ringing-in", CallState::incoming).copyWith({.muted = false}),
                                   call("first", CallState::held).copyWith({.muted = true}),
                                   call("second", CallState::active).copyWith({.muted = false})});
    EXPECT_FALSE(mirrorMicrophoneMuted(snapshot, CallId("second"), true));
    EXPECT_TRUE(mirrorMicrophoneMuted(snapshot, CallId("ringing-in"), false));
    EXPECT_TRUE(mirrorMicrophoneMuted(snapshot, std::nullopt, false));
    EXPECT_TRUE(mirrorMicrophoneMuted(calling({call("x", CallState::terminated)}), std::nullopt, true));
}

}  // namespace
}  // namespace vexo
