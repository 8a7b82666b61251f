#pragma once

// The operator hotkeys' bindings: what the application asks for (HotkeyBindingRequest), what
// validation accepts (ResolvedHotkeyBinding) and what a run of the hook serves (ActiveHotkeyBinding,
// with the id that its press messages carry). Plain values: the hook thread gets its own copy.
//
//     auto resolved = validateBindings(requests);        // nullopt: the list is rejected
//     if (resolved && !resolved->empty()) run(activateBindings(*resolved));

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::hotkeys {

// The two keys the operator can bind, by the index the hook uses.
enum class HotkeyKeyIndex : std::uint8_t { numpadAdd = 0, numpadSubtract = 1 };

inline constexpr std::uint32_t kVirtualKeyScroll = 0x91;    // VK_SCROLL
inline constexpr std::uint32_t kVirtualKeyAdd = 0x6B;       // VK_ADD
inline constexpr std::uint32_t kVirtualKeySubtract = 0x6D;  // VK_SUBTRACT
inline constexpr std::uint32_t kVirtualKeyShift = 0x10;     // VK_SHIFT
inline constexpr std::uint32_t kVirtualKeyControl = 0x11;   // VK_CONTROL
inline constexpr std::uint32_t kVirtualKeyMenu = 0x12;      // VK_MENU (Alt)
inline constexpr std::uint32_t kVirtualKeyLeftWin = 0x5B;   // VK_LWIN
inline constexpr std::uint32_t kVirtualKeyRightWin = 0x5C;  // VK_RWIN

// Modifier bits as the hook compares them.
inline constexpr std::uint32_t kModifierControl = 1;
inline constexpr std::uint32_t kModifierAlt = 2;
inline constexpr std::uint32_t kModifierShift = 4;
inline constexpr std::uint32_t kModifierWindows = 8;

inline constexpr const char *kPrimaryCallControlAction = "primary_call_control";
inline constexpr const char *kToggleSelectedHoldAction = "toggle_selected_hold";

// "numpad_add" or "numpad_subtract"; nullopt for any other name.
std::optional<HotkeyKeyIndex> hotkeyKeyIndexNamed(const std::string &name);
const char *wireName(HotkeyKeyIndex key);
std::uint32_t virtualKeyOf(HotkeyKeyIndex key);

struct HotkeyBindingRequest {
    std::string action;
    std::string key;
    std::vector<std::string> modifiers;
    bool enabled = false;
    friend bool operator==(const HotkeyBindingRequest &, const HotkeyBindingRequest &) = default;
};

struct ResolvedHotkeyBinding {
    std::string action;
    HotkeyKeyIndex keyIndex = HotkeyKeyIndex::numpadAdd;
    std::uint32_t modifierMask = 0;
    friend bool operator==(const ResolvedHotkeyBinding &, const ResolvedHotkeyBinding &) = default;
};

struct ActiveHotkeyBinding {
    std::uint32_t id = 0;
    std::string action;
    HotkeyKeyIndex keyIndex = HotkeyKeyIndex::numpadAdd;
    std::uint32_t modifierMask = 0;
    std::uint32_t virtualKey = 0;
    friend bool operator==(const ActiveHotkeyBinding &, const ActiveHotkeyBinding &) = default;
};

// Ids of active bindings start here; they never leave the process.
inline constexpr std::uint32_t kFirstHotkeyBindingId = 0x4B10;

// Checks the list in order; the first broken rule rejects all of it: a known action, a known key, no
// modifiers, no action and no key twice (a disabled binding still reserves both). The result holds
// the enabled bindings only, and may be empty.
std::optional<std::vector<ResolvedHotkeyBinding>> validateBindings(
    const std::vector<HotkeyBindingRequest> &bindings);

// The run's bindings: ids from kFirstHotkeyBindingId by position, with each key's virtual-key code.
std::vector<ActiveHotkeyBinding> activateBindings(const std::vector<ResolvedHotkeyBinding> &resolved);

}  // namespace vexo::hotkeys
