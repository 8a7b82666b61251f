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

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// What the microphone test functions write into the plugin's record, whatever status they answer.
// Texts are bytes written as given, at most the field's size (32 and 64): one that fills its field
// leaves no NUL in it.
struct ScriptedMicrophoneTestRecord {
    std::uint64_t generation = 0;
    std::uint32_t state = 0;
    std::uint32_t presentFlags = 0;
    double inputLevel = 0;
    double processedLevel = 0;
    std::uint32_t inputRateHz = 0;
    std::uint32_t processedRateHz = 0;
    std::uint32_t inputChannels = 0;
    std::uint32_t processedChannels = 0;
    std::string profile;
    std::string error;
};

// What the microphone recording functions write into the plugin's record (the profile field holds
// 96 bytes). finish reports wavSize, or the size of the scripted WAV bytes when it is not set.
struct ScriptedMicrophoneRecordingRecord {
    std::uint64_t generation = 0;
    std::uint32_t state = 0;
    std::uint32_t durationMillis = 0;
    std::uint32_t rateHz = 0;
    std::uint32_t channels = 0;
    std::optional<std::uint32_t> wavSize;
    std::uint32_t error = 0;
    std::uint32_t presentFlags = 0;
    double inputLevel = 0;
    double processedLevel = 0;
    std::uint32_t inputRateHz = 0;
    std::uint32_t inputChannels = 0;
    std::string profile;
};

// One call of a microphone function as the engine saw it on entry.
struct ScriptedMicrophoneCall {
    std::string name;
    std::uint64_t generation = 0;  // 0 for the starts, which take none
    std::uint32_t recordSize = 0;  // the record's size field
    bool recordZeroed = false;     // every other byte of the record (its length by the engine's layout) was 0
    bool buffer = false;           // finish: a buffer was given
    std::uint32_t bufferSize = 0;
};

// A call command as submit saw it: the record copied at the size of the table it came through, with
// the text pointers as the plugin wrote them, and the SDP texts read through them while submit ran.
struct SubmittedCallCommand {
    std::uint32_t table = 0;  // 2, 3 or 4
    std::vector<unsigned char> record;
    std::string firstText;
    std::string secondText;  // tables 3 and 4
};

// A transition record as the engine hands it to the event callback: 144 bytes with the size field
// as given (a smaller one makes a record the plugin must ignore) and the reserved bytes filled, so a
// reading of them shows.
struct ScriptedEventRecord {
    std::uint32_t size = 144;
    std::uint64_t sequence = 0;
    std::uint64_t timestampMicros = 0;
    std::uint32_t kind = 0;
    std::uint32_t state = 0;
    std::uint32_t unavailableReason = 0;
    std::uint64_t sourceGeneration = 0;
    std::uint64_t trackGeneration = 0;
    std::uint64_t senderGeneration = 0;
    std::uint64_t routeGeneration = 0;
    std::uint64_t operationId = 0;
    std::uint64_t callHandle = 0;
    std::uint64_t callGeneration = 0;
    std::uint64_t sourceId = 0;
    std::uint64_t levelMillionths = 0;
    std::uint64_t sampleTimeMicros = 0;
    std::uint64_t sampleSequence = 0;
    std::uint64_t sampleStartMicros = 0;

    std::vector<unsigned char> bytes() const;
};

// How the engine completes a command it accepted: the completion record as the callback gets it
// (empty: a null record pointer), and the SDP text the engine owns while the callback runs. A
// non-empty text's address is written into the record's description pointer (bytes 104-111); the
// description's length is the record's own, so a test can make the two disagree.
struct ScriptedCallCompletion {
    std::vector<unsigned char> record;
    std::string text;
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
    // Not empty: the system refuses to load the file, with this text (as dlerror gives it).
    std::string loadFailure;

    // Statuses the engine answers.
    std::atomic<std::uint32_t> createStatus{0};
    std::atomic<std::uint32_t> setCallbackStatus{0};     // a callback given
    std::atomic<std::uint32_t> removeCallbackStatus{0};  // a null callback: removed whatever it answers
    std::atomic<std::uint32_t> readStateStatus{0};
    std::atomic<std::uint32_t> destroyStatus{0};

    // The supported-command masks of tables 2, 3 and 4 (kinds 1-9 by default).
    std::array<std::uint64_t, 3> callCommandMasks{0x3FE, 0x3FE, 0x3FE};
    // What submit answers. An accepted command is held until the test completes it; destroy
    // completes every one still held as cancelled, so no callback comes after the instance is gone.
    std::atomic<std::uint32_t> submitStatus{0};
    std::vector<SubmittedCallCommand> submittedCallCommands() const;
    std::size_t heldCallCommands() const;
    // Calls the callback of the held command at index (0 = the oldest held) on the engine's own
    // completion thread, returns once the callback has returned, and forgets the command.
    void completeCallCommand(std::size_t index, ScriptedCallCompletion completion);
    void completeCallCommand(std::size_t index, std::vector<unsigned char> record) {
        completeCallCommand(index, ScriptedCallCompletion{std::move(record), {}});
    }
    // Set before the commands arrive: every accepted command is completed at once with what this
    // answers for it, on the completion thread (submit does not wait for it), and none is held.
    std::function<ScriptedCallCompletion(const SubmittedCallCommand &)> completeAtOnce;

    // What read-state writes (whatever status it answers).
    void setState(ScriptedStateRecord state);
    ScriptedStateRecord state() const;
    // The size the plugin wrote into the last record it handed to read-state.
    std::uint32_t lastStateRecordSize() const;

    // Microphone tables 5 and 6. Each function answers its scripted status (0 unless set; the size
    // query of finish, which has a null buffer, answers 2 unless set), writes its scripted record, and
    // finish with a buffer copies in as many of the WAV bytes as fit. The calls' names:
    // "microphoneStart", "microphoneSnapshot", "microphoneStop", "recordingStart",
    // "recordingSnapshot", "recordingFinishQuery" (null buffer), "recordingFinish", "recordingDiscard".
    void setMicrophoneStatus(const std::string &call, std::uint32_t status);
    void setMicrophoneTestRecord(ScriptedMicrophoneTestRecord record);
    void setMicrophoneRecordingRecord(ScriptedMicrophoneRecordingRecord record);
    void setWav(std::vector<unsigned char> wav);
    std::vector<ScriptedMicrophoneCall> microphoneCalls() const;

    // How many times the plugin has loaded the library file.
    int loads() const { return loads_; }
    // The calls made so far, in order: "create", "setCallback", "removeCallback", "readState",
    // "submit", "destroy", and the microphone functions' names.
    std::vector<std::string> calls() const;
    // The creation-parameters record the last create was given.
    std::vector<unsigned char> lastCreationParameters() const;
    // The handle that create hands out.
    void *engineHandle() { return &handle_; }
    // Whether the engine holds a callback now.
    bool hasCallback() const;
    // Calls the callback the engine holds with each record in turn, on a thread of the engine's own,
    // and returns once that thread is done; records find no callback once it is removed (a removal
    // waits for the calls in progress). Returns how many reached a callback.
    std::size_t fire(const std::vector<std::vector<unsigned char>> &records);
    // fire on one thread per list, all at once.
    void fireConcurrently(const std::vector<std::vector<std::vector<unsigned char>>> &perThread);
    // What an instance that outlived its removal might do: calls the last callback ever set, with
    // its context, on a thread of its own.
    void fireAfterRemoval(const std::vector<unsigned char> &record);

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
    // A microphone function: test false for the recording's record. buffer is null but for finish.
    std::uint32_t microphoneCall(const char *call, bool test, std::uint64_t generation, void *record,
                                 void *buffer, std::uint32_t bufferSize);
    std::uint32_t submitCallCommand(std::uint32_t table, const void *record, void *callback, void *context);
    void completeHeldCallCommandsAsCancelled();
    // Returns once every completion queued so far has run (destroy: none may come later).
    void flushCompletions();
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
    std::map<std::string, std::uint32_t> microphoneStatuses_;
    ScriptedMicrophoneTestRecord microphoneTestRecord_;
    ScriptedMicrophoneRecordingRecord microphoneRecordingRecord_;
    std::vector<unsigned char> wav_;
    std::vector<ScriptedMicrophoneCall> microphoneCalls_;
    bool deliverEvent(const void *record);

    void *callback_ = nullptr;
    void *callbackContext_ = nullptr;
    void *lastCallback_ = nullptr;
    void *lastCallbackContext_ = nullptr;
    int callbacksInProgress_ = 0;
    struct HeldCallCommand {
        std::uint32_t table;
        std::uint64_t pendingId;
        void *callback;
        void *context;
    };
    std::vector<SubmittedCallCommand> submitted_;
    std::vector<HeldCallCommand> heldCalls_;
    // The completion thread: callbacks run there in the order they were queued.
    void queueCompletion(HeldCallCommand command, ScriptedCallCompletion completion,
                         std::shared_ptr<std::promise<void>> done);
    std::mutex completionLock_;
    std::condition_variable completionQueued_;
    std::deque<std::function<void()>> completions_;
    bool stopping_ = false;
    std::thread completer_;
    int handle_ = 0;
    std::atomic<int> loads_{0};
};

}  // namespace vexo_webrtc::testing
