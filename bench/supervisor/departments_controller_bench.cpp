// What the departments view costs its controller at the scale of a large call centre:
//   - a projection of 10,000 users in 500 departments (the join done once per directory revision);
//   - a department change between two departments of 10,000 operators each: the selection, one
//     live-state notifier per operator and the lease's selection update;
//   - one presence event and one active-call event of the watch for one of 10,000 shown operators
//     (a hash look-up and one notifier's new value). Each is a function of its own, so callgrind
//     counts it alone: valgrind --tool=callgrind --toggle-collect='*applyOnePresence*' (or
//     '*applyOneActiveCall*') build/bench/supervisor/supervisor_departments_controller_bench
//     --benchmark_filter=Event
// Never pass/fail.

#include <benchmark/benchmark.h>

#include <QStringList>
#include <memory>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/departments/client_supervisor_departments_controller.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

DirectorySnapshot directoryOf(int users, int departments) {
    QList<DirectoryUser> people;
    people.reserve(users);
    for (int i = 0; i < users; ++i) {
        people.append({.id = QStringLiteral("u-%1").arg(i),
                       .name = QStringLiteral("Оператор %1").arg(i),
                       .extension = QString::number(1000 + i),
                       .departmentId = QStringLiteral("d-%1").arg(i % departments)});
    }
    QList<DirectoryDepartment> groups;
    for (int d = 0; d < departments; ++d)
        groups.append(
            {.id = QStringLiteral("d-%1").arg(d), .title = QStringLiteral("Отдел %1").arg(departments - d)});
    QList<DirectoryQueue> queues;
    for (int q = 0; q < 24; ++q)
        queues.append({.id = QStringLiteral("q-%1").arg(q), .title = QStringLiteral("Линия %1").arg(q)});
    return DirectorySnapshot::build({.users = people, .departments = groups, .queues = queues}, 1);
}

QStringList departmentIds(int departments) {
    QStringList ids;
    for (int d = 0; d < departments; ++d) ids.append(QStringLiteral("D-%1").arg(d));
    return ids;
}

void BM_Projection10000UsersIn500Departments(benchmark::State &state) {
    const DirectorySnapshot snapshot = directoryOf(10'000, 500);
    const QStringList permitted = departmentIds(500);
    for (auto _ : state) {
        auto projection = ClientSupervisorDepartmentsProjection::build(permitted, snapshot);
        benchmark::DoNotOptimize(projection);
    }
}

// Two departments of 10,000 operators each, the first one shown and watched live.
struct Bench {
    Bench() {
        fixture.directory->publish(directoryOf(20'000, 2));
        controller = std::make_unique<ClientSupervisorDepartmentsController>(
            fixture.dependencies(), pageState, cache, QStringLiteral("d-0"), std::nullopt,
            ClientSupervisorDepartmentsCallbacks{});
        controller->start().ignore();
        scheduler.flushMicrotasks();
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(departmentIds(2)));
        scheduler.runUntilIdle();
        auto &lease = *fixture.clientCalls->current();
        lease.publish({.selection = lease.selections.back(), .live = true, .streamEpoch = 1});
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    std::unique_ptr<ClientSupervisorDepartmentsController> controller;
};

void BM_DepartmentChangeTo10000Operators(benchmark::State &state) {
    Bench bench;
    int step = 0;
    for (auto _ : state) {
        bench.controller->selectDepartment(step % 2 == 0 ? QStringLiteral("d-1") : QStringLiteral("d-0"))
            .ignore();
        bench.scheduler.runUntilIdle();
        ++step;
    }
}

[[gnu::noinline]] void applyOnePresence(FakeClientCallsMonitorLease &lease, const QString &userId,
                                        VexoPresenceValue presence) {
    lease.send(ClientCallsMonitorPresenceEvent{.userId = userId, .streamEpoch = 1, .presence = presence});
}

[[gnu::noinline]] void applyOneActiveCall(FakeClientCallsMonitorLease &lease, const QString &userId,
                                          const ClientMonitoredCall &call) {
    lease.send(ClientCallsMonitorActiveCallEvent{.userId = userId, .streamEpoch = 1, .call = call});
}

void BM_PresenceEvent(benchmark::State &state) {
    Bench bench;
    auto &lease = *bench.fixture.clientCalls->current();
    QStringList users;
    for (int i = 0; i < 10'000; ++i) users.append(QStringLiteral("u-%1").arg(i * 2));
    int step = 0;
    for (auto _ : state) {
        applyOnePresence(
            lease, users[step % users.size()],
            (step / users.size()) % 2 == 0 ? VexoPresenceValue::busy : VexoPresenceValue::available);
        ++step;
    }
}

void BM_ActiveCallEvent(benchmark::State &state) {
    Bench bench;
    auto &lease = *bench.fixture.clientCalls->current();
    QStringList users;
    for (int i = 0; i < 10'000; ++i) users.append(QStringLiteral("u-%1").arg(i * 2));
    // A few changes of the same call per operator: the calls stay few, as on a real line.
    const QList<ClientMonitoredCall> calls{
        ClientMonitoredCall(
            {.callId = "c1", .party = ClientMonitoredParty::phone("+79001234567"), .queueId = "q-3"}),
        ClientMonitoredCall({.callId = "c1", .party = ClientMonitoredParty::user("u-7"), .queueId = "q-3"}),
    };
    int step = 0;
    for (auto _ : state) {
        applyOneActiveCall(lease, users[step % users.size()], calls[(step / users.size()) % 2]);
        ++step;
    }
}

BENCHMARK(BM_Projection10000UsersIn500Departments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepartmentChangeTo10000Operators)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceEvent)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ActiveCallEvent)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
