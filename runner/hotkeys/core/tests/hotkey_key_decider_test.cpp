#include "runner/hotkeys/core/hotkey_key_decider.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runner/hotkeys/core/win32_error.h"

namespace vexo::hotkeys {
namespace {

constexpr std::uint32_t kGeneration = 7;
constexpr std::uint32_t kScroll = kVirtualKeyScroll;
constexpr std::uint32_t kAdd = kVirtualKeyAdd;
constexpr std::uint32_t kSubtract = kVirtualKeySubtract;
constexpr std::uint32_t kCtrl = kVirtualKeyControl;
constexpr std::uint32_t kShift = kVirtualKeyShift;
constexpr std::uint32_t kLeftWin = kVirtualKeyLeftWin;
constexpr std::uint32_t kLetterA = 0x41;

// The keyboard as the system shows it to a low-level hook: the key of the event being decided is not
// yet down, keys before it are; Scroll Lock toggles on each of its non-repeated key-downs.
class FakeKeyboard final : public KeyStateReader {
public:
    bool isToggled(std::uint32_t key) const override { return key == kScroll && scrollLockOn; }
    bool isDown(std::uint32_t key) const override { return held.count(key) != 0; }

    void apply(HotkeyKeyMessage message, std::uint32_t key) {
        if (message == HotkeyKeyMessage::keyDown) {
            if (key == kScroll && !held.count(key)) scrollLockOn = !scrollLockOn;
            held.insert(key);
        } else if (message == HotkeyKeyMessage::keyUp) {
            held.erase(key);
        }
    }

    bool scrollLockOn = false;
    std::set<std::uint32_t> held;
};

struct Posted {
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
    friend bool operator==(const Posted &, const Posted &) = default;
};

class RecordingPoster final : public HotkeyMessagePoster {
public:
    HotkeyPostOutcome post(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override {
        posted.push_back({message, wParam, lParam});
        if (message == kHotkeyPressedMessage && refusePresses) return {false, refusalError};
        return {true, 0};
    }
    std::vector<Posted> posted;
    bool refusePresses = false;
    std::uint32_t refusalError = 0;
};

struct Step {
    HotkeyKeyMessage message;
    std::uint32_t key;
};
Step down(std::uint32_t key) {
    return {HotkeyKeyMessage::keyDown, key};
}
Step up(std::uint32_t key) {
    return {HotkeyKeyMessage::keyUp, key};
}

// A key-down followed by its auto-repeats, as a held key sends them.
std::vector<Step> held(std::uint32_t key, int repeats) {
    return std::vector<Step>(repeats + 1, down(key));
}

std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Posted pressedPlus{kHotkeyPressedMessage, kFirstHotkeyBindingId, kGeneration};
const Posted pressedMinus{kHotkeyPressedMessage, kFirstHotkeyBindingId + 1, kGeneration};

std::vector<ActiveHotkeyBinding> bothKeys() {
    return activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0},
                             {"toggle_selected_hold", HotkeyKeyIndex::numpadSubtract, 0}});
}

struct HookRun {
    explicit HookRun(bool scrollLockOn, std::set<std::uint32_t> heldAtStart = {},
                     std::vector<ActiveHotkeyBinding> bindings = bothKeys(),
                     HotkeyMessagePoster *target = nullptr)
        : keyboard(keyboardWith(scrollLockOn, std::move(heldAtStart))),
          messages(target ? target : &poster, lastWin32Error, kGeneration),
          decider(std::move(bindings), keyboard, messages, stop) {}

    static FakeKeyboard keyboardWith(bool scrollLockOn, std::set<std::uint32_t> heldAtStart) {
        FakeKeyboard keyboard;
        keyboard.scrollLockOn = scrollLockOn;
        keyboard.held = std::move(heldAtStart);
        return keyboard;
    }

    // What the hook answers for each step: 'W' withheld, '-' passed.
    std::string play(const std::vector<Step> &steps) {
        std::string answers;
        for (const Step &step : steps) {
            answers += decider.decideKeyEvent(step.message, step.key) ? 'W' : '-';
            keyboard.apply(step.message, step.key);
        }
        return answers;
    }

    FakeKeyboard keyboard;
    RecordingPoster poster;
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> lastWin32Error{0};
    HotkeyRunPoster messages;
    HotkeyKeyDecider decider;
};

TEST(HotkeyKeyDecider, DecidesKeySequences) {
    struct Case {
        const char *name;
        bool scrollLockOn;
        std::set<std::uint32_t> heldAtStart;
        std::vector<Step> steps;
        std::string answers;
        std::vector<Posted> posted;
    };
    const std::vector<Case> cases{
        {"gate closed: the bound keys pass", false, {}, {down(kAdd), up(kAdd)}, "--", {}},
        {"gate open at start: a press and release is one post, all withheld",
         true,
         {},
         concat({held(kAdd, 3), {up(kAdd)}}),
         "WWWWW",
         {pressedPlus}},
        {"a one-second hold is still one post",
         true,
         {},
         concat({held(kAdd, 33), {up(kAdd)}}),
         std::string(35, 'W'),
         {pressedPlus}},
        {"each key posts its own binding",
         true,
         {},
         {down(kSubtract), up(kSubtract), down(kAdd), up(kAdd)},
         "WWWW",
         {pressedMinus, pressedPlus}},
        {"a second press posts again",
         true,
         {},
         {down(kAdd), up(kAdd), down(kAdd), up(kAdd)},
         "WWWW",
         {pressedPlus, pressedPlus}},
        {"Scroll Lock held flips the gate once and is never withheld",
         false,
         {},
         concat({held(kScroll, 5), {up(kScroll), down(kAdd), up(kAdd)}}),
         "-------WW",
         {pressedPlus}},
        {"Scroll Lock pressed again closes the gate",
         true,
         {},
         {down(kScroll), up(kScroll), down(kAdd), up(kAdd)},
         "----",
         {}},
        {"Ctrl+ passes, key-up too", true, {}, {down(kCtrl), down(kAdd), up(kAdd), up(kCtrl)}, "----", {}},
        {"Shift+ passes, key-up too", true, {}, {down(kShift), down(kAdd), up(kAdd), up(kShift)}, "----", {}},
        {"a Windows key passes the chord",
         true,
         {},
         {down(kLeftWin), down(kSubtract), up(kSubtract)},
         "---",
         {}},
        {"the modifier released first: the next press fires",
         true,
         {},
         {down(kCtrl), down(kAdd), up(kCtrl), down(kAdd), up(kAdd), down(kAdd), up(kAdd)},
         "-----WW",
         {pressedPlus}},
        {"held while the gate opens: fires only after a new press",
         false,
         {},
         concat(
             {{down(kAdd)}, {down(kScroll), up(kScroll)}, held(kAdd, 2), {up(kAdd), down(kAdd), up(kAdd)}}),
         "-------WW",
         {pressedPlus}},
        {"held when the run starts with the gate open: fires only after a new press",
         true,
         {kAdd},
         {down(kAdd), up(kAdd), down(kAdd), up(kAdd)},
         "--WW",
         {pressedPlus}},
        {"gate closed while held: repeats and key-up still withheld",
         true,
         {},
         concat({{down(kAdd), down(kScroll), up(kScroll)}, held(kAdd, 1), {up(kAdd), down(kAdd), up(kAdd)}}),
         "W--WWW--",
         {pressedPlus}},
        {"taken, gate closed and opened while held: still withheld until up",
         true,
         {},
         concat({{down(kAdd)},
                 {down(kScroll), up(kScroll), down(kScroll), up(kScroll)},
                 held(kAdd, 1),
                 {up(kAdd)}}),
         "W----WWW",
         {pressedPlus}},
        {"gate closed at the press: repeats pass even after it opens",
         false,
         {},
         concat({{down(kAdd), down(kScroll), up(kScroll)}, held(kAdd, 2), {up(kAdd)}}),
         "-------",
         {}},
        {"unbound keys and other messages pass",
         true,
         {},
         {down(kLetterA), up(kLetterA), {HotkeyKeyMessage::other, kAdd}},
         "---",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HookRun run(c.scrollLockOn, c.heldAtStart);
        EXPECT_EQ(run.play(c.steps), c.answers);
        EXPECT_EQ(run.poster.posted, c.posted);
        EXPECT_EQ(run.lastWin32Error.load(), 0u);
    }
}

TEST(HotkeyKeyDecider, OnlyTheBoundKeysAreTaken) {
    HookRun run(true, {}, activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0}}));
    EXPECT_EQ(run.play({down(kSubtract), up(kSubtract), down(kAdd), up(kAdd)}), "--WW");
    EXPECT_EQ(run.poster.posted, std::vector<Posted>{pressedPlus});
}

TEST(HotkeyKeyDecider, PassesEverythingWithoutBindingsOrEventRecord) {
    HookRun empty(true, {}, {});
    EXPECT_EQ(empty.play({down(kAdd), up(kAdd)}), "--");

    HookRun run(true);
    EXPECT_FALSE(run.decider.decideKeyEvent(HotkeyKeyMessage::keyDown, std::nullopt));
    EXPECT_TRUE(run.poster.posted.empty());
}

TEST(HotkeyKeyDecider, PassesEveryKeyOnceTheStopFlagIsSet) {
    HookRun run(true);
    EXPECT_EQ(run.play({down(kAdd)}), "W");
    run.stop = true;
    // The taken key's key-up too: the hook is on its way out and will not see the rest.
    EXPECT_EQ(run.play({down(kAdd), up(kAdd), down(kSubtract), up(kSubtract)}), "----");
    EXPECT_EQ(run.poster.posted, std::vector<Posted>{pressedPlus});
}

TEST(HotkeyKeyDecider, APressThatCannotBePostedPassesAndTheRunReportsOnce) {
    struct Case {
        const char *name;
        std::uint32_t refusalError;
        std::uint32_t expectedCode;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"the system's code, sanitised", 1816, 1816}, {"an unknown code", 2, 31}, {"no code", 0, 31}}) {
        SCOPED_TRACE(c.name);
        HookRun run(true);
        run.poster.refusePresses = true;
        run.poster.refusalError = c.refusalError;
        EXPECT_EQ(run.play({down(kAdd), down(kAdd), up(kAdd), down(kSubtract), up(kSubtract)}), "-----");
        const Posted failure{kHotkeyFailureMessage, c.expectedCode, kGeneration};
        EXPECT_EQ(run.poster.posted,
                  (std::vector<Posted>{{kHotkeyPressedMessage, kFirstHotkeyBindingId, kGeneration},
                                       failure,
                                       {kHotkeyPressedMessage, kFirstHotkeyBindingId + 1, kGeneration}}));
        EXPECT_EQ(run.lastWin32Error.load(), c.expectedCode);
        // The run goes on: the next press that can be posted is taken.
        run.poster.refusePresses = false;
        EXPECT_EQ(run.play({down(kAdd), up(kAdd)}), "WW");
    }
}

TEST(HotkeyKeyDecider, WithoutAWindowAPressPassesAndRecordsAnInvalidWindowHandle) {
    FakeKeyboard keyboard = HookRun::keyboardWith(true, {});
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> lastError{0};
    HotkeyRunPoster messages(nullptr, lastError, kGeneration);
    HotkeyKeyDecider decider(bothKeys(), keyboard, messages, stop);
    EXPECT_FALSE(decider.decideKeyEvent(HotkeyKeyMessage::keyDown, kAdd));
    EXPECT_EQ(lastError.load(), kErrorInvalidWindowHandle);
}

TEST(HotkeyRunPoster, PostsTheFirstFailureOfARunAndRecordsEvery) {
    RecordingPoster poster;
    std::atomic<std::uint32_t> lastError{0};
    HotkeyRunPoster messages(&poster, lastError, kGeneration);
    messages.reportFailure(1404);
    messages.reportFailure(77);
    EXPECT_EQ(poster.posted, (std::vector<Posted>{{kHotkeyFailureMessage, 1404, kGeneration}}));
    EXPECT_EQ(lastError.load(), 31u);
}

}  // namespace
}  // namespace vexo::hotkeys
