// The audio plugin as the consumer of the built library over the scripted core: its loader finds
// the library beside this program (the plugin's code is linked into it) and drives it over the
// method channel.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>

#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/call_completion.h"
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

TEST(PluginOverTheEngineLibrary, ACallCommandReachesTheEngineAndComesBackWellFormed) {
    control().reset();
    PluginHarness h;
    startPlugin(h);
    const MethodReply reply = h.call(
        "call.v1.createOffer",
        with(PluginHarness::envelope(3), {{"callRef", "c1"}, {"sharedAudioCapture", true}, {"held", false}}));
    // A record the plugin could not read, or a failure, would answer with the postcondition text.
    if (reply.kind() == MethodReply::Kind::error) {
        EXPECT_NE(reply.error().message, QString::fromLatin1(vexo_webrtc::kCallFailureMessage))
            << reply.error().code.toStdString();
    } else {
        ASSERT_EQ(reply.kind(), MethodReply::Kind::success);
        EXPECT_EQ(at(reply.result(), "callRef"), Value("c1"));
        EXPECT_EQ(at(at(reply.result(), "description"), "type"), Value("offer"));
    }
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
