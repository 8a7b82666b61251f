#pragma once

// A failure of the hotkey controller and the notices made of it.
//   - OperatorHotkeyFailure: the stage (registration, command, stop), the decision kind of a failed
//     command, the cause and its stack; toNotificationDraft() is the notice of the application's own
//     under "operator.hotkeys.<stage>", an error for a command and a warning otherwise.
//   - operatorHotkeyRegistrationUnavailableDraft(platform): the warning that global hotkeys are not
//     available while in-window hotkeys still work.
//   - OperatorHotkeyFailureReporter takes each failure; CallbackOperatorHotkeyFailureReporter hands
//     it to a callback.
//
//     CallbackOperatorHotkeyFailureReporter reporter(
//         [&centre](const OperatorHotkeyFailure &failure) { centre.add(failure.toNotificationDraft()); });

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "platform/async/scheduler.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

enum class OperatorHotkeyFailureStage { registration, command, stop };

// "registration", "command", "stop".
QString wireName(OperatorHotkeyFailureStage stage);

class OperatorHotkeyFailure {
public:
    OperatorHotkeyFailure(OperatorHotkeyFailureStage stage,
                          std::optional<OperatorHotkeyDecisionKind> decision, async::AsyncError cause);

    OperatorHotkeyFailureStage stage() const { return stage_; }
    const std::optional<OperatorHotkeyDecisionKind> &decision() const { return decision_; }
    const std::exception_ptr &cause() const { return cause_.exception; }
    // The error's text form.
    const QString &causeText() const { return causeText_; }
    // Empty when none is known.
    const QString &stackTrace() const { return cause_.stackTrace; }

    VexoNotificationDraft toNotificationDraft() const;

private:
    OperatorHotkeyFailureStage stage_;
    std::optional<OperatorHotkeyDecisionKind> decision_;
    async::AsyncError cause_;
    QString causeText_;
};

VexoNotificationDraft operatorHotkeyRegistrationUnavailableDraft(OperatorHotkeyPlatform platform);

class OperatorHotkeyFailureReporter {
public:
    virtual ~OperatorHotkeyFailureReporter() = default;
    virtual void report(const OperatorHotkeyFailure &failure) = 0;
};

class CallbackOperatorHotkeyFailureReporter final : public OperatorHotkeyFailureReporter {
public:
    explicit CallbackOperatorHotkeyFailureReporter(
        std::function<void(const OperatorHotkeyFailure &)> callback)
        : callback_(std::move(callback)) {}
    void report(const OperatorHotkeyFailure &failure) override {
        if (callback_) callback_(failure);
    }

private:
    std::function<void(const OperatorHotkeyFailure &)> callback_;
};

}  // namespace vexo
