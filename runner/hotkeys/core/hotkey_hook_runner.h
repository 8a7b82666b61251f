#pragma once

// HotkeyHookRunner: one run of the operator hotkeys on a thread of its own, and the start handshake
// with it. start() creates the run's stop signal, starts the thread with its own copy of the
// bindings and waits (at most kHotkeyHandshakeTimeout of the steady clock) until the thread has
// tried to install its hook. stop() sets the stop flag (from then on the hook lets every key
// pass), signals the thread and joins it: after it returns the run posts nothing more.
// The platform gives the thread body and the stop signal. start(), stop() and exchangeLastError()
// belong to one thread (the UI thread); the body shares only the handshake (under the lock), the
// stop flag and lastWin32Error with it.
//
//     HotkeyHookRunner runner(win32Platform);
//     const auto outcome = runner.start(activateBindings(*resolved), generation);
//     if (!outcome.installed) reply("hook_install_failed", outcome.code);

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runner/hotkeys/core/hotkey_bindings.h"

namespace vexo::hotkeys {

inline constexpr std::chrono::milliseconds kHotkeyHandshakeTimeout{2000};

// Wakes a run's thread for good. Both calls report a failure as false, with the system's code when
// it gave one (0 otherwise).
class HotkeyStopSignal {
public:
    virtual ~HotkeyStopSignal() = default;
    virtual bool signal(std::uint32_t &systemError) = 0;
    virtual bool close(std::uint32_t &systemError) = 0;
};

struct HotkeyStopSignalResult {
    std::unique_ptr<HotkeyStopSignal> signal;  // none: creation failed with systemError
    std::uint32_t systemError = 0;
};

// What a run's thread body gets; it lives until the body returns.
class HotkeyHookRun {
public:
    std::vector<ActiveHotkeyBinding> bindings;  // the run's own copy: the body may take it over
    const std::uint32_t generation;
    HotkeyStopSignal &stopSignal;
    const std::atomic<bool> &stopFlag;
    std::atomic<std::uint32_t> &lastWin32Error;

    // The handshake: call once, when the hook is installed or has failed to be (with its code).
    void reportInstallResult(bool installed, std::uint32_t installError);

private:
    friend class HotkeyHookRunner;
    HotkeyHookRun(std::vector<ActiveHotkeyBinding> runBindings, std::uint32_t runGeneration,
                  HotkeyStopSignal &signal, class HotkeyHookRunner &runner);
    class HotkeyHookRunner &runner_;
};

class HotkeyHookPlatform {
public:
    virtual ~HotkeyHookPlatform() = default;
    // A new, unsignalled stop signal for one run.
    virtual HotkeyStopSignalResult createStopSignal() = 0;
    // The run's thread body: install, report the result, serve until stopped, uninstall, return.
    virtual void runHookThread(HotkeyHookRun &run) = 0;
};

struct HotkeyStartOutcome {
    bool installed = false;
    std::uint32_t code = 0;  // why not: the code start() recorded in lastWin32Error, or the hook's own
};

class HotkeyHookRunner {
public:
    // Starts a thread for a body; throws (std::system_error) when it cannot. Tests replace it.
    using ThreadLauncher = std::function<std::thread(std::function<void()>)>;

    explicit HotkeyHookRunner(HotkeyHookPlatform &platform, ThreadLauncher launcher = {});
    ~HotkeyHookRunner();
    HotkeyHookRunner(const HotkeyHookRunner &) = delete;
    HotkeyHookRunner &operator=(const HotkeyHookRunner &) = delete;

    // Ends an earlier run first. On failure nothing runs afterwards.
    HotkeyStartOutcome start(std::vector<ActiveHotkeyBinding> bindings, std::uint32_t generation);
    void stop();

    // The last error recorded by the runner or a run, and 0 in its place.
    std::uint32_t exchangeLastError() { return lastWin32Error_.exchange(0); }
    std::uint32_t lastError() const { return lastWin32Error_.load(); }
    // The hook of the current run is installed and served (false again once its thread has ended).
    bool installed() const;

private:
    friend class HotkeyHookRun;
    void closeStopSignal();

    HotkeyHookPlatform &platform_;
    ThreadLauncher launcher_;
    std::thread thread_;
    std::unique_ptr<HotkeyStopSignal> stopSignal_;

    mutable std::mutex mutex_;
    std::condition_variable readyChanged_;
    bool ready_ = false;
    bool installed_ = false;
    std::uint32_t installError_ = 0;

    std::atomic<bool> stopFlag_{false};
    std::atomic<std::uint32_t> lastWin32Error_{0};
};

}  // namespace vexo::hotkeys
