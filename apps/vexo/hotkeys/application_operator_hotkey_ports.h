#pragma once

// The root's hotkey ports over the hotkey package: the loaded repository, the bridge over the
// desktop host's channel "kordel/operator_hotkeys", and the controller made with them.
//   - ApplicationOperatorHotkeyController gives start()'s registration as whether it started,
//     each new diagnostic record in the calling diagnostics' form, and each failure as a report
//     with its notice (registration when its stage is); a global press counts as activity through
//     the root's reporter. controller() is what a workspace host leases its runtime from.
//   - The factories are what start-up hands the root.
// Use them on the UI thread; the messenger and the activity reporter must outlive what they make.
//
//     root.setHotkeys(applicationOperatorHotkeyBridgeFactory(engine.messenger()),
//                     applicationOperatorHotkeyControllerFactory());

#include <memory>

#include "apps/vexo/presentation/operator_hotkey_ports.h"
#include "platform/async/stream.h"
#include "platform/engine/binary_messenger.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_repository.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"

namespace vexo {

class ApplicationOperatorHotkeyRepository final : public OperatorHotkeyRepositoryPort {
public:
    explicit ApplicationOperatorHotkeyRepository(
        std::shared_ptr<OperatorHotkeyConfigurationRepository> repository)
        : repository_(std::move(repository)) {}

    const OperatorHotkeyConfigurationState &state() const override { return repository_->state(); }
    void dispose() override { repository_->dispose(); }

private:
    std::shared_ptr<OperatorHotkeyConfigurationRepository> repository_;
};

class ApplicationOperatorHotkeyBridge final : public OperatorHotkeyBridgePort {
public:
    explicit ApplicationOperatorHotkeyBridge(std::shared_ptr<OperatorHotkeyPlatformBridge> bridge)
        : bridge_(std::move(bridge)) {}

    const std::shared_ptr<OperatorHotkeyPlatformBridge> &platformBridge() const { return bridge_; }

private:
    std::shared_ptr<OperatorHotkeyPlatformBridge> bridge_;
};

class ApplicationOperatorHotkeyController final : public OperatorHotkeyControllerPort {
public:
    // The bridge must be an ApplicationOperatorHotkeyBridge.
    explicit ApplicationOperatorHotkeyController(OperatorHotkeyControllerInputs inputs,
                                                 OperatorHotkeyControllerOptions options = {});

    async::Future<bool> start(bool enabled, int revision, std::chrono::microseconds cooldown,
                              OperatorHotkeyPlatform platform,
                              OperatorHotkeyPlatformProfile profile) override;
    async::Future<void> stop() override { return controller_->stop(); }
    async::Future<void> close() override { return controller_->close(); }
    async::Stream<CallingDiagnostic> diagnostics() const override { return diagnostics_.stream(); }

    const std::shared_ptr<OperatorHotkeyController> &controller() const { return controller_; }

private:
    std::shared_ptr<OperatorHotkeyController> controller_;
    async::StreamController<CallingDiagnostic> diagnostics_{async::Delivery::synchronous};
    async::StreamSubscription records_;
};

OperatorHotkeyBridgeFactory applicationOperatorHotkeyBridgeFactory(engine::BinaryMessenger &messenger);
OperatorHotkeyControllerFactory applicationOperatorHotkeyControllerFactory();

}  // namespace vexo
