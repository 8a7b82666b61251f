// What the call-limits controller costs over 5,000 operators in 400 departments (a tree, with a
// parent cycle of three at its end) and 3,000 limits (one in a hundred unknown to the directory):
//   - a directory snapshot applied: the department order and paths and the prepared operators
//     rebuilt, then the state published;
//   - one publish after a keystroke in the available search of the editor: each prefix of a typed
//     text in turn, then the search cleared.
// Never pass/fail.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/supervisor/supervisor_bench_directory.h"
#include "client_supervisor/call_limits/client_supervisor_call_limits_controller.h"
#include "client_supervisor/testing/fake_supervisor_call_limits_repository.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

constexpr int userCount = 5000;
constexpr int departmentCount = 400;
constexpr int limitCount = 3000;

DirectorySnapshot directoryOf(int revision) {
    const QList<DirectoryDepartment> departments = bench::benchDepartments(departmentCount);
    const QList<DirectoryUser> users =
        bench::benchUsers({.count = userCount, .departmentCount = departmentCount});
    return DirectorySnapshot::build({.users = users, .departments = departments}, revision);
}

struct Bench {
    Bench() {
        fixture.directory->publish(directoryOf(1));
        auto bundle = fixture.dependencies();
        bundle.callLimits = limits;
        controller = std::make_unique<ClientSupervisorCallLimitsController>(bundle, true, nullptr);
        controller->start().ignore();
        scheduler.flushMicrotasks();
        QStringList allowed;
        for (int d = 0; d < departmentCount; d += 2) allowed.append(QStringLiteral("d-%1").arg(d));
        QList<FakeCallLimit> entries;
        for (int i = 0; i < limitCount; ++i)
            entries.append(
                {.userId = i % 100 == 99 ? QStringLiteral("gone-%1").arg(i) : QStringLiteral("U-%1").arg(i),
                 .callCount = i % 17,
                 .limit = i % 40});
        fixture.departments->departmentLoads.back().complete(VexoClientSuccess(allowed));
        limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(entries)));
        scheduler.runUntilIdle();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::shared_ptr<FakeSupervisorCallLimitsRepository> limits =
        std::make_shared<FakeSupervisorCallLimitsRepository>();
    std::unique_ptr<ClientSupervisorCallLimitsController> controller;
};

void BM_DirectoryApply(benchmark::State &state) {
    Bench bench;
    const DirectorySnapshot snapshots[] = {directoryOf(2), directoryOf(2)};
    int step = 0;
    for (auto _ : state) {
        // Two snapshots of one revision, each a different value: both are applied.
        bench.fixture.directory->publish(snapshots[step % 2]);
        ++step;
    }
    state.counters["rows"] = static_cast<double>(bench.controller->state().rows.size());
}

void BM_SearchKeystroke(benchmark::State &state) {
    Bench bench;
    const QString typed = QStringLiteral("отдел 12");
    int step = 0;
    qsizetype groups = 0;
    for (auto _ : state) {
        const int length = step % (typed.size() + 1);
        bench.controller->setAvailableSearch(length == 0 ? QString() : typed.left(length));
        groups += bench.controller->state().availableGroups.size();
        ++step;
    }
    state.counters["groups"] =
        benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_DirectoryApply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
