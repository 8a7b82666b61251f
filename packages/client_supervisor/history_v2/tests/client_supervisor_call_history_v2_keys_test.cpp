#include "client_supervisor/history_v2/client_supervisor_call_history_v2_keys.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(CallHistoryV2Keys, KeepTheFormUnderTheRoutePageAndTheResultPerGeneration) {
    const auto memento = callHistoryV2MementoKey();
    EXPECT_EQ(memento.pageNamespace(),
              ClientPageStateNamespace(QStringLiteral("supervisor"), QStringLiteral("call-history-v2")));
    EXPECT_EQ(memento.name(), "search-single-source");

    MemoryClientPageStateStore store;
    const ClientSupervisorCallHistoryV2Memento stored{
        .draft = ClientFilterData({{"phone", ClientTextFilterValue("9001234567")}}),
        .oldestFirst = true,
        .verticalOffset = 120.5};
    store.write(memento, std::optional(stored));
    EXPECT_EQ(store.read(callHistoryV2MementoKey()), stored);

    const auto snapshot = callHistoryV2SnapshotKey(3);
    EXPECT_EQ(snapshot.workspace(), "supervisor");
    EXPECT_EQ(snapshot.page(), "call-history-v2");
    EXPECT_EQ(snapshot.queryKey(), "latest-explicit-single-source-query");
    EXPECT_EQ(snapshot, callHistoryV2SnapshotKey(3));
    EXPECT_NE(snapshot, callHistoryV2SnapshotKey(4));
}

}  // namespace
}  // namespace vexo
