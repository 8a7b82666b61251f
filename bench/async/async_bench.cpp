// The cost of the asynchronous basics on the fake scheduler (no clock, no threads): awaiting an
// already completed future through a chain of coroutines, and delivering one stream event.
#include <benchmark/benchmark.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace {

using namespace vexo::async;

Future<int> leaf(int value) {
    co_return value;
}

Future<int> chain(int depth, int value) {
    if (depth == 0) co_return co_await leaf(value);
    co_return co_await chain(depth - 1, value) + 1;
}

// One iteration: a chain of `depth` coroutines above a leaf, each awaiting the one below, run to
// the end (every resumption is a microtask).
void CompletedCoAwaitChain(benchmark::State &state) {
    FakeScheduler scheduler;
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto result = chain(depth, 1);
        scheduler.flushMicrotasks();
        benchmark::DoNotOptimize(result.value());
    }
    state.SetItemsProcessed(state.iterations() * (depth + 1));  // items: awaits
}
BENCHMARK(CompletedCoAwaitChain)->Arg(1)->Arg(10);

void ThenOnACompletedFuture(benchmark::State &state) {
    FakeScheduler scheduler;
    for (auto _ : state) {
        auto result = Future<int>::completed(1).then([](int v) { return v + 1; });
        scheduler.flushMicrotasks();
        benchmark::DoNotOptimize(result.value());
    }
}
BENCHMARK(ThenOnACompletedFuture);

// One iteration: one event added and delivered to each of `listeners` listeners.
void StreamEvent(benchmark::State &state, Delivery delivery) {
    FakeScheduler scheduler;
    StreamController<int> controller(delivery);
    std::vector<StreamSubscription> subscriptions;
    long long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        subscriptions.push_back(controller.stream().listen([&sum](const int &v) { sum += v; }));
    }
    for (auto _ : state) {
        controller.add(1);
        scheduler.flushMicrotasks();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(StreamEvent, synchronous, Delivery::synchronous)->Arg(1)->Arg(4);
BENCHMARK_CAPTURE(StreamEvent, asynchronous, Delivery::asynchronous)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
