// The standard codec on messages shaped like the plugin channel's: a call with its envelope map,
// and a transition event list.

#include <benchmark/benchmark.h>

#include "platform/value/method_codec.h"
#include "platform/value/value_codec.h"

namespace {

using vexo::value::Value;

Value callArguments() {
    return Value::map({{"protocolVersion", 2},
                       {"schemaVersion", 1},
                       {"requestId", qint64{1} << 33},
                       {"timeoutMicros", 10'000'000},
                       {"callRef", "call-7f3a9c"},
                       {"description", Value::map({{"type", "offer"}, {"sdp", QString(1200, u'v')}})}});
}

Value transitions(int count) {
    std::vector<Value> events;
    for (int i = 0; i < count; ++i) {
        events.push_back(Value::map({{"schemaVersion", 1},
                                     {"sequence", i},
                                     {"kind", "captureLevel"},
                                     {"state", "measured"},
                                     {"captureLevel", 0.25 + i * 1e-3},
                                     {"sourceRef", nullptr}}));
    }
    return Value::list(std::move(events));
}

void BM_EncodeMethodCall(benchmark::State &state) {
    const vexo::value::MethodCall call{"call.v1.createOffer", callArguments()};
    for (auto _ : state) benchmark::DoNotOptimize(vexo::value::encodeMethodCall(call));
}
BENCHMARK(BM_EncodeMethodCall);

void BM_DecodeMethodCall(benchmark::State &state) {
    const QByteArray bytes = vexo::value::encodeMethodCall({"call.v1.createOffer", callArguments()});
    for (auto _ : state) benchmark::DoNotOptimize(vexo::value::decodeMethodCall(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeMethodCall);

void BM_DecodeEventList(benchmark::State &state) {
    const QByteArray bytes = vexo::value::encodeValue(transitions(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(vexo::value::decodeValue(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeEventList)->Arg(1)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
