#include "runner/win32/host_message_router.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/win32/host_message_poster.h"

namespace vexo {
namespace {

class FakeHotkeys final : public HostHotkeyService {
public:
    bool handleHotkeyMessage(std::uint32_t message, std::uintptr_t, std::intptr_t) override {
        seen.push_back(message);
        return takes;
    }
    bool takes = true;
    std::vector<std::uint32_t> seen;
};

class FakeProbe final : public HostProbeService {
public:
    void deliverResult() override { ++results; }
    int results = 0;
};

TEST(HostMessageRouter, HandsEachMessageToItsServiceAndLeavesTheRestToTheWindow) {
    constexpr std::uint32_t otherMessage = 0x0005;  // a window size change
    struct Case {
        const char *name;
        bool withProbe;
        bool withHotkeys;
        bool hotkeysTake;
        std::uint32_t message;
        std::optional<std::intptr_t> result;
        int probeResults;
        bool offeredToHotkeys;
    };
    for (const Case &c : {
             Case{"probe result", true, true, true, kAudioProbeResultMessage, 0, 1, false},
             Case{"probe result without a probe", false, true, true, kAudioProbeResultMessage, 0, 0, false},
             Case{"key press", true, true, true, kHotkeyPressedMessage, 0, 0, true},
             Case{"failure", true, true, true, kHotkeyFailureMessage, 0, 0, true},
             Case{"key press the service does not take", true, true, false, kHotkeyPressedMessage,
                  std::nullopt, 0, true},
             Case{"key press without a service", true, false, true, kHotkeyPressedMessage, std::nullopt, 0,
                  false},
             Case{"the window's own message", true, true, false, otherMessage, std::nullopt, 0, true},
         }) {
        SCOPED_TRACE(c.name);
        FakeProbe probe;
        FakeHotkeys hotkeys;
        hotkeys.takes = c.hotkeysTake;
        HostMessageRouter router;
        if (c.withProbe) router.setProbe(&probe);
        if (c.withHotkeys) router.setHotkeys(&hotkeys);
        EXPECT_EQ(router.route(c.message, 1, 2), c.result);
        EXPECT_EQ(probe.results, c.probeResults);
        EXPECT_EQ(!hotkeys.seen.empty(), c.offeredToHotkeys);
    }
}

}  // namespace
}  // namespace vexo
