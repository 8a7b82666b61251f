#include "vexo_operator_hotkeys/domain/operator_hotkey_decision.h"

namespace vexo {

OperatorHotkeyDecisionKind operatorHotkeyDecisionKind(const OperatorHotkeyDecision &decision) {
    return std::visit([](const auto &alternative) { return alternative.kind(); }, decision);
}

std::optional<QString> operatorHotkeyDecisionCallId(const OperatorHotkeyDecision &decision) {
    if (const auto *answer = std::get_if<OperatorHotkeyAnswerDecision>(&decision)) return answer->callId();
    if (const auto *hangup = std::get_if<OperatorHotkeyHangupDecision>(&decision)) return hangup->callId();
    if (const auto *hold = std::get_if<OperatorHotkeyToggleHoldDecision>(&decision)) return hold->callId();
    return std::nullopt;
}

}  // namespace vexo
