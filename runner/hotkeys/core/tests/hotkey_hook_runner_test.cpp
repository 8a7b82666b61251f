#include "runner/hotkeys/core/hotkey_hook_runner.h"

#include <gtest/gtest.h>

#include <system_error>

#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {
namespace {

using namespace std::chrono_literals;

// A stop signal that a scripted body can wait on.
class LatchSignal final : public HotkeyStopSignal {
public:
    bool signal(std::uint32_t &) override {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        changed_.notify_all();
        return true;
    }
    bool close(std::uint32_t &systemError) override {
        closed = true;
        systemError = closeError;
        return closeError == 0;
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return signalled_; });
    }

    std::atomic<bool> closed{false};
    std::uint32_t closeError = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

// Runs the test's body on the run's thread; records what the body saw.
class ScriptedPlatform final : public HotkeyHookPlatform {
public:
    HotkeyStopSignalResult createStopSignal() override {
        if (refuseSignal) return {nullptr, signalError};
        auto signal = std::make_unique<LatchSignal>();
        signal->closeError = closeError;
        lastSignal = signal.get();
        return {std::move(signal), 0};
    }
    void runHookThread(HotkeyHookRun &run) override {
        bodyThread = std::this_thread::get_id();
        seenBindings = run.bindings;
        seenGeneration = run.generation;
        body(run, static_cast<LatchSignal &>(run.stopSignal));
        stopFlagAtEnd = run.stopFlag.load();
    }

    std::function<void(HotkeyHookRun &, LatchSignal &)> body;
    bool refuseSignal = false;
    std::uint32_t signalError = 0;
    std::uint32_t closeError = 0;
    LatchSignal *lastSignal = nullptr;
    std::thread::id bodyThread;
    std::vector<ActiveHotkeyBinding> seenBindings;
    std::uint32_t seenGeneration = 0;
    bool stopFlagAtEnd = false;
};

std::vector<ActiveHotkeyBinding> plusOnly() {
    return activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0}});
}

void serveUntilStopped(HotkeyHookRun &run, LatchSignal &signal) {
    run.reportInstallResult(true, 0);
    signal.wait();
}

TEST(HotkeyHookRunner, StartsTheRunOnItsOwnThreadAndJoinsItOnStop) {
    ScriptedPlatform platform;
    platform.body = serveUntilStopped;
    HotkeyHookRunner runner(platform);

    const HotkeyStartOutcome outcome = runner.start(plusOnly(), 12);
    EXPECT_TRUE(outcome.installed);
    EXPECT_EQ(outcome.code, 0u);
    EXPECT_TRUE(runner.installed());

    LatchSignal *signal = platform.lastSignal;
    ASSERT_NE(signal, nullptr);
    EXPECT_FALSE(signal->closed.load());
    runner.stop();
    // Joined: what the body did last is visible.
    EXPECT_NE(platform.bodyThread, std::this_thread::get_id());
    EXPECT_EQ(platform.seenBindings, plusOnly());
    EXPECT_EQ(platform.seenGeneration, 12u);
    EXPECT_TRUE(platform.stopFlagAtEnd);
    EXPECT_FALSE(runner.installed());
    EXPECT_EQ(runner.lastError(), 0u);
}

TEST(HotkeyHookRunner, ASecondStartEndsTheFirstRun) {
    ScriptedPlatform platform;
    platform.body = serveUntilStopped;
    HotkeyHookRunner runner(platform);
    ASSERT_TRUE(runner.start(plusOnly(), 1).installed);
    ASSERT_TRUE(runner.start(plusOnly(), 2).installed);
    EXPECT_EQ(platform.seenGeneration, 2u);
    runner.stop();
    EXPECT_TRUE(platform.stopFlagAtEnd);
}

TEST(HotkeyHookRunner, ARefusedHookGivesItsCodeAndEndsTheRun) {
    ScriptedPlatform platform;
    platform.body = [](HotkeyHookRun &run, LatchSignal &) {
        run.lastWin32Error.store(kErrorAccessDenied);
        run.reportInstallResult(false, kErrorAccessDenied);
    };
    HotkeyHookRunner runner(platform);

    const HotkeyStartOutcome outcome = runner.start(plusOnly(), 1);
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.code, kErrorAccessDenied);
    EXPECT_FALSE(runner.installed());
    EXPECT_EQ(runner.exchangeLastError(), kErrorAccessDenied);
    EXPECT_EQ(runner.lastError(), 0u);
}

TEST(HotkeyHookRunner, AThreadThatNeverAnswersTimesOutAfterTwoSeconds) {
    ScriptedPlatform platform;
    platform.body = [](HotkeyHookRun &, LatchSignal &signal) { signal.wait(); };
    HotkeyHookRunner runner(platform);

    const auto began = std::chrono::steady_clock::now();
    const HotkeyStartOutcome outcome = runner.start(plusOnly(), 1);
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.code, kWaitTimeout);
    EXPECT_EQ(runner.lastError(), kWaitTimeout);
    EXPECT_GE(waited, 2s);
    EXPECT_LT(waited, 10s);
    // The silent thread was stopped and joined before start() returned.
    EXPECT_TRUE(platform.stopFlagAtEnd);
}

TEST(HotkeyHookRunner, AThreadThatCannotStartGivesNotEnoughMemory) {
    ScriptedPlatform platform;
    platform.body = serveUntilStopped;
    HotkeyHookRunner runner(platform, [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });

    const HotkeyStartOutcome outcome = runner.start(plusOnly(), 1);
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.code, kErrorNotEnoughMemory);
    EXPECT_EQ(runner.lastError(), kErrorNotEnoughMemory);
}

TEST(HotkeyHookRunner, AFailedCloseOfTheSignalIsRecorded) {
    struct Case {
        std::uint32_t closeError;
        std::uint32_t recorded;
    };
    for (const Case &c : std::initializer_list<Case>{
             {kErrorInvalidParameter, kErrorInvalidParameter}, {0xFFFF, 0xFFFF}, {0, 0}}) {
        SCOPED_TRACE(c.closeError);
        ScriptedPlatform platform;
        platform.body = serveUntilStopped;
        platform.closeError = c.closeError;
        HotkeyHookRunner runner(platform);
        ASSERT_TRUE(runner.start(plusOnly(), 1).installed);
        runner.stop();
        EXPECT_EQ(runner.lastError(), c.recorded);
    }
}

TEST(HotkeyHookRunner, ARefusedStopSignalGivesItsCodeOrNotEnoughMemory) {
    struct Case {
        std::uint32_t systemError;
        std::uint32_t code;
    };
    for (const Case &c : std::initializer_list<Case>{{kErrorNotEnoughQuota, kErrorNotEnoughQuota},
                                                     {0, kErrorNotEnoughMemory}}) {
        SCOPED_TRACE(c.systemError);
        ScriptedPlatform platform;
        platform.body = serveUntilStopped;
        platform.refuseSignal = true;
        platform.signalError = c.systemError;
        HotkeyHookRunner runner(platform);
        const HotkeyStartOutcome outcome = runner.start(plusOnly(), 1);
        EXPECT_FALSE(outcome.installed);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(runner.lastError(), c.code);
        EXPECT_EQ(platform.bodyThread, std::thread::id());  // nothing ran
    }
}

TEST(HotkeyHookRunner, ARunThatEndsByItselfLeavesItsFailureForTheNextStart) {
    ScriptedPlatform platform;
    std::atomic<bool> ended{false};
    platform.body = [&](HotkeyHookRun &run, LatchSignal &) {
        run.reportInstallResult(true, 0);
        run.lastWin32Error.store(kErrorGenFailure);  // as after an unexpected quit
        ended = true;
    };
    HotkeyHookRunner runner(platform);
    runner.start(plusOnly(), 1);
    while (!ended) std::this_thread::yield();
    runner.stop();
    EXPECT_FALSE(runner.installed());

    platform.body = serveUntilStopped;
    EXPECT_EQ(runner.exchangeLastError(), kErrorGenFailure);
    EXPECT_TRUE(runner.start(plusOnly(), 2).installed);
    EXPECT_EQ(platform.seenGeneration, 2u);
}

}  // namespace
}  // namespace vexo::hotkeys
