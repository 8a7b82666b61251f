#include "apps/vexo/hotkeys/application_operator_hotkey_ports.h"

#include "apps/vexo/hotkeys/calling_diagnostic_from_hotkey_event.h"
#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "vexo_operator_hotkeys/infrastructure/method_channel_operator_hotkey_platform_bridge.h"

namespace vexo {

namespace {

// The root's reporter, as the controller reports to.
class ForwardingActivityReporter final : public OperatorHotkeyActivityReporter {
public:
    explicit ForwardingActivityReporter(ApplicationOperatorHotkeyActivityReporter *reporter)
        : reporter_(reporter) {}
    void reportActivity() override {
        if (reporter_) reporter_->reportActivity();
    }

private:
    ApplicationOperatorHotkeyActivityReporter *reporter_;
};

std::shared_ptr<OperatorHotkeyPlatformBridge> platformBridgeOf(
    const std::shared_ptr<OperatorHotkeyBridgePort> &port) {
    const auto bridge = std::dynamic_pointer_cast<ApplicationOperatorHotkeyBridge>(port);
    return bridge ? bridge->platformBridge() : nullptr;
}

}  // namespace

ApplicationOperatorHotkeyController::ApplicationOperatorHotkeyController(
    OperatorHotkeyControllerInputs inputs, OperatorHotkeyControllerOptions options)
    : controller_(OperatorHotkeyController::create(
          std::make_shared<ForwardingActivityReporter>(inputs.activity), platformBridgeOf(inputs.bridge),
          std::make_shared<CallbackOperatorHotkeyFailureReporter>(
              [onFailure = std::move(inputs.onFailure)](const OperatorHotkeyFailure &failure) {
                  if (!onFailure) return;
                  onFailure({.registration = failure.stage() == OperatorHotkeyFailureStage::registration,
                             .notification = failure.toNotificationDraft()});
              }),
          std::move(options))) {
    records_ = controller_->diagnostics().added().listen([this](const OperatorHotkeyDiagnostic &record) {
        if (!diagnostics_.isClosed()) diagnostics_.add(callingDiagnosticFromHotkeyEvent(record));
    });
}

async::Future<bool> ApplicationOperatorHotkeyController::start(bool enabled, int revision,
                                                               std::chrono::microseconds cooldown,
                                                               OperatorHotkeyPlatform platform,
                                                               OperatorHotkeyPlatformProfile profile) {
    return controller_->start(enabled, revision, cooldown, platform, std::move(profile))
        .then([](const OperatorHotkeyRegistrationResult &result) { return result.started; });
}

OperatorHotkeyBridgeFactory applicationOperatorHotkeyBridgeFactory(engine::BinaryMessenger &messenger) {
    return [&messenger]() -> std::shared_ptr<OperatorHotkeyBridgePort> {
        return std::make_shared<ApplicationOperatorHotkeyBridge>(
            std::make_shared<MethodChannelOperatorHotkeyPlatformBridge>(messenger));
    };
}

OperatorHotkeyControllerFactory applicationOperatorHotkeyControllerFactory() {
    return [](OperatorHotkeyControllerInputs inputs) -> std::unique_ptr<OperatorHotkeyControllerPort> {
        return std::make_unique<ApplicationOperatorHotkeyController>(std::move(inputs));
    };
}

}  // namespace vexo
