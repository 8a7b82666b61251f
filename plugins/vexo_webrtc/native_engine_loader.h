#pragma once

// NativeEngineLoader: finds the engine library beside the plugin's own file, checks its interface
// version, its function tables and its build record, and keeps one load status for describe. The
// load is attempted once: a failure releases the library, forgets every table, and is not retried
// for the life of the loader. Accessors answer "absent" unless the library is loaded. The four core
// calls are made here as the plugin's worker thread makes them; the loader is used on that thread
// only (the engine's callbacks reach the plugin on engine threads, never the loader).
//
//     os::PosixNativeModuleSystem system;
//     NativeEngineLoader loader(system);
//     if (loader.Load() && loader.nativeEngineLinked()) status = loader.CreateEngine(engine);
//     describe["buildIdentifier"] = loader.loaded() ? loader.buildInfo()->buildIdentifier
//                                                   : nativeLoadStatusName(loader.status());

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "plugins/vexo_webrtc/os/native_module_system.h"

namespace vexo_webrtc {

namespace abi = vexo_webrtc_native::abi;

enum class NativeLoadStatus : std::int32_t {
    not_attempted = 0,
    none = 1,
    plugin_module_path_unavailable = 2,
    library_not_found = 3,
    load_failed = 4,
    missing_abi_version_export = 5,
    abi_mismatch = 6,
    missing_get_api_export = 7,
    api_rejected = 8,
    invalid_api_table = 9,
    invalid_build_info = 10,
    build_identity_mismatch = 11,
};
// "library_not_found"; "unknown" for a value outside the table.
const char *nativeLoadStatusName(NativeLoadStatus status);

// The WebRTC revision (40 hexadecimal digits) the plugin was built for; a linked engine library must
// report exactly this one.
std::string_view pluginWebRtcRevision();

// Error codes that the loader names itself (Windows' numbers, kept the same on every system).
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorBadPathname = 161;
inline constexpr std::uint32_t kErrorDirectory = 267;

// The longest system text a load failure keeps; the dynamic loader's texts are a path and a reason.
inline constexpr std::size_t kMaxErrorMessageBytes = 1024;

// The functions of a table, copied out of the table the library filled.
struct CoreApi {
    abi::GetBuildRecordFunction *getBuildRecord = nullptr;
    abi::CreateEngineFunction *createEngine = nullptr;
    abi::SetEventCallbackFunction *setEventCallback = nullptr;
    abi::ReadStateFunction *readState = nullptr;
    abi::CoreFunction5 *function5 = nullptr;
    abi::DestroyEngineFunction *destroyEngine = nullptr;
};

struct CallApi {
    std::uint64_t supportedCommandMask = 0;  // bit k: call command kind k
    abi::SubmitCallCommandFunction *submit = nullptr;
};

struct MicrophoneTestApi {
    abi::MicrophoneTestStartFunction *start = nullptr;
    abi::MicrophoneTestSnapshotFunction *snapshot = nullptr;
    abi::MicrophoneTestStopFunction *stop = nullptr;
};

struct MicrophoneRecordingApi {
    abi::MicrophoneRecordingStartFunction *start = nullptr;
    abi::MicrophoneRecordingSnapshotFunction *snapshot = nullptr;
    abi::MicrophoneRecordingFinishFunction *finish = nullptr;
    abi::MicrophoneRecordingDiscardFunction *discard = nullptr;
};

// The accepted build record's fields (texts up to their NUL).
struct NativeBuildInfo {
    std::uint32_t linkFlags = 0;
    std::uint64_t capabilities = 0;
    std::string identification;
    std::string implementation;
    std::string webRtcRevision;  // empty when no engine is linked
    std::string buildIdentifier;
    std::string artifactSha256;  // empty when no engine is linked
};

class NativeEngineLoader {
public:
    // The system outlives the loader.
    explicit NativeEngineLoader(os::NativeModuleSystem &system);
    ~NativeEngineLoader();  // releases the library; the engine must have been destroyed before
    NativeEngineLoader(const NativeEngineLoader &) = delete;
    NativeEngineLoader &operator=(const NativeEngineLoader &) = delete;

    // The first call loads and checks; later calls only answer whether a library is loaded.
    bool Load();

    NativeLoadStatus status() const { return status_; }
    std::uint32_t errorCode() const { return errorCode_; }
    // The system's own text of the failure that set the status (dlerror's on Linux, at most
    // kMaxErrorMessageBytes); empty when loaded or when the system gave none.
    const std::string &errorMessage() const { return errorMessage_; }
    bool loaded() const { return module_ != nullptr; }
    // Where the library was looked for (empty until the plugin's path was known).
    const os::NativePath &libraryPath() const { return path_; }

    std::optional<CoreApi> coreApi() const;
    const NativeBuildInfo *buildInfo() const { return loaded() ? &buildInfo_ : nullptr; }
    bool nativeEngineLinked() const;
    std::optional<CallApi> callApiV1() const { return callApi(0); }
    std::optional<CallApi> callApiV2() const { return callApi(1); }
    std::optional<CallApi> callApiV3() const { return callApi(2); }
    std::optional<MicrophoneTestApi> microphoneTestApi() const;
    std::optional<MicrophoneRecordingApi> microphoneRecordingApi() const;

    // Core calls, each returning the engine's status (kStatusOk = 0 on success). Without a loaded
    // library the engine is not asked and the answer is kStatusNoEngine.
    //
    // Creates the instance with a creation-parameters record that holds only its size.
    std::uint32_t CreateEngine(abi::EngineHandle &engine) const;
    // A null callback and context remove the callback; no callback call follows once that returns.
    std::uint32_t SetEventCallback(abi::EngineHandle engine, abi::EventCallback *callback,
                                   void *context) const;
    // Zeroes the record, writes its size, and lets the engine fill it.
    std::uint32_t ReadState(abi::EngineHandle engine,
                            std::span<std::byte, abi::state_record::kSize> record) const;
    // Removes the callback, then destroys. kStatusOk and kStatusAlreadyDestroyed both mean gone:
    // the handle is cleared and 0 returned. Any other status keeps the handle (the instance still
    // exists) and is returned. The engine's answer becomes engineStatus; without a core table
    // engineStatus becomes 5 and 5 is returned.
    std::uint32_t DestroyEngine(abi::EngineHandle &engine, std::int32_t &engineStatus) const;

    // Keeps the library mapped for the rest of the process: an engine instance that could not be
    // destroyed may still run its code.
    void leaveLoaded() { leaveLoaded_ = true; }

private:
    using CoreTable = std::array<std::byte, abi::table::kCoreSize>;
    using CallTable = std::array<std::byte, abi::table::kCallSize>;

    bool attempt();
    bool fail(NativeLoadStatus status, std::uint32_t errorCode, std::string message = {});
    bool buildLibraryPath();
    NativeLoadStatus checkBuildRecord();
    std::optional<CallApi> callApi(int index) const;

    os::NativeModuleSystem &system_;
    bool attempted_ = false;
    os::NativeModule module_ = nullptr;
    NativeLoadStatus status_ = NativeLoadStatus::not_attempted;
    std::uint32_t errorCode_ = 0;
    std::string errorMessage_;
    os::NativePath path_;
    CoreTable core_{};
    std::array<CallTable, 3> callTables_{};
    std::array<bool, 3> callTablePresent_{};
    std::array<std::byte, abi::table::kMicrophoneTestSize> microphoneTest_{};
    bool microphoneTestPresent_ = false;
    std::array<std::byte, abi::table::kMicrophoneRecordingSize> microphoneRecording_{};
    bool microphoneRecordingPresent_ = false;
    std::array<std::byte, abi::build_record::kSize> buildRecord_{};
    NativeBuildInfo buildInfo_;
    bool leaveLoaded_ = false;
};

}  // namespace vexo_webrtc
