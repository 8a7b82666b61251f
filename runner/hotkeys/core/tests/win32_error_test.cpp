#include "runner/hotkeys/core/win32_error.h"

#include <gtest/gtest.h>

namespace vexo::hotkeys {
namespace {

TEST(SanitizeWin32Error, KeepsTheKnownCodesAndTurnsEveryOtherIntoAGeneralFailure) {
    for (const std::uint32_t kept : {5u, 6u, 8u, 31u, 87u, 258u, 1400u, 1404u, 1816u}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(sanitizeWin32Error(kept), kept);
    }
    for (const std::uint32_t other : {0u, 1u, 2u, 7u, 259u, 1401u, 1405u, 0x80070005u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(sanitizeWin32Error(other), 31u);
    }
}

}  // namespace
}  // namespace vexo::hotkeys
