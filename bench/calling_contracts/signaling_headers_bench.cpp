// Signalling headers built from the grouped headers of a received INVITE, from a usual handful of
// names up to a hostile request with thousands of distinct names (and each name given twice, the
// later list replacing the earlier). The time per name should stay flat as the count grows.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "vexo_calling/contracts/signaling_headers.h"

namespace {

using vexo::SignalingHeaders;

std::vector<SignalingHeaders::Entry> distinctNames(std::int64_t count) {
    std::vector<SignalingHeaders::Entry> entries;
    for (std::int64_t i = 0; i < count; ++i)
        entries.emplace_back(QStringLiteral("X-Header-%1").arg(i), QStringList{QStringLiteral(" value ")});
    // Every name once more in another letter case: the repeats replace the first lists in place.
    for (std::int64_t i = 0; i < count; ++i)
        entries.emplace_back(QStringLiteral("x-header-%1").arg(i), QStringList{QStringLiteral("v")});
    return entries;
}

void BM_SignalingHeadersFromDistinctNames(benchmark::State &state) {
    const auto entries = distinctNames(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(SignalingHeaders(entries));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SignalingHeadersFromDistinctNames)->RangeMultiplier(4)->Range(8, 8 << 10)->Complexity();

void BM_SignalingHeadersEquality(benchmark::State &state) {
    const SignalingHeaders left(distinctNames(state.range(0)));
    auto reversed = left.values();
    std::reverse(reversed.begin(), reversed.end());
    const SignalingHeaders right(reversed);
    for (auto _ : state) benchmark::DoNotOptimize(left == right);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SignalingHeadersEquality)->RangeMultiplier(4)->Range(8, 8 << 10)->Complexity();

}  // namespace

BENCHMARK_MAIN();
