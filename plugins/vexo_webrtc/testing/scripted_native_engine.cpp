#include "plugins/vexo_webrtc/testing/scripted_native_engine.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "plugins/vexo_webrtc/native_engine_loader.h"

namespace vexo_webrtc::testing {
namespace {

std::atomic<ScriptedNativeEngine *> currentEngine{nullptr};

// The library's "module handle"; any non-null value would do.
int moduleToken = 0;

void put32(void *base, unsigned offset, std::uint32_t value) {
    auto *bytes = static_cast<unsigned char *>(base) + offset;
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put64(void *base, unsigned offset, std::uint64_t value) {
    auto *bytes = static_cast<unsigned char *>(base) + offset;
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void putDouble(void *base, unsigned offset, double value) {
    put64(base, offset, std::bit_cast<std::uint64_t>(value));
}

template <typename Function>
void putFunction(void *base, unsigned offset, Function *function) {
    put64(base, offset, reinterpret_cast<std::uintptr_t>(function));
}

void putText(void *base, unsigned offset, const std::string &text, std::size_t field) {
    std::memcpy(static_cast<unsigned char *>(base) + offset, text.data(), std::min(text.size(), field));
}

ScriptedNativeEngine &engine() {
    ScriptedNativeEngine *current = currentEngine.load();
    if (current == nullptr) throw std::logic_error("no ScriptedNativeEngine serves this call");
    return *current;
}

extern "C" {

std::uint32_t getBuildRecord(void *record) {
    ScriptedNativeEngine &e = engine();
    put32(record, 0, 272);
    put32(record, 4, 1);
    put32(record, 8, 1);
    put32(record, 12, e.linkFlags);
    put64(record, 16, e.capabilities);
    putText(record, 24, "scripted engine", 32);
    putText(record, 56, e.implementation, 32);
    putText(record, 88, e.webRtcRevision, 41);
    putText(record, 129, e.buildIdentifier, 64);
    putText(record, 193, e.artifactSha256, 65);
    return 0;
}

std::uint32_t createEngine(const void *parameters, void **handle) {
    ScriptedNativeEngine &e = engine();
    e.enter("create");
    e.setCreationParameters(static_cast<const unsigned char *>(parameters));
    *handle = e.engineHandle();
    return e.createStatus.load();
}

std::uint32_t setEventCallback(void *, void (*callback)(void *, const void *), void *context) {
    ScriptedNativeEngine &e = engine();
    if (callback == nullptr) {
        e.enter("removeCallback");
        e.setCallback(nullptr, nullptr);
        return e.removeCallbackStatus.load();
    }
    e.enter("setCallback");
    const std::uint32_t status = e.setCallbackStatus.load();
    if (status == 0) e.setCallback(reinterpret_cast<void *>(callback), context);
    return status;
}

std::uint32_t get32(const void *base, unsigned offset) {
    const auto *bytes = static_cast<const unsigned char *>(base) + offset;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

void putSigned(void *base, unsigned offset, std::int64_t value) {
    put64(base, offset, static_cast<std::uint64_t>(value));
}

std::uint32_t readState(void *, void *record) {
    ScriptedNativeEngine &e = engine();
    e.enter("readState");
    e.noteStateRecordSize(get32(record, 0));
    const ScriptedStateRecord s = e.state();
    put32(record, 4, s.version);
    put64(record, 8, s.validMask);
    put64(record, 16, s.sequence);
    putSigned(record, 24, s.monotonicMicros);
    put32(record, 32, s.captureState);
    put32(record, 36, s.captureFidelity);
    put32(record, 40, s.captureUnavailableReason);
    put64(record, 48, s.captureSourceRef);
    put64(record, 56, s.captureSourceGeneration);
    put64(record, 64, s.capturedSampleFrames);
    put32(record, 72, s.sampleRateHz);
    put32(record, 76, s.channelCount);
    putSigned(record, 80, s.captureLastProgressMicros);
    put32(record, 88, s.sharedLeaseCount);
    put32(record, 96, s.recordingState);
    put32(record, 100, s.playoutState);
    put32(record, 104, s.deviceFidelity);
    put32(record, 108, s.deviceUnavailableReason);
    put32(record, 120, s.routeState);
    put32(record, 124, s.routeFidelity);
    put32(record, 128, s.routeUnavailableReason);
    put64(record, 136, s.selectedDeviceRef);
    put64(record, 144, s.activeDeviceRef);
    put64(record, 152, s.routeGeneration);
    put32(record, 160, s.senderState);
    put32(record, 164, s.senderFidelity);
    put32(record, 168, s.senderUnavailableReason);
    put64(record, 176, s.senderRef);
    put64(record, 184, s.senderGeneration);
    put64(record, 192, s.trackRef);
    put64(record, 200, s.trackGeneration);
    put64(record, 208, s.boundSourceRef);
    put64(record, 216, s.boundSourceGeneration);
    put64(record, 224, s.packetsSent);
    put64(record, 232, s.bytesSent);
    putSigned(record, 240, s.senderLastProgressMicros);
    put32(record, 248, s.encodingActive);
    put32(record, 252, s.operationCount.value_or(static_cast<std::uint32_t>(s.operations.size())));
    // The record holds 32 operations of 80 bytes from byte 256 on, and ends at 2944.
    for (std::size_t i = 0; i < std::min<std::size_t>(s.operations.size(), 32); ++i) {
        const auto at = static_cast<unsigned>(256 + 80 * i);
        const ScriptedStateRecord::Operation &op = s.operations[i];
        put32(record, at + 4, op.type);
        put32(record, at + 8, op.state);
        put64(record, at + 16, op.id);
        putSigned(record, at + 24, op.startMicros);
        putSigned(record, at + 32, op.deadlineMicros);
        put64(record, at + 40, op.targetGeneration);
    }
    return e.readStateStatus.load();
}

std::uint32_t function5(void *) {
    return 0;
}

std::uint32_t destroyEngine(void *) {
    ScriptedNativeEngine &e = engine();
    e.enter("destroy");
    const std::uint32_t status = e.destroyStatus.load();
    if (status == 0) {
        e.flushCompletions();
        e.completeHeldCallCommandsAsCancelled();
    }
    return status;
}

std::int32_t abiVersion() {
    return 1;
}

std::uint32_t submitV1(void *, const void *record, void (*callback)(void *, const void *), void *context) {
    return engine().submitCallCommand(2, record, reinterpret_cast<void *>(callback), context);
}
std::uint32_t submitV2(void *, const void *record, void (*callback)(void *, const void *), void *context) {
    return engine().submitCallCommand(3, record, reinterpret_cast<void *>(callback), context);
}
std::uint32_t submitV3(void *, const void *record, void (*callback)(void *, const void *), void *context) {
    return engine().submitCallCommand(4, record, reinterpret_cast<void *>(callback), context);
}
std::uint32_t microphoneStart(void *, void *record) {
    return engine().microphoneCall("microphoneStart", true, 0, record, nullptr, 0);
}
std::uint32_t microphoneSnapshot(void *, std::uint64_t generation, void *record) {
    return engine().microphoneCall("microphoneSnapshot", true, generation, record, nullptr, 0);
}
std::uint32_t microphoneStop(void *, std::uint64_t generation, void *record) {
    return engine().microphoneCall("microphoneStop", true, generation, record, nullptr, 0);
}
std::uint32_t recordingStart(void *, void *record) {
    return engine().microphoneCall("recordingStart", false, 0, record, nullptr, 0);
}
std::uint32_t recordingSnapshot(void *, std::uint64_t generation, void *record) {
    return engine().microphoneCall("recordingSnapshot", false, generation, record, nullptr, 0);
}
std::uint32_t recordingFinish(void *, std::uint64_t generation, void *buffer, std::uint32_t size,
                              void *record) {
    return engine().microphoneCall(buffer == nullptr ? "recordingFinishQuery" : "recordingFinish", false,
                                   generation, record, buffer, size);
}
std::uint32_t recordingDiscard(void *, std::uint64_t generation, void *record) {
    return engine().microphoneCall("recordingDiscard", false, generation, record, nullptr, 0);
}

void putCommon(void *table, std::uint32_t size, std::uint32_t id) {
    put32(table, 0, size);
    put32(table, 4, id);
    putFunction(table, 8, &getBuildRecord);
    putFunction(table, 16, &createEngine);
    putFunction(table, 24, &setEventCallback);
    putFunction(table, 32, &readState);
    putFunction(table, 40, &function5);
    putFunction(table, 48, &destroyEngine);
}

std::uint32_t getApi(std::uint32_t id, void *table) {
    ScriptedNativeEngine &e = engine();
    if (id == 1) {
        putCommon(table, 184, 1);
        return 0;
    }
    if (std::find(e.offeredTables.begin(), e.offeredTables.end(), id) == e.offeredTables.end()) return 3;
    switch (id) {
        case 2:
        case 3:
        case 4:
            putCommon(table, 264, id);
            put64(table, 184, e.callCommandMasks[id - 2]);
            putFunction(table, 192, id == 2 ? &submitV1 : id == 3 ? &submitV2 : &submitV3);
            return 0;
        case 5:
            putCommon(table, 208, 5);
            putFunction(table, 184, &microphoneStart);
            putFunction(table, 192, &microphoneSnapshot);
            putFunction(table, 200, &microphoneStop);
            return 0;
        case 6:
            putCommon(table, 216, 6);
            putFunction(table, 184, &recordingStart);
            putFunction(table, 192, &recordingSnapshot);
            putFunction(table, 200, &recordingFinish);
            putFunction(table, 208, &recordingDiscard);
            return 0;
        default:
            return 3;
    }
}

}  // extern "C"

}  // namespace

ScriptedNativeEngine::ScriptedNativeEngine() : webRtcRevision(pluginWebRtcRevision()) {
    ScriptedNativeEngine *expected = nullptr;
    if (!currentEngine.compare_exchange_strong(expected, this)) {
        throw std::logic_error("only one ScriptedNativeEngine at a time");
    }
    completer_ = std::thread([this] {
        std::unique_lock guard(completionLock_);
        for (;;) {
            completionQueued_.wait(guard, [&] { return stopping_ || !completions_.empty(); });
            if (completions_.empty()) return;
            std::function<void()> next = std::move(completions_.front());
            completions_.pop_front();
            guard.unlock();
            next();
            guard.lock();
        }
    });
}

ScriptedNativeEngine::~ScriptedNativeEngine() {
    {
        std::lock_guard guard(completionLock_);
        stopping_ = true;
    }
    completionQueued_.notify_one();
    completer_.join();
    currentEngine.store(nullptr);
}

ScriptedNativeEngine *ScriptedNativeEngine::current() {
    return currentEngine.load();
}

std::vector<std::string> ScriptedNativeEngine::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

std::vector<unsigned char> ScriptedNativeEngine::lastCreationParameters() const {
    std::lock_guard guard(lock_);
    return creationParameters_;
}

bool ScriptedNativeEngine::hasCallback() const {
    std::lock_guard guard(lock_);
    return callback_ != nullptr;
}

void ScriptedNativeEngine::enter(const std::string &call) {
    std::unique_lock guard(lock_);
    calls_.push_back(call);
    const auto isHeld = [&] { return std::find(held_.begin(), held_.end(), call) != held_.end(); };
    if (!isHeld()) return;
    waiting_.push_back(call);
    changed_.notify_all();
    changed_.wait(guard, [&] { return !isHeld(); });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), call));
}

void ScriptedNativeEngine::hold(const std::string &call) {
    std::lock_guard guard(lock_);
    held_.push_back(call);
}

void ScriptedNativeEngine::release(const std::string &call) {
    {
        std::lock_guard guard(lock_);
        held_.erase(std::remove(held_.begin(), held_.end(), call), held_.end());
    }
    changed_.notify_all();
}

bool ScriptedNativeEngine::waitUntilHeld(const std::string &call) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] {
        return std::find(waiting_.begin(), waiting_.end(), call) != waiting_.end();
    });
}

void ScriptedNativeEngine::setCallback(void *callback, void *context) {
    std::unique_lock guard(lock_);
    callback_ = callback;
    callbackContext_ = context;
    if (callback != nullptr) {
        lastCallback_ = callback;
        lastCallbackContext_ = context;
        return;
    }
    // After a removal returns no call may come, so it waits for those in progress.
    changed_.wait(guard, [&] { return callbacksInProgress_ == 0; });
}

bool ScriptedNativeEngine::deliverEvent(const void *record) {
    void *callback = nullptr;
    void *context = nullptr;
    {
        std::lock_guard guard(lock_);
        if (callback_ == nullptr) return false;
        callback = callback_;
        context = callbackContext_;
        ++callbacksInProgress_;
    }
    reinterpret_cast<void (*)(void *, const void *)>(callback)(context, record);
    {
        std::lock_guard guard(lock_);
        --callbacksInProgress_;
    }
    changed_.notify_all();
    return true;
}

std::size_t ScriptedNativeEngine::fire(const std::vector<std::vector<unsigned char>> &records) {
    std::size_t delivered = 0;
    std::thread thread([&] {
        for (const auto &record : records) delivered += deliverEvent(record.data()) ? 1 : 0;
    });
    thread.join();
    return delivered;
}

void ScriptedNativeEngine::fireConcurrently(
    const std::vector<std::vector<std::vector<unsigned char>>> &perThread) {
    std::vector<std::thread> threads;
    for (const auto &records : perThread) {
        threads.emplace_back([this, &records] {
            for (const auto &record : records) (void)deliverEvent(record.data());
        });
    }
    for (std::thread &thread : threads) thread.join();
}

void ScriptedNativeEngine::fireAfterRemoval(const std::vector<unsigned char> &record) {
    void *callback = nullptr;
    void *context = nullptr;
    {
        std::lock_guard guard(lock_);
        callback = lastCallback_;
        context = lastCallbackContext_;
    }
    if (callback == nullptr) return;
    std::thread thread(
        [&] { reinterpret_cast<void (*)(void *, const void *)>(callback)(context, record.data()); });
    thread.join();
}

std::vector<unsigned char> ScriptedEventRecord::bytes() const {
    std::vector<unsigned char> record(144, 0);
    // The reserved fields hold garbage, which the plugin must not read.
    for (unsigned offset : {4u, 36u}) put32(record.data(), offset, 0xEEEEEEEE);
    put64(record.data(), 136, 0xEEEEEEEEEEEEEEEE);
    put32(record.data(), 0, size);
    put64(record.data(), 8, sequence);
    put64(record.data(), 16, timestampMicros);
    put32(record.data(), 24, kind);
    put32(record.data(), 28, state);
    put32(record.data(), 32, unavailableReason);
    put64(record.data(), 40, sourceGeneration);
    put64(record.data(), 48, trackGeneration);
    put64(record.data(), 56, senderGeneration);
    put64(record.data(), 64, routeGeneration);
    put64(record.data(), 72, operationId);
    put64(record.data(), 80, callHandle);
    put64(record.data(), 88, callGeneration);
    put64(record.data(), 96, sourceId);
    put64(record.data(), 104, levelMillionths);
    put64(record.data(), 112, sampleTimeMicros);
    put64(record.data(), 120, sampleSequence);
    put64(record.data(), 128, sampleStartMicros);
    return record;
}

void ScriptedNativeEngine::setState(ScriptedStateRecord state) {
    std::lock_guard guard(lock_);
    state_ = std::move(state);
}

ScriptedStateRecord ScriptedNativeEngine::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

std::uint32_t ScriptedNativeEngine::lastStateRecordSize() const {
    std::lock_guard guard(lock_);
    return stateRecordSize_;
}

void ScriptedNativeEngine::noteStateRecordSize(std::uint32_t size) {
    std::lock_guard guard(lock_);
    stateRecordSize_ = size;
}

void ScriptedNativeEngine::setMicrophoneStatus(const std::string &call, std::uint32_t status) {
    std::lock_guard guard(lock_);
    microphoneStatuses_[call] = status;
}

void ScriptedNativeEngine::setMicrophoneTestRecord(ScriptedMicrophoneTestRecord record) {
    std::lock_guard guard(lock_);
    microphoneTestRecord_ = std::move(record);
}

void ScriptedNativeEngine::setMicrophoneRecordingRecord(ScriptedMicrophoneRecordingRecord record) {
    std::lock_guard guard(lock_);
    microphoneRecordingRecord_ = std::move(record);
}

void ScriptedNativeEngine::setWav(std::vector<unsigned char> wav) {
    std::lock_guard guard(lock_);
    wav_ = std::move(wav);
}

std::vector<ScriptedMicrophoneCall> ScriptedNativeEngine::microphoneCalls() const {
    std::lock_guard guard(lock_);
    return microphoneCalls_;
}

std::uint32_t ScriptedNativeEngine::microphoneCall(const char *call, bool test, std::uint64_t generation,
                                                   void *record, void *buffer, std::uint32_t bufferSize) {
    enter(call);
    std::lock_guard guard(lock_);
    // The engine's own layout: the test record holds 152 bytes, the recording record 192.
    const unsigned length = test ? 152 : 192;
    const auto *bytes = static_cast<const unsigned char *>(record);
    microphoneCalls_.push_back({
        .name = call,
        .generation = generation,
        .recordSize = get32(record, 0),
        .recordZeroed = std::all_of(bytes + 4, bytes + length, [](unsigned char b) { return b == 0; }),
        .buffer = buffer != nullptr,
        .bufferSize = bufferSize,
    });
    if (test) {
        const ScriptedMicrophoneTestRecord &r = microphoneTestRecord_;
        put64(record, 8, r.generation);
        put32(record, 16, r.state);
        put32(record, 20, r.presentFlags);
        putDouble(record, 24, r.inputLevel);
        putDouble(record, 32, r.processedLevel);
        put32(record, 40, r.inputRateHz);
        put32(record, 44, r.processedRateHz);
        put32(record, 48, r.inputChannels);
        put32(record, 52, r.processedChannels);
        putText(record, 56, r.profile, 32);
        putText(record, 88, r.error, 64);
    } else {
        const ScriptedMicrophoneRecordingRecord &r = microphoneRecordingRecord_;
        put64(record, 8, r.generation);
        put32(record, 16, r.state);
        put32(record, 20, r.durationMillis);
        put32(record, 24, r.rateHz);
        put32(record, 28, r.channels);
        put32(record, 36, r.error);
        put32(record, 60, r.presentFlags);
        putDouble(record, 64, r.inputLevel);
        putDouble(record, 72, r.processedLevel);
        put32(record, 80, r.inputRateHz);
        put32(record, 88, r.inputChannels);
        putText(record, 96, r.profile, 96);
        if (std::strncmp(call, "recordingFinish", 15) == 0) {
            put32(record, 32, r.wavSize.value_or(static_cast<std::uint32_t>(wav_.size())));
        }
    }
    if (buffer != nullptr && !wav_.empty()) {
        std::memcpy(buffer, wav_.data(), std::min<std::size_t>(wav_.size(), bufferSize));
    }
    const auto scripted = microphoneStatuses_.find(call);
    if (scripted != microphoneStatuses_.end()) return scripted->second;
    return std::strcmp(call, "recordingFinishQuery") == 0 ? 2 : 0;
}

void ScriptedNativeEngine::setCreationParameters(const unsigned char *record) {
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(record[i]) << (8 * i);
    std::lock_guard guard(lock_);
    creationParameters_.assign(record, record + size);
}

os::ModulePathResult ScriptedNativeEngine::pluginModulePath() {
    return {true, "/scripted/libvexo_webrtc_plugin.so", 0};
}

os::PathProbe ScriptedNativeEngine::probe(const os::NativePath &) {
    if (!present) return {os::PathKind::missing, 2};  // the system's "file not found"
    return {os::PathKind::file, 0};
}

os::LoadResult ScriptedNativeEngine::load(const os::NativePath &) {
    ++loads_;
    if (!loadFailure.empty()) return {nullptr, 0, loadFailure};
    return {&moduleToken, 0, {}};
}

os::SymbolResult ScriptedNativeEngine::findSymbol(os::NativeModule, const char *name) {
    if (std::strcmp(name, "vexo_webrtc_native_abi_version_v1") == 0) {
        return {reinterpret_cast<void *>(&abiVersion), 0, {}};
    }
    if (std::strcmp(name, "vexo_webrtc_native_get_api_v1") == 0)
        return {reinterpret_cast<void *>(&getApi), 0, {}};
    return {nullptr, 0, "undefined symbol"};
}

void ScriptedNativeEngine::release(os::NativeModule) {}

namespace {

// Record sizes of tables 2, 3 and 4: the command, and the completion the callback expects.
std::uint32_t commandSize(std::uint32_t table) {
    return table == 2 ? 184 : table == 3 ? 328 : 400;
}
std::uint32_t completionSize(std::uint32_t table) {
    return table == 2 ? 224 : table == 3 ? 312 : 392;
}

std::uint64_t get64(const unsigned char *bytes, unsigned offset) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
    return value;
}

// The text a description (at offset at) points to, read by its length.
std::string descriptionText(const unsigned char *record, unsigned at) {
    const std::uint32_t length = get32(record, at + 12);
    const auto *text = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(get64(record, at + 16)));
    return length == 0 || text == nullptr ? std::string() : std::string(text, length);
}

}  // namespace

std::uint32_t ScriptedNativeEngine::submitCallCommand(std::uint32_t table, const void *record, void *callback,
                                                      void *context) {
    enter("submit");
    const auto *bytes = static_cast<const unsigned char *>(record);
    SubmittedCallCommand command{table, std::vector<unsigned char>(bytes, bytes + commandSize(table)),
                                 descriptionText(bytes, 48),
                                 table == 2 ? std::string() : descriptionText(bytes, 184)};
    const std::uint32_t status = submitStatus.load();
    const HeldCallCommand accepted{table, get64(bytes, 8), callback, context};
    if (status == 0 && completeAtOnce) {
        ScriptedCallCompletion completion = completeAtOnce(command);
        {
            std::lock_guard guard(lock_);
            submitted_.push_back(std::move(command));
        }
        queueCompletion(accepted, std::move(completion), nullptr);
        return status;
    }
    std::lock_guard guard(lock_);
    submitted_.push_back(std::move(command));
    if (status == 0) heldCalls_.push_back(accepted);
    return status;
}

std::vector<SubmittedCallCommand> ScriptedNativeEngine::submittedCallCommands() const {
    std::lock_guard guard(lock_);
    return submitted_;
}

std::size_t ScriptedNativeEngine::heldCallCommands() const {
    std::lock_guard guard(lock_);
    return heldCalls_.size();
}

void ScriptedNativeEngine::queueCompletion(HeldCallCommand command, ScriptedCallCompletion completion,
                                           std::shared_ptr<std::promise<void>> done) {
    {
        std::lock_guard guard(completionLock_);
        completions_.push_back(
            [command, completion = std::move(completion), done = std::move(done)]() mutable {
                if (!completion.text.empty() && completion.record.size() >= 112) {
                    put64(completion.record.data(), 104,
                          reinterpret_cast<std::uintptr_t>(completion.text.data()));
                }
                const void *record = completion.record.empty() ? nullptr : completion.record.data();
                reinterpret_cast<void (*)(void *, const void *)>(command.callback)(command.context, record);
                if (done) done->set_value();
            });
    }
    completionQueued_.notify_one();
}

void ScriptedNativeEngine::flushCompletions() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> flushed = done->get_future();
    {
        std::lock_guard guard(completionLock_);
        completions_.push_back([done] { done->set_value(); });
    }
    completionQueued_.notify_one();
    flushed.wait();
}

void ScriptedNativeEngine::completeCallCommand(std::size_t index, ScriptedCallCompletion completion) {
    HeldCallCommand held{};
    {
        std::lock_guard guard(lock_);
        if (index >= heldCalls_.size()) throw std::logic_error("no such held call command");
        held = heldCalls_[index];
        heldCalls_.erase(heldCalls_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    queueCompletion(held, std::move(completion), std::move(done));
    returned.wait();
}

void ScriptedNativeEngine::completeHeldCallCommandsAsCancelled() {
    std::vector<HeldCallCommand> held;
    {
        std::lock_guard guard(lock_);
        held.swap(heldCalls_);
    }
    for (const HeldCallCommand &command : held) {
        std::vector<unsigned char> record(completionSize(command.table), 0);
        put32(record.data(), 0, completionSize(command.table));
        put32(record.data(), 4, 3);  // cancelled
        put64(record.data(), 8, command.pendingId);
        put32(record.data(), 56, 1);   // the call's objects went with the instance
        put32(record.data(), 88, 72);  // an empty description
        put32(record.data(), 96, 32);
        reinterpret_cast<void (*)(void *, const void *)>(command.callback)(command.context, record.data());
    }
}

}  // namespace vexo_webrtc::testing
