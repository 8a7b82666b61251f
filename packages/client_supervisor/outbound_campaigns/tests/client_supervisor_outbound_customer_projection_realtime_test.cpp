// The customer table of a large campaign built on a real worker thread under the Qt loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/qt_scheduler.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

SupervisorOutboundCustomersSnapshot manyCustomers(int count) {
    static const std::array statuses{
        SupervisorOutboundCustomerStatus::waiting, SupervisorOutboundCustomerStatus::failed,
        SupervisorOutboundCustomerStatus::canceled, SupervisorOutboundCustomerStatus::completed,
        SupervisorOutboundCustomerStatus::unspecified};
    QList<SupervisorOutboundCustomer> customers;
    customers.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString phone = QStringLiteral("+7900%1").arg(i * 7919 % count, 7, 10, QLatin1Char('0'));
        customers.append(SupervisorOutboundCustomer(
            {.customerId = QStringLiteral("id-%1").arg(i),
             .phone = phone,
             .name = i % 3 == 0 ? QString() : QStringLiteral("Абонент %1").arg(i % 101),
             .status = statuses[static_cast<std::size_t>(i) % statuses.size()],
             .changedAt = i % 4 == 0
                              ? std::nullopt
                              : std::optional(DateTime::fromMicrosecondsSinceEpoch(i % 977 * 1000, true)),
             .phones = i % 2 == 0 ? QStringList{phone, QStringLiteral("+7800%1").arg(i)} : QStringList{}}));
    }
    return SupervisorOutboundCustomersSnapshot(QStringLiteral("c-1"), std::move(customers),
                                               DateTime::fromMicrosecondsSinceEpoch(5, true));
}

TEST(OutboundCustomerProjectionOnAWorker, ArrivesOnTheUiThreadEqualToTheSynchronousProjection) {
    async::QtScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache(scheduler);
    ClientSupervisorOutboundCampaignDetailController detail(QStringLiteral("c-1"), fixture.dependencies(), {},
                                                            pageState, cache);
    QThread *const uiThread = QThread::currentThread();
    bool publishedElsewhere = false;
    auto shown = detail.states().listen([&](const ClientSupervisorOutboundCampaignDetailState &) {
        if (QThread::currentThread() != uiThread) publishedElsewhere = true;
    });

    const auto snapshot = manyCustomers(20000);
    auto loaded = detail.refreshCustomers();
    fixture.outboundCampaigns->customerLoads.back().answer.complete(VexoClientSuccess(snapshot));
    ASSERT_TRUE(vexo::testing::runUntil([&] { return loaded.isCompleted(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(publishedElsewhere);

    const auto expected = prepareCustomerProjection(
        {.outboundId = QStringLiteral("c-1"),
         .customers = std::make_shared<const SupervisorOutboundCustomersSnapshot>(snapshot),
         .directory = std::make_shared<const DirectorySnapshot>(),
         .sort = ClientSupervisorOutboundCustomerSort::changedAt,
         .ascending = false});
    const auto &rows = detail.state().customerRows;
    ASSERT_EQ(rows.size(), expected->rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].customer().customerId(), expected->rows[i].customer().customerId()) << i;
        ASSERT_EQ(rows[i].tooltip(), expected->rows[i].tooltip()) << i;
        ASSERT_EQ(rows[i].searchKey(), expected->rows[i].searchKey()) << i;
    }
    EXPECT_EQ(detail.state().customerBreakdown, expected->breakdown);
    EXPECT_EQ(detail.state().customersUpdatedAt, snapshot.fetchedAt());
    EXPECT_FALSE(detail.state().customersLoading);
    detail.dispose();
}

}  // namespace
}  // namespace vexo
