#pragma once

// Calls of the shipped engine library, driven through its exports with the records the audio plugin
// sends, and the SIP side's part of a hold done here: the engine keeps its own direction at
// sendrecv, so a hold re-offer goes out as sendonly and our answers go out as the engine wrote them
// (as if not held). Every command waits for its completion (bounded) and must succeed with evidence
// that passes the caller's checks; otherwise the step throws std::runtime_error naming it.
//
//     LibraryEngine alice(library);                         // an engine of its own
//     LibraryCall call(alice);
//     const std::string offer = call.createOffer();
//     call.applyRemoteDescription(farEnd.answer(offer));
//     farEnd.applyAnswer... / call.hold(...)

#include <dlfcn.h>

#include <QString>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "native/vexo_webrtc_native/tests/engine_contract.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace interop {

using namespace std::chrono_literals;

// The audio direction of the text's audio section ("sendrecv" when it names none).
inline std::string audioDirection(const std::string &sdp) {
    const std::size_t audio = sdp.find("m=audio ");
    if (audio == std::string::npos) return "sendrecv";
    const std::size_t end = sdp.find("\nm=", audio);
    for (const char *d : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
        const std::size_t at = sdp.find(std::string("a=") + d, audio);
        if (at != std::string::npos && at < end) return d;
    }
    return "sendrecv";
}

// The text with its audio section's direction replaced (or added), as the SIP side rewrites it.
inline std::string withAudioDirection(std::string sdp, const std::string &direction) {
    const std::size_t audio = sdp.find("m=audio ");
    if (audio == std::string::npos) return sdp;
    const std::size_t end = std::min(sdp.find("\nm=", audio), sdp.size());
    for (const char *d : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
        const std::size_t at = sdp.find(std::string("a=") + d + "\r\n", audio);
        if (at != std::string::npos && at < end) return sdp.replace(at, 2 + std::strlen(d), "a=" + direction);
    }
    return sdp.insert(sdp.find("\r\n", audio) + 2, "a=" + direction + "\r\n");
}

// The value of the first "a=<name>:" line ("" when there is none).
inline std::string attribute(const std::string &sdp, const std::string &name) {
    const std::size_t at = sdp.find("a=" + name + ":");
    if (at == std::string::npos) return "";
    const std::size_t from = at + name.size() + 3;
    return sdp.substr(from, sdp.find_first_of("\r\n", from) - from);
}

// Polls `condition` every 20 ms until it holds or `timeout` passes; whether it held.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// One engine of the library, created with the environment of this moment (the engine reads its
// settings once, at create).
class LibraryEngine {
public:
    explicit LibraryEngine(const char *library) {
        // The library pins itself once loaded; each dlopen only counts a reference.
        module_ = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr)
            throw std::runtime_error(std::string("Cannot open the engine library: ") + dlerror());
        auto *getApi = reinterpret_cast<contract::GetApi *>(dlsym(module_, "vexo_webrtc_native_get_api_v1"));
        if (getApi == nullptr) throw std::runtime_error("The engine library exports no API.");
        api_ = contract::api(getApi);
        engine_ = contract::createEngine(api_);
        if (engine_ == nullptr) throw std::runtime_error("The engine library created no engine.");
    }
    ~LibraryEngine() {
        if (engine_ != nullptr) api_.destroy(engine_);
        if (module_ != nullptr) dlclose(module_);
    }
    LibraryEngine(const LibraryEngine &) = delete;
    LibraryEngine &operator=(const LibraryEngine &) = delete;

    // Submits the command and waits (at most 20 s) for its completion, which must be a success whose
    // evidence passes the caller's checks.
    contract::Completion run(contract::CommandSpec spec, const contract::Expectation &expected,
                             const char *step) {
        spec.pendingId = expected.pendingId;
        spec.deadline = contract::engineNow(api_, engine_) + 15'000'000;
        auto record = contract::command(spec);
        const std::uint32_t status = api_.submit(engine_, record->data(), contract::Completions::callback,
                                                 completions_.context(spec.pendingId));
        if (status != 0)
            throw std::runtime_error(std::string(step) + " refused: status " + std::to_string(status));
        if (!completions_.waitForContext(spec.pendingId, 20s)) {
            throw std::runtime_error(std::string(step) + " never completed");
        }
        contract::Completion completion = *completions_.find(spec.pendingId);
        const std::uint32_t result = contract::rd32(completion.record.data(), 4);
        if (result != 0)
            throw std::runtime_error(std::string(step) + " failed: result " + std::to_string(result));
        if (const std::string fault = contract::completionFault(completion, expected); !fault.empty()) {
            throw std::runtime_error(std::string(step) + " completed with wrong evidence: " + fault);
        }
        return completion;
    }
    std::uint64_t nextPendingId() { return ++pendingIds_; }

    // The engine's own account of its sender, for failure messages: "packets sent 750, bytes 96000".
    std::string senderSummary() {
        contract::Bytes state(2944, 0);
        contract::wr32(state.data(), 0, 2944);
        if (api_.readState(engine_, state.data()) != 0) return "no state";
        const std::uint64_t valid = contract::rd64(state.data(), 8);
        const auto field = [&](std::uint64_t bit, std::size_t offset) {
            return (valid & bit) != 0 ? std::to_string(contract::rd64(state.data(), offset))
                                      : std::string("none");
        };
        return "packets sent " + field(1ull << 16, 224) + ", bytes " + field(1ull << 17, 232);
    }

private:
    void *module_ = nullptr;
    contract::Api api_;
    void *engine_ = nullptr;
    contract::Completions completions_;
    std::uint64_t pendingIds_ = 0;
};

// One call on an engine, the way the application's media engine drives it.
class LibraryCall {
public:
    explicit LibraryCall(LibraryEngine &engine) : engine_(engine) {}

    std::string createOffer() { return create(1, {}); }
    std::string createAnswer(const std::string &offer) { return create(2, offer); }
    void applyRemoteDescription(const std::string &answer) {
        contract::CommandSpec s = spec(5);
        s.first = {3, answer};
        run(s, "applyRemoteDescription");
    }
    // The re-offer that holds or resumes, as the SIP side sends it: sendonly for a hold.
    std::string createReoffer(bool held) {
        contract::CommandSpec s = spec(3);
        s.hold = held ? 1 : 0;
        const std::string native = run(s, "createReoffer").sdp;
        if (audioDirection(native) != "sendrecv") {
            throw std::runtime_error("createReoffer answered " + audioDirection(native) + ", not sendrecv");
        }
        sentOffer_ = held ? withAudioDirection(native, "sendonly") : native;
        pendingHeld_ = held;
        return sentOffer_;
    }
    // The far end's answer to the re-offer last sent.
    void applyReofferAnswer(const std::string &answer) {
        contract::CommandSpec s = spec(6);
        s.first = {3, answer};
        s.second = {1, sentOffer_};
        s.hold = pendingHeld_ ? 1 : 0;
        run(s, "applyReofferAnswer");
    }
    // The answer to a re-offer of the far end, as the engine wrote it (not held here).
    std::string answerRemoteOffer(const std::string &offer) {
        contract::CommandSpec s = spec(4);
        s.first = {1, offer};
        return run(s, "answerRemoteOffer").sdp;
    }
    void setMuted(bool muted) {
        contract::CommandSpec s = spec(8);
        s.mute = muted ? 1 : 0;
        run(s, "setMuted");
    }
    void close() {
        if (handle_ != 0) run(spec(9), "close");
        handle_ = 0;
    }

    std::uint64_t handle() const { return handle_; }
    // The completion record of the last command.
    const contract::Bytes &lastRecord() const { return last_.record; }
    // What the last completion said of the sender, for failure messages.
    std::string senderEvidence() const {
        if (last_.record.size() < 72) return "no completion";
        const auto tri = [&](std::size_t offset) {
            const std::uint32_t v = contract::rd32(last_.record.data(), offset);
            return v == 2 ? "yes" : v == 1 ? "no" : "none";
        };
        return std::string("track enabled ") + tri(64) + ", sender encoding active " + tri(68);
    }

private:
    std::string create(std::uint32_t kind, const std::string &offer) {
        contract::CommandSpec s = spec(kind);
        if (kind == 2) s.first = {1, offer};
        const contract::Completion c = run(s, kind == 1 ? "createOffer" : "createAnswer");
        handle_ = contract::rd64(c.record.data(), 24);
        generation_ = static_cast<std::int64_t>(contract::rd64(c.record.data(), 32));
        return c.sdp;
    }
    contract::CommandSpec spec(std::uint32_t kind) const {
        contract::CommandSpec s;
        s.kind = kind;
        s.handle = kind <= 2 ? 0 : handle_;
        s.generation = kind <= 2 ? 0 : generation_;
        return s;
    }
    const contract::Completion &run(const contract::CommandSpec &s, const char *step) {
        contract::Expectation expected;
        expected.kind = s.kind;
        expected.pendingId = engine_.nextPendingId();
        expected.handle = s.handle;
        expected.generation = s.generation;
        last_ = engine_.run(s, expected, step);
        return last_;
    }

    LibraryEngine &engine_;
    std::uint64_t handle_ = 0;
    std::int64_t generation_ = 0;
    std::string sentOffer_;
    bool pendingHeld_ = false;
    contract::Completion last_;
};

}  // namespace interop
