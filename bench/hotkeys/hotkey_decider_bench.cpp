// The low-level keyboard hook's decision per key event: every key of the desktop passes through it,
// so it must stay far below what a typist notices. Measured for the events that matter: a key that
// is not bound, a bound key taken and posted, its auto-repeat, and Scroll Lock flipping the gate.

#include <benchmark/benchmark.h>

#include <atomic>

#include "runner/hotkeys/core/hotkey_key_decider.h"

namespace vexo::hotkeys {
namespace {

class QuietKeyboard final : public KeyStateReader {
public:
    bool isToggled(std::uint32_t key) const override { return key == kVirtualKeyScroll; }
    bool isDown(std::uint32_t) const override { return false; }
};

class DiscardingPoster final : public HotkeyMessagePoster {
public:
    HotkeyPostOutcome post(std::uint32_t, std::uint32_t, std::uint32_t) override { return {true, 0}; }
};

struct Fixture {
    QuietKeyboard keyboard;
    DiscardingPoster poster;
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> lastError{0};
    HotkeyRunPoster messages{&poster, lastError, 1};
    HotkeyKeyDecider decider{activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0},
                                               {"toggle_selected_hold", HotkeyKeyIndex::numpadSubtract, 0}}),
                             keyboard, messages, stop};
};

void UnboundKeyDownAndUp(benchmark::State &state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyDown, 0x41));
        benchmark::DoNotOptimize(fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyUp, 0x41));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(UnboundKeyDownAndUp);

void HotkeyPressRepeatAndRelease(benchmark::State &state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyDown, kVirtualKeyAdd));
        benchmark::DoNotOptimize(fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyDown, kVirtualKeyAdd));
        benchmark::DoNotOptimize(fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyUp, kVirtualKeyAdd));
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(HotkeyPressRepeatAndRelease);

void ScrollLockFlipsTheGate(benchmark::State &state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyDown, kVirtualKeyScroll));
        benchmark::DoNotOptimize(fixture.decider.decideKeyEvent(HotkeyKeyMessage::keyUp, kVirtualKeyScroll));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ScrollLockFlipsTheGate);

}  // namespace
}  // namespace vexo::hotkeys

BENCHMARK_MAIN();
