#pragma once

// The engine's contract as its caller sees it, written with the interface's literal byte offsets
// and not through the interface header, so a wrong constant there cannot hide a wrong record.
// Shared by the test that links the layer and the one that opens the built library.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native/vexo_webrtc_native/receipt_rules.h"

namespace contract {

using Byte = unsigned char;
using Bytes = std::vector<Byte>;

inline std::uint32_t rd32(const Byte *p, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
inline std::uint64_t rd64(const Byte *p, std::size_t offset) {
    std::uint64_t v;
    std::memcpy(&v, p + offset, 8);
    return v;
}
inline void wr32(Byte *p, std::size_t offset, std::uint32_t v) {
    std::memcpy(p + offset, &v, 4);
}
inline void wr64(Byte *p, std::size_t offset, std::uint64_t v) {
    std::memcpy(p + offset, &v, 8);
}
template <typename F>
F *fn(const Byte *table, std::size_t offset) {
    return reinterpret_cast<F *>(static_cast<std::uintptr_t>(rd64(table, offset)));
}

using GetApi = std::uint32_t(std::uint32_t, void *);
using Callback = void(void *, const void *);
using BuildRecordFn = std::uint32_t(void *);
using CreateFn = std::uint32_t(const void *, void **);
using SetCallbackFn = std::uint32_t(void *, Callback *, void *);
using ReadStateFn = std::uint32_t(void *, void *);
using DestroyFn = std::uint32_t(void *);
using SubmitFn = std::uint32_t(void *, const void *, Callback *, void *);
using MicStartFn = std::uint32_t(void *, void *);
using MicFn = std::uint32_t(void *, std::uint64_t, void *);
using FinishFn = std::uint32_t(void *, std::uint64_t, void *, std::uint32_t, void *);

inline std::uint32_t table(GetApi *getApi, std::uint32_t id, std::uint32_t asked, Bytes &out) {
    out.assign(std::max<std::uint32_t>(asked, 4), 0);
    wr32(out.data(), 0, asked);
    return getApi(id, out.data());
}

struct Api {
    BuildRecordFn *buildRecord = nullptr;
    CreateFn *create = nullptr;
    SetCallbackFn *setCallback = nullptr;
    ReadStateFn *readState = nullptr;
    DestroyFn *destroy = nullptr;
    SubmitFn *submit = nullptr;
    MicStartFn *testStart = nullptr;
    MicFn *testSnapshot = nullptr;
    MicFn *testStop = nullptr;
    MicStartFn *recordingStart = nullptr;
    MicFn *recordingSnapshot = nullptr;
    FinishFn *recordingFinish = nullptr;
    MicFn *recordingDiscard = nullptr;
};

inline Api api(GetApi *getApi) {
    Api a;
    Bytes core, calls, test, recording;
    EXPECT_EQ(table(getApi, 1, 184, core), 0u);
    EXPECT_EQ(table(getApi, 4, 264, calls), 0u);
    EXPECT_EQ(table(getApi, 5, 208, test), 0u);
    EXPECT_EQ(table(getApi, 6, 216, recording), 0u);
    a.buildRecord = fn<BuildRecordFn>(core.data(), 8);
    a.create = fn<CreateFn>(core.data(), 16);
    a.setCallback = fn<SetCallbackFn>(core.data(), 24);
    a.readState = fn<ReadStateFn>(core.data(), 32);
    a.destroy = fn<DestroyFn>(core.data(), 48);
    a.submit = fn<SubmitFn>(calls.data(), 192);
    a.testStart = fn<MicStartFn>(test.data(), 184);
    a.testSnapshot = fn<MicFn>(test.data(), 192);
    a.testStop = fn<MicFn>(test.data(), 200);
    a.recordingStart = fn<MicStartFn>(recording.data(), 184);
    a.recordingSnapshot = fn<MicFn>(recording.data(), 192);
    a.recordingFinish = fn<FinishFn>(recording.data(), 200);
    a.recordingDiscard = fn<MicFn>(recording.data(), 208);
    return a;
}

inline void *createEngine(const Api &a) {
    Bytes parameters(72, 0);
    wr32(parameters.data(), 0, 72);
    void *engine = nullptr;
    EXPECT_EQ(a.create(parameters.data(), &engine), 0u);
    return engine;
}

inline std::int64_t engineNow(const Api &a, void *engine) {
    Bytes state(2944, 0);
    wr32(state.data(), 0, 2944);
    EXPECT_EQ(a.readState(engine, state.data()), 0u);
    return static_cast<std::int64_t>(rd64(state.data(), 24));
}

struct Description {
    std::uint32_t type = 0;
    std::string sdp;
};

// A call command of 400 bytes; the texts it points to live in the struct.
struct Command {
    Bytes bytes = Bytes(400, 0);
    std::string first, second;
    const void *data() const { return bytes.data(); }
};

inline void describe(Byte *at, const Description &d, const std::string &text) {
    wr32(at, 0, 72);
    wr32(at, 4, d.type);
    wr32(at, 8, 32);
    wr32(at, 12, static_cast<std::uint32_t>(text.size()));
    wr64(at, 16,
         text.empty() ? 0 : static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())));
}

inline const char *kOffer =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendrecv\r\n";

struct CommandSpec {
    std::uint32_t kind = 1;
    std::uint64_t pendingId = 1;
    std::int64_t deadline = 0;
    std::uint64_t handle = 0;
    std::int64_t generation = 0;
    std::uint32_t mute = 0, hold = 0, shared = 0;
    Description first, second;
};

// The descriptions a kind carries, as the plugin would send them.
inline CommandSpec spec(std::uint32_t kind, std::uint64_t pendingId, std::int64_t deadline,
                        std::uint64_t handle = 0, std::int64_t generation = 0) {
    CommandSpec s;
    s.kind = kind;
    s.pendingId = pendingId;
    s.deadline = deadline;
    s.handle = handle;
    s.generation = generation;
    if (kind == 2 || kind == 4) s.first = {1, kOffer};
    if (kind == 5) s.first = {3, kOffer};
    if (kind == 6) {
        s.first = {3, kOffer};
        s.second = {1, kOffer};
    }
    return s;
}

inline std::unique_ptr<Command> command(const CommandSpec &s) {
    auto c = std::make_unique<Command>();
    c->first = s.first.sdp;
    c->second = s.second.sdp;
    Byte *p = c->bytes.data();
    wr32(p, 0, 400);
    wr32(p, 4, s.kind);
    wr64(p, 8, s.pendingId);
    wr64(p, 16, static_cast<std::uint64_t>(s.deadline));
    wr64(p, 24, s.handle);
    wr64(p, 32, static_cast<std::uint64_t>(s.generation));
    wr32(p, 40, s.mute);
    describe(p + 48, s.first, c->first);
    describe(p + 184, s.second, c->second);
    wr32(p, 256, s.hold);
    wr32(p, 328, s.shared);
    return c;
}

// Commands the engine must refuse with a status and never call back for, each a change of a
// valid applyRemoteDescription of the call (handle, generation): one table for every core.
struct RefusedInput {
    const char *name;
    std::function<void(CommandSpec &, Command &)> change;
    std::uint32_t status;
};

inline std::vector<RefusedInput> refusedInputs(std::uint64_t handle, std::int64_t generation) {
    return {
        {"record size 399", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 0, 399); }, 8},
        {"record size 184", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 0, 184); }, 8},
        {"reserved byte 130", [](CommandSpec &, Command &c) { c.bytes[130] = 1; }, 8},
        {"reserved byte 399", [](CommandSpec &, Command &c) { c.bytes[399] = 1; }, 8},
        {"description size 64", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 48, 64); }, 8},
        {"text reference size 16", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 56, 16); }, 8},
        {"SDP of 262,145 bytes",
         [](CommandSpec &, Command &c) {
             c.first = std::string(262145, 'a');
             describe(c.bytes.data() + 48, {3, ""}, c.first);
         },
         8},
        {"null text with a length", [](CommandSpec &, Command &c) { wr64(c.bytes.data(), 64, 0); }, 8},
        {"an offer where an answer is due", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 52, 1); },
         8},
        {"unknown kind 10", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 4, 10); }, 8},
        {"unknown kind 0", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 4, 0); }, 8},
        {"mute target 2", [](CommandSpec &, Command &c) { wr32(c.bytes.data(), 40, 2); }, 8},
        {"stale generation",
         [generation](CommandSpec &, Command &c) {
             wr64(c.bytes.data(), 32, static_cast<std::uint64_t>(generation + 1));
         },
         6},
        {"generation 0", [](CommandSpec &, Command &c) { wr64(c.bytes.data(), 32, 0); }, 6},
        {"unknown call", [handle](CommandSpec &, Command &c) { wr64(c.bytes.data(), 24, handle + 100); }, 6},
    };
}

// One arrived completion: the whole 392-byte record, its text, and where it ran.
struct Completion {
    std::uint64_t context = 0;
    Bytes record;
    std::string sdp;
    std::thread::id thread;
    std::chrono::steady_clock::time_point at;
};

class Completions {
public:
    static void callback(void *context, const void *record) {
        auto *slot = static_cast<Slot *>(context);
        Completion c;
        c.context = slot->id;
        c.thread = std::this_thread::get_id();
        c.at = std::chrono::steady_clock::now();
        const auto *r = static_cast<const Byte *>(record);
        c.record.assign(r, r + std::max<std::uint32_t>(rd32(r, 0), 4));
        if (c.record.size() >= 160) {
            const std::uint32_t length = rd32(r, 88 + 12);
            const auto *text = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(rd64(r, 88 + 16)));
            if (length != 0 && text != nullptr && length <= 262144) c.sdp.assign(text, length);
        }
        Completions *owner = slot->owner;
        std::lock_guard lock(owner->mutex_);
        ++owner->total_;
        owner->arrived_.push_back(std::move(c));
        owner->changed_.notify_all();
    }

    // What this object keeps of the completions and contexts not taken (a benchmark's own growth).
    std::size_t retainedBytes() {
        std::lock_guard lock(mutex_);
        std::size_t bytes = slots_.size() * (sizeof(Slot) + sizeof(void *));
        for (const Completion &c : arrived_)
            bytes += sizeof(Completion) + c.record.capacity() + c.sdp.capacity();
        return bytes;
    }

    // A context for one command; it stays valid as long as this object, or until its completion
    // is taken.
    void *context(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        slots_.push_back(std::make_unique<Slot>(Slot{this, id}));
        return slots_.back().get();
    }

    // Waits for the completion of `id` and removes it with its context, so that a caller that runs
    // commands one after another keeps nothing of them: what grows over thousands of commands is
    // then the engine's, not this object's. The engine calls back once per command, so the context
    // is no longer in use once its completion is in.
    std::optional<Completion> take(std::uint64_t id, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        const auto of = [id](const Completion &c) { return c.context == id; };
        if (!changed_.wait_for(lock, timeout,
                               [&] { return std::any_of(arrived_.begin(), arrived_.end(), of); }))
            return std::nullopt;
        const auto at = std::find_if(arrived_.begin(), arrived_.end(), of);
        Completion c = std::move(*at);
        arrived_.erase(at);
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                    [id](const std::unique_ptr<Slot> &slot) { return slot->id == id; }),
                     slots_.end());
        return c;
    }

    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return arrived_.size() >= count; });
    }
    bool waitForContext(std::uint64_t id, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            return std::any_of(arrived_.begin(), arrived_.end(),
                               [&](const Completion &c) { return c.context == id; });
        });
    }
    std::optional<Completion> find(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        for (const auto &c : arrived_)
            if (c.context == id) return c;
        return std::nullopt;
    }
    std::vector<Completion> arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    // How many completions arrived, taken ones included.
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    struct Slot {
        Completions *owner;
        std::uint64_t id;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Completion> arrived_;
    std::size_t total_ = 0;
};

inline bool zero(const Bytes &r, std::size_t from, std::size_t size) {
    for (std::size_t i = from; i < from + size; ++i)
        if (r[i] != 0) return false;
    return true;
}

// The first rule of the caller's checks that a 392-byte completion record breaks, or "" when it
// passes them all: the malformed and consistency checks always, the evidence checks on success.
struct Expectation {
    std::uint32_t kind = 1;
    std::uint64_t pendingId = 0;
    bool sharedCapture = false;
    std::uint64_t handle = 0;  // kinds 3-9
    std::int64_t generation = 0;
};

inline std::string completionFault(const Completion &c, const Expectation &x) {
    const Bytes &r = c.record;
    if (r.size() != 392 || rd32(r.data(), 0) != 392) return "size";
    const Byte *p = r.data();
    if (rd64(p, 8) != x.pendingId) return "pending id";
    const std::uint32_t M = rd32(p, 60), T = rd32(p, 64), E = rd32(p, 68);
    if (M > 1 || T > 2 || E > 2) return "mute/track/encoding range";
    if (rd32(p, 88) != 72 || rd32(p, 96) != 32) return "description sizes";
    if (!zero(r, 160, 64)) return "reserved 160";
    const std::uint32_t length = rd32(p, 100);
    if (length > 262144 || (length != 0 && rd64(p, 104) == 0)) return "text reference";
    const std::uint32_t mode = rd32(p, 312), leases = rd32(p, 316);
    const std::uint64_t sourceGeneration = rd64(p, 320);
    if (mode > 2 || leases > 8 || (mode != 2 && leases != 0) || !zero(r, 328, 64)) return "shared capture";
    const bool closed = rd32(p, 56) == 1;
    const std::uint32_t H = rd32(p, 224), P = rd32(p, 228), U = rd32(p, 232), pd = rd32(p, 236),
                        cd = rd32(p, 240);
    if (H > 2 || P > 2 || U > 2 || pd > 5 || cd > 5 || rd32(p, 244) != 0 || !zero(r, 248, 64))
        return "hold ranges";
    const bool shared = mode == 2;
    if (closed) {
        if (H || P || U || pd || cd) return "closed hold fields";
        if (sourceGeneration != 0) return "closed source generation";
    } else {
        if (!H || !U || pd != 1) return "open hold fields";
        if (sourceGeneration == 0 || mode == 0) return "open source";
        if (shared && leases < 1) return "shared track";
        const vexo_webrtc_native::ReceiptFields fields{M, T, E, H, P, U, rd32(p, 72), rd32(p, 76), shared};
        // The confirmed-state kinds keep the gate rule on a success only.
        if (const char *broken = vexo_webrtc_native::holdAndMuteFault(fields, rd32(p, 4) == 0 ? x.kind : 0))
            return broken;
    }
    if (rd32(p, 4) != 0) return "";  // a failure passes on its well-formedness alone
    // Evidence of a success.
    const std::uint64_t handle = rd64(p, 24);
    const auto generation = static_cast<std::int64_t>(rd64(p, 32));
    if (handle == 0 || generation <= 0 || static_cast<std::int64_t>(rd64(p, 16)) <= 0) return "identity";
    if (x.kind >= 3 && (handle != x.handle || generation != x.generation)) return "same call";
    if (x.kind != 9) {
        if (x.sharedCapture ? mode != 2 : mode != 1) return "capture mode";
        if (closed || rd64(p, 40) == 0 || rd64(p, 48) == 0) return "open call";
        const std::uint32_t pc = rd32(p, 80);
        if (pc < 1 || pc > 4) return "peer connection";
    } else if (!closed || rd32(p, 72) != 4 || rd32(p, 80) != 6 || rd32(p, 84) != 0) {
        return "closed call";
    }
    if (x.kind <= 4) {
        if (c.sdp.empty() || c.sdp.find('\0') != std::string::npos) return "sdp";
        if (c.sdp.find("m=audio") == std::string::npos) return "audio section";
        if (rd32(p, 92) != ((x.kind == 1 || x.kind == 3) ? 1u : 3u)) return "description type";
    }
    if (x.kind == 1 && rd32(p, 72) != 2) return "have local offer";
    if ((x.kind == 2 || (x.kind >= 4 && x.kind <= 7)) && rd32(p, 72) != 1) return "stable";
    if (x.kind != 9 && x.kind <= 7 && rd32(p, 76) != 3) return "gathering complete";
    return "";
}

}  // namespace contract
