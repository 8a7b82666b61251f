#pragma once

// How the host's own threads (the keyboard hook, the audio capture) hand something back to the UI
// thread: a message of the host's own, a number and two words, posted and delivered later, in
// order, on the UI thread to the host's message router, which gives it to the service it belongs to.
//   - Windows: PostMessageW to the host's message window (WindowMessagePoster);
//   - Linux: a task on the engine's thread (the host's EngineMessagePoster).
// post() may be called from any thread; it returns false when the message can no longer be
// delivered (the window or the engine is gone), and the message is then dropped. A poster outlives
// every service it was given to, so a service may keep a reference and use it from its threads
// until it joined them. No Qt, no Windows headers: every tree builds it.
//
//     if (!poster.post(kHotkeyPressedMessage, generation, hotkeyIndex)) return;   // the host is gone

#include <cstdint>

namespace vexo {

// The host's own messages (WM_APP + n), the same numbers on both systems.
inline constexpr std::uint32_t kHotkeyPressedMessage = 0x8343;
inline constexpr std::uint32_t kHotkeyFailureMessage = 0x8344;
inline constexpr std::uint32_t kAudioProbeResultMessage = 0x839A;

class HostMessagePoster {
public:
    virtual ~HostMessagePoster() = default;

    // Thread-safe. True when the message was queued for the UI thread.
    virtual bool post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

}  // namespace vexo
