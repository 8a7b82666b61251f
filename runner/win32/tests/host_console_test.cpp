#include "runner/win32/host_console.h"

#include <gtest/gtest.h>

#include "runner/win32/tests/probe_codes.h"
#include "runner/win32/tests/probe_process.h"

namespace vexo {
namespace {

using testing::ProbeProcess;

// This test program is a console program: a GUI program it starts finds its console to attach to.
TEST(HostConsole, AttachesToTheConsoleOfItsParent) {
    // A console program has its console already (AllocConsole refuses a second one); a test started
    // without one gets one here.
    ASSERT_TRUE(AllocConsole() || GetLastError() == ERROR_ACCESS_DENIED) << GetLastError();
    ProbeProcess probe(testing::builtProbePath(), L"console");
    EXPECT_EQ(probe.wait(), static_cast<DWORD>(kConsoleParent));
}

// A parent started without a console (DETACHED_PROCESS) has none to hand on; without a debugger no
// console is made either.
TEST(HostConsole, StaysWithoutAConsoleUnderADetachedParent) {
    ProbeProcess parent(testing::builtProbePath(), L"spawn-console", {}, DETACHED_PROCESS);
    EXPECT_EQ(parent.wait(), static_cast<DWORD>(kConsoleNone));
}

}  // namespace
}  // namespace vexo
