// The directory with 10,000 users against the Connect test server: a full users load through the
// repository up to the published snapshot, beside decoding the same response bytes alone (parse,
// and parse plus mapping); a phone look-up that walks all users; and a partial load of 10 ids into
// the 10,000-user snapshot, which keeps the other four collections shared. The full load reports
// the RSS after it ("rss_mib").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/directory/vexo_api_directory_gateway.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace {

using namespace vexo;
using namespace std::chrono_literals;
using Json = vexo::testing::ApiTestBench::Json;
using R = DirectoryResource;

constexpr int userCount = 10000;
const QString listUsers = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers");

std::string userKey(int i) {
    return "user-" + std::to_string(i);
}
std::string extensionOf(int i) {
    return std::to_string(100000 + i);
}

Json usersJson(int from, int count) {
    Json entries = Json::array();
    for (int i = from; i < from + count; ++i) {
        entries.push_back({{"key", userKey(i)},
                           {"value",
                            {{"name", "Оператор " + std::to_string(i)},
                             {"extension", extensionOf(i)},
                             {"departmentId", "d" + std::to_string(i % 50)}}}});
    }
    return Json::array({{{"response", {{"users", entries}}}, {"repeat", true}}});
}

std::string usersBytes() {
    v1alpha6::DirectoryServiceListUsersResponse response;
    for (int i = 0; i < userCount; ++i) {
        auto *entry = response.add_users();
        entry->set_key(userKey(i));
        entry->mutable_value()->set_name("Оператор " + std::to_string(i));
        entry->mutable_value()->set_extension(extensionOf(i));
        entry->mutable_value()->set_department_id("d" + std::to_string(i % 50));
    }
    return response.SerializeAsString();
}

double rssMib() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
               ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
               : 0;
}

struct World {
    vexo::testing::ApiTestBench bench;
    std::shared_ptr<CachedDirectoryRepository> repository = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 60s, bench.transport());
};
World *world = nullptr;

DirectorySnapshot loadOrDie(DirectoryLoadRequest request) {
    auto done = world->bench.wait(world->repository->load(std::move(request)), 60s);
    if (!done.hasValue() || !done.value().isSuccess()) qFatal("directory load failed");
    return done.value().value();
}

void BM_FullUsersLoadThroughTheRepository(benchmark::State &state) {
    world->bench.setSteps(listUsers, usersJson(0, userCount));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const DirectorySnapshot snapshot = loadOrDie(DirectoryLoadRequest(
            {.resources = QList{R::users}, .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (snapshot.users().size() != userCount) state.SkipWithError("wrong user count");
    }
    state.counters["rss_mib"] = rssMib();
}
BENCHMARK(BM_FullUsersLoadThroughTheRepository)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DecodeTheSameResponseBytes(benchmark::State &state) {
    const std::string bytes = usersBytes();
    const bool map = state.range(0) != 0;
    for (auto _ : state) {
        v1alpha6::DirectoryServiceListUsersResponse response;
        if (!response.ParseFromString(bytes)) state.SkipWithError("undecodable");
        if (map) benchmark::DoNotOptimize(directoryUsersFromWire(response));
        benchmark::DoNotOptimize(response);
    }
    state.SetLabel(map ? "parse+map" : "parse");
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeTheSameResponseBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PhoneLookUpOverAllUsers(benchmark::State &state) {
    const DirectoryLookup lookup = DirectoryLookup::phone(QString::fromStdString(extensionOf(userCount - 1)));
    for (auto _ : state) {
        auto found = world->repository->findUser(lookup);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PhoneLookUpOverAllUsers)->Unit(benchmark::kMicrosecond);

void BM_PartialLoadOfTenIds(benchmark::State &state) {
    QStringList ids;
    for (int i = 0; i < 10; ++i) ids.append(QString::fromStdString(userKey(i * 997)));
    Json entries = Json::array();
    for (int i = 0; i < 10; ++i) {
        entries.push_back({{"key", userKey(i * 997)},
                           {"value", {{"name", "renamed"}, {"extension", extensionOf(i * 997)}}}});
    }
    world->bench.setSteps(listUsers, Json::array({{{"response", {{"users", entries}}}, {"repeat", true}}}));
    for (auto _ : state) {
        const DirectorySnapshot before = world->repository->snapshot();
        QElapsedTimer clock;
        clock.start();
        const DirectorySnapshot after =
            loadOrDie(DirectoryLoadRequest({.resources = QList{R::users},
                                            .ids = {{R::users, ids}},
                                            .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (after.users().size() != userCount) state.SkipWithError("wrong user count");
        if (&after.queues() != &before.queues() || &after.departments() != &before.departments() ||
            &after.inboundCampaigns() != &before.inboundCampaigns() ||
            &after.outboundCampaigns() != &before.outboundCampaigns()) {
            state.SkipWithError("an unchanged collection was copied");
        }
    }
}
BENCHMARK(BM_PartialLoadOfTenIds)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vexo::testing::ApiTestBench::startServer();
    {
        World w;
        world = &w;
        benchmark::RunSpecifiedBenchmarks();
        world = nullptr;
        w.bench.wait(w.repository->close()).ignore();
    }
    vexo::testing::ApiTestBench::stopServer();
    benchmark::Shutdown();
    return 0;
}
