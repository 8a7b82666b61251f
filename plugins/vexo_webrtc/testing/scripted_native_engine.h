#pragma once

// ScriptedNativeEngine: an engine library inside the test program, served to the loader as the
// NativeModuleSystem, so that a test decides what every engine call answers. It offers the core table
// and the tables the test lists in offeredTables, and a build record the test may change before the
// load; create, set-callback, read-state and destroy answer the statuses the test scripts, and every
// call is logged in order. It writes its tables and records with offsets of its own, not through the
// engine's interface header, so that the plugin's reading of them is tested too.
//
// The engine's functions are plain C functions, so one ScriptedNativeEngine at a time serves the
// process; engine calls may come from any thread.
//
//     ScriptedNativeEngine engine;
//     engine.destroyStatus = 7;
//     NativeEngineLoader loader(engine);
//     loader.Load();

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plugins/vexo_webrtc/os/native_module_system.h"

namespace vexo_webrtc::testing {

// What read-state writes into the plugin's record, field by field (mask bits say which of the
// optional fields hold a value; the others are written all the same). The first 32 operations fit
// the record; the count written is operationCount, or the number of operations when it is not set.
struct ScriptedStateRecord {
    struct Operation {
        std::uint32_t type = 0;
        std::uint32_t state = 0;
        std::uint64_t id = 0;
        std::int64_t startMicros = 0;
        std::int64_t deadlineMicros = 0;
        std::uint64_t targetGeneration = 0;
    };

    std::uint32_t version = 1;
    std::uint64_t validMask = 0;
    std::uint64_t sequence = 0;
    std::int64_t monotonicMicros = 0;
    std::uint32_t captureState = 0;
    std::uint32_t captureFidelity = 0;
    std::uint32_t captureUnavailableReason = 0;
    std::uint64_t captureSourceRef = 0;          // bit 0
    std::uint64_t captureSourceGeneration = 0;   // bit 1
    std::uint64_t capturedSampleFrames = 0;      // bit 2
    std::uint32_t sampleRateHz = 0;              // bit 3
    std::uint32_t channelCount = 0;              // bit 4
    std::int64_t captureLastProgressMicros = 0;  // bit 5
    std::uint32_t sharedLeaseCount = 0;          // bit 6
    std::uint32_t recordingState = 0;
    std::uint32_t playoutState = 0;
    std::uint32_t deviceFidelity = 0;
    std::uint32_t deviceUnavailableReason = 0;
    std::uint32_t routeState = 0;
    std::uint32_t routeFidelity = 0;
    std::uint32_t routeUnavailableReason = 0;
    std::uint64_t selectedDeviceRef = 0;  // bit 7
    std::uint64_t activeDeviceRef = 0;    // bit 8
    std::uint64_t routeGeneration = 0;    // bit 9
    std::uint32_t senderState = 0;
    std::uint32_t senderFidelity = 0;
    std::uint32_t senderUnavailableReason = 0;
    std::uint64_t senderRef = 0;                // bit 10
    std::uint64_t senderGeneration = 0;         // bit 11
    std::uint64_t trackRef = 0;                 // bit 12
    std::uint64_t trackGeneration = 0;          // bit 13
    std::uint64_t boundSourceRef = 0;           // bit 14
    std::uint64_t boundSourceGeneration = 0;    // bit 15
    std::uint64_t packetsSent = 0;              // bit 16
    std::uint64_t bytesSent = 0;                // bit 17
    std::uint32_t encodingActive = 0;           // bit 18
    std::int64_t senderLastProgressMicros = 0;  // bit 19
    std::optional<std::uint32_t> operationCount;
    std::vector<Operation> operations;
};

class ScriptedNativeEngine final : public os::NativeModuleSystem {
public:
    ScriptedNativeEngine();
    ~ScriptedNativeEngine() override;
    ScriptedNativeEngine(const ScriptedNativeEngine &) = delete;
    ScriptedNativeEngine &operator=(const ScriptedNativeEngine &) = delete;

    // The build record, read when the loader asks for it.
    std::uint32_t linkFlags = 1;  // linked
    std::uint64_t capabilities = 0x3;
    std::string implementation = "scripted-native";
    std::string webRtcRevision;  // the plugin's own by default
    std::string buildIdentifier = "scripted-build-1";
    std::string artifactSha256 = std::string(64, 'a');

    // Tables 2-6 the library offers (valid ones, with stub functions); the others answer "not offered".
    std::vector<std::uint32_t> offeredTables;
    // false: there is no library file beside the plugin.
    bool present = true;

    // Statuses the engine answers.
    std::atomic<std::uint32_t> createStatus{0};
    std::atomic<std::uint32_t> setCallbackStatus{0};
    std::atomic<std::uint32_t> readStateStatus{0};
    std::atomic<std::uint32_t> destroyStatus{0};

    // What read-state writes (whatever status it answers).
    void setState(ScriptedStateRecord state);
    ScriptedStateRecord state() const;
    // The size the plugin wrote into the last record it handed to read-state.
    std::uint32_t lastStateRecordSize() const;

    // The calls made so far, in order: "create", "setCallback", "removeCallback", "readState",
    // "destroy".
    std::vector<std::string> calls() const;
    // The creation-parameters record the last create was given.
    std::vector<unsigned char> lastCreationParameters() const;
    // The handle that create hands out.
    void *engineHandle() { return &handle_; }
    // Whether the engine holds a callback now.
    bool hasCallback() const;

    // Every later call of that name ("create", "destroy", ...) waits until release(call).
    void hold(const std::string &call);
    void release(const std::string &call);
    // Waits, at most 10 s of real time, until a call of that name is waiting; false when none came.
    bool waitUntilHeld(const std::string &call);

    os::ModulePathResult pluginModulePath() override;
    os::PathProbe probe(const os::NativePath &path) override;
    os::LoadResult load(const os::NativePath &path) override;
    os::SymbolResult findSymbol(os::NativeModule module, const char *name) override;
    void release(os::NativeModule module) override;
    os::NativePath engineLibraryFileName() const override { return "libvexo_webrtc_native.so"; }
    bool isSeparator(os::NativeChar c) const override { return c == '/'; }

    // Used by the engine's C functions: logs the call and waits while it is held.
    void enter(const std::string &call);
    void setCallback(void *callback, void *context);
    void setCreationParameters(const unsigned char *record);
    void noteStateRecordSize(std::uint32_t size);
    static ScriptedNativeEngine *current();

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> held_;
    std::vector<std::string> waiting_;
    std::vector<std::string> calls_;
    std::vector<unsigned char> creationParameters_;
    ScriptedStateRecord state_;
    std::uint32_t stateRecordSize_ = 0;
    void *callback_ = nullptr;
    void *callbackContext_ = nullptr;
    int handle_ = 0;
    int loads_ = 0;
};

}  // namespace vexo_webrtc::testing
