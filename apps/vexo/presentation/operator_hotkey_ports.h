#pragma once

// What the root needs of the operator hotkeys: the loaded hotkey file, a controller that registers
// the global hotkeys through the desktop host's channel, and the channel bridge it is made with.
// The root makes at most one controller per run and starts and stops it as sign-in and the
// workspace host's hotkey runtime come and go; start and stop are serialised by the controller.
//
//     auto controller = factory({.activity = reporter, .bridge = bridgeFactory(), .onFailure = report});
//     const bool started = co_await controller->start(true, revision, cooldown, platform, profile);
//     co_await controller->stop();

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_state.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

class ApplicationOperatorHotkeyActivityReporter;

// The hotkey file as loaded at start-up; the root disposes it when it ends.
class OperatorHotkeyRepositoryPort {
public:
    virtual ~OperatorHotkeyRepositoryPort() = default;
    virtual const OperatorHotkeyConfigurationState &state() const = 0;
    virtual void dispose() = 0;
};

// The application's side of the desktop host's hotkey channel; the root only hands it to the
// controller it makes.
class OperatorHotkeyBridgePort {
public:
    virtual ~OperatorHotkeyBridgePort() = default;
};

// One failure the controller reports: whether it came from the registration stage, and the
// notification that tells the user.
struct OperatorHotkeyFailureReport {
    bool registration = false;
    VexoNotificationDraft notification;
};

class OperatorHotkeyControllerPort {
public:
    virtual ~OperatorHotkeyControllerPort() = default;
    // Completes with whether the native registration started.
    virtual async::Future<bool> start(bool enabled, int revision, std::chrono::microseconds cooldown,
                                      OperatorHotkeyPlatform platform,
                                      OperatorHotkeyPlatformProfile profile) = 0;
    virtual async::Future<void> stop() = 0;
    // Once; shuts the controller down for good.
    virtual async::Future<void> close() = 0;
    // Each new diagnostic record, already in the calling diagnostics' form, as it is added.
    virtual async::Stream<CallingDiagnostic> diagnostics() const = 0;
};

struct OperatorHotkeyControllerInputs {
    ApplicationOperatorHotkeyActivityReporter *activity = nullptr;
    std::shared_ptr<OperatorHotkeyBridgePort> bridge = {};
    std::function<void(OperatorHotkeyFailureReport)> onFailure = {};
};

using OperatorHotkeyBridgeFactory = std::function<std::shared_ptr<OperatorHotkeyBridgePort>()>;
using OperatorHotkeyControllerFactory =
    std::function<std::unique_ptr<OperatorHotkeyControllerPort>(OperatorHotkeyControllerInputs)>;

// Names a workspace host towards the root's hotkey ownership; each host takes a new one.
using OperatorHotkeyHostToken = std::uint64_t;
OperatorHotkeyHostToken nextOperatorHotkeyHostToken();

// The notice that global registration is unavailable on a platform.
VexoNotificationDraft operatorHotkeyRegistrationUnavailableDraft(OperatorHotkeyPlatform platform);

}  // namespace vexo
