#pragma once

// What a call side of the test audio mode heard: the measuring sink appends each call's decoded
// audio (16-bit mono 48 kHz) to a file in the engine's folder, and a small Goertzel detector tells
// which 20 ms blocks carry a tone.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace playout_probe {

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
        for (;;) {
            const std::size_t have = blocks();
            for (; at < have; ++at)
                if (toneBlocks(at, at + 1, hz) == 1) return at;
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    std::filesystem::path folder_;
};

// What one side heard since a step began, read forward run by run: heard when a run of consecutive
// blocks of the tone at least that long came, silent when the listening side's own capture took that many
// blocks since the last block of the tone (a held call's playout gets no blocks at all, a muted
// one gets blocks without the tone), and quietWhileFlowing when a run of decoded blocks without the
// tone came. A run that passed is found however late the test looks: a machine under load delays a
// gate's change and a block here and there, where a share of a fixed window after a fixed grace
// would count the late blocks against the call.
class ToneRuns {
public:
    // `clock` counts the blocks the listening side has captured; without one, silence is not asked.
    ToneRuns(const Playout &playout, double hz, std::function<std::size_t()> clock = {})
        : playout_(playout), hz_(hz), clock_(std::move(clock)), next_(playout.blocks()), lastTone_(now()) {}

    void update() {
        const std::size_t have = playout_.blocks();
        const auto x = playout_.samples(next_, have);
        const std::size_t read = x.size() / kBlockSamples;
        for (std::size_t i = 0; i < read; ++i) {
            const bool tone = carriesTone(x.data() + i * kBlockSamples, kBlockSamples, hz_);
            const char letter = tone ? 't' : 'q';
            if (runs_.empty() || runs_.back().first != letter) runs_.push_back({letter, 0});
            ++runs_.back().second;
            if (tone) {
                without_ = 0;
                longestTone_ = std::max(longestTone_, ++tone_);
                lastTone_ = now();
            } else {
                tone_ = 0;
                longestWithout_ = std::max(longestWithout_, ++without_);
            }
        }
        next_ += read;
        longestQuiet_ = std::max(longestQuiet_, now() - lastTone_);
    }
    bool heard(std::size_t blocks) {
        update();
        return longestTone_ >= blocks;
    }
    bool silent(std::size_t blocks) {
        update();
        return longestQuiet_ >= blocks;
    }
    bool quietWhileFlowing(std::size_t blocks) {
        update();
        return longestWithout_ >= blocks;
    }
    // What was heard, run by run ("tone 0.30 s, other 0.04 s, …"), for a failure.
    std::string describe() const {
        std::ostringstream out;
        out << hz_ << " Hz: longest tone run " << longestTone_ * 0.02 << " s, longest decoded run without "
            << longestWithout_ * 0.02 << " s, longest quiet " << longestQuiet_ * 0.02 << " s of capture:";
        constexpr std::size_t kShown = 24;
        const std::size_t first = runs_.size() > kShown ? runs_.size() - kShown : 0;
        if (first > 0) out << " … " << first << " runs,";
        for (std::size_t i = first; i < runs_.size(); ++i)
            out << (runs_[i].first == 't' ? " tone " : " other ") << runs_[i].second * 0.02 << " s";
        if (runs_.empty()) out << " nothing decoded";
        return out.str();
    }

private:
    std::size_t now() const { return clock_ ? clock_() : 0; }

    const Playout &playout_;
    double hz_;
    std::function<std::size_t()> clock_;
    std::size_t next_;
    std::size_t lastTone_;
    std::size_t tone_ = 0, without_ = 0, longestTone_ = 0, longestWithout_ = 0, longestQuiet_ = 0;
    std::vector<std::pair<char, std::size_t>> runs_;
};

}  // namespace playout_probe
