#include "client_supervisor/session/client_supervisor_page_keys.h"

#include <gtest/gtest.h>

#include "client_supervisor/session/client_supervisor_page_memento.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

TEST(ClientSupervisorPageKeys, ADetailPageIsScopedByItsEntitysIdentifierKey) {
    MemoryClientPageStateStore store;
    const auto detail = [](const QString &id) {
        return clientSupervisorPageStateKey<ClientSupervisorPageMemento>(
            QStringLiteral("tasks"), clientSupervisorDetailMementoName, id);
    };
    store.write(detail(QStringLiteral(" Queue-7 ")),
                std::optional(ClientSupervisorPageMemento(u"a"_s, {}, 3)));

    EXPECT_EQ(detail(QStringLiteral("queue-7")).pageNamespace(),
              ClientPageStateNamespace(QStringLiteral("supervisor"), QStringLiteral("tasks"),
                                       QStringLiteral("queue-7")));
    EXPECT_EQ(store.read(detail(QStringLiteral("QUEUE-7"))), ClientSupervisorPageMemento(u"a"_s, {}, 3));
    // The list of the section is another page state.
    EXPECT_EQ(store.read(clientSupervisorPageStateKey<ClientSupervisorPageMemento>(
                  QStringLiteral("tasks"), clientSupervisorDetailMementoName)),
              std::nullopt);
}

TEST(ClientSupervisorPageKeys, ASnapshotIsKeptPerPageQueryAndSessionAndExpiresAfterItsLifetime) {
    async::FakeScheduler scheduler;
    ClientPageSnapshotCache cache(scheduler);
    const DateTime fetchedAt = scheduler.now();
    const auto key = clientSupervisorSnapshotKey(QStringLiteral("outbound-campaigns"), QStringLiteral(" C1 "),
                                                 QStringLiteral("agents"), 4);
    EXPECT_EQ(key.workspace(), QStringLiteral("supervisor"));
    EXPECT_EQ(key.page(), QStringLiteral("outbound-campaigns/c1"));

    const auto snapshot = clientSupervisorSnapshot(QStringList{u"a"_s, u"b"_s}, fetchedAt, 2,
                                                   clientSupervisorCampaignDetailSnapshotLifetime);
    EXPECT_EQ(snapshot.estimatedWeight(), 3);
    EXPECT_EQ(snapshot.capturedAt(), fetchedAt);
    ASSERT_TRUE(cache.write(key, snapshot));

    EXPECT_FALSE(cache.read<QStringList>(clientSupervisorSnapshotKey(
        QStringLiteral("outbound-campaigns"), QStringLiteral("c1"), QStringLiteral("agents"), 5)));
    scheduler.advance(119s);
    EXPECT_TRUE(cache.read<QStringList>(clientSupervisorSnapshotKey(
        QStringLiteral("outbound-campaigns"), QStringLiteral("c1"), QStringLiteral("agents"), 4)));
    scheduler.advance(1s);
    EXPECT_FALSE(cache.read<QStringList>(key));
}

}  // namespace
}  // namespace vexo
