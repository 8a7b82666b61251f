// What the task editor's controller costs over 5,000 directory users in 300 departments (a tree of
// three levels, with a parent loop of three at its end) and a task of 400 agents (one in forty
// unknown to the directory), half of the departments managed:
//   - a directory snapshot of a new revision: the directory cache (department paths, prepared
//     users, next-queue candidates) built again, then the rows rebuilt once;
//   - one keystroke in the available side's search: each prefix of a typed text in turn, then the
//     search cleared; one pass over the users and the task, one sort, one grouping per side.
// Never pass/fail.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/supervisor/supervisor_bench_directory.h"
#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

constexpr int userCount = 5000;
constexpr int departmentCount = 300;
constexpr int agentCount = 400;
constexpr int queueCount = 200;

DirectorySnapshot directoryOf(qint64 revision) {
    const QList<DirectoryDepartment> departments = bench::benchDepartments(departmentCount);
    const QList<DirectoryUser> users = bench::benchUsers({.count = userCount,
                                                          .departmentCount = departmentCount,
                                                          .idPrefix = QStringLiteral("U-"),
                                                          .blockedEvery = 97});
    QList<DirectoryQueue> queues;
    for (int q = 0; q < queueCount; ++q)
        queues.append({.id = QStringLiteral("q-%1").arg(q), .title = QStringLiteral("Очередь %1").arg(q)});
    return DirectorySnapshot::build({.users = users, .departments = departments, .queues = queues}, revision);
}

SupervisorTaskEditorSnapshot editorOf() {
    SupervisorTaskAgentSettingsEntries agents;
    for (int i = 0; i < agentCount; ++i) {
        const QString id =
            i % 40 == 39 ? QStringLiteral("gone-%1").arg(i) : QStringLiteral("u-%1").arg(i * 11);
        agents.append(
            {id, {.managed = i % 2 == 0, .paused = i % 3 == 0, .priority = i % 5, .planSuccessfulCalls = i}});
    }
    QList<QString> managed;
    for (int d = 0; d < departmentCount; d += 2) managed.append(QStringLiteral("d-%1").arg(d));
    return SupervisorTaskEditorSnapshot(
        "q-1",
        SupervisorTaskSettings(
            {.title = "Продажи", .strategy = SupervisorTaskStrategy::priority, .minCallDuration = 5s}),
        agents, managed);
}

struct Bench {
    Bench() {
        fixture.directory->publish(directoryOf(1));
        controller =
            std::make_unique<ClientSupervisorTaskEditorController>(fixture.dependencies(), nullptr, "q-1");
        controller->start().ignore();
        scheduler.flushMicrotasks();
        fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(editorOf()));
        scheduler.runUntilIdle();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::unique_ptr<ClientSupervisorTaskEditorController> controller;
};

void BM_DirectoryCacheBuild(benchmark::State &state) {
    Bench bench;
    const DirectorySnapshot base = directoryOf(2);
    qint64 revision = 2;
    for (auto _ : state) {
        state.PauseTiming();
        DirectorySnapshot next(base.parts(), ++revision);
        state.ResumeTiming();
        bench.fixture.directory->publish(std::move(next));
    }
    state.counters["rows"] = static_cast<double>(bench.controller->state().agentRows.size());
}

void BM_SearchKeystroke(benchmark::State &state) {
    Bench bench;
    const QString typed = QStringLiteral("отдел 12");
    int step = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const int length = step % (typed.size() + 1);
        bench.controller->setSearch(length == 0 ? QString() : typed.left(length));
        rows += bench.controller->state().availableAgentRows.size();
        ++step;
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_DirectoryCacheBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexo

BENCHMARK_MAIN();
