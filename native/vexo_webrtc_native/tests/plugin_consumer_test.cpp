// The audio plugin as the consumer of the built library over the scripted core: its loader finds
// the library beside this program (the plugin's code is linked into it) and drives it over the
// method channel.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/native_engine_loader.h"
#include "plugins/vexo_webrtc/os/posix_native_module_system.h"
#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "testing/support/qt_printers.h"

namespace {

using vexo::value::MethodReply;
using vexo::value::Value;
using vexo_webrtc::VexoWebRtcPlugin;
using vexo_webrtc::testing::PluginHarness;
using vexo_webrtc::testing::SwitchableWakeTarget;
using vexo_webrtc_native::testing::ScriptedEngineControl;

std::string besideThisProgram() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libvexo_webrtc_native.so")
        .string();
}

// The control of the very library the plugin loads (the same file, so the same image).
ScriptedEngineControl &control() {
    static ScriptedEngineControl *control = [] {
        void *library = dlopen(besideThisProgram().c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        using ControlFn = ScriptedEngineControl *();
        auto *fn = reinterpret_cast<ControlFn *>(dlsym(library, "vexo_webrtc_native_scripted_control_v1"));
        return fn();
    }();
    return *control;
}

void startPlugin(PluginHarness &h) {
    auto target = std::make_unique<SwitchableWakeTarget>(h.host->registrar());
    h.wakeTarget = target.get();
    h.plugin = &VexoWebRtcPlugin::RegisterWithRegistrar(
        h.host->registrar(),
        VexoWebRtcPlugin::Host{std::move(target),
                               std::make_shared<vexo_webrtc::os::PosixNativeModuleSystem>(), h.clock});
}

Value with(const Value &map, std::vector<std::pair<QString, Value>> more) {
    std::vector<std::pair<QString, Value>> entries(map.asMap().begin(), map.asMap().end());
    for (auto &entry : more) entries.push_back(std::move(entry));
    return Value::map(std::move(entries));
}

const Value &at(const Value &map, const char *key) {
    const Value *value = map.find(QString::fromLatin1(key));
    EXPECT_NE(value, nullptr) << key;
    static const Value none;
    return value != nullptr ? *value : none;
}

TEST(PluginOverTheEngineLibrary, TheLoaderAcceptsItWithTablesFourFiveAndSix) {
    vexo_webrtc::os::PosixNativeModuleSystem system;
    vexo_webrtc::NativeEngineLoader loader(system);
    ASSERT_TRUE(loader.Load());
    EXPECT_STREQ(vexo_webrtc::nativeLoadStatusName(loader.status()), "none");
    EXPECT_EQ(loader.errorCode(), 0u);
    EXPECT_TRUE(loader.nativeEngineLinked());
    EXPECT_FALSE(loader.callApiV1().has_value());
    EXPECT_FALSE(loader.callApiV2().has_value());
    EXPECT_TRUE(loader.callApiV3().has_value());
    EXPECT_TRUE(loader.microphoneTestApi().has_value());
    EXPECT_TRUE(loader.microphoneRecordingApi().has_value());
}

TEST(PluginOverTheEngineLibrary, DescribeReportsTheEngineAvailableWithTheCapabilitiesItDeclares) {
    PluginHarness h;
    startPlugin(h);
    const Value described = h.result("backend.v1.describe");
    EXPECT_EQ(at(described, "availability"), Value("available"));
    EXPECT_EQ(at(described, "nativeEngineLinked"), Value(true));
    EXPECT_EQ(at(described, "implementation"), Value("scripted"));
    QStringList capabilities;
    for (const Value &entry : at(described, "capabilities").asList()) capabilities << entry.asString();
    EXPECT_EQ(capabilities,
              (QStringList{"microphoneTest", "microphoneRecording", "nativeCaptureLevel",
                           "experimentalMultiCall", "audioReadback", "audioTransitions", "mute"}));
}

constexpr char kRemoteOffer[] =
    "v=0\r\no=- 7 1 IN IP4 127.0.0.2\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendrecv\r\n";
constexpr char kRemoteAnswer[] =
    "v=0\r\no=- 7 2 IN IP4 127.0.0.2\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=recvonly\r\n";
constexpr char kLocalHoldOffer[] =
    "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendonly\r\n";

Value sdp(const char *type, const char *text) {
    return Value::map({{"type", type}, {"sdp", text}});
}

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The media of an open call after a command, in the receipt's terms; the defaults are a connected,
// unheld, unmuted call on the shared source.
struct Media {
    const char *signaling = "stable";
    const char *peer = "connected";
    bool held = false;
    Value pendingHeld = Value();
    bool muted = false;
    bool track = true;
    bool sending = true;
    bool unmuteDeferred = false;
    const char *current = "sendrecv";
    bool shared = true;
};

Value openPostcondition(const Media &m) {
    std::vector<std::pair<QString, Value>> entries = {
        {"signalingState", m.signaling},     {"iceGatheringState", "complete"},
        {"peerConnectionState", m.peer},     {"held", m.held},
        {"mutedPreference", m.muted},        {"trackEnabled", m.track},
        {"senderEncodingActive", m.sending}, {"remainingObjects", 3},
        {"pendingHeld", m.pendingHeld},      {"unmuteDeferred", m.unmuteDeferred},
        {"preferredDirection", "sendrecv"},  {"currentDirection", m.current},
        {"sharedAudioCapture", m.shared},
    };
    if (m.shared) entries.emplace_back("sharedCaptureLeases", 1);
    entries.emplace_back("sourceGeneration", 1);
    return Value::map(std::move(entries));
}

// Everything of a closed call is gone: no hold or mute state, no source.
Value closedPostcondition() {
    return Value::map({{"signalingState", "closed"},
                       {"iceGatheringState", "unknown"},
                       {"peerConnectionState", "closed"},
                       {"held", Value()},
                       {"mutedPreference", Value()},
                       {"trackEnabled", Value()},
                       {"senderEncodingActive", Value()},
                       {"remainingObjects", 0},
                       {"pendingHeld", Value()},
                       {"unmuteDeferred", Value()},
                       {"preferredDirection", "unknown"},
                       {"currentDirection", "unknown"},
                       {"sharedAudioCapture", Value()},
                       {"sourceGeneration", 0}});
}

// What the core reported for the last command, seen as it left the core; the receipt must carry
// exactly this through the layer's record and the plugin's copy of it.
class ReportedEvidence {
public:
    ~ReportedEvidence() {
        for (std::uint32_t kind = 1; kind <= 9; ++kind) control().editEvidence(kind, nullptr);
    }
    void observeEveryKind() {
        for (std::uint32_t kind = 1; kind <= 9; ++kind) {
            control().editEvidence(kind, [this](vexo_webrtc_native::CallEvidence &e) {
                std::lock_guard lock(mutex_);
                last_ = e;
            });
        }
    }
    std::optional<vexo_webrtc_native::CallEvidence> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(last_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<vexo_webrtc_native::CallEvidence> last_;
};

// Every call command kind, sent through the plugin to the library, answers the receipt the
// application proves: the sequence is a shared call ("a") through offer, answer, hold, deferred
// unmute, resume, a remote re-offer and two closes, beside a call on its own source ("b").
TEST(PluginOverTheEngineLibrary, EveryCallCommandKindAnswersItsProvenReceipt) {
    control().reset();
    ReportedEvidence reported;
    reported.observeEveryKind();
    PluginHarness h;
    startPlugin(h);

    struct Step {
        const char *method;
        const char *callRef;
        std::vector<std::pair<QString, Value>> arguments;
        const char *produces;  // the description's type, or nullptr
        const char *outcome;
        std::optional<Media> media;  // none: the call is closed
    };
    const std::vector<Step> steps = {
        {"call.v1.createOffer",
         "a",
         {{"sharedAudioCapture", true}, {"held", false}},
         "offer",
         "completed",
         Media{.signaling = "haveLocalOffer", .peer = "new"}},
        {"call.v1.createAnswer",
         "b",
         {{"sharedAudioCapture", false}, {"remoteDescription", sdp("offer", kRemoteOffer)}},
         "answer",
         "completed",
         Media{.peer = "new", .shared = false}},
        {"call.v1.applyRemoteDescription",
         "a",
         {{"remoteDescription", sdp("answer", kRemoteAnswer)}},
         nullptr,
         "completed",
         // The far end answered recvonly: the negotiation lets us send only, whatever our switch.
         Media{.current = "sendonly"}},
        // The hold is offered, not yet confirmed: the sender gate closes while the offer is out.
        {"call.v1.createReoffer",
         "a",
         {{"held", true}},
         "offer",
         "completed",
         Media{.signaling = "haveLocalOffer", .pendingHeld = true, .sending = false, .current = "sendonly"}},
        {"call.v1.applyReofferAnswer",
         "a",
         {{"held", true},
          {"remoteAnswer", sdp("answer", kRemoteAnswer)},
          {"localOffer", sdp("offer", kLocalHoldOffer)}},
         nullptr,
         "completed",
         Media{.held = true, .sending = false, .current = "sendonly"}},
        // Unmuting a held call waits for the resume; the shared track follows the preference.
        {"call.v1.setMuted",
         "a",
         {{"muted", false}},
         nullptr,
         "deferred",
         Media{.held = true, .sending = false, .unmuteDeferred = true, .current = "sendonly"}},
        {"call.v1.restoreHeldDirection",
         "a",
         {{"held", false}},
         nullptr,
         "completed",
         Media{.current = "sendonly"}},
        {"call.v1.answerRemoteOffer",
         "a",
         {{"remoteDescription", sdp("offer", kRemoteOffer)}},
         "answer",
         "completed",
         Media{}},
        {"call.v1.setMuted",
         "b",
         {{"muted", true}},
         nullptr,
         "completed",
         Media{.muted = true, .track = false, .sending = false, .shared = false}},
        {"call.v1.close", "a", {}, nullptr, "completed", std::nullopt},
        {"call.v1.close", "a", {}, nullptr, "alreadyClosed", std::nullopt},
    };

    std::map<QString, qint64> generations;
    qint64 requestId = 10;
    std::int64_t pendingId = 70'000'000'001;
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.method) + " " + step.callRef);
        const QString callRef = QString::fromLatin1(step.callRef);
        std::vector<std::pair<QString, Value>> arguments = {{"callRef", callRef}};
        const bool creating = generations.find(callRef) == generations.end();
        if (!creating) arguments.emplace_back("expectedCallGeneration", generations[callRef]);
        arguments.insert(arguments.end(), step.arguments.begin(), step.arguments.end());

        ++requestId;
        ++pendingId;
        h.plugin->setNextPendingIdForTesting(pendingId);
        const std::int64_t before = steadyMicros();
        const MethodReply reply =
            h.call(QString::fromLatin1(step.method), with(PluginHarness::envelope(requestId), arguments));
        const std::int64_t after = steadyMicros();
        ASSERT_EQ(reply.kind(), MethodReply::Kind::success)
            << reply.error().code.toStdString() << ": "
            << reply.error().message.value_or(QString()).toStdString();
        const std::optional<vexo_webrtc_native::CallEvidence> core = reported.take();
        ASSERT_TRUE(core.has_value());
        if (creating) generations[callRef] = core->callGeneration;
        EXPECT_EQ(core->callGeneration, generations[callRef]);

        // The completion time is the engine's clock when the record was written.
        const qint64 completedAt = at(reply.result(), "completedAtMonotonicMicros").asInt();
        EXPECT_GE(completedAt, before);
        EXPECT_LE(completedAt, after);
        const auto reference = [](const char *prefix, std::uint64_t number) {
            return number == 0 ? Value() : Value(QString::fromLatin1(prefix) + QString::number(number));
        };
        std::vector<std::pair<QString, Value>> receipt = {
            {"schemaVersion", 1},
            {"requestId", requestId},
            {"operationId", QString::number(pendingId)},
            {"outcome", step.outcome},
            {"completedAtMonotonicMicros", completedAt},
            {"callRef", callRef},
            {"callGeneration", generations[callRef]},
            {"sourceRef", reference("source-", core->sourceRef)},
            {"senderRef", reference("sender-", core->senderRef)},
            {"postcondition", step.media ? openPostcondition(*step.media) : closedPostcondition()},
        };
        if (step.produces != nullptr) {
            const QString text = QString::fromStdString(core->description.sdp);
            EXPECT_TRUE(text.contains(QStringLiteral("m=audio")));
            EXPECT_TRUE(text.contains(QStringLiteral("a=end-of-candidates")));
            receipt.emplace_back("description", Value::map({{"type", step.produces}, {"sdp", text}}));
        }
        EXPECT_EQ(reply.result(), Value::map(std::move(receipt)));
        // A call's own source or the shared one, and a sender, until it is closed.
        EXPECT_EQ(core->sourceRef == 0, !step.media.has_value());
        EXPECT_EQ(core->senderRef == 0, !step.media.has_value());
    }
    EXPECT_NE(generations[QStringLiteral("a")], generations[QStringLiteral("b")]);
}

TEST(PluginOverTheEngineLibrary, ARecordingReachesReadyAndFinishesWithFiveSecondsOfWav) {
    control().reset();
    control().setRecordingFormat(16000, 1);
    PluginHarness h;
    startPlugin(h);
    const Value started = h.result("microphoneRecording.v1.start", PluginHarness::envelope(1));
    const Value generation = at(started, "generation");
    const Value request = with(PluginHarness::envelope(2), {{"generation", generation}});
    EXPECT_EQ(at(h.result("microphoneRecording.v1.snapshot", request), "state"), Value("recording"));
    const MethodReply early = h.call("microphoneRecording.v1.finish", request);
    ASSERT_EQ(early.kind(), MethodReply::Kind::error);
    EXPECT_EQ(early.error().code, QStringLiteral("microphone_recording_not_ready"));

    control().setRecordedMillis(5000);
    EXPECT_EQ(at(h.result("microphoneRecording.v1.snapshot", request), "state"), Value("ready"));
    const Value finished = h.result("microphoneRecording.v1.finish", request);
    EXPECT_EQ(at(finished, "rateHz"), Value(16000));
    EXPECT_EQ(at(finished, "channels"), Value(1));
    const QByteArray wav = at(finished, "wav").asBytes();
    EXPECT_EQ(wav.size(), 44 + 16000 * 1 * 10);
    EXPECT_TRUE(wav.startsWith("RIFF"));
}

TEST(PluginOverTheEngineLibrary, ListeningDeliversTheCoresTransitions) {
    control().reset();
    PluginHarness h;
    startPlugin(h);
    std::vector<Value> events;
    const QString channel = QString::fromLatin1(vexo_webrtc::kTransitionChannelName);
    h.host->messenger().setMessageHandler(channel,
                                          [&](const QByteArray &message, vexo::engine::BinaryReply reply) {
                                              reply.send({});
                                              events.push_back(vexo::value::decodeEvent(message).value());
                                          });
    auto listened = h.host->messenger().send(channel, vexo::value::encodeMethodCall({"listen", Value()}));
    ASSERT_EQ(h.wait(listened)->kind(), MethodReply::Kind::success);
    (void)h.call("backend.v1.describe");  // behind the listen task, which attaches the callback

    vexo_webrtc_native::Transition connected;
    connected.kind = 2;
    connected.state = 3;
    control().emitTransition(connected);
    ASSERT_TRUE(h.runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(at(events.front(), "kind"), Value("peerConnection"));
    EXPECT_EQ(at(events.front(), "state"), Value("connected"));
    EXPECT_GE(at(events.front(), "sequence").asInt(), 1);
}

TEST(PluginOverTheEngineLibrary, TwoPluginsInOneProcessDriveEnginesOfTheirOwn) {
    control().reset();
    PluginHarness h;
    startPlugin(h);
    // A second host with its own plugin, on the same scheduler.
    auto secondHost = std::make_unique<vexo::engine::Engine>(h.scheduler);
    VexoWebRtcPlugin::RegisterWithRegistrar(
        secondHost->registrar(),
        VexoWebRtcPlugin::Host{std::make_unique<vexo_webrtc::RegistrarWakeTarget>(secondHost->registrar()),
                               std::make_shared<vexo_webrtc::os::PosixNativeModuleSystem>(), h.clock});
    const auto onSecond = [&](const char *method, Value arguments) {
        auto reply =
            secondHost->messenger().send(QString::fromLatin1(vexo_webrtc::kMethodChannelName),
                                         vexo::value::encodeMethodCall({method, std::move(arguments)}));
        return h.wait(reply).value_or(MethodReply::notImplemented());
    };
    // One library image, two instances: a recording in one leaves the other free to record.
    const Value a = h.result("microphoneRecording.v1.start", PluginHarness::envelope(1));
    const MethodReply b = onSecond("microphoneRecording.v1.start", PluginHarness::envelope(1));
    EXPECT_EQ(at(a, "state"), Value("recording"));
    ASSERT_EQ(b.kind(), MethodReply::Kind::success);
    EXPECT_EQ(at(b.result(), "state"), Value("recording"));
    const MethodReply again = h.call("microphoneRecording.v1.start", PluginHarness::envelope(2));
    ASSERT_EQ(again.kind(), MethodReply::Kind::error);
    EXPECT_EQ(again.error().code, QStringLiteral("microphone_busy"));
    secondHost.reset();  // destroys that plugin and its engine
    h.scheduler.advance(std::chrono::microseconds(0));
    const Value snapshot = h.result("microphoneRecording.v1.snapshot",
                                    with(PluginHarness::envelope(3), {{"generation", at(a, "generation")}}));
    EXPECT_EQ(at(snapshot, "state"), Value("recording"));
}

}  // namespace
