#include "vexo_operator_hotkeys/domain/operator_hotkey_decision_policy.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using Phase = OperatorHotkeyCallPhase;
using Hold = OperatorHotkeyHoldState;
using Reason = OperatorHotkeyIgnoreReason;

OperatorHotkeyCallSnapshot call(QString id, Phase phase, Hold hold) {
    return OperatorHotkeyCallSnapshot{.callId = std::move(id),
                                      .live = true,
                                      .hotkeyEligible = true,
                                      .controllable = true,
                                      .phase = phase,
                                      .holdState = hold,
                                      .canAnswer = phase == Phase::incoming,
                                      .canHangUp = true,
                                      .canToggleHold = phase == Phase::established};
}

OperatorHotkeyCallSnapshot active(QString id) {
    return call(std::move(id), Phase::established, Hold::active);
}
OperatorHotkeyCallSnapshot held(QString id) {
    return call(std::move(id), Phase::established, Hold::held);
}
OperatorHotkeyCallSnapshot ringing(QString id) {
    return call(std::move(id), Phase::incoming, Hold::none);
}

OperatorHotkeyCallSnapshot listenIn(QString id) {
    auto spy = active(std::move(id));
    spy.hotkeyEligible = false;
    spy.controllable = false;
    return spy;
}

OperatorHotkeySnapshot snapshot(std::vector<OperatorHotkeyCallSnapshot> calls, bool transfer = false,
                                bool postProcessing = false) {
    return OperatorHotkeySnapshot{.calls = std::move(calls),
                                  .transferAvailable = transfer,
                                  .postProcessing = postProcessing,
                                  .controlsAvailable = true};
}

// A decision as one text, so that a table row names the expected outcome plainly.
QString describe(const OperatorHotkeyDecision &decision) {
    QString text = wireName(operatorHotkeyDecisionKind(decision));
    if (const auto *ignored = std::get_if<OperatorHotkeyIgnoreDecision>(&decision)) {
        text += u' ' + wireName(ignored->reason());
    }
    if (const auto id = operatorHotkeyDecisionCallId(decision)) text += u' ' + *id;
    return text;
}

TEST(OperatorHotkeyDecisionPolicy, DecidesBothActionsFromTheCallsFirstMatchWinning) {
    auto restricted = snapshot({ringing(u"c1"_s)}, true, true);
    restricted.controlsAvailable = false;
    auto transitioning = active(u"c1"_s);
    transitioning.holdState = Hold::transitioning;
    auto remoteHeld = active(u"c1"_s);
    remoteHeld.holdState = Hold::remoteHeld;
    auto unanswerable = ringing(u"c1"_s);
    unanswerable.canAnswer = false;
    auto dialling = call(u"c1"_s, Phase::dialing, Hold::none);
    auto stuck = active(u"c1"_s);
    stuck.canHangUp = false;
    stuck.canToggleHold = false;
    auto notMine = active(u"c1"_s);
    notMine.controllable = false;
    auto ended = active(u"old"_s);
    ended.live = false;
    auto endedSpy = listenIn(u"spy"_s);
    endedSpy.live = false;
    auto ringingBesideHeld = ringing(u"c2"_s);

    struct Case {
        const char *name;
        OperatorHotkeySnapshot snapshot;
        const char *primary;
        const char *hold;
    };
    const Case cases[] = {
        {"controls restricted", restricted, "ignore controls_restricted", "ignore controls_restricted"},
        {"a listen-in call beside an ordinary one", snapshot({active(u"c1"_s), listenIn(u"spy"_s)}, true),
         "ignore spy_call_only", "ignore spy_call_only"},
        {"a listen-in call alone", snapshot({listenIn(u"spy"_s)}, false, true), "ignore spy_call_only",
         "ignore spy_call_only"},
        {"post-processing without calls", snapshot({}, false, true), "finish_post_processing",
         "ignore nothing_to_control"},
        {"no calls", snapshot({}), "ignore nothing_to_control", "ignore nothing_to_control"},
        {"calls that ended count for nothing", snapshot({ended, endedSpy}, false, true),
         "finish_post_processing", "ignore nothing_to_control"},
        {"one ringing answerable call", snapshot({ringing(u"c1"_s)}), "answer c1",
         "ignore capability_unavailable"},
        {"one ringing call that cannot be answered", snapshot({unanswerable}), "hangup c1",
         "ignore capability_unavailable"},
        {"one dialling call", snapshot({dialling}), "hangup c1", "ignore capability_unavailable"},
        {"one active call", snapshot({active(u"c1"_s)}), "hangup c1", "toggle_hold c1"},
        {"the same call held", snapshot({held(u"c1"_s)}), "hangup c1", "toggle_hold c1"},
        {"one call being held", snapshot({transitioning}), "ignore unstable_hold_state",
         "ignore unstable_hold_state"},
        {"one call held by the far end", snapshot({remoteHeld}), "ignore unstable_hold_state",
         "ignore unstable_hold_state"},
        {"one call the control cannot end or hold", snapshot({stuck}), "ignore capability_unavailable",
         "ignore capability_unavailable"},
        {"one call the operator may not control", snapshot({notMine}), "ignore controls_restricted",
         "ignore controls_restricted"},
        {"held and active with transfer", snapshot({held(u"c1"_s), active(u"c2"_s)}, true),
         "transfer_held_and_active", "ignore ambiguous_calls"},
        {"held and active without transfer", snapshot({held(u"c1"_s), active(u"c2"_s)}),
         "ignore capability_unavailable", "ignore ambiguous_calls"},
        {"held and ringing with transfer", snapshot({held(u"c1"_s), ringingBesideHeld}, true),
         "ignore capability_unavailable", "ignore ambiguous_calls"},
        {"two active with transfer", snapshot({active(u"c1"_s), active(u"c2"_s)}, true),
         "ignore unstable_hold_state", "ignore ambiguous_calls"},
        {"three calls", snapshot({held(u"c1"_s), active(u"c2"_s), ringing(u"c3"_s)}, true),
         "ignore ambiguous_calls", "ignore ambiguous_calls"},
    };
    const OperatorHotkeyDecisionPolicy policy;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(policy.decide(OperatorHotkeyAction::primaryCallControl, c.snapshot)),
                  QString::fromLatin1(c.primary));
        EXPECT_EQ(describe(policy.decide(OperatorHotkeyAction::toggleSelectedHold, c.snapshot)),
                  QString::fromLatin1(c.hold));
    }
}

TEST(OperatorHotkeyDecision, IsEqualByClassAndCallIdOrReason) {
    const OperatorHotkeyDecision answer = OperatorHotkeyAnswerDecision(u"c1"_s);
    EXPECT_EQ(answer, OperatorHotkeyDecision(OperatorHotkeyAnswerDecision(u"c1"_s)));
    EXPECT_NE(answer, OperatorHotkeyDecision(OperatorHotkeyHangupDecision(u"c1"_s)));
    EXPECT_NE(answer, OperatorHotkeyDecision(OperatorHotkeyAnswerDecision(u"c2"_s)));
    EXPECT_EQ(OperatorHotkeyDecision(OperatorHotkeyIgnoreDecision(Reason::ambiguousCalls)),
              OperatorHotkeyDecision(OperatorHotkeyIgnoreDecision(Reason::ambiguousCalls)));
    EXPECT_NE(OperatorHotkeyDecision(OperatorHotkeyIgnoreDecision(Reason::ambiguousCalls)),
              OperatorHotkeyDecision(OperatorHotkeyIgnoreDecision(Reason::spyCallOnly)));
    EXPECT_NE(OperatorHotkeyDecision(OperatorHotkeyTransferDecision()),
              OperatorHotkeyDecision(OperatorHotkeyFinishPostProcessingDecision()));
}

}  // namespace
}  // namespace vexo
