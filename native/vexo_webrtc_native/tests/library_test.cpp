// The built library over the scripted core, opened as the plugin opens it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "native/vexo_webrtc_native/tests/engine_contract.h"

namespace {

using namespace contract;
using vexo_webrtc_native::testing::ScriptedEngineControl;
using vexo_webrtc_native::testing::ScriptedResponse;

class EngineLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        library = dlopen(VEXO_SCRIPTED_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        version = reinterpret_cast<std::int32_t (*)()>(dlsym(library, "vexo_webrtc_native_abi_version_v1"));
        getApi = reinterpret_cast<GetApi *>(dlsym(library, "vexo_webrtc_native_get_api_v1"));
        using ControlFn = ScriptedEngineControl *();
        auto *controlFn =
            reinterpret_cast<ControlFn *>(dlsym(library, "vexo_webrtc_native_scripted_control_v1"));
        ASSERT_NE(version, nullptr);
        ASSERT_NE(getApi, nullptr);
        ASSERT_NE(controlFn, nullptr);
        control = controlFn();
        control->reset();
    }
    void TearDown() override {
        if (library != nullptr) dlclose(library);
    }
    void *library = nullptr;
    std::int32_t (*version)() = nullptr;
    GetApi *getApi = nullptr;
    ScriptedEngineControl *control = nullptr;
};

TEST_F(EngineLibrary, ExportsItsEntriesAndKeepsItsOwnSymbolsHidden) {
    EXPECT_EQ(version(), 1);
    for (const char *hidden :
         {"_ZN18vexo_webrtc_native18engineCoreIdentityEv",
          "_ZN18vexo_webrtc_native16createEngineCoreESt10shared_ptrINS_14EngineCoreHostEE"}) {
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    }
    Bytes core;
    ASSERT_EQ(table(getApi, 1, 184, core), 0u);
    Bytes r(272, 0);
    wr32(r.data(), 0, 272);
    ASSERT_EQ(fn<BuildRecordFn>(core.data(), 8)(r.data()), 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.data() + 56), "scripted");
}

TEST_F(EngineLibrary, CompletesACallFromItsOwnThreadAndStaysMappedOnceLoaded) {
    const Api a = api(getApi);
    void *engine = createEngine(a);
    Completions completions;
    auto offer = command(spec(1, 1, engineNow(a, engine) + 5'000'000));
    ASSERT_EQ(a.submit(engine, offer->data(), Completions::callback, completions.context(1)), 0u);
    ASSERT_TRUE(completions.waitFor(1));
    const Completion c = completions.arrived().at(0);
    EXPECT_EQ(completionFault(c, {1, 1}), "");
    EXPECT_NE(c.thread, std::this_thread::get_id());

    control->respond(9, ScriptedResponse::hold);
    auto close = command(spec(9, 2, engineNow(a, engine) + 5'000'000, rd64(c.record.data(), 24),
                              static_cast<std::int64_t>(rd64(c.record.data(), 32))));
    ASSERT_EQ(a.submit(engine, close->data(), Completions::callback, completions.context(2)), 0u);
    ASSERT_TRUE(control->waitForHeld(1));
    ASSERT_EQ(a.destroy(engine), 0u);
    ASSERT_EQ(completions.count(), 2u);
    EXPECT_EQ(rd32(completions.arrived().at(1).record.data(), 4), 3u);

    dlclose(library);
    library = nullptr;
    void *again = dlopen(VEXO_SCRIPTED_ENGINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr);
    if (again != nullptr) dlclose(again);
}

}  // namespace
