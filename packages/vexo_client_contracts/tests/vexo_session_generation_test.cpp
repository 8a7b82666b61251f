#include "vexo_client_contracts/vexo_session_generation.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(VexoSessionGeneration, RefusesANegativeNumber) {
    for (qint64 value : {qint64{-1}, std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(value);
        try {
            VexoSessionGeneration{value};
            ADD_FAILURE() << "expected ArgumentError";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), "value");
            EXPECT_EQ(error.message(), "Must not be negative.");
        }
    }
}

TEST(VexoSessionGeneration, TwoOfTheSameNumberAreEqualHashAlikeAndPrintTheNumber) {
    const VexoSessionGeneration a(3);
    const VexoSessionGeneration b(3);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, VexoSessionGeneration(4));
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<VexoSessionGeneration>()(a), std::hash<VexoSessionGeneration>()(b));
    std::unordered_set<VexoSessionGeneration> seen{a};
    EXPECT_TRUE(seen.contains(b));
    EXPECT_EQ(a.toString(), "VexoSessionGeneration(3)");
}

TEST(VexoSessionGeneration, InitialIsGenerationZero) {
    static_assert(VexoSessionGeneration::initial.value() == 0);
    EXPECT_EQ(VexoSessionGeneration::initial, VexoSessionGeneration(0));
    EXPECT_EQ(VexoSessionGeneration::initial.toString(), "VexoSessionGeneration(0)");
}

}  // namespace
}  // namespace vexo
