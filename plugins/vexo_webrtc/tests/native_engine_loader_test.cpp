#include "plugins/vexo_webrtc/native_engine_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <new>
#include <string>

#include "plugins/vexo_webrtc/os/posix_native_module_system.h"
#include "plugins/vexo_webrtc/testing/scripted_native_engine.h"

namespace vexo_webrtc {
namespace {

using testing::ScriptedNativeEngine;

const std::string kFakes = VEXO_WEBRTC_NATIVE_FAKES_DIR;

// The real system, except that the plugin's own file is said to lie in a folder the test chooses.
class PluginInFolder final : public os::NativeModuleSystem {
public:
    explicit PluginInFolder(const std::string &folder) : plugin_(folder + "/libvexo_webrtc_plugin.so") {}

    os::ModulePathResult pluginModulePath() override { return {true, plugin_, 0}; }
    os::PathProbe probe(const os::NativePath &path) override { return real_.probe(path); }
    os::LoadResult load(const os::NativePath &path) override {
        ++loads;
        return real_.load(path);
    }
    os::SymbolResult findSymbol(os::NativeModule module, const char *name) override {
        return real_.findSymbol(module, name);
    }
    void release(os::NativeModule module) override { real_.release(module); }
    os::NativePath engineLibraryFileName() const override { return real_.engineLibraryFileName(); }
    bool isSeparator(os::NativeChar c) const override { return real_.isSeparator(c); }

    int loads = 0;

private:
    os::NativePath plugin_;
    os::PosixNativeModuleSystem real_;
};

std::string libraryIn(const std::string &folder) {
    return kFakes + "/" + folder + "/libvexo_webrtc_native.so";
}

bool mapped(const std::string &path) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// The fake's count of calls to its two exports, read while the loader holds it.
unsigned exportCalls(const std::string &path) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return 0;
    auto *count = reinterpret_cast<unsigned (*)()>(dlsym(handle, "vexo_webrtc_native_fake_export_calls"));
    const unsigned calls = count != nullptr ? count() : 0;
    dlclose(handle);
    return calls;
}

// Which of tables 2-6 the loader reports present.
std::array<bool, 5> presentTables(const NativeEngineLoader &loader) {
    return {loader.callApiV1().has_value(), loader.callApiV2().has_value(), loader.callApiV3().has_value(),
            loader.microphoneTestApi().has_value(), loader.microphoneRecordingApi().has_value()};
}

constexpr std::array<bool, 5> kNoTables{};

TEST(NativeEngineLoader, LoadsEachFakeLibraryAsItsCaseRequires) {
    struct Case {
        const char *folder;
        const char *status;
        std::uint32_t error;
        std::array<bool, 5> tables;  // 2-6
        bool linked;
    };
    const Case cases[] = {
        {"no_file", "library_not_found", ENOENT, kNoTables, false},
        {"folder", "library_not_found", 267, kNoTables, false},
        {"text_file", "load_failed", 0, kNoTables, false},
        {"missing_version_export", "missing_abi_version_export", 0, kNoTables, false},
        {"version_two", "abi_mismatch", 0, kNoTables, false},
        {"missing_get_api_export", "missing_get_api_export", 0, kNoTables, false},
        {"core_not_offered", "api_rejected", 0, kNoTables, false},
        {"core_refused", "api_rejected", 0, kNoTables, false},
        {"core_size_183", "invalid_api_table", 0, kNoTables, false},
        {"core_wrong_id", "invalid_api_table", 0, kNoTables, false},
        {"core_null_function", "invalid_api_table", 0, kNoTables, false},
        {"core_size_200", "none", 0, kNoTables, true},
        {"build_status_failed", "invalid_build_info", 0, kNoTables, false},
        {"build_size_271", "invalid_build_info", 0, kNoTables, false},
        {"build_record_version_2", "invalid_build_info", 0, kNoTables, false},
        {"build_both_link_bits", "invalid_build_info", 0, kNoTables, false},
        {"build_no_link_bit", "invalid_build_info", 0, kNoTables, false},
        {"build_capability_bit1_clear", "invalid_build_info", 0, kNoTables, false},
        {"build_empty_implementation", "invalid_build_info", 0, kNoTables, false},
        {"build_identifier_unterminated", "invalid_build_info", 0, kNoTables, false},
        {"revision_case", "build_identity_mismatch", 0, kNoTables, false},
        {"digest_63", "build_identity_mismatch", 0, kNoTables, false},
        {"digest_non_hex", "build_identity_mismatch", 0, kNoTables, false},
        {"not_linked_with_revision", "build_identity_mismatch", 0, kNoTables, false},
        {"not_linked", "none", 0, kNoTables, false},
        {"tables_not_offered", "none", 0, kNoTables, true},
        {"call_v1_refused", "api_rejected", 0, kNoTables, false},
        {"call_v1_size_272", "invalid_api_table", 0, kNoTables, false},
        {"call_v1_reserved_slot", "invalid_api_table", 0, kNoTables, false},
        {"call_v1_core_differs", "invalid_api_table", 0, kNoTables, false},
        {"call_v1_mask_zero", "invalid_api_table", 0, kNoTables, false},
        {"call_v1_null_submit", "invalid_api_table", 0, kNoTables, false},
        {"call_v1_trailing_slot", "invalid_api_table", 0, kNoTables, false},
        {"microphone_test_size_200", "invalid_api_table", 0, kNoTables, false},
        {"microphone_recording_core2_differs", "invalid_api_table", 0, kNoTables, false},
        {"good", "none", 0, {false, false, true, true, true}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string path = libraryIn(c.folder);
        PluginInFolder system(kFakes + "/" + c.folder);
        {
            NativeEngineLoader loader(system);
            const bool accepted = std::string(c.status) == "none";
            EXPECT_EQ(loader.Load(), accepted);
            EXPECT_STREQ(nativeLoadStatusName(loader.status()), c.status);
            EXPECT_EQ(loader.errorCode(), c.error);
            EXPECT_EQ(loader.libraryPath(), path);
            EXPECT_EQ(presentTables(loader), c.tables);
            EXPECT_EQ(loader.coreApi().has_value(), accepted);
            EXPECT_EQ(loader.buildInfo() != nullptr, accepted);
            EXPECT_EQ(loader.nativeEngineLinked(), c.linked);
            // A refused library is unmapped at once, not when the loader goes.
            EXPECT_EQ(mapped(path), accepted);
        }
        EXPECT_FALSE(mapped(path));
    }
}

TEST(NativeEngineLoader, AnAcceptedLibraryReportsItsBuildRecord) {
    PluginInFolder system(kFakes + "/good");
    NativeEngineLoader loader(system);
    ASSERT_TRUE(loader.Load());
    const NativeBuildInfo *info = loader.buildInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->implementation, "fake-native");
    EXPECT_EQ(info->buildIdentifier, "fake-build-1");
    EXPECT_EQ(info->webRtcRevision, pluginWebRtcRevision());
    EXPECT_EQ(info->artifactSha256, "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef");
    EXPECT_EQ(info->capabilities, 0x407u);
    EXPECT_EQ(loader.callApiV3()->supportedCommandMask, 0x3FEu);
}

TEST(NativeEngineLoader, ALibraryTheDynamicLoaderRefusesKeepsItsTextBesideTheStatus) {
    struct Case {
        const char *folder;
        const char *status;
        const char *saying;  // part of the dynamic loader's own text; nullptr: no text
    };
    const Case cases[] = {
        {"text_file", "load_failed", "libvexo_webrtc_native.so"},
        {"missing_version_export", "missing_abi_version_export", "vexo_webrtc_native_abi_version_v1"},
        {"missing_get_api_export", "missing_get_api_export", "vexo_webrtc_native_get_api_v1"},
        {"no_file", "library_not_found", nullptr},
        {"version_two", "abi_mismatch", nullptr},
        {"good", "none", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        PluginInFolder system(kFakes + "/" + c.folder);
        NativeEngineLoader loader(system);
        (void)loader.Load();
        EXPECT_STREQ(nativeLoadStatusName(loader.status()), c.status);
        if (c.saying == nullptr) {
            EXPECT_EQ(loader.errorMessage(), "");
        } else {
            EXPECT_NE(loader.errorMessage().find(c.saying), std::string::npos) << loader.errorMessage();
        }
    }
}

TEST(NativeEngineLoader, ASecondLoadAnswersAsTheFirstWithoutAskingTheLibraryAgain) {
    for (const char *folder : {"good", "version_two", "no_file"}) {
        SCOPED_TRACE(folder);
        const std::string path = libraryIn(folder);
        PluginInFolder system(kFakes + "/" + folder);
        NativeEngineLoader loader(system);
        const bool first = loader.Load();
        const NativeLoadStatus status = loader.status();
        const unsigned calls = exportCalls(path);
        const int loads = system.loads;

        EXPECT_EQ(loader.Load(), first);
        EXPECT_EQ(loader.status(), status);
        EXPECT_EQ(system.loads, loads);
        EXPECT_EQ(exportCalls(path), calls);
        if (first) {
            EXPECT_GT(calls, 0u);
        }
    }
}

// A system whose answers about the plugin's own path are scripted; nothing is ever found on disk.
class ScriptedPathSystem final : public os::NativeModuleSystem {
public:
    os::ModulePathResult path;
    bool backslashSeparates = false;
    bool outOfMemory = false;
    std::vector<os::NativePath> probed;

    os::ModulePathResult pluginModulePath() override {
        if (outOfMemory) throw std::bad_alloc();
        return path;
    }
    os::PathProbe probe(const os::NativePath &p) override {
        probed.push_back(p);
        return {os::PathKind::missing, ENOENT};
    }
    os::LoadResult load(const os::NativePath &) override { return {}; }
    os::SymbolResult findSymbol(os::NativeModule, const char *) override { return {}; }
    void release(os::NativeModule) override {}
    os::NativePath engineLibraryFileName() const override { return "engine.lib"; }
    bool isSeparator(os::NativeChar c) const override {
        return c == '/' || (backslashSeparates && c == '\\');
    }
};

TEST(NativeEngineLoader, FindsTheLibraryOnlyBesideAPluginPathItCanCut) {
    struct Case {
        const char *name;
        os::ModulePathResult path;
        bool backslashSeparates;
        bool outOfMemory;
        const char *status;
        std::uint32_t error;
        const char *probed;  // nullptr: nothing probed
    };
    const Case cases[] = {
        {"path unavailable", {false, {}, 5}, false, false, "plugin_module_path_unavailable", 5, nullptr},
        {"no separator",
         {true, "plugin.so", 0},
         false,
         false,
         "plugin_module_path_unavailable",
         161,
         nullptr},
        {"memory ran out", {true, "/opt/plugin.so", 0}, false, true, "load_failed", 8, nullptr},
        {"beside the plugin",
         {true, "/opt/vexo/plugin.so", 0},
         false,
         false,
         "library_not_found",
         ENOENT,
         "/opt/vexo/engine.lib"},
        {"plugin at the root",
         {true, "/plugin.so", 0},
         false,
         false,
         "library_not_found",
         ENOENT,
         "/engine.lib"},
        {"last of both separators",
         {true, "C:\\vexo/bin\\plugin.dll", 0},
         true,
         false,
         "library_not_found",
         ENOENT,
         "C:\\vexo/bin\\engine.lib"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPathSystem system;
        system.path = c.path;
        system.backslashSeparates = c.backslashSeparates;
        system.outOfMemory = c.outOfMemory;
        NativeEngineLoader loader(system);
        EXPECT_FALSE(loader.Load());
        EXPECT_STREQ(nativeLoadStatusName(loader.status()), c.status);
        EXPECT_EQ(loader.errorCode(), c.error);
        if (c.probed == nullptr) {
            EXPECT_TRUE(system.probed.empty());
        } else {
            EXPECT_EQ(system.probed, std::vector<os::NativePath>{c.probed});
        }
    }
}

TEST(PosixNativeModuleSystem, GivesTheProgramsOwnPathAndTheLibraryBesideItIsFound) {
    os::PosixNativeModuleSystem system;
    const os::ModulePathResult own = system.pluginModulePath();
    ASSERT_TRUE(own.ok) << own.error;
    const std::filesystem::path program(own.path);
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "vexo_webrtc_plugin_loader_test");
    EXPECT_TRUE(std::filesystem::equivalent(program.parent_path(), VEXO_LOADER_TEST_DIR));

    NativeEngineLoader loader(system);
    EXPECT_TRUE(loader.Load());
    EXPECT_STREQ(nativeLoadStatusName(loader.status()), "none");
    EXPECT_EQ(std::filesystem::path(loader.libraryPath()),
              program.parent_path() / "libvexo_webrtc_native.so");
}

TEST(NativeEngineLoader, CreatesTheEngineWithARecordThatHoldsOnlyItsSize) {
    for (const std::uint32_t status : {0u, 6u}) {
        SCOPED_TRACE(status);
        ScriptedNativeEngine engine;
        engine.createStatus = status;
        NativeEngineLoader loader(engine);
        ASSERT_TRUE(loader.Load());
        abi::EngineHandle handle = nullptr;
        EXPECT_EQ(loader.CreateEngine(handle), status);
        // A failed create leaves no handle, whatever the engine wrote.
        EXPECT_EQ(handle, status == 0 ? engine.engineHandle() : nullptr);
        std::vector<unsigned char> expected(72, 0);
        expected[0] = 72;
        EXPECT_EQ(engine.lastCreationParameters(), expected);
    }
}

TEST(NativeEngineLoader, DestroyForgetsTheEngineOnlyWhenItIsGone) {
    struct Case {
        std::uint32_t destroyStatus;
        std::uint32_t result;
        bool handleKept;
    };
    for (const Case &c : {Case{0, 0, false}, Case{5, 0, false}, Case{7, 7, true}}) {
        SCOPED_TRACE(c.destroyStatus);
        ScriptedNativeEngine engine;
        engine.destroyStatus = c.destroyStatus;
        NativeEngineLoader loader(engine);
        ASSERT_TRUE(loader.Load());
        abi::EngineHandle handle = nullptr;
        ASSERT_EQ(loader.CreateEngine(handle), 0u);
        ASSERT_EQ(loader.SetEventCallback(
                      handle, [](void *, const void *) {}, &engine),
                  0u);
        std::int32_t engineStatus = 0;

        EXPECT_EQ(loader.DestroyEngine(handle, engineStatus), c.result);
        EXPECT_EQ(engineStatus, static_cast<std::int32_t>(c.destroyStatus));
        EXPECT_EQ(handle != nullptr, c.handleKept);
        // The callback is removed before the instance goes, so no event arrives during destruction.
        EXPECT_EQ(engine.calls(),
                  (std::vector<std::string>{"create", "setCallback", "removeCallback", "destroy"}));
        EXPECT_FALSE(engine.hasCallback());
    }
}

TEST(NativeEngineLoader, WithoutALibraryNoEngineIsAskedAndDestroyReportsTheInstanceGone) {
    ScriptedPathSystem system;
    system.path = {false, {}, 5};
    NativeEngineLoader loader(system);
    ASSERT_FALSE(loader.Load());
    abi::EngineHandle handle = nullptr;
    EXPECT_EQ(loader.CreateEngine(handle), abi::kStatusNoEngine);

    std::int32_t engineStatus = 4;
    EXPECT_EQ(loader.DestroyEngine(handle, engineStatus), 0u);  // no handle: nothing to do
    EXPECT_EQ(engineStatus, 4);
    int stale = 0;
    handle = &stale;
    EXPECT_EQ(loader.DestroyEngine(handle, engineStatus), 5u);
    EXPECT_EQ(engineStatus, 5);
}

}  // namespace
}  // namespace vexo_webrtc
