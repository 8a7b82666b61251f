// What the application spends on one plugin reply: decoding it into its record and proving it
// against the request (a setMuted receipt; a createOffer result with an SDP of a typical audio
// offer's size), and, for scale, a whole setMuted round trip through the channel codec to a
// scripted plugin on virtual time.

#include <benchmark/benchmark.h>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"
#include "vexo_webrtc/vexo_webrtc_native.h"
#include "vexo_webrtc/vexo_webrtc_reply_proofs.h"

namespace {

using vexo::value::MethodCall;
using vexo::value::Value;

MethodCall envelope(const char *method, std::vector<std::pair<QString, Value>> fields) {
    std::vector<std::pair<QString, Value>> entries{
        {"protocolVersion", 2}, {"schemaVersion", 1}, {"requestId", 5}, {"timeoutMicros", 10'000'000}};
    for (auto &field : fields) entries.push_back(std::move(field));
    return {method, Value::map(std::move(entries))};
}

void BM_DecodeAndProveSetMutedReceipt(benchmark::State &state) {
    const MethodCall call = envelope(
        "call.v1.setMuted", {{"callRef", "call-7f3a9c"}, {"expectedCallGeneration", 7}, {"muted", true}});
    const Value reply = vexo::ScriptedWebRtcPlugin::validReply(call);
    vexo::VexoWebRtcCallRequest sent{.method = call.method, .requestId = 5, .callRef = "call-7f3a9c"};
    sent.expectedCallGeneration = 7;
    sent.muted = true;
    for (auto _ : state) benchmark::DoNotOptimize(vexo::decodeVexoWebRtcCallReceipt(sent, reply));
}
BENCHMARK(BM_DecodeAndProveSetMutedReceipt);

void BM_DecodeAndProveCreateOfferResult(benchmark::State &state) {
    const MethodCall call = envelope(
        "call.v1.createOffer", {{"callRef", "call-7f3a9c"}, {"held", false}, {"sharedAudioCapture", true}});
    const Value reply = vexo::withEntry(vexo::ScriptedWebRtcPlugin::validReply(call), "description",
                                        Value::map({{"type", "offer"}, {"sdp", QString(1200, u'v')}}));
    vexo::VexoWebRtcCallRequest sent{.method = call.method, .requestId = 5, .callRef = "call-7f3a9c"};
    sent.sharedAudioCapture = true;
    for (auto _ : state) benchmark::DoNotOptimize(vexo::decodeVexoWebRtcCallDescription(sent, reply));
}
BENCHMARK(BM_DecodeAndProveCreateOfferResult);

void BM_SetMutedRoundTripToAScriptedPlugin(benchmark::State &state) {
    vexo::async::FakeScheduler scheduler;
    vexo::engine::Engine engine(scheduler);
    vexo::ScriptedWebRtcPlugin plugin(engine);
    vexo::VexoWebRtcNative native(engine.messenger());
    for (auto _ : state) {
        auto receipt = native.setMuted("call-7f3a9c", 7, true);
        scheduler.runUntilIdle();
        if (!receipt.hasValue()) state.SkipWithError("the receipt was refused");
        benchmark::DoNotOptimize(receipt);
    }
}
BENCHMARK(BM_SetMutedRoundTripToAScriptedPlugin);

}  // namespace

BENCHMARK_MAIN();
