#pragma once

// The Windows error codes that the operator hotkeys record and report. They travel as plain numbers,
// so Linux uses the same values for its own failures (no display, a refused grab, a lost connection).
//
//     lastError.store(sanitizeWin32Error(GetLastError()));

#include <cstdint>

namespace vexo::hotkeys {

inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kWaitTimeout = 258;
inline constexpr std::uint32_t kErrorInvalidWindowHandle = 1400;
inline constexpr std::uint32_t kErrorInvalidHookHandle = 1404;
inline constexpr std::uint32_t kErrorNotEnoughQuota = 1816;

// Keeps the codes the application knows how to explain; every other value, 0 included, becomes
// kErrorGenFailure.
std::uint32_t sanitizeWin32Error(std::uint32_t code);

// The system's code, or fallback when the system gave none (0).
constexpr std::uint32_t orWhenNone(std::uint32_t code, std::uint32_t fallback) {
    return code != 0 ? code : fallback;
}

}  // namespace vexo::hotkeys
