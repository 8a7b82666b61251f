#include "plugins/vexo_webrtc/native_engine_loader.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "native/vexo_webrtc_native/abi/byte_io.h"

namespace vexo_webrtc {
namespace {

namespace table = abi::table;
namespace build_record = abi::build_record;

// The engine library that ships with the plugin is built from the same WebRTC sources.
constexpr std::string_view kPluginWebRtcRevision = VEXO_WEBRTC_REVISION;

struct StatusName {
    NativeLoadStatus status;
    const char *name;
};
constexpr StatusName kStatusNames[] = {
    {NativeLoadStatus::not_attempted, "not_attempted"},
    {NativeLoadStatus::none, "none"},
    {NativeLoadStatus::plugin_module_path_unavailable, "plugin_module_path_unavailable"},
    {NativeLoadStatus::library_not_found, "library_not_found"},
    {NativeLoadStatus::load_failed, "load_failed"},
    {NativeLoadStatus::missing_abi_version_export, "missing_abi_version_export"},
    {NativeLoadStatus::abi_mismatch, "abi_mismatch"},
    {NativeLoadStatus::missing_get_api_export, "missing_get_api_export"},
    {NativeLoadStatus::api_rejected, "api_rejected"},
    {NativeLoadStatus::invalid_api_table, "invalid_api_table"},
    {NativeLoadStatus::invalid_build_info, "invalid_build_info"},
    {NativeLoadStatus::build_identity_mismatch, "build_identity_mismatch"},
};

template <typename Function>
Function *symbolFunction(void *address) {
    return reinterpret_cast<Function *>(address);
}

std::uint32_t u32(std::span<const std::byte> bytes, std::size_t offset) {
    return abi::loadU32(bytes, offset).value_or(0);
}

// The text of a fixed-size field, or nothing when no NUL ends it inside the field.
std::optional<std::string> terminatedText(std::span<const std::byte> bytes, std::size_t offset,
                                          std::size_t size) {
    const auto field = bytes.subspan(offset, size);
    const auto end = std::find(field.begin(), field.end(), std::byte{0});
    if (end == field.end()) return std::nullopt;
    std::string text;
    for (auto it = field.begin(); it != end; ++it) text.push_back(static_cast<char>(*it));
    return text;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool coreFunctionsPresent(std::span<const std::byte> tableBytes) {
    for (int n = 1; n <= table::kCoreFunctionCount; ++n) {
        if (abi::loadU64(tableBytes, table::coreFunction(n)).value_or(0) == 0) return false;
    }
    return true;
}

bool sameCoreFunction(std::span<const std::byte> a, std::span<const std::byte> b, int n) {
    return abi::loadU64(a, table::coreFunction(n)) == abi::loadU64(b, table::coreFunction(n));
}

bool functionsPresent(std::span<const std::byte> tableBytes, std::size_t from, std::size_t to) {
    for (std::size_t offset = from; offset < to; offset += 8) {
        if (abi::loadU64(tableBytes, offset).value_or(0) == 0) return false;
    }
    return true;
}

template <typename Function>
Function *function(std::span<const std::byte> bytes, std::size_t offset) {
    return abi::loadFunction<Function>(bytes, offset).value_or(nullptr);
}

}  // namespace

std::string_view pluginWebRtcRevision() {
    return kPluginWebRtcRevision;
}

const char *nativeLoadStatusName(NativeLoadStatus status) {
    for (const StatusName &entry : kStatusNames) {
        if (entry.status == status) return entry.name;
    }
    return "unknown";
}

NativeEngineLoader::NativeEngineLoader(os::NativeModuleSystem &system) : system_(system) {}

NativeEngineLoader::~NativeEngineLoader() {
    if (module_ != nullptr && !leaveLoaded_) system_.release(module_);
}

bool NativeEngineLoader::Load() {
    if (attempted_) return loaded();
    attempted_ = true;
    try {
        return attempt();
    } catch (const std::bad_alloc &) {
        return fail(NativeLoadStatus::load_failed, kErrorNotEnoughMemory);
    }
}

bool NativeEngineLoader::fail(NativeLoadStatus status, std::uint32_t errorCode, std::string message) {
    status_ = status;
    errorCode_ = errorCode;
    if (message.size() > kMaxErrorMessageBytes) message.resize(kMaxErrorMessageBytes);
    errorMessage_ = std::move(message);
    if (module_ != nullptr) system_.release(module_);
    module_ = nullptr;
    core_ = {};
    callTables_ = {};
    callTablePresent_ = {};
    microphoneTest_ = {};
    microphoneTestPresent_ = false;
    microphoneRecording_ = {};
    microphoneRecordingPresent_ = false;
    buildRecord_ = {};
    buildInfo_ = {};
    return false;
}

bool NativeEngineLoader::buildLibraryPath() {
    const os::ModulePathResult own = system_.pluginModulePath();
    if (!own.ok) return fail(NativeLoadStatus::plugin_module_path_unavailable, own.error);
    const auto separator = std::find_if(own.path.rbegin(), own.path.rend(),
                                        [this](os::NativeChar c) { return system_.isSeparator(c); });
    if (separator == own.path.rend()) {
        return fail(NativeLoadStatus::plugin_module_path_unavailable, kErrorBadPathname);
    }
    path_.assign(own.path.begin(), separator.base());  // the separator stays
    path_ += system_.engineLibraryFileName();
    return true;
}

bool NativeEngineLoader::attempt() {
    if (!buildLibraryPath()) return false;

    const os::PathProbe probe = system_.probe(path_);
    if (probe.kind == os::PathKind::missing) return fail(NativeLoadStatus::library_not_found, probe.error);
    if (probe.kind == os::PathKind::directory)
        return fail(NativeLoadStatus::library_not_found, kErrorDirectory);

    // The library's initialisers run here, before any check: every system runs a library's code
    // when it maps it. What protects the process is who may write to the install folder.
    const os::LoadResult load = system_.load(path_);
    if (load.module == nullptr) return fail(NativeLoadStatus::load_failed, load.error, load.message);
    module_ = load.module;

    const os::SymbolResult version = system_.findSymbol(module_, abi::kAbiVersionExport);
    if (version.address == nullptr) {
        return fail(NativeLoadStatus::missing_abi_version_export, version.error, version.message);
    }
    if (symbolFunction<abi::AbiVersionFunction>(version.address)() != abi::kAbiVersion) {
        return fail(NativeLoadStatus::abi_mismatch, 0);
    }

    const os::SymbolResult getApiSymbol = system_.findSymbol(module_, abi::kGetApiExport);
    if (getApiSymbol.address == nullptr) {
        return fail(NativeLoadStatus::missing_get_api_export, getApiSymbol.error, getApiSymbol.message);
    }
    auto *const getApi = symbolFunction<abi::GetApiFunction>(getApiSymbol.address);

    // Asks for one table in a zeroed buffer that carries the size the plugin expects.
    const auto ask = [getApi](abi::TableId id, std::span<std::byte> buffer) {
        std::fill(buffer.begin(), buffer.end(), std::byte{0});
        (void)abi::storeU32(buffer, abi::kSizeOffset, static_cast<std::uint32_t>(buffer.size()));
        return getApi(static_cast<std::uint32_t>(id), buffer.data());
    };
    const auto idIs = [](std::span<const std::byte> buffer, abi::TableId id) {
        return u32(buffer, table::kId) == static_cast<std::uint32_t>(id);
    };

    if (ask(abi::TableId::core, core_) != abi::kStatusOk) return fail(NativeLoadStatus::api_rejected, 0);
    if (u32(core_, abi::kSizeOffset) < table::kCoreSize || !idIs(core_, abi::TableId::core) ||
        !coreFunctionsPresent(core_)) {
        return fail(NativeLoadStatus::invalid_api_table, 0);
    }

    if (const NativeLoadStatus record = checkBuildRecord(); record != NativeLoadStatus::none) {
        return fail(record, 0);
    }

    constexpr abi::TableId kCallIds[] = {abi::TableId::callV1, abi::TableId::callV2, abi::TableId::callV3};
    for (int i = 0; i < 3; ++i) {
        CallTable &buffer = callTables_[i];
        const std::uint32_t answer = ask(kCallIds[i], buffer);
        if (answer == abi::kStatusNotOffered) {
            buffer = {};
            continue;
        }
        if (answer != abi::kStatusOk) return fail(NativeLoadStatus::api_rejected, 0);
        bool valid = u32(buffer, abi::kSizeOffset) == table::kCallSize && idIs(buffer, kCallIds[i]) &&
                     abi::allZero(buffer, table::kReservedSlots, table::kReservedSlotsSize) &&
                     abi::loadU64(buffer, table::kCallSupportedCommandMask).value_or(0) != 0 &&
                     abi::loadU64(buffer, table::kCallSubmit).value_or(0) != 0 &&
                     abi::allZero(buffer, table::kCallTrailingSlots, table::kCallTrailingSlotsSize);
        for (int n = 1; n <= table::kCoreFunctionCount; ++n)
            valid = valid && sameCoreFunction(buffer, core_, n);
        if (!valid) return fail(NativeLoadStatus::invalid_api_table, 0);
        callTablePresent_[i] = true;
    }

    // The microphone tables share only the create and destroy functions with table 1.
    const auto askMicrophone = [&](abi::TableId id, std::span<std::byte> buffer, std::size_t firstOwn,
                                   bool &present) {
        const std::uint32_t answer = ask(id, buffer);
        if (answer == abi::kStatusNotOffered) {
            std::fill(buffer.begin(), buffer.end(), std::byte{0});
            return NativeLoadStatus::none;
        }
        if (answer != abi::kStatusOk) return NativeLoadStatus::api_rejected;
        if (u32(buffer, abi::kSizeOffset) != buffer.size() || !idIs(buffer, id) ||
            !sameCoreFunction(buffer, core_, table::kCreateEngine) ||
            !sameCoreFunction(buffer, core_, table::kDestroyEngine) ||
            !functionsPresent(buffer, firstOwn, buffer.size())) {
            return NativeLoadStatus::invalid_api_table;
        }
        present = true;
        return NativeLoadStatus::none;
    };
    if (const NativeLoadStatus test = askMicrophone(abi::TableId::microphoneTest, microphoneTest_,
                                                    table::kMicrophoneTestStart, microphoneTestPresent_);
        test != NativeLoadStatus::none) {
        return fail(test, 0);
    }
    if (const NativeLoadStatus recording =
            askMicrophone(abi::TableId::microphoneRecording, microphoneRecording_,
                          table::kMicrophoneRecordingStart, microphoneRecordingPresent_);
        recording != NativeLoadStatus::none) {
        return fail(recording, 0);
    }

    status_ = NativeLoadStatus::none;
    errorCode_ = 0;
    return true;
}

NativeLoadStatus NativeEngineLoader::checkBuildRecord() {
    std::span<std::byte> record(buildRecord_);
    std::fill(record.begin(), record.end(), std::byte{0});
    (void)abi::storeU32(record, abi::kSizeOffset, build_record::kSize);
    auto *const getBuildRecord =
        function<abi::GetBuildRecordFunction>(core_, table::coreFunction(table::kGetBuildRecord));
    if (getBuildRecord(record.data()) != abi::kStatusOk) return NativeLoadStatus::invalid_build_info;

    const std::uint32_t linkFlags = u32(record, build_record::kLinkFlags);
    const std::uint64_t capabilities = abi::loadU64(record, build_record::kCapabilities).value_or(0);
    auto identification =
        terminatedText(record, build_record::kIdentification, build_record::kIdentificationSize);
    auto implementation =
        terminatedText(record, build_record::kImplementation, build_record::kImplementationSize);
    auto buildIdentifier =
        terminatedText(record, build_record::kBuildIdentifier, build_record::kBuildIdentifierSize);
    const bool linked = (linkFlags & build_record::kLinkEngineLinked) != 0;
    const bool notLinked = (linkFlags & build_record::kLinkNoEngine) != 0;
    if (u32(record, abi::kSizeOffset) < build_record::kSize ||
        u32(record, build_record::kRecordVersion) != build_record::kRecordVersionValue ||
        u32(record, build_record::kEngineAbiVersion) != build_record::kEngineAbiVersionValue ||
        !identification || identification->empty() || !implementation || implementation->empty() ||
        !buildIdentifier || buildIdentifier->empty() ||
        (capabilities & build_record::kCapabilityRequired) != build_record::kCapabilityRequired ||
        linked == notLinked) {
        return NativeLoadStatus::invalid_build_info;
    }

    // The revision and digest are the library's claims about itself: their form and the revision's
    // match with the plugin's are checked; comparing the digest with the file would prove nothing.
    auto revision = terminatedText(record, build_record::kWebRtcRevision, build_record::kWebRtcRevisionSize);
    auto digest = terminatedText(record, build_record::kArtifactSha256, build_record::kArtifactSha256Size);
    if (linked) {
        if (!revision || *revision != kPluginWebRtcRevision || !digest ||
            digest->size() != build_record::kArtifactSha256Length ||
            !std::all_of(digest->begin(), digest->end(), isHexDigit)) {
            return NativeLoadStatus::build_identity_mismatch;
        }
    } else if (!revision || !revision->empty() || !digest || !digest->empty()) {
        return NativeLoadStatus::build_identity_mismatch;
    }

    buildInfo_ = NativeBuildInfo{
        .linkFlags = linkFlags,
        .capabilities = capabilities,
        .identification = std::move(*identification),
        .implementation = std::move(*implementation),
        .webRtcRevision = std::move(*revision),
        .buildIdentifier = std::move(*buildIdentifier),
        .artifactSha256 = std::move(*digest),
    };
    return NativeLoadStatus::none;
}

std::optional<CoreApi> NativeEngineLoader::coreApi() const {
    if (!loaded()) return std::nullopt;
    return CoreApi{
        .getBuildRecord =
            function<abi::GetBuildRecordFunction>(core_, table::coreFunction(table::kGetBuildRecord)),
        .createEngine = function<abi::CreateEngineFunction>(core_, table::coreFunction(table::kCreateEngine)),
        .setEventCallback =
            function<abi::SetEventCallbackFunction>(core_, table::coreFunction(table::kSetEventCallback)),
        .readState = function<abi::ReadStateFunction>(core_, table::coreFunction(table::kReadState)),
        .function5 = function<abi::CoreFunction5>(core_, table::coreFunction(table::kCoreFunction5)),
        .destroyEngine =
            function<abi::DestroyEngineFunction>(core_, table::coreFunction(table::kDestroyEngine)),
    };
}

bool NativeEngineLoader::nativeEngineLinked() const {
    return loaded() && (buildInfo_.linkFlags & build_record::kLinkEngineLinked) != 0;
}

std::optional<CallApi> NativeEngineLoader::callApi(int index) const {
    if (!loaded() || !callTablePresent_[index]) return std::nullopt;
    const CallTable &buffer = callTables_[index];
    return CallApi{
        .supportedCommandMask = abi::loadU64(buffer, table::kCallSupportedCommandMask).value_or(0),
        .submit = function<abi::SubmitCallCommandFunction>(buffer, table::kCallSubmit),
    };
}

std::optional<MicrophoneTestApi> NativeEngineLoader::microphoneTestApi() const {
    if (!loaded() || !microphoneTestPresent_) return std::nullopt;
    return MicrophoneTestApi{
        .start = function<abi::MicrophoneTestStartFunction>(microphoneTest_, table::kMicrophoneTestStart),
        .snapshot =
            function<abi::MicrophoneTestSnapshotFunction>(microphoneTest_, table::kMicrophoneTestSnapshot),
        .stop = function<abi::MicrophoneTestStopFunction>(microphoneTest_, table::kMicrophoneTestStop),
    };
}

std::optional<MicrophoneRecordingApi> NativeEngineLoader::microphoneRecordingApi() const {
    if (!loaded() || !microphoneRecordingPresent_) return std::nullopt;
    const auto &t = microphoneRecording_;
    return MicrophoneRecordingApi{
        .start = function<abi::MicrophoneRecordingStartFunction>(t, table::kMicrophoneRecordingStart),
        .snapshot =
            function<abi::MicrophoneRecordingSnapshotFunction>(t, table::kMicrophoneRecordingSnapshot),
        .finish = function<abi::MicrophoneRecordingFinishFunction>(t, table::kMicrophoneRecordingFinish),
        .discard = function<abi::MicrophoneRecordingDiscardFunction>(t, table::kMicrophoneRecordingDiscard),
    };
}

std::uint32_t NativeEngineLoader::CreateEngine(abi::EngineHandle &engine) const {
    const auto core = coreApi();
    if (!core) return abi::kStatusNoEngine;
    std::array<std::byte, abi::creation_parameters::kSize> parameters{};
    (void)abi::storeU32(parameters, abi::kSizeOffset, abi::creation_parameters::kSize);
    engine = nullptr;
    const std::uint32_t status = core->createEngine(parameters.data(), &engine);
    if (status != abi::kStatusOk) engine = nullptr;
    return status;
}

std::uint32_t NativeEngineLoader::SetEventCallback(abi::EngineHandle engine, abi::EventCallback *callback,
                                                   void *context) const {
    const auto core = coreApi();
    if (!core) return abi::kStatusNoEngine;
    return core->setEventCallback(engine, callback, context);
}

std::uint32_t NativeEngineLoader::ReadState(abi::EngineHandle engine,
                                            std::span<std::byte, abi::state_record::kSize> record) const {
    std::fill(record.begin(), record.end(), std::byte{0});
    (void)abi::storeU32(record, abi::kSizeOffset, abi::state_record::kSize);
    const auto core = coreApi();
    if (!core) return abi::kStatusNoEngine;
    return core->readState(engine, record.data());
}

std::uint32_t NativeEngineLoader::DestroyEngine(abi::EngineHandle &engine, std::int32_t &engineStatus) const {
    if (engine == nullptr) return abi::kStatusOk;
    const auto core = coreApi();
    if (!core) {
        engineStatus = static_cast<std::int32_t>(abi::kStatusAlreadyDestroyed);
        return abi::kStatusAlreadyDestroyed;
    }
    (void)core->setEventCallback(engine, nullptr, nullptr);
    const std::uint32_t status = core->destroyEngine(engine);
    engineStatus = static_cast<std::int32_t>(status);
    if (status == abi::kStatusOk || status == abi::kStatusAlreadyDestroyed) {
        engine = nullptr;
        return abi::kStatusOk;
    }
    return status;
}

}  // namespace vexo_webrtc
