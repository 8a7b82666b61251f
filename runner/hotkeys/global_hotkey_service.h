#pragma once

// GlobalHotkeyService: the host's side of the method channel "kordel/operator_hotkeys" (standard
// method codec), over a hook platform (the low-level keyboard hook on Windows, the XCB grab thread
// on Linux) run by a HotkeyHookRunner.
//   - "isSupported" answers whether this host can capture keys system-wide (given at construction);
//   - "start" ends any earlier run, checks its map strictly (parseStartArguments, validateBindings)
//     and starts a new run with the enabled bindings; the answer is always a reply map
//     (buildStartReply), never a channel error;
//   - "stop" ends the run and answers null; every other method is not implemented.
// Every start, stop and the destruction advance the generation (u32, wrapping); a run's messages
// carry the generation it was started with, and those of an earlier run are dropped.
// handleHotkeyMessage() takes the run's press and failure messages from the host's router and turns
// them into "hotkeyPressed" and "nativeStatusChanged" calls, which are sent without waiting for an
// answer. UI thread only; start blocks it for at most the runner's handshake (2 s), stop until the
// run's thread has ended.
//
//     GlobalHotkeyService service(context.messenger, std::make_unique<HookPlatformRuns>(std::move(platform)),
//                                 /*supported=*/true);
//     router.setHotkeys(&service);

#include <QString>
#include <memory>
#include <vector>

#include "platform/engine/binary_messenger.h"
#include "platform/value/value.h"
#include "runner/hotkeys/core/hotkey_bindings.h"
#include "runner/hotkeys/core/hotkey_hook_runner.h"
#include "runner/win32/host_message_router.h"

namespace vexo {

// The "start" arguments as read by parseStartArguments.
struct HotkeyStartRequest {
    bool valid = false;
    bool enabled = false;
    std::vector<hotkeys::HotkeyBindingRequest> bindings;
};

// The map has exactly these keys (as many entries as keys, each one of them).
bool hasExactlyKeys(const value::Value &map, std::initializer_list<QString> keys);

// Strict: exactly "enabled" (bool), "activation_gate" ("scroll_lock") and "bindings", a list of
// maps with exactly "action" and "key" (texts), "modifiers" (a list of texts) and "enabled" (bool).
// The first broken rule makes the request not valid. An empty list is valid.
HotkeyStartRequest parseStartArguments(const value::Value &arguments);

// The runs of the hook as the service drives them: HotkeyHookRunner's operations.
class HotkeyRuns {
public:
    virtual ~HotkeyRuns() = default;
    // Ends an earlier run first; on failure nothing runs afterwards.
    virtual hotkeys::HotkeyStartOutcome start(std::vector<hotkeys::ActiveHotkeyBinding> bindings,
                                              std::uint32_t generation) = 0;
    virtual void stop() = 0;
    virtual std::uint32_t exchangeLastError() = 0;
    virtual std::uint32_t lastError() const = 0;
};

// A hook platform and its runner; the runner ends its run before the platform goes.
class HookPlatformRuns final : public HotkeyRuns {
public:
    explicit HookPlatformRuns(std::unique_ptr<hotkeys::HotkeyHookPlatform> platform)
        : platform_(std::move(platform)), runner_(*platform_) {}

    hotkeys::HotkeyStartOutcome start(std::vector<hotkeys::ActiveHotkeyBinding> bindings,
                                      std::uint32_t generation) override {
        return runner_.start(std::move(bindings), generation);
    }
    void stop() override { runner_.stop(); }
    std::uint32_t exchangeLastError() override { return runner_.exchangeLastError(); }
    std::uint32_t lastError() const override { return runner_.lastError(); }

private:
    std::unique_ptr<hotkeys::HotkeyHookPlatform> platform_;
    hotkeys::HotkeyHookRunner runner_;
};

class GlobalHotkeyService final : public HostHotkeyService {
public:
    static inline const QString channelName = QStringLiteral("kordel/operator_hotkeys");

    // supported: what "isSupported" answers.
    GlobalHotkeyService(engine::BinaryMessenger &messenger, std::unique_ptr<HotkeyRuns> runs, bool supported);
    ~GlobalHotkeyService() override;
    GlobalHotkeyService(const GlobalHotkeyService &) = delete;
    GlobalHotkeyService &operator=(const GlobalHotkeyService &) = delete;

    bool handleHotkeyMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    value::Value startHotkeys(const value::Value &arguments);
    void stopHotkeys();

    std::uint32_t generation() const { return generation_; }
    const std::vector<hotkeys::ActiveHotkeyBinding> &activeBindings() const { return activeBindings_; }

private:
    value::Value buildStartReply(bool started, const QString &status, std::uint32_t code) const;
    void sendHotkeyPressed(const hotkeys::ActiveHotkeyBinding &binding) const;
    void sendNativeStatusChanged(std::uint32_t code, std::uint32_t generation) const;

    engine::BinaryMessenger &messenger_;
    std::unique_ptr<HotkeyRuns> runs_;
    bool supported_;
    std::uint32_t generation_ = 0;
    std::vector<hotkeys::ActiveHotkeyBinding> activeBindings_;
};

}  // namespace vexo
