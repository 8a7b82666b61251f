// setMuted from submit to its completion callback: the layer's checks, the core's thread, the
// settling under the instance's lock and the hand-off to the engine's delivery thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "native/vexo_webrtc_native/abi_layer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t rd64(const unsigned char *p, std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, p + at, 8);
    return v;
}
void wr32(unsigned char *p, std::size_t at, std::uint32_t v) {
    std::memcpy(p + at, &v, 4);
}
void wr64(unsigned char *p, std::size_t at, std::uint64_t v) {
    std::memcpy(p + at, &v, 8);
}
template <typename F>
F *fn(const unsigned char *t, std::size_t at) {
    return reinterpret_cast<F *>(static_cast<std::uintptr_t>(rd64(t, at)));
}

struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool arrived = false;
    std::uint64_t handle = 0;
    std::int64_t generation = 0;
    static void callback(void *context, const void *record) {
        auto *w = static_cast<Waiter *>(context);
        const auto *r = static_cast<const unsigned char *>(record);
        std::lock_guard lock(w->mutex);
        w->handle = rd64(r, 24);
        w->generation = static_cast<std::int64_t>(rd64(r, 32));
        w->arrived = true;
        w->done.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return arrived; });
        arrived = false;
    }
};

void description(unsigned char *at) {
    wr32(at, 0, 72);
    wr32(at, 8, 32);
}

void SetMutedSubmitToCompletion(benchmark::State &state) {
    using Callback = void(void *, const void *);
    std::array<unsigned char, 184> core{};
    std::array<unsigned char, 264> calls{};
    wr32(core.data(), 0, 184);
    wr32(calls.data(), 0, 264);
    vexo_webrtc_native_get_api_v1(1, core.data());
    vexo_webrtc_native_get_api_v1(4, calls.data());
    auto *create = fn<std::uint32_t(const void *, void **)>(core.data(), 16);
    auto *readState = fn<std::uint32_t(void *, void *)>(core.data(), 32);
    auto *destroy = fn<std::uint32_t(void *)>(core.data(), 48);
    auto *submit = fn<std::uint32_t(void *, const void *, Callback *, void *)>(calls.data(), 192);

    std::array<unsigned char, 72> parameters{};
    wr32(parameters.data(), 0, 72);
    void *engine = nullptr;
    create(parameters.data(), &engine);
    std::vector<unsigned char> stateRecord(2944);
    const auto now = [&] {
        std::fill(stateRecord.begin(), stateRecord.end(), 0);
        wr32(stateRecord.data(), 0, 2944);
        readState(engine, stateRecord.data());
        return static_cast<std::int64_t>(rd64(stateRecord.data(), 24));
    };

    Waiter waiter;
    std::array<unsigned char, 400> record{};
    wr32(record.data(), 0, 400);
    wr32(record.data(), 4, 1);
    wr64(record.data(), 16, static_cast<std::uint64_t>(now() + 60'000'000));
    description(record.data() + 48);
    description(record.data() + 184);
    submit(engine, record.data(), Waiter::callback, &waiter);
    waiter.wait();

    std::array<unsigned char, 400> mute{};
    wr32(mute.data(), 0, 400);
    wr32(mute.data(), 4, 8);
    wr64(mute.data(), 16, static_cast<std::uint64_t>(now() + 600'000'000));
    wr64(mute.data(), 24, waiter.handle);
    wr64(mute.data(), 32, static_cast<std::uint64_t>(waiter.generation));
    description(mute.data() + 48);
    description(mute.data() + 184);

    std::vector<double> micros;
    std::uint64_t id = 1;
    for (auto _ : state) {
        wr64(mute.data(), 8, ++id);
        wr32(mute.data(), 40, static_cast<std::uint32_t>(id % 2));
        const auto start = Clock::now();
        submit(engine, mute.data(), Waiter::callback, &waiter);
        waiter.wait();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    destroy(engine);
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}
BENCHMARK(SetMutedSubmitToCompletion)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
