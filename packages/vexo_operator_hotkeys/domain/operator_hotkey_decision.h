#pragma once

// What one hotkey press means for the operator's calls: act on a call (answer, hang up, toggle
// hold), transfer the held call to the active one, finish post-processing, or ignore the press with
// a reason. Two decisions are equal when they are of the same class and carry the same call id or
// reason. Immutable values, safe to read from any thread.
//
//     const OperatorHotkeyDecision decision = OperatorHotkeyAnswerDecision(u"c1"_s);
//     operatorHotkeyDecisionKind(decision);                            // OperatorHotkeyDecisionKind::answer
//     std::get_if<OperatorHotkeyIgnoreDecision>(&decision);            // none

#include <QString>
#include <optional>
#include <variant>

#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

class OperatorHotkeyAnswerDecision {
public:
    explicit OperatorHotkeyAnswerDecision(QString callId) : callId_(std::move(callId)) {}
    const QString &callId() const { return callId_; }
    OperatorHotkeyDecisionKind kind() const { return OperatorHotkeyDecisionKind::answer; }
    friend bool operator==(const OperatorHotkeyAnswerDecision &,
                           const OperatorHotkeyAnswerDecision &) = default;

private:
    QString callId_;
};

// Declines an incoming call that cannot be answered, cancels a dialling one, ends any other.
class OperatorHotkeyHangupDecision {
public:
    explicit OperatorHotkeyHangupDecision(QString callId) : callId_(std::move(callId)) {}
    const QString &callId() const { return callId_; }
    OperatorHotkeyDecisionKind kind() const { return OperatorHotkeyDecisionKind::hangup; }
    friend bool operator==(const OperatorHotkeyHangupDecision &,
                           const OperatorHotkeyHangupDecision &) = default;

private:
    QString callId_;
};

class OperatorHotkeyToggleHoldDecision {
public:
    explicit OperatorHotkeyToggleHoldDecision(QString callId) : callId_(std::move(callId)) {}
    const QString &callId() const { return callId_; }
    OperatorHotkeyDecisionKind kind() const { return OperatorHotkeyDecisionKind::toggleHold; }
    friend bool operator==(const OperatorHotkeyToggleHoldDecision &,
                           const OperatorHotkeyToggleHoldDecision &) = default;

private:
    QString callId_;
};

class OperatorHotkeyTransferDecision {
public:
    OperatorHotkeyDecisionKind kind() const { return OperatorHotkeyDecisionKind::transferHeldAndActive; }
    friend bool operator==(const OperatorHotkeyTransferDecision &,
                           const OperatorHotkeyTransferDecision &) = default;
};

class OperatorHotkeyFinishPostProcessingDecision {
public:
    OperatorHotkeyDecisionKind kind() const { return OperatorHotkeyDecisionKind::finishPostProcessing; }
    friend bool operator==(const OperatorHotkeyFinishPostProcessingDecision &,
                           const OperatorHotkeyFinishPostProcessingDecision &) = default;
};

class OperatorHotkeyIgnoreDecision {
public:
    explicit OperatorHotkeyIgnoreDecision(OperatorHotkeyIgnoreReason reason) : reason_(reason) {}
    OperatorHotkeyIgnoreReason reason() const { return reason_; }
    OperatorHotkeyDecisionKind kind() const { return OperatorHotkeyDecisionKind::ignore; }
    friend bool operator==(const OperatorHotkeyIgnoreDecision &,
                           const OperatorHotkeyIgnoreDecision &) = default;

private:
    OperatorHotkeyIgnoreReason reason_;
};

using OperatorHotkeyDecision =
    std::variant<OperatorHotkeyAnswerDecision, OperatorHotkeyHangupDecision, OperatorHotkeyToggleHoldDecision,
                 OperatorHotkeyTransferDecision, OperatorHotkeyFinishPostProcessingDecision,
                 OperatorHotkeyIgnoreDecision>;

OperatorHotkeyDecisionKind operatorHotkeyDecisionKind(const OperatorHotkeyDecision &decision);
// The call the decision acts on; none for a transfer, finishing post-processing and ignoring.
std::optional<QString> operatorHotkeyDecisionCallId(const OperatorHotkeyDecision &decision);

}  // namespace vexo
