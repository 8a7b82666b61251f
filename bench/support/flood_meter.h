#pragma once

// What the flood benchmarks measure of a stream the Connect test server floods at a fixed rate:
// process CPU per item, the RSS half-way, at the end and at its peak, items applied per second,
// and each item's lag behind its due time (the most in the first and in the last tenth: a lag that
// grows means the client does not keep up). runUntil() sleeps in the event loop between events, so
// waiting costs the client no CPU.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vexo::flood {

inline constexpr double perSecond = 1000;

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double statusMib(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(field)) continue;
        return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}
inline double rssMib() {
    return statusMib("VmRSS:");
}
inline double peakRssMib() {
    return statusMib("VmHWM:");
}
// From here on the peak is the case's own.
inline void resetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// What the client saw of one flood, item by item. The counters are named after the item
// ("cpu_us_per_update", "updates" for "update").
class FloodMeter {
public:
    FloodMeter(int expected, std::string item) : expected_(expected), item_(std::move(item)) {
        arrivals_.reserve(std::size_t(expected));
    }

    void arrived() {
        if (arrivals_.empty()) {
            clock_.start();
            cpuAtFirst_ = processCpuSeconds();
        }
        arrivals_.push_back(clock_.nsecsElapsed());
        if (int(arrivals_.size()) == expected_ / 2) rssHalf_ = rssMib();
        if (done()) cpuAtLast_ = processCpuSeconds();
    }
    bool done() const { return int(arrivals_.size()) >= expected_; }

    void report(benchmark::State &state) const {
        if (!done()) {
            state.SkipWithError("the flood did not arrive whole");
            return;
        }
        const double seconds = static_cast<double>(arrivals_.back()) / 1e9;
        state.SetIterationTime(seconds);
        // The first item is the start: the cost and the rate are over the ones after it.
        const double after = double(expected_ - 1);
        state.counters["cpu_us_per_" + item_] = (cpuAtLast_ - cpuAtFirst_) * 1e6 / after;
        state.counters["applied_per_s"] = seconds > 0 ? after / seconds : 0;
        state.counters["sent_per_s"] = perSecond;
        state.counters["lag_first_tenth_ms"] = mostLag(0, expected_ / 10);
        state.counters["lag_last_tenth_ms"] = mostLag(expected_ - expected_ / 10, expected_);
        state.counters["rss_half_mib"] = rssHalf_;
        state.counters["rss_end_mib"] = rssMib();
        state.counters["rss_peak_mib"] = peakRssMib();
        state.counters[item_ + "s"] = expected_;
    }

private:
    // Behind the due time, counted from the item that came soonest after its own.
    double lagOf(int k) const {
        return static_cast<double>(arrivals_[std::size_t(k)]) / 1e6 - k * 1000.0 / perSecond;
    }
    double mostLag(int from, int to) const {
        double soonest = 0;
        for (int k = 0; k < expected_; ++k) soonest = std::min(soonest, lagOf(k));
        double most = 0;
        for (int k = from; k < to; ++k) most = std::max(most, lagOf(k) - soonest);
        return most;
    }

    int expected_;
    std::string item_;
    std::vector<qint64> arrivals_;
    QElapsedTimer clock_;
    double cpuAtFirst_ = 0;
    double cpuAtLast_ = 0;
    double rssHalf_ = 0;
};

// A coarse timer wakes the blocking wait to look at the condition and the bound.
inline bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(100);
    while (!condition() && clock.elapsed() < bound.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return condition();
}

}  // namespace vexo::flood
