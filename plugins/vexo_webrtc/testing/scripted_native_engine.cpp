#include "plugins/vexo_webrtc/testing/scripted_native_engine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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
    e.log("create");
    e.setCreationParameters(static_cast<const unsigned char *>(parameters));
    *handle = e.engineHandle();
    return e.createStatus.load();
}

std::uint32_t setEventCallback(void *, void (*callback)(void *, const void *), void *context) {
    ScriptedNativeEngine &e = engine();
    e.log(callback == nullptr ? "removeCallback" : "setCallback");
    const std::uint32_t status = e.setCallbackStatus.load();
    if (status == 0 || callback == nullptr) e.setCallback(reinterpret_cast<void *>(callback), context);
    return status;
}

std::uint32_t readState(void *, void *record) {
    ScriptedNativeEngine &e = engine();
    e.log("readState");
    put32(record, 4, 1);
    return e.readStateStatus.load();
}

std::uint32_t function5(void *) {
    return 0;
}

std::uint32_t destroyEngine(void *) {
    ScriptedNativeEngine &e = engine();
    e.log("destroy");
    return e.destroyStatus.load();
}

std::int32_t abiVersion() {
    return 1;
}

std::uint32_t getApi(std::uint32_t id, void *table) {
    if (id != 1) return 3;
    put32(table, 0, 184);
    put32(table, 4, 1);
    putFunction(table, 8, &getBuildRecord);
    putFunction(table, 16, &createEngine);
    putFunction(table, 24, &setEventCallback);
    putFunction(table, 32, &readState);
    putFunction(table, 40, &function5);
    putFunction(table, 48, &destroyEngine);
    return 0;
}

}  // extern "C"

}  // namespace

ScriptedNativeEngine::ScriptedNativeEngine() : webRtcRevision(pluginWebRtcRevision()) {
    ScriptedNativeEngine *expected = nullptr;
    if (!currentEngine.compare_exchange_strong(expected, this)) {
        throw std::logic_error("only one ScriptedNativeEngine at a time");
    }
}

ScriptedNativeEngine::~ScriptedNativeEngine() {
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

void ScriptedNativeEngine::log(std::string call) {
    std::lock_guard guard(lock_);
    calls_.push_back(std::move(call));
}

void ScriptedNativeEngine::setCallback(void *callback, void *context) {
    std::lock_guard guard(lock_);
    callback_ = callback;
    callbackContext_ = context;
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
    return {os::PathKind::file, 0};
}

os::LoadResult ScriptedNativeEngine::load(const os::NativePath &) {
    ++loads_;
    return {&moduleToken, 0};
}

os::SymbolResult ScriptedNativeEngine::findSymbol(os::NativeModule, const char *name) {
    if (std::strcmp(name, "vexo_webrtc_native_abi_version_v1") == 0) {
        return {reinterpret_cast<void *>(&abiVersion), 0};
    }
    if (std::strcmp(name, "vexo_webrtc_native_get_api_v1") == 0)
        return {reinterpret_cast<void *>(&getApi), 0};
    return {nullptr, 0};
}

void ScriptedNativeEngine::release(os::NativeModule) {}

}  // namespace vexo_webrtc::testing
