// What the media engine spends on the plugin's busiest traffic and on a call's life: one
// capture-level event from the transition channel (codec, decoding, the meter's checks, the level
// timer) to the published level reaching a listener, and a call created and closed through the
// channel codec to a scripted plugin, both on virtual time.

#include <benchmark/benchmark.h>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace {

using namespace std::chrono_literals;
using vexo::value::Value;

struct Bench {
    vexo::async::FakeScheduler scheduler;
    vexo::engine::Engine engine{scheduler};
    vexo::ScriptedWebRtcPlugin plugin{engine};
    vexo::VexoRtcMediaEngine media{engine.messenger()};
    std::int64_t levels = 0;
    vexo::async::StreamSubscription subscription =
        media.events().listen([this](const vexo::RtcMediaEvent &event) {
            if (std::holds_alternative<vexo::RtcMicrophoneLevelChangedEvent>(event)) ++levels;
        });

    Bench() { media.setSharedAudioCapture(true); }
};

// The scripted plugin's receipts name the call "1", generation 7, its source "source-3" and its
// last command's completion at 5 s on the plugin's clock; this event is fresh for that call.
Value levelEvent(qint64 deliveryTimeUnixMicros) {
    Value event = vexo::ScriptedWebRtcPlugin::transitionEvent("captureLevel");
    for (auto &[key, entry] :
         std::vector<std::pair<const char *, Value>>{{"state", "measured"},
                                                     {"callRef", "1"},
                                                     {"callGeneration", 7},
                                                     {"sourceRef", "source-3"},
                                                     {"sampleStartMicros", 5'000'000},
                                                     {"sampleTimeMicros", 5'020'000},
                                                     {"deliveryTimeUnixMicros", deliveryTimeUnixMicros}})
        event = vexo::withEntry(event, key, entry);
    return event;
}

Value numbered(const Value &event, std::int64_t sequence) {
    return vexo::withEntry(vexo::withEntry(event, "sequence", sequence), "sampleSequence", sequence);
}

// For scale: the same events through the channel to the plugin client's decoded stream, without
// the engine.
void BM_CaptureLevelEventToTheDecodedTransition(benchmark::State &state) {
    vexo::async::FakeScheduler scheduler;
    vexo::engine::Engine engine(scheduler);
    vexo::ScriptedWebRtcPlugin plugin(engine);
    vexo::VexoWebRtcNative native(engine.messenger());
    std::int64_t decoded = 0;
    auto subscription =
        native.audioTransitions().listen([&](const vexo::VexoWebRtcAudioTransition &) { ++decoded; });
    scheduler.advance(0us);
    const Value event = levelEvent(scheduler.now().microsecondsSinceEpoch());
    std::int64_t sequence = 0;
    for (auto _ : state) {
        plugin.sendTransition(numbered(event, ++sequence));
        scheduler.advance(0us);
    }
    if (decoded != sequence) state.SkipWithError("an event was not decoded");
}
BENCHMARK(BM_CaptureLevelEventToTheDecodedTransition);

void BM_CaptureLevelEventToPublishedLevel(benchmark::State &state) {
    Bench b;
    auto created = b.media.createOffer(vexo::CallId("a"));
    b.scheduler.advance(0us);
    if (!created.hasValue()) {
        state.SkipWithError("the call was not created");
        return;
    }
    const Value event = levelEvent(b.scheduler.now().microsecondsSinceEpoch());
    std::int64_t sequence = 0;
    for (auto _ : state) {
        b.plugin.sendTransition(numbered(event, ++sequence));
        b.scheduler.advance(0us);
    }
    if (b.levels != sequence) state.SkipWithError("a level was not published");
}
BENCHMARK(BM_CaptureLevelEventToPublishedLevel);

void BM_CallCreatedAndClosedThroughAScriptedPlugin(benchmark::State &state) {
    Bench b;
    const vexo::CallId callId("a");
    for (auto _ : state) {
        auto offer = b.media.createOffer(callId);
        b.scheduler.advance(0us);
        auto closed = b.media.close(callId);
        b.scheduler.advance(0us);
        if (!offer.hasValue() || !closed.hasValue()) {
            state.SkipWithError("the call was not created and closed");
            break;
        }
    }
}
BENCHMARK(BM_CallCreatedAndClosedThroughAScriptedPlugin);

}  // namespace

BENCHMARK_MAIN();
