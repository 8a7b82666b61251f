#include "client_operator/session/client_operator_page_state_store.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(MemoryClientOperatorPageStateStore, KeepsEachValueUnderTheOperatorNamespaceOfItsPage) {
    MemoryClientPageStateStore memory;
    MemoryClientOperatorPageStateStore store(memory);
    ClientOperatorPageStateStore &pageState = store;

    pageState.write("call-history", "filter", QStringList{"missed"});
    pageState.write("statistics", "filter", 7);
    EXPECT_EQ(pageState.read<QStringList>("call-history", "filter"), QStringList{"missed"});
    EXPECT_EQ(pageState.read<int>("statistics", "filter"), 7);
    EXPECT_EQ(pageState.read<int>("call-history", "filter"), std::nullopt);  // written as another type
    EXPECT_EQ(pageState.read<int>("tasks", "filter"), std::nullopt);

    // The user's memory holds it where every operator page's memory lives, and nowhere else.
    EXPECT_EQ(memory.read(ClientPageStateKey<int>({"operator", "statistics"}, "filter")), 7);
    EXPECT_EQ(memory.read(ClientPageStateKey<int>({"supervisor", "statistics"}, "filter")), std::nullopt);
    EXPECT_EQ(memory.length(), 2u);

    pageState.write("statistics", "filter", 8);
    EXPECT_EQ(pageState.read<int>("statistics", "filter"), 8);
    EXPECT_EQ(memory.length(), 2u);

    // A second store over the same memory, as a rebuilt host would make, finds the same values.
    MemoryClientOperatorPageStateStore again(memory);
    EXPECT_EQ(again.read<int>("statistics", "filter"), 8);
}

}  // namespace
}  // namespace vexo
