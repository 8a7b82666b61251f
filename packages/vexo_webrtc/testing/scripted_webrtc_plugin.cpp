#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/engine/method_channel.h"
#include "vexo_webrtc/vexo_webrtc_call_gates.h"

namespace vexo {
namespace {

using value::MethodCall;
using value::Value;

const QString kChannel = QStringLiteral("com.kordel.vexo_webrtc/native_methods");
constexpr qint64 kCreatedGeneration = 7;

Value argument(const MethodCall &call, const QString &key) {
    const Value *entry = call.arguments.find(key);
    return entry ? *entry : Value();
}

bool flag(const MethodCall &call, const QString &key) {
    const Value entry = argument(call, key);
    return entry.isBool() && entry.asBool();
}

Value description(const char *type) {
    return Value::map(
        {{"type", type}, {"sdp", QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=%1\r\n").arg(type)}});
}

// A call that is open, unheld and unmuted, with its track and sender on; a shared source when the
// command asked for shared capture.
std::vector<std::pair<QString, Value>> openCall(bool shared) {
    return {{"signalingState", "stable"},
            {"iceGatheringState", "complete"},
            {"peerConnectionState", "connected"},
            {"captureState", "running"},
            {"held", false},
            {"mutedPreference", false},
            {"trackEnabled", true},
            {"senderEncodingActive", true},
            {"remainingObjects", 3},
            {"pendingHeld", Value()},
            {"unmuteDeferred", false},
            {"preferredDirection", "sendrecv"},
            {"currentDirection", "sendrecv"},
            {"sharedAudioCapture", shared},
            {"sharedCaptureLeases", shared ? Value(1) : Value()},
            {"sourceGeneration", 1}};
}

Value postconditionFor(const MethodCall &call) {
    const QString &method = call.method;
    const bool held = flag(call, "held");
    Value postcondition = Value::map(openCall(flag(call, "sharedAudioCapture")));
    auto set = [&](const char *key, Value entry) {
        postcondition = withEntry(postcondition, key, std::move(entry));
    };
    // The gates as the receipts' rule has them for the switches this command leaves.
    const bool shared = flag(call, "sharedAudioCapture");
    auto gates = [&](VexoWebRtcCallSwitches switches) {
        switches.sharedCapture = shared;
        const VexoWebRtcCallGates expected = expectedVexoWebRtcCallGates(switches);
        set("trackEnabled", expected.trackEnabled);
        set("senderEncodingActive", expected.senderEncodingActive);
    };
    if (method == "call.v1.createOffer") {
        set("signalingState", "haveLocalOffer");
    } else if (method == "call.v1.applyRemoteDescription") {
        const Value remote = argument(call, "remoteDescription");
        const Value *type = remote.find("type");
        if (type && *type == Value("offer")) set("signalingState", "haveRemoteOffer");
    } else if (method == "call.v1.createReoffer") {
        // Installed and waiting for the answer: the target is pending, the sender gate closed.
        set("signalingState", "haveLocalOffer");
        set("held", !held);
        set("pendingHeld", held);
        set("senderEncodingActive", false);
    } else if (method == "call.v1.applyReofferAnswer" || method == "call.v1.restoreHeldDirection") {
        set("held", held);
        gates({.held = held});
    } else if (method == "call.v1.setMuted") {
        const bool muted = flag(call, "muted");
        set("mutedPreference", muted);
        gates({.muted = muted});
    } else if (method == "call.v1.close") {
        postcondition = Value::map({{"signalingState", "closed"},
                                    {"iceGatheringState", "complete"},
                                    {"peerConnectionState", "closed"},
                                    {"captureState", "closed"},
                                    {"held", false},
                                    {"mutedPreference", false},
                                    {"trackEnabled", false},
                                    {"senderEncodingActive", false},
                                    {"remainingObjects", 0}});
    }
    return postcondition;
}

Value receiptFor(const MethodCall &call) {
    const Value requestId = argument(call, "requestId");
    const Value generation = argument(call, "expectedCallGeneration");
    std::vector<std::pair<QString, Value>> entries{
        {"schemaVersion", 1},
        {"requestId", requestId},
        {"operationId", requestId.isInt() ? QString::number(requestId.asInt()) : QStringLiteral("1")},
        {"outcome", "completed"},
        {"completedAtMonotonicMicros", 5'000'000},
        {"callRef", argument(call, "callRef")},
        {"callGeneration", generation.isInt() ? generation : Value(kCreatedGeneration)},
        {"sourceRef", "source-3"},
        {"senderRef", "sender-4"},
        {"postcondition", postconditionFor(call)}};
    const QString &method = call.method;
    if (method == "call.v1.createOffer" || method == "call.v1.createReoffer") {
        entries.emplace_back("description", description("offer"));
    } else if (method == "call.v1.createAnswer" || method == "call.v1.answerRemoteOffer") {
        entries.emplace_back("description", description("answer"));
    }
    return Value::map(std::move(entries));
}

Value describeReply() {
    return Value::map(
        {{"backendName", "vexo_webrtc"},
         {"platform", "linux"},
         {"pluginVersion", "0.1.0"},
         {"pluginAbiVersion", 2},
         {"diagnosticSchemaVersion", 1},
         {"implementation", "scripted"},
         {"nativeEngineLinked", true},
         {"availability", "available"},
         {"unavailableReason", Value()},
         {"libWebRtcRevision", Value()},
         {"buildIdentifier", "scripted-1"},
         {"artifactSha256", Value()},
         {"capabilities", Value::list({"microphoneTest", "microphoneRecording", "experimentalMultiCall"})}});
}

Value disposeReply(const MethodCall &call) {
    const Value requestId = argument(call, "requestId");
    return Value::map(
        {{"schemaVersion", 1},
         {"requestId", requestId},
         {"operationId", QStringLiteral("dispose-%1").arg(requestId.isInt() ? requestId.asInt() : 0)},
         {"outcome", "completed"},
         {"completedAtMonotonicMicros", 5'000'000},
         {"postcondition",
          Value::map(
              {{"callbackBarrierReached", true}, {"remainingObjects", 0}, {"sharedCaptureLeases", 0}})}});
}

// The generation a start answers; later requests are answered with the one they sent.
qint64 generationOf(const MethodCall &call) {
    const Value sent = argument(call, "generation");
    return sent.isInt() ? sent.asInt() : kCreatedGeneration;
}

Value microphoneReply(const MethodCall &call) {
    const bool stopped = call.method == "microphone.v1.stop";
    return Value::map({{"schemaVersion", 1},
                       {"generation", generationOf(call)},
                       {"state", stopped ? "stopped" : "running"},
                       {"profile", "voiceCommunication"},
                       {"error", Value()},
                       {"inputLevel", stopped ? Value() : Value(0.25)},
                       {"processedLevel", stopped ? Value() : Value(0.5)},
                       {"inputRateHz", 48000},
                       {"processedRateHz", 48000},
                       {"inputChannels", 1},
                       {"processedChannels", 1}});
}

constexpr qint64 kRecordingRateHz = 8000;
constexpr qint64 kRecordingChannels = 1;

Value recordingReply(const MethodCall &call) {
    const QString &method = call.method;
    if (method == "microphoneRecording.v1.finish") {
        return Value::map(
            {{"schemaVersion", 1},
             {"generation", generationOf(call)},
             {"rateHz", kRecordingRateHz},
             {"channels", kRecordingChannels},
             {"durationMillis", 5000},
             {"wav", ScriptedWebRtcPlugin::fiveSecondWav(kRecordingRateHz, kRecordingChannels)}});
    }
    const bool started = method == "microphoneRecording.v1.start";
    const bool discarded = method == "microphoneRecording.v1.discard";
    const bool measuring = !discarded;
    return Value::map({{"schemaVersion", 1},
                       {"generation", generationOf(call)},
                       {"state", started     ? "recording"
                                 : discarded ? "stopped"
                                             : "ready"},
                       {"durationMillis", started     ? 0
                                          : discarded ? 1200
                                                      : 5000},
                       {"inputLevel", measuring ? Value(0.3) : Value()},
                       {"processedLevel", measuring ? Value(0.4) : Value()},
                       {"profile", "voiceCommunication"},
                       {"error", Value()},
                       {"rateHz", kRecordingRateHz},
                       {"channels", kRecordingChannels},
                       {"inputRateHz", 48000},
                       {"inputChannels", 2}});
}

}  // namespace

ScriptedWebRtcPlugin::ScriptedWebRtcPlugin(engine::Engine &engine)
    : messenger_(&engine.registrar().messenger()),
      transitions_(engine.registrar().messenger(),
                   QStringLiteral("com.kordel.vexo_webrtc/audio_transitions")) {
    transitions_.setStreamHandler(
        {.onListen = [this](const Value &, engine::EventSink sink) -> std::optional<value::MethodError> {
            if (refuseListen_) {
                return value::MethodError{QStringLiteral("disposed"), QStringLiteral("Engine is disposed."),
                                          Value()};
            }
            sink_ = std::move(sink);
            return std::nullopt;
        }});
    engine::MethodChannel(*messenger_, kChannel)
        .setMethodCallHandler([this](const MethodCall &call, engine::MethodResult result) {
            requests_.push_back(call);
            const auto script = scripts_.constFind(call.method);
            if (script != scripts_.constEnd() && script->error) {
                result.error(script->error->code, script->error->message, script->error->details);
                return;
            }
            Value reply = validReply(call);
            if (script != scripts_.constEnd() && script->edit) reply = script->edit(std::move(reply), call);
            result.success(std::move(reply));
        });
}

ScriptedWebRtcPlugin::~ScriptedWebRtcPlugin() {
    engine::MethodChannel(*messenger_, kChannel).setMethodCallHandler(nullptr);
    transitions_.clearStreamHandler();
}

Value ScriptedWebRtcPlugin::validReply(const MethodCall &call) {
    if (call.method == "backend.v1.describe") return describeReply();
    if (call.method == "engine.v1.dispose") return disposeReply(call);
    if (call.method.startsWith("call.v1.")) return receiptFor(call);
    if (call.method.startsWith("microphone.v1.")) return microphoneReply(call);
    if (call.method.startsWith("microphoneRecording.v1.")) return recordingReply(call);
    return {};
}

void ScriptedWebRtcPlugin::sendTransition(Value event) {
    if (sink_) sink_->success(std::move(event));
}

void ScriptedWebRtcPlugin::endTransitions() {
    if (sink_) sink_->endOfStream();
}

Value ScriptedWebRtcPlugin::transitionEvent(const QString &kind, qint64 sequence) {
    std::vector<std::pair<QString, Value>> entries{{"schemaVersion", 1},
                                                   {"sequence", sequence},
                                                   {"monotonicTimestampMicros", 1'000'000 + sequence},
                                                   {"kind", kind},
                                                   {"state", "running"},
                                                   {"unavailableReason", Value()},
                                                   {"callRef", "call-1"},
                                                   {"callGeneration", kCreatedGeneration}};
    if (kind == "captureLevel") {
        entries.insert(entries.end(), {{"sourceRef", "source-1"},
                                       {"sourceGeneration", 1},
                                       {"captureLevel", 0.5},
                                       {"sampleTimeMicros", 2'020'000},
                                       {"sampleStartMicros", 2'000'000},
                                       {"sampleSequence", sequence},
                                       {"sampleAgeMicros", 1500},
                                       {"deliveryTimeUnixMicros", 1'700'000'000'000'000}});
    }
    return Value::map(std::move(entries));
}

QByteArray ScriptedWebRtcPlugin::fiveSecondWav(qint64 rateHz, qint64 channels) {
    const qint64 frames = rateHz * 5;
    const auto dataBytes = static_cast<quint32>(frames * channels * 2);
    QByteArray wav(44 + static_cast<qsizetype>(dataBytes), '\0');
    char *bytes = wav.data();
    auto put32 = [&](int offset, quint32 number) { qToLittleEndian<quint32>(number, bytes + offset); };
    auto put16 = [&](int offset, quint16 number) { qToLittleEndian<quint16>(number, bytes + offset); };
    std::memcpy(bytes, "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(bytes + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<quint16>(channels));
    put32(24, static_cast<quint32>(rateHz));
    put32(28, static_cast<quint32>(rateHz * channels * 2));
    put16(32, static_cast<quint16>(channels * 2));
    put16(34, 16);
    std::memcpy(bytes + 36, "data", 4);
    put32(40, dataBytes);
    for (qint64 frame = 0; frame < frames; ++frame) {
        const auto sample =
            static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(frame) /
                                                static_cast<double>(rateHz)));
        for (qint64 channel = 0; channel < channels; ++channel) {
            qToLittleEndian<qint16>(sample, bytes + 44 + (frame * channels + channel) * 2);
        }
    }
    return wav;
}

void ScriptedWebRtcPlugin::edit(const QString &method, Edit edit) {
    scripts_[method] = Script{std::move(edit), {}};
}

void ScriptedWebRtcPlugin::answerError(const QString &method, QString code, std::optional<QString> message,
                                       Value details) {
    scripts_[method] =
        Script{{}, value::MethodError{std::move(code), std::move(message), std::move(details)}};
}

void ScriptedWebRtcPlugin::reset() {
    scripts_.clear();
}

Value withEntry(const Value &map, const QString &key, Value entry) {
    std::vector<std::pair<QString, Value>> entries = map.asMap().entries();
    bool replaced = false;
    for (auto &[name, old] : entries) {
        if (name == key) {
            old = entry;
            replaced = true;
        }
    }
    if (!replaced) entries.emplace_back(key, std::move(entry));
    return Value::map(std::move(entries));
}

Value withoutEntry(const Value &map, const QString &key) {
    std::vector<std::pair<QString, Value>> entries;
    for (const auto &entry : map.asMap()) {
        if (entry.first != key) entries.push_back(entry);
    }
    return Value::map(std::move(entries));
}

Value withPostcondition(const Value &reply, const QString &key, Value entry) {
    return withEntry(reply, "postcondition", withEntry(*reply.find("postcondition"), key, std::move(entry)));
}

}  // namespace vexo
