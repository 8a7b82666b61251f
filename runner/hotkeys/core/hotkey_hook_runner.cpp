#include "runner/hotkeys/core/hotkey_hook_runner.h"

#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {

HotkeyHookRun::HotkeyHookRun(std::vector<ActiveHotkeyBinding> runBindings, std::uint32_t runGeneration,
                             HotkeyStopSignal &signal, HotkeyHookRunner &runner)
    : bindings(std::move(runBindings)),
      generation(runGeneration),
      stopSignal(signal),
      stopFlag(runner.stopFlag_),
      lastWin32Error(runner.lastWin32Error_),
      runner_(runner) {}

void HotkeyHookRun::reportInstallResult(bool installed, std::uint32_t installError) {
    {
        std::lock_guard lock(runner_.mutex_);
        runner_.installed_ = installed;
        runner_.installError_ = installed ? 0 : installError;
        runner_.ready_ = true;
    }
    runner_.readyChanged_.notify_one();
}

HotkeyHookRunner::HotkeyHookRunner(HotkeyHookPlatform &platform, ThreadLauncher launcher)
    : platform_(platform), launcher_(std::move(launcher)) {
    if (!launcher_) {
        launcher_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
    }
}

HotkeyHookRunner::~HotkeyHookRunner() {
    stop();
}

bool HotkeyHookRunner::installed() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

HotkeyStartOutcome HotkeyHookRunner::start(std::vector<ActiveHotkeyBinding> bindings,
                                           std::uint32_t generation) {
    // One run at a time: a thread object still holding the last run would end the process when
    // replaced.
    if (thread_.joinable() || stopSignal_) stop();
    {
        std::lock_guard lock(mutex_);
        ready_ = false;
        installed_ = false;
        installError_ = 0;
    }
    stopFlag_.store(false);

    HotkeyStopSignalResult created = platform_.createStopSignal();
    if (!created.signal) {
        const std::uint32_t code = orWhenNone(created.systemError, kErrorNotEnoughMemory);
        lastWin32Error_.store(code);
        return {false, code};
    }
    stopSignal_ = std::move(created.signal);

    HotkeyStopSignal &signal = *stopSignal_;
    try {
        thread_ = launcher_([this, bindings = std::move(bindings), generation, &signal]() mutable {
            HotkeyHookRun run(std::move(bindings), generation, signal, *this);
            platform_.runHookThread(run);
            std::lock_guard lock(mutex_);
            installed_ = false;
        });
    } catch (...) {
        lastWin32Error_.store(kErrorNotEnoughMemory);
        closeStopSignal();
        return {false, kErrorNotEnoughMemory};
    }

    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + kHotkeyHandshakeTimeout;
    if (!readyChanged_.wait_until(lock, deadline, [this] { return ready_; })) {
        lock.unlock();
        stop();
        lastWin32Error_.store(kWaitTimeout);
        return {false, kWaitTimeout};
    }
    if (installed_) return {true, 0};
    const std::uint32_t code = installError_;
    lock.unlock();
    stop();
    return {false, code};
}

void HotkeyHookRunner::stop() {
    stopFlag_.store(true);
    if (stopSignal_) {
        std::uint32_t error = 0;
        if (!stopSignal_->signal(error)) lastWin32Error_.store(orWhenNone(error, kErrorInvalidHandle));
    }
    if (thread_.joinable()) thread_.join();
    closeStopSignal();
}

void HotkeyHookRunner::closeStopSignal() {
    if (!stopSignal_) return;
    std::uint32_t error = 0;
    if (!stopSignal_->close(error)) lastWin32Error_.store(orWhenNone(error, kErrorInvalidHandle));
    stopSignal_.reset();
}

}  // namespace vexo::hotkeys
