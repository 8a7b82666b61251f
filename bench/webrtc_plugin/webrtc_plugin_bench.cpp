// The cost of one backend.v1.describe round trip as the application pays it: the call goes from
// the application's side of the channel to the plugin on the platform thread (a real Qt loop), to
// the plugin's worker thread, back through a completion and a wake-up, and the reply returns to the
// application. No engine library lies beside the program, as on a machine without one.
//
// The audio transitions' costs: a Push as the engine's thread pays it (a capture level into its
// call's slot, a peer record into the full ring, which drops its oldest), with the allocations it
// makes counted (there must be none), and one delivery's worth of work on the platform thread: 64
// records popped and encoded as event maps, their call looked up among 8 calls.
//
// The cost of one call.v1.setMuted round trip: the same road, with the worker reading the engine's
// clock and submitting to the scripted engine's call table, the engine completing the command on a
// thread of its own, and the plugin proving the record and building the receipt.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/testing/scripted_native_engine.h"
#include "plugins/vexo_webrtc/transition_buffer.h"
#include "plugins/vexo_webrtc/transition_event.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"
#include "testing/support/event_loop_wait.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void *operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void *memory) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using vexo::value::Value;

void DescribeRoundTrip(benchmark::State &state) {
    vexo::async::QtScheduler scheduler;
    vexo::engine::Engine engine(scheduler);
    vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(engine.registrar());
    const QByteArray call = vexo::value::encodeMethodCall({"backend.v1.describe", Value()});
    const QString channel = QString::fromLatin1(vexo_webrtc::kMethodChannelName);
    for (auto _ : state) {
        auto reply = engine.messenger().send(channel, call);
        if (!vexo::testing::runUntil([&] { return reply.isCompleted(); }, std::chrono::minutes(1)))
            qFatal("describe was not answered in a minute");
        benchmark::DoNotOptimize(reply.value());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DescribeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace abi = vexo_webrtc_native::abi;
namespace event = abi::event_record;

vexo_webrtc::EngineTransitionRecord transitionRecord(std::uint32_t kind, std::uint64_t sequence,
                                                     std::uint64_t callHandle) {
    vexo_webrtc::EngineTransitionRecord record{};
    (void)abi::storeU32(record, 0, event::kSize);
    (void)abi::storeU64(record, event::kSequence, sequence);
    (void)abi::storeU64(record, event::kTimestampMicros, 4'000'000 + sequence);
    (void)abi::storeU32(record, event::kKind, kind);
    (void)abi::storeU32(record, event::kState, 1);
    (void)abi::storeU64(record, event::kOperationId, 42);
    (void)abi::storeU64(record, event::kCallHandle, callHandle);
    (void)abi::storeU64(record, event::kCallGeneration, 5);
    (void)abi::storeU64(record, event::kSourceId, 3);
    (void)abi::storeU64(record, event::kLevelMillionths, 250'000);
    (void)abi::storeU64(record, event::kSampleTimeMicros, 4'900'000);
    return record;
}

void pushes(benchmark::State &state, std::uint32_t kind) {
    auto buffer = std::make_unique<vexo_webrtc::TransitionBuffer>();
    const vexo_webrtc::EngineTransitionRecord record = transitionRecord(kind, 9, 77);
    for (int i = 0; i < 200; ++i) (void)buffer->Push(record, 1);  // a full ring, an occupied slot
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(buffer->Push(record, 1));
    state.counters["allocations"] = static_cast<double>(allocations.load() - before);
}

void PushCaptureLevel(benchmark::State &state) {
    pushes(state, event::kKindCaptureLevel);
}
BENCHMARK(PushCaptureLevel);

void PushPeerConnectionIntoAFullRing(benchmark::State &state) {
    pushes(state, event::kKindPeerConnection);
}
BENCHMARK(PushPeerConnectionIntoAFullRing);

void DeliverAndEncode64(benchmark::State &state) {
    auto buffer = std::make_unique<vexo_webrtc::TransitionBuffer>();
    std::map<std::string, vexo_webrtc::CallEntry> calls;
    for (std::uint64_t i = 0; i < 8; ++i) {
        calls.emplace("call-" + std::to_string(i),
                      vexo_webrtc::CallEntry{.nativeCallHandle = 70 + i, .callGeneration = 5});
    }
    std::uint64_t sequence = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 64; ++i) {
            // Every eighth a capture level, each of another call, so all 64 are delivered.
            const bool isLevel = i % 8 == 0;
            const auto handle = static_cast<std::uint64_t>(70 + (isLevel ? i / 8 : i % 8));
            (void)buffer->Push(
                transitionRecord(isLevel ? event::kKindCaptureLevel : event::kKindSender, ++sequence, handle),
                1);
        }
        state.ResumeTiming();
        int delivered = 0;
        while (auto next = buffer->Pop()) {
            const auto callRef =
                vexo_webrtc::liveCallReference(calls, vexo_webrtc::transitionCallHandle(next->record),
                                               vexo_webrtc::transitionCallGeneration(next->record));
            benchmark::DoNotOptimize(
                vexo_webrtc::transitionEvent(next->record, callRef, 5'000'000, 1'704'067'200'000'000));
            ++delivered;
        }
        (void)buffer->FinishDelivery();
        benchmark::DoNotOptimize(delivered);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(DeliverAndEncode64)->Unit(benchmark::kMicrosecond);

void put(std::vector<unsigned char> &record, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) record[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void SetMutedRoundTrip(benchmark::State &state) {
    vexo::async::QtScheduler scheduler;
    auto engineLibrary = std::make_shared<vexo_webrtc::testing::ScriptedNativeEngine>();
    engineLibrary->offeredTables = {2};
    // The engine completes each command at once: the call open, its mute preference as asked.
    engineLibrary->completeAtOnce = [](const vexo_webrtc::testing::SubmittedCallCommand &command) {
        std::vector<unsigned char> record(224, 0);
        put(record, 0, 224, 4);
        for (int i = 0; i < 8; ++i) record[8 + i] = command.record[8 + i];  // the pending id
        put(record, 16, 1'000, 8);
        put(record, 24, 77, 8);
        put(record, 32, 5, 8);
        put(record, 40, 7, 8);
        put(record, 48, 3, 8);
        put(record, 60, command.record[40], 4);  // the mute target
        put(record, 80, 3, 4);                   // connected
        put(record, 88, 72, 4);
        put(record, 96, 32, 4);
        return vexo_webrtc::testing::ScriptedCallCompletion{std::move(record), {}};
    };
    {
        vexo::engine::Engine engine(scheduler);
        auto host = vexo_webrtc::VexoWebRtcPlugin::Host::forRegistrar(engine.registrar());
        host.moduleSystem = engineLibrary;
        auto &plugin =
            vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(engine.registrar(), std::move(host));
        plugin.insertCallForTesting("call",
                                    vexo_webrtc::CallEntry{.nativeCallHandle = 77, .callGeneration = 5});
        const QString channel = QString::fromLatin1(vexo_webrtc::kMethodChannelName);
        bool muted = false;
        for (auto _ : state) {
            muted = !muted;
            const Value arguments = Value::map({{"protocolVersion", 2},
                                                {"schemaVersion", 1},
                                                {"requestId", 1},
                                                {"timeoutMicros", 10'000'000},
                                                {"callRef", "call"},
                                                {"expectedCallGeneration", 5},
                                                {"muted", muted}});
            auto reply = engine.messenger().send(
                channel, vexo::value::encodeMethodCall({"call.v1.setMuted", arguments}));
            if (!vexo::testing::runUntil([&] { return reply.isCompleted(); }, std::chrono::minutes(1)))
                qFatal("setMuted was not answered in a minute");
            const vexo::value::MethodReply answer = vexo::value::decodeReply(*reply.value());
            if (answer.kind() != vexo::value::MethodReply::Kind::success) {
                state.SkipWithError("setMuted was not answered with a receipt");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetMutedRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
