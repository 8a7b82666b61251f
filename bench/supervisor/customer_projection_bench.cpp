// What a campaign's customer table costs, at 20,000 customers (one import's worth) and 100,000 (a
// long-lived campaign):
//   - the worker's time: the rows with their tooltips and keys, the breakdown and the sort;
//   - the UI thread's share of one publication: the request built over the shared snapshots, the
//     result taken over from the worker, and the page state replaced with the new rows.
// The UI thread copies no customer and no row: the snapshots and the row list are shared. Never
// pass/fail.

#include <benchmark/benchmark.h>

#include <memory>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_customer_projection.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorOutboundCustomerSort;

std::shared_ptr<const SupervisorOutboundCustomersSnapshot> customersOf(int count) {
    static const std::array statuses{
        SupervisorOutboundCustomerStatus::waiting, SupervisorOutboundCustomerStatus::failed,
        SupervisorOutboundCustomerStatus::canceled, SupervisorOutboundCustomerStatus::completed,
        SupervisorOutboundCustomerStatus::unspecified};
    QList<SupervisorOutboundCustomer> customers;
    customers.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString phone = QStringLiteral("+7900%1").arg(i * 7919 % count, 7, 10, QLatin1Char('0'));
        customers.append(SupervisorOutboundCustomer(
            {.customerId = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')),
             .phone = phone,
             .name = i % 5 == 0 ? QString() : QStringLiteral("Абонент Иванов %1").arg(i % 997),
             .comment = i % 9 == 0 ? QStringLiteral("Перезвонить после обеда") : QString(),
             .status = statuses[static_cast<std::size_t>(i) % statuses.size()],
             .changedAt =
                 i % 4 == 0 ? std::nullopt
                            : std::optional(DateTime::fromMicrosecondsSinceEpoch(i % 4999 * 1000000LL, true)),
             .phones = i % 3 == 0
                           ? QStringList{phone, QStringLiteral("+7800%1").arg(i, 7, 10, QLatin1Char('0'))}
                           : QStringList{phone}}));
    }
    return std::make_shared<const SupervisorOutboundCustomersSnapshot>(
        QStringLiteral("c-1"), std::move(customers), DateTime::fromMicrosecondsSinceEpoch(1, true));
}

void workerTime(benchmark::State &state) {
    const auto customers = customersOf(static_cast<int>(state.range(0)));
    const auto directory = std::make_shared<const DirectorySnapshot>();
    for (auto _ : state) {
        auto projection = prepareCustomerProjection({.outboundId = QStringLiteral("c-1"),
                                                     .customers = customers,
                                                     .directory = directory,
                                                     .sort = Sort::changedAt,
                                                     .ascending = false});
        benchmark::DoNotOptimize(projection);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(workerTime)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void uiThreadShare(benchmark::State &state) {
    const auto customers = customersOf(static_cast<int>(state.range(0)));
    const DirectorySnapshot directory;
    const auto projection =
        prepareCustomerProjection({.outboundId = QStringLiteral("c-1"),
                                   .customers = customers,
                                   .directory = std::make_shared<const DirectorySnapshot>(),
                                   .sort = Sort::changedAt,
                                   .ascending = false});
    ClientSupervisorOutboundCampaignDetailState shown;
    shown.customerRows = projection->rows;
    for (auto _ : state) {
        // The request: the shared customers, the directory snapshot taken as the pending one.
        CustomerProjectionRequest request{.outboundId = QStringLiteral("c-1"),
                                          .customers = customers,
                                          .directory = std::make_shared<const DirectorySnapshot>(directory),
                                          .sort = shown.customerSort,
                                          .ascending = shown.customerAscending};
        benchmark::DoNotOptimize(request);
        // The hand-over and the new state, which drops the previous rows' hold.
        std::shared_ptr<const CustomerProjection> arrived = projection;
        shown = applyPatch(std::move(shown), {.customerRows = arrived->rows,
                                              .customerBreakdown = arrived->breakdown,
                                              .customersUpdatedAt = std::optional(customers->fetchedAt())});
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(uiThreadShare)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
