#pragma once

// MonitorBackoff: the delays a watch waits between reconnects. The first delay after a reset is
// the initial one; each delay taken makes the next one the taken delay times the multiplier,
// rounded up to a whole multiple of the granularity and capped at the maximum. It counts the
// delays taken since the last reset, so a watch that caps its attempts reads them here.
//
//     MonitorBackoff backoff({.initialDelay = 1s, .maxDelay = 20s, .multiplier = 2.0});
//     backoff.next();    // 1 s, then 2, 4, 8, 16, 20, 20 ... s
//     backoff.reset();   // the next delay is 1 s again
//
// A plain value; use it from one thread at a time.

#include <chrono>
#include <optional>

#include "platform/time/date_time.h"

namespace vexo {

struct MonitorBackoffFields {
    Duration initialDelay = std::chrono::seconds(1);
    Duration maxDelay = std::chrono::seconds(20);
    double multiplier = 2.0;
    // Every delay after the first is rounded up to a whole multiple of this.
    Duration granularity = std::chrono::microseconds(1);
};

class MonitorBackoff {
public:
    // ArgumentError("Monitor back-off is invalid.") unless initialDelay ≥ 0, maxDelay ≥
    // initialDelay, the multiplier finite and ≥ 1 and the granularity positive.
    explicit MonitorBackoff(MonitorBackoffFields fields = {});

    // The delay to wait now; the following one grows from it.
    Duration next();
    // Forgets the grown delay and the count.
    void reset();

    // The delay next() answers when one has been taken since the last reset.
    const std::optional<Duration> &pending() const { return pending_; }
    // How many delays were taken since the last reset.
    int taken() const { return taken_; }
    const MonitorBackoffFields &fields() const { return fields_; }

private:
    MonitorBackoffFields fields_;
    std::optional<Duration> pending_;
    int taken_ = 0;
};

}  // namespace vexo
