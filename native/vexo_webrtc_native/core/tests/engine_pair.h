#pragma once

// Engines of the real core in this process, driven through the library's exports, with the test
// audio mode: each engine's capture is a tone, and each call's decoded audio lands in a file of
// the engine's own folder, where a small Goertzel detector reads it block by block.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "native/vexo_webrtc_native/abi_layer.h"
#include "native/vexo_webrtc_native/tests/engine_contract.h"

namespace engine_pair {

using namespace contract;

inline constexpr std::size_t kBlockSamples = 960;  // 20 ms at 48 kHz

// Whether a block of 16-bit samples is dominated by `hz`: its share of the block's energy.
inline bool carriesTone(const std::int16_t *x, std::size_t n, double hz) {
    const double c = 2 * std::cos(2 * M_PI * hz / 48000.0);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = x[i] / 32768.0;
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += v * v;
    }
    if (energy < 1e-4 * static_cast<double>(n) / kBlockSamples) return false;  // silence
    return 2 * (s1 * s1 + s2 * s2 - c * s1 * s2) / (static_cast<double>(n) * energy) > 0.6;
}

// The decoded audio of every call of one engine, as the measuring sink wrote it.
class Playout {
public:
    explicit Playout(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // Blocks written so far by the engine's calls together (one call per engine in these tests).
    std::size_t blocks() const {
        std::size_t bytes = 0;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder_, error))
            bytes += entry.file_size(error);
        return bytes / (2 * kBlockSamples);
    }
    std::vector<std::int16_t> samples(std::size_t fromBlock, std::size_t toBlock) const {
        std::vector<std::int16_t> out;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder_, error)) {
            std::ifstream in(entry.path(), std::ios::binary);
            in.seekg(static_cast<std::streamoff>(fromBlock * 2 * kBlockSamples));
            out.resize((toBlock - fromBlock) * kBlockSamples);
            in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(out.size() * 2));
            out.resize(static_cast<std::size_t>(in.gcount()) / 2);
            break;
        }
        return out;
    }
    std::size_t toneBlocks(std::size_t fromBlock, std::size_t toBlock, double hz) const {
        const auto x = samples(fromBlock, toBlock);
        std::size_t count = 0;
        for (std::size_t at = 0; at + kBlockSamples <= x.size(); at += kBlockSamples)
            count += carriesTone(x.data() + at, kBlockSamples, hz) ? 1 : 0;
        return count;
    }
    // Waits (bounded) until `count` blocks exist; false when they did not come.
    bool waitForBlocks(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (blocks() < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Waits for the first block of `hz` at or after `fromBlock`; its index, or nullopt.
    std::optional<std::size_t> waitForTone(
        std::size_t fromBlock, double hz,
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::size_t at = fromBlock;
        while (std::chrono::steady_clock::now() < until) {
            const std::size_t have = blocks();
            for (; at < have; ++at)
                if (toneBlocks(at, at + 1, hz) == 1) return at;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

private:
    std::filesystem::path folder_;
};

struct CallRef {
    std::uint64_t handle = 0;
    std::int64_t generation = 0;
};

// One engine of the real core with its tone and its playout folder.
class Engine {
public:
    Engine(double toneHz, const std::filesystem::path &root, const char *name)
        : tone(toneHz), folder(root / name), playout(folder) {
        std::filesystem::create_directories(folder);
        ::setenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1", 1);
        ::setenv("VEXO_WEBRTC_TEST_AUDIO", std::to_string(toneHz).c_str(), 1);
        ::setenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", folder.c_str(), 1);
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

    // Submits and waits for the completion.
    Completion run(CommandSpec s) {
        s.pendingId = ++ids;
        if (s.deadline == 0) s.deadline = deadline();
        auto c = command(s);
        const std::size_t before = completions.count();
        EXPECT_EQ(a.submit(handle, c->data(), Completions::callback, completions.context(s.pendingId)), 0u);
        EXPECT_TRUE(completions.waitFor(before + 1, std::chrono::seconds(15)));
        const auto all = completions.arrived();
        return all.size() > before ? all.at(before) : Completion{};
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
