#include "platform/errors/assert.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

int clampedIndex(int index, int size) {
    VEXO_ASSERT(index < size, return size - 1);
    return index;
}

}  // namespace

TEST(VexoAssert, FailsTheTestAndRunsTheRecovery) {
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = clampedIndex(5, 3), "Assertion failed: index < size");
    EXPECT_EQ(result, 2);
}

TEST(VexoAssert, PassesQuietlyWhenTheConditionHolds) {
    EXPECT_EQ(clampedIndex(1, 3), 1);
}
