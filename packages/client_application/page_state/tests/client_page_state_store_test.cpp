#include "client_application/page_state/client_page_state_store.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

ClientPageStateKey<int> numbered(int n) {
    return {{QStringLiteral("supervisor"), QStringLiteral("tasks"), QString::number(n)},
            QStringLiteral("filter")};
}

TEST(MemoryClientPageStateStore, WritingPastTheLimitEvictsTheLeastRecentlyUsed) {
    MemoryClientPageStateStore store;
    for (int n = 0; n < 512; ++n) store.write(numbered(n), std::optional<int>(n));
    store.write(numbered(512), std::optional<int>(512));

    EXPECT_EQ(store.length(), 512u);
    EXPECT_EQ(store.read(numbered(0)), std::nullopt);
    EXPECT_EQ(store.read(numbered(1)), 1);
    EXPECT_EQ(store.read(numbered(512)), 512);
}

TEST(MemoryClientPageStateStore, AReadKeepsAnEntryAndTheNextOldestGoesInstead) {
    MemoryClientPageStateStore store;
    for (int n = 0; n < 512; ++n) store.write(numbered(n), std::optional<int>(n));
    EXPECT_EQ(store.read(numbered(0)), 0);
    store.write(numbered(512), std::optional<int>(512));

    EXPECT_EQ(store.read(numbered(0)), 0);
    EXPECT_EQ(store.read(numbered(1)), std::nullopt);
    EXPECT_EQ(store.read(numbered(2)), 2);
}

TEST(MemoryClientPageStateStore, AKeyOfAnotherTypeWithTheSameNamespaceAndNameIsTheSameEntry) {
    MemoryClientPageStateStore store;
    const ClientPageStateNamespace tasks(QStringLiteral("supervisor"), QStringLiteral("tasks"));
    const ClientPageStateKey<int> asNumber(tasks, QStringLiteral("detail_memento"));
    const ClientPageStateKey<QString> asText(tasks, QStringLiteral("detail_memento"));
    EXPECT_TRUE(asNumber == asText);

    store.write(asNumber, std::optional<int>(7));
    store.write(asText, std::optional<QString>(QStringLiteral("open")));

    EXPECT_EQ(store.length(), 1u);
    EXPECT_EQ(store.read(asText), QStringLiteral("open"));
    EXPECT_EQ(store.read(asNumber), std::nullopt);
}

TEST(MemoryClientPageStateStore, TheScopeSeparatesNamespaces) {
    MemoryClientPageStateStore store;
    const ClientPageStateKey<int> unscoped({QStringLiteral("supervisor"), QStringLiteral("tasks")},
                                           QStringLiteral("filter"));
    const ClientPageStateKey<int> emptyScope(
        {QStringLiteral("supervisor"), QStringLiteral("tasks"), QString()}, QStringLiteral("filter"));
    store.write(unscoped, std::optional<int>(1));
    store.write(emptyScope, std::optional<int>(2));

    EXPECT_EQ(store.read(unscoped), 1);
    EXPECT_EQ(store.read(emptyScope), 2);
}

}  // namespace
}  // namespace vexo
