// A 10,000-entry DirectoryServiceListUsersResponse: our entry list read into the ordered map, beside
// the generated map field of a map-typed copy parsing the same bytes.

#include <benchmark/benchmark.h>

#include "map_typed_directory.pb.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo_api/proto/wire_codec.h"
#include "vexo_api/proto/wire_entries.h"

namespace {

std::string usersBytes(int count) {
    vexo::v1alpha6::DirectoryServiceListUsersResponse response;
    for (int i = 0; i < count; ++i) {
        auto *entry = response.add_users();
        entry->set_key("user-" + std::to_string(i * 7919 % 100000));
        auto *user = entry->mutable_value();
        user->set_name("Operator number " + std::to_string(i));
        user->set_extension(std::to_string(1000 + i));
        user->set_department_id("department-" + std::to_string(i % 40));
        user->set_blocked(i % 17 == 0);
    }
    return response.SerializeAsString();
}

void BM_EntryListOrdered(benchmark::State &state) {
    const std::string bytes = usersBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vexo::v1alpha6::DirectoryServiceListUsersResponse response;
        vexo::api::decodeMessage(response, bytes);
        auto users = vexo::api::takeEntries(response.mutable_users());
        benchmark::DoNotOptimize(users.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_EntryListOrdered)->Arg(10000);

void BM_MapTypedParse(benchmark::State &state) {
    const std::string bytes = usersBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vexo::bench::maptyped::DirectoryServiceListUsersResponse response;
        if (!response.ParseFromString(bytes)) state.SkipWithError("did not parse");
        benchmark::DoNotOptimize(response.users().size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MapTypedParse)->Arg(10000);

void BM_EntryListParseOnly(benchmark::State &state) {
    const std::string bytes = usersBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vexo::v1alpha6::DirectoryServiceListUsersResponse response;
        vexo::api::decodeMessage(response, bytes);
        benchmark::DoNotOptimize(response.users_size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_EntryListParseOnly)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
