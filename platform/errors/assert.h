#pragma once

// VEXO_ASSERT(condition, recovery): a broken invariant. The failure is reported with file and line
// (logged in the program, a test failure in test programs) and then the recovery runs, so release
// builds carry on safely:
//
//     VEXO_ASSERT(index < size_, return std::nullopt);

namespace vexo {

using AssertionHandler = void (*)(const char *file, int line, const char *condition);

// Replaces how failures are reported; the test main turns them into test failures.
void setAssertionHandler(AssertionHandler handler);
void reportAssertionFailure(const char *file, int line, const char *condition);

}  // namespace vexo

#define VEXO_ASSERT(condition, ...)                                         \
    do {                                                                    \
        if (!(condition)) [[unlikely]] {                                    \
            ::vexo::reportAssertionFailure(__FILE__, __LINE__, #condition); \
            __VA_ARGS__;                                                    \
        }                                                                   \
    } while (false)
