#pragma once

// What a run of the operator hotkeys hands to the UI thread: a press (the binding's id) or a failure
// (a sanitised error code), each with the run's generation, as one posted message. Posting never
// waits for the UI thread. HotkeyRunPoster keeps a run's rules: a failure is recorded always and
// posted once per run; a press that cannot be posted is reported as a failure.
//
//     HotkeyRunPoster messages(&windowPoster, shared.lastWin32Error, generation);
//     if (messages.postPressed(binding.id)) withhold();

#include <atomic>
#include <cstdint>

namespace vexo::hotkeys {

inline constexpr std::uint32_t kHotkeyPressedMessage = 0x8343;  // wParam the binding's id
inline constexpr std::uint32_t kHotkeyFailureMessage = 0x8344;  // wParam the sanitised code

struct HotkeyPostOutcome {
    bool posted = false;
    std::uint32_t systemError = 0;  // why not, when the system said; 0 when it did not
};

// Posts to the UI thread's message target. Called on the hook thread only; must not block.
class HotkeyMessagePoster {
public:
    virtual ~HotkeyMessagePoster() = default;
    virtual HotkeyPostOutcome post(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) = 0;
};

class HotkeyRunPoster {
public:
    // A null poster is a run without a window: presses fail with kErrorInvalidWindowHandle and
    // failures are only recorded.
    HotkeyRunPoster(HotkeyMessagePoster *poster, std::atomic<std::uint32_t> &lastWin32Error,
                    std::uint32_t generation)
        : poster_(poster), lastWin32Error_(lastWin32Error), generation_(generation) {}

    // True when the press went out; otherwise the failure is reported and the key should pass.
    bool postPressed(std::uint32_t bindingId);
    // Sanitises and records code; the first failure of the run is also posted.
    void reportFailure(std::uint32_t code);

    std::uint32_t generation() const { return generation_; }
    bool failureReported() const { return failureReported_; }

private:
    HotkeyMessagePoster *poster_;
    std::atomic<std::uint32_t> &lastWin32Error_;
    std::uint32_t generation_;
    bool failureReported_ = false;
};

}  // namespace vexo::hotkeys
