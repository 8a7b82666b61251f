// The plugin as the host gets it: the shared library, registered through its one export.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin_c_api.h"
#include "testing/support/qt_printers.h"

namespace {

using vexo::value::Value;

TEST(VexoWebRtcPluginLibrary, RegistersThroughItsExportAndSharesThePlatformWithTheHost) {
    // One copy of platform/ in the process: the plugin's Scheduler::current is the host's, so a
    // scheduler made current here is the one the plugin's code sees.
    void *library = dlopen(VEXO_WEBRTC_PLUGIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    void *pluginsCurrent = dlsym(library, "_ZN4vexo5async9Scheduler7currentEv");
    dlclose(library);
    EXPECT_EQ(pluginsCurrent, reinterpret_cast<void *>(&vexo::async::Scheduler::current));

    vexo::async::FakeScheduler scheduler;
    auto engine = std::make_unique<vexo::engine::Engine>(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrar(&engine->registrar());

    auto reply = engine->messenger().send("com.kordel.vexo_webrtc/native_methods",
                                          vexo::value::encodeMethodCall({"backend.v1.describe", Value()}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reply.isCompleted() && std::chrono::steady_clock::now() < deadline) {
        scheduler.advance(std::chrono::microseconds(0));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(reply.isCompleted());
    ASSERT_TRUE(reply.value().has_value());
    const vexo::value::MethodReply answer = vexo::value::decodeReply(*reply.value());
    ASSERT_EQ(answer.kind(), vexo::value::MethodReply::Kind::success);
    // The plugin looked beside its own file (not beside this program) and found the shipped engine.
    EXPECT_EQ(answer.result().find("buildIdentifier")->asString(),
              QStringLiteral("vexo_webrtc_native %1 gstreamer-webrtcbin").arg(VEXO_PROJECT_VERSION));
    EXPECT_EQ(answer.result().find("availability")->asString(), "available");
    EXPECT_EQ(answer.result().find("implementation")->asString(), "gstreamer-webrtcbin");
    engine.reset();
    scheduler.advance(std::chrono::microseconds(0));
}

TEST(VexoWebRtcPluginLibrary, ADeferredRegistrationStartsItsEngineThroughTheExport) {
    vexo::async::FakeScheduler scheduler;
    auto engine = std::make_unique<vexo::engine::Engine>(scheduler);
    VexoWebRtcPluginCApiRegisterWithRegistrarDeferred(&engine->registrar());
    VexoWebRtcPluginCApiStartEngine(&engine->registrar());
    VexoWebRtcPluginCApiStartEngine(&engine->registrar());  // started already: nothing more

    auto reply = engine->messenger().send("com.kordel.vexo_webrtc/native_methods",
                                          vexo::value::encodeMethodCall({"backend.v1.describe", Value()}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reply.isCompleted() && std::chrono::steady_clock::now() < deadline) {
        scheduler.advance(std::chrono::microseconds(0));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(reply.isCompleted());
    ASSERT_TRUE(reply.value().has_value());
    EXPECT_EQ(vexo::value::decodeReply(*reply.value()).result().find("availability")->asString(),
              "available");

    // A plugin gone before its start, and a registrar that has none, are left alone.
    auto gone = std::make_unique<vexo::engine::Engine>(scheduler);
    void *goneRegistrar = &gone->registrar();
    VexoWebRtcPluginCApiRegisterWithRegistrarDeferred(goneRegistrar);
    gone.reset();
    scheduler.advance(std::chrono::microseconds(0));
    VexoWebRtcPluginCApiStartEngine(goneRegistrar);
    VexoWebRtcPluginCApiStartEngine(nullptr);

    engine.reset();
    scheduler.advance(std::chrono::microseconds(0));
}

}  // namespace
