#pragma once

// Engines of the real core in this process, driven through the library's exports, with the test
// audio mode: each engine's capture is a tone, and each call's decoded audio lands in a file of
// the engine's own folder, where a small Goertzel detector reads it block by block.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "native/vexo_webrtc_native/abi_layer.h"
#include "native/vexo_webrtc_native/core/tests/playout_probe.h"
#include "native/vexo_webrtc_native/tests/engine_contract.h"

namespace engine_pair {

using namespace contract;
using namespace playout_probe;

struct CallRef {
    std::uint64_t handle = 0;
    std::int64_t generation = 0;
};

// One engine of the real core with its tone and its playout folder.
class Engine {
public:
    // A tone of 0 Hz: the engine on the audio devices its environment names, not the test audio.
    Engine(double toneHz, const std::filesystem::path &root, const char *name)
        : tone(toneHz), folder(root / name), playout(folder) {
        std::filesystem::create_directories(folder);
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
        if (toneHz > 0) {
            ::setenv("VEXO_WEBRTC_TEST_AUDIO", std::to_string(toneHz).c_str(), 1);
            ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", folder.c_str(), 1);
        } else {
            ::unsetenv("VEXO_WEBRTC_TEST_AUDIO");
            ::unsetenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR");
        }
        a = api(vexo_webrtc_native_get_api_v1);
        handle = createEngine(a);
    }
    ~Engine() {
        if (handle != nullptr) {
            EXPECT_EQ(a.destroy(handle), 0u);
        }
    }
    std::int64_t deadline(std::int64_t fromNowMicros = 10'000'000) {
        return engineNow(a, handle) + fromNowMicros;
    }

    // Submits and waits for the completion, which it takes: the engine keeps no record of it here.
    Completion run(CommandSpec s) {
        s.pendingId = ++ids;
        if (s.deadline == 0) s.deadline = deadline();
        auto c = command(s);
        const std::uint32_t status =
            a.submit(handle, c->data(), Completions::callback, completions.context(s.pendingId));
        EXPECT_EQ(status, 0u);
        if (status != 0) return Completion{};
        std::optional<Completion> done = completions.take(s.pendingId, std::chrono::seconds(15));
        EXPECT_TRUE(done.has_value());
        return done ? std::move(*done) : Completion{};
    }
    static std::uint32_t result(const Completion &c) {
        return c.record.size() >= 8 ? rd32(c.record.data(), 4) : 99;
    }
    static CallRef refOf(const Completion &c) {
        return {rd64(c.record.data(), 24), static_cast<std::int64_t>(rd64(c.record.data(), 32))};
    }
    Bytes state() {
        Bytes s(2944, 0);
        wr32(s.data(), 0, 2944);
        EXPECT_EQ(a.readState(handle, s.data()), 0u);
        return s;
    }
    std::uint64_t capturedFrames() { return rd64(state().data(), 64); }
    // What the state record says the sender of the engine's call has sent, while its bits are set.
    struct Sent {
        std::optional<std::uint64_t> packets, bytes;
    };
    Sent sent() {
        const Bytes s = state();
        const std::uint64_t valid = rd64(s.data(), 8);
        Sent out;
        if ((valid & (1ull << 16)) != 0) out.packets = rd64(s.data(), 224);
        if ((valid & (1ull << 17)) != 0) out.bytes = rd64(s.data(), 232);
        return out;
    }
    // Waits (bounded) until the sender has sent more than `packets`; what it said last.
    Sent waitSentMoreThan(std::uint64_t packets) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Sent now = sent();
        while ((!now.packets || *now.packets <= packets) && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            now = sent();
        }
        return now;
    }
    // Waits until the engine's capture has taken `blocks` more blocks: time measured by the audio.
    void waitCaptured(std::size_t blocks) {
        const std::uint64_t until = capturedFrames() + blocks * kBlockSamples;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (capturedFrames() < until && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    double tone;
    std::filesystem::path folder;
    Playout playout;
    Api a;
    void *handle = nullptr;
    Completions completions;
    std::uint64_t ids = 0;
};

// The bound of a wait for sound to come or go: the sanitizers' trees run the engines about three
// times slower, and VEXO_TEST_TIME_SCALE stretches it again on a machine known to be busy.
inline std::chrono::milliseconds soundBound(std::chrono::milliseconds bound) {
    double scale = 1.0;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    scale = 3.0;
#endif
    if (const char *text = std::getenv("VEXO_TEST_TIME_SCALE")) {
        const double extra = std::atof(text);
        if (extra > 0) scale *= extra;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(bound.count()) * scale));
}

// Polls `done` until it holds or `bound` has passed; whether it held.
inline bool soundUntil(const std::function<bool()> &done, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + soundBound(bound);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What `listener` heard of `hz` since now, with its own capture as the clock of silence.
inline ToneRuns toneRuns(Engine &listener, double hz) {
    return ToneRuns(listener.playout, hz, [&listener] {
        return static_cast<std::size_t>(listener.capturedFrames() / kBlockSamples);
    });
}

inline CommandSpec kind(std::uint32_t k, CallRef call = {}) {
    CommandSpec s;
    s.kind = k;
    s.handle = call.handle;
    s.generation = call.generation;
    return s;
}
inline CommandSpec withOffer(CommandSpec s, const std::string &sdp) {
    s.first = {1, sdp};
    return s;
}
inline CommandSpec withAnswer(CommandSpec s, const std::string &sdp) {
    s.first = {3, sdp};
    return s;
}

// Rewrites the audio direction of a text the way the application does for SIP.
inline std::string direction(std::string sdp, const std::string &to) {
    for (const char *d : {"a=sendrecv\r\n", "a=sendonly\r\n", "a=recvonly\r\n", "a=inactive\r\n"}) {
        const auto at = sdp.find(d);
        if (at != std::string::npos) return sdp.replace(at, 12, "a=" + to + "\r\n");
    }
    return sdp;
}
inline std::string directionOf(const std::string &sdp) {
    for (const char *d : {"sendrecv", "sendonly", "recvonly", "inactive"})
        if (sdp.find(std::string("a=") + d + "\r\n") != std::string::npos) return d;
    return "";
}

}  // namespace engine_pair
