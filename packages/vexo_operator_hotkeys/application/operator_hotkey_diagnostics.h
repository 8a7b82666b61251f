#pragma once

// The hotkey controller's record of what it did: one OperatorHotkeyDiagnostic per step of a
// registration and of a press, kept by OperatorHotkeyDiagnosticBuffer.
//   - The buffer holds the last 100 records, oldest first, as one list replaced whole on each add;
//     added() gives each new record synchronously, while it is added.
//   - dispose() closes added(); later adds are dropped.
// Use the buffer on the scheduler's thread.
//
//     auto subscription = controller.diagnostics().added().listen([](const OperatorHotkeyDiagnostic &d) {
//         log(wireName(d.event));                                   // "hotkey.event.received"
//     });

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_platform_bridge.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

enum class OperatorHotkeyDiagnosticEvent {
    registrationStarted,
    registrationAttempted,
    registrationSucceeded,
    registrationFailed,
    registrationRetryScheduled,
    registrationStopped,
    nativeRuntimeFailed,
    eventReceived,
    eventIgnored,
    actionStarted,
    actionSucceeded,
    actionFailed
};

// Why the controller let a press go before asking the policy.
enum class OperatorHotkeyDispatchIgnoreReason {
    inactive,
    runtimeUnavailable,
    cooldown,
    commandInFlight,
    crossSourceDuplicate
};

// "hotkey.registration.started" … "hotkey.action.failed".
QString wireName(OperatorHotkeyDiagnosticEvent event);
// "inactive", "runtime_unavailable", "cooldown", "command_in_flight", "cross_source_duplicate".
QString wireName(OperatorHotkeyDispatchIgnoreReason reason);

struct OperatorHotkeyDiagnostic {
    OperatorHotkeyDiagnosticEvent event = OperatorHotkeyDiagnosticEvent::eventReceived;
    DateTime timestamp = {};
    std::optional<OperatorHotkeyAction> action = {};
    std::optional<OperatorHotkeySource> source = {};
    std::optional<OperatorHotkeyDecisionKind> decision = {};
    std::optional<OperatorHotkeyIgnoreReason> policyIgnoreReason = {};
    std::optional<OperatorHotkeyDispatchIgnoreReason> dispatchIgnoreReason = {};
    // The wire name of the platform of the current start request.
    std::optional<QString> platform = {};
    qint64 configurationRevision = 0;
    std::optional<bool> registrationStarted = {};
    std::optional<qint64> registrationAttempt = {};
    std::optional<std::chrono::microseconds> retryDelay = {};
    std::optional<QString> nativeStatus = {};
    std::optional<qint64> nativeErrorCode = {};
    std::optional<qint64> nativeGeneration = {};
    std::optional<bool> nativeDedicatedThread = {};
    std::optional<bool> nativeCapturesForeground = {};

    friend bool operator==(const OperatorHotkeyDiagnostic &, const OperatorHotkeyDiagnostic &) = default;
};

class OperatorHotkeyDiagnosticBuffer {
public:
    static constexpr std::size_t capacity = 100;

    OperatorHotkeyDiagnosticBuffer() = default;
    OperatorHotkeyDiagnosticBuffer(const OperatorHotkeyDiagnosticBuffer &) = delete;
    OperatorHotkeyDiagnosticBuffer &operator=(const OperatorHotkeyDiagnosticBuffer &) = delete;

    // Oldest first; a new list on every add.
    const std::shared_ptr<const std::vector<OperatorHotkeyDiagnostic>> &value() const { return value_; }
    async::Stream<OperatorHotkeyDiagnostic> added() const { return added_.stream(); }

    void add(OperatorHotkeyDiagnostic record);
    void dispose();
    bool isDisposed() const { return added_.isClosed(); }

private:
    std::shared_ptr<const std::vector<OperatorHotkeyDiagnostic>> value_ =
        std::make_shared<const std::vector<OperatorHotkeyDiagnostic>>();
    async::StreamController<OperatorHotkeyDiagnostic> added_{async::Delivery::synchronous};
};

}  // namespace vexo
