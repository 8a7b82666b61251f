#pragma once

// Where the host's own messages (host_message_poster.h) arrive on the UI thread, and the slots of
// the two services that take them. kAudioProbeResultMessage goes to the probe, and is consumed (result
// 0) also when there is none; kHotkeyPressedMessage and kHotkeyFailureMessage go to the hotkey
// service when it takes them. Every other message is not the router's (nothing): the window's own
// handling gets it. The services are the host's (HostServices), which sets and clears the slots; the
// router owns nothing. UI thread only. No Qt, no Windows headers: every tree builds it.
//
//     router.setProbe(probe.get());
//     if (const auto result = router.route(message, wParam, lParam)) return *result;

#include <cstdint>
#include <optional>

namespace vexo {

// The base of what the host makes after its plugins and destroys before its engine (HostServices).
class HostService {
public:
    virtual ~HostService() = default;
};

// The audio marker probe's slot.
class HostProbeService : public HostService {
public:
    // kAudioProbeResultMessage arrived: the capture thread stored a result for the probe to send.
    virtual void deliverResult() = 0;
};

// The global hotkey service's slot.
class HostHotkeyService : public HostService {
public:
    // True when the message was the service's and it handled it (also when it dropped it as stale).
    virtual bool handleHotkeyMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

class HostMessageRouter {
public:
    void setProbe(HostProbeService *probe) { probe_ = probe; }
    void setHotkeys(HostHotkeyService *hotkeys) { hotkeys_ = hotkeys; }

    // The result when the message was the host's own and was taken, nothing otherwise.
    std::optional<std::intptr_t> route(std::uint32_t message, std::uintptr_t wParam,
                                       std::intptr_t lParam) const;

private:
    HostProbeService *probe_ = nullptr;
    HostHotkeyService *hotkeys_ = nullptr;
};

}  // namespace vexo
