#pragma once

// MethodChannelOperatorHotkeyPlatformBridge: the hotkey bridge over the method channel
// "kordel/operator_hotkeys" to the desktop host, standard method codec.
//   - Every call to the host has 5 s; a time-out, an error reply or a reply of the wrong shape
//     fails it. A reply is read strictly and its first fault fails the call with a FormatError
//     naming the place ("start result.native.win32_error must be a non-negative int.").
//   - start() marks capture as asked for before it sends, so a later stop() reaches the host even
//     when that start failed or timed out; stop() sends only then, and a failed stop keeps the mark.
//   - The host's calls "hotkeyPressed" and "nativeStatusChanged" are checked just as strictly; a
//     refused call emits nothing and the host gets the error as its reply. Any other method is
//     answered as not implemented.
//   - dispose() stops, removes the channel's handler and closes both streams, once; when that last
//     stop fails, the error reaches the caller and the bridge stays usable.
// Use it on the engine's thread; the messenger must outlive it.
//
//     MethodChannelOperatorHotkeyPlatformBridge bridge(engine.messenger());
//     const bool supported = co_await bridge.isSupported();

#include <memory>

#include "platform/engine/binary_messenger.h"
#include "platform/value/value.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_platform_bridge.h"

namespace vexo {

class MethodChannelOperatorHotkeyPlatformBridge final : public OperatorHotkeyPlatformBridge {
public:
    // "kordel/operator_hotkeys"
    static QString channelName();

    explicit MethodChannelOperatorHotkeyPlatformBridge(engine::BinaryMessenger &messenger);
    ~MethodChannelOperatorHotkeyPlatformBridge() override;
    MethodChannelOperatorHotkeyPlatformBridge(const MethodChannelOperatorHotkeyPlatformBridge &) = delete;
    MethodChannelOperatorHotkeyPlatformBridge &operator=(const MethodChannelOperatorHotkeyPlatformBridge &) =
        delete;

    // StateError "OperatorHotkeyPlatformBridge is disposed." once disposed.
    async::Future<bool> isSupported() override;
    async::Future<OperatorHotkeyRegistrationResult> start(OperatorHotkeyPlatformProfile profile) override;
    async::Future<void> stop() override;
    async::Stream<OperatorHotkeyEvent> hotkeyEvents() const override;
    async::Stream<OperatorHotkeyNativeStatusEvent> nativeStatusEvents() const override;
    async::Future<void> dispose() override;

    bool isStarted() const;
    bool isDisposed() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The map "start" sends for a profile: enabled only when the profile is and captures globally,
// every binding in order, disabled ones included.
value::Value operatorHotkeyStartArguments(const OperatorHotkeyPlatformProfile &profile);

}  // namespace vexo
