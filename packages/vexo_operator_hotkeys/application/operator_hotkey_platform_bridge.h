#pragma once

// What the hotkey controller needs of the desktop host's system-wide keyboard hook, and the values
// that cross it.
//   - isSupported() tells whether the host can capture hotkeys system-wide at all.
//   - start(profile) asks the host to capture the profile's global chords; the result says whether
//     capture runs, with what the host reported about its hook.
//   - stop() ends capture; nothing is sent when capture was never asked for.
//   - hotkeyEvents() and nativeStatusEvents() carry the host's presses and its run-time failures,
//     synchronously to the current listeners (lost without one).
//   - dispose() stops and closes both streams; afterwards isSupported() and start() throw.
// Use a bridge on the scheduler's thread.
//
//     auto result = co_await bridge.start(configuration.profile(OperatorHotkeyPlatform::windows));
//     auto presses = bridge.hotkeyEvents().listen([](const OperatorHotkeyEvent &event) { press(event); });

#include <QString>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

// Where a press was caught: by the host's system-wide hook, or by the window while it has the focus.
enum class OperatorHotkeySource { global, focused };

// "global", "focused".
QString wireName(OperatorHotkeySource source);
template <>
std::optional<OperatorHotkeySource> parseWireName(const QString &name);

struct OperatorHotkeyEvent {
    OperatorHotkeyAction action;
    OperatorHotkeySource source = OperatorHotkeySource::global;

    friend bool operator==(const OperatorHotkeyEvent &, const OperatorHotkeyEvent &) = default;
};

// The host's hook stopped working: status (never empty), the Windows error code and the
// registration generation of the start that failed (neither negative).
struct OperatorHotkeyNativeStatusEvent {
    QString status;
    qint64 win32Error = 0;
    qint64 registrationGeneration = 0;

    friend bool operator==(const OperatorHotkeyNativeStatusEvent &,
                           const OperatorHotkeyNativeStatusEvent &) = default;
};

// What the host reported about its hook; every field may be absent. The two flags are for
// diagnostics only.
struct OperatorHotkeyNativeRegistrationDetails {
    std::optional<QString> status;
    std::optional<qint64> win32Error;
    std::optional<qint64> registrationGeneration;
    std::optional<bool> dedicatedThread;
    std::optional<bool> capturesForeground;

    friend bool operator==(const OperatorHotkeyNativeRegistrationDetails &,
                           const OperatorHotkeyNativeRegistrationDetails &) = default;
};

struct OperatorHotkeyRegistrationResult {
    bool started = false;
    std::optional<OperatorHotkeyNativeRegistrationDetails> nativeDetails;

    // Started false and no details.
    static OperatorHotkeyRegistrationResult notStarted() { return {}; }

    friend bool operator==(const OperatorHotkeyRegistrationResult &,
                           const OperatorHotkeyRegistrationResult &) = default;
};

class OperatorHotkeyPlatformBridge {
public:
    virtual ~OperatorHotkeyPlatformBridge() = default;

    virtual async::Future<bool> isSupported() = 0;
    virtual async::Future<OperatorHotkeyRegistrationResult> start(OperatorHotkeyPlatformProfile profile) = 0;
    virtual async::Future<void> stop() = 0;
    virtual async::Stream<OperatorHotkeyEvent> hotkeyEvents() const = 0;
    virtual async::Stream<OperatorHotkeyNativeStatusEvent> nativeStatusEvents() const = 0;
    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
