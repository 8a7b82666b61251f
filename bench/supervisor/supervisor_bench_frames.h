#pragma once

// Frame times for the supervisor's page benchmarks: each sample is the thread's CPU time (on a
// shared machine a frame's wall time also counts the time the thread waited for a core) beside its
// wall time, reported as p50, p99 and max of both, with the samples over a 16 ms frame counted.
//
//     FrameTimes frames;
//     const FrameClock clock;
//     ... the work of one frame ...
//     frames.add(clock);
//     frames.report(state, "frame");   // frame_p50_ms, frame_p99_ms, frame_max_ms, frame_over_16 ...

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace vexo::bench {

inline double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Started on construction: the thread time and the wall time since.
class FrameClock {
public:
    FrameClock() : cpu_(threadMs()) { wall_.start(); }
    double cpuMs() const { return threadMs() - cpu_; }
    double wallMs() const { return double(wall_.nsecsElapsed()) / 1e6; }

private:
    double cpu_;
    QElapsedTimer wall_;
};

struct FrameTimes {
    static constexpr double budgetMs = 16.0;

    std::vector<double> cpu;
    std::vector<double> wall;

    void add(double cpuMs, double wallMs) {
        cpu.push_back(cpuMs);
        wall.push_back(wallMs);
    }
    void add(const FrameClock &clock) { add(clock.cpuMs(), clock.wallMs()); }
    bool empty() const { return cpu.empty(); }

    static double at(const std::vector<double> &sorted, double quantile) {
        return sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * quantile))];
    }
    void report(benchmark::State &state, const std::string &name) const {
        if (cpu.empty()) return;
        std::vector<double> c = cpu;
        std::vector<double> w = wall;
        std::sort(c.begin(), c.end());
        std::sort(w.begin(), w.end());
        state.counters[name + "_n"] = double(c.size());
        state.counters[name + "_p50_ms"] = at(c, 0.5);
        state.counters[name + "_p99_ms"] = at(c, 0.99);
        state.counters[name + "_max_ms"] = c.back();
        state.counters[name + "_over_16"] = double(c.end() - std::upper_bound(c.begin(), c.end(), budgetMs));
        state.counters[name + "_wall_p50_ms"] = at(w, 0.5);
        state.counters[name + "_wall_max_ms"] = w.back();
        state.counters[name + "_wall_over_16"] =
            double(w.end() - std::upper_bound(w.begin(), w.end(), budgetMs));
    }
};

}  // namespace vexo::bench
