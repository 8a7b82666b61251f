#pragma once

// Where the SIP transport learns that the network went away. `availability()` emits true when the
// network is available and false when it is not; the transport drops its connection on false and
// never reconnects by itself. The default monitor assumes the network is always there: its stream
// never emits and its dispose does nothing. Use a monitor on the SIP worker's loop.
//
//     auto monitor = alwaysOnlineSipNetworkAvailabilityMonitor();
//     auto subscription = monitor->availability().listen([](const bool &online) { ... });
//     co_await monitor->dispose();

#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace vexo {

class SipNetworkAvailabilityMonitor {
public:
    virtual ~SipNetworkAvailabilityMonitor() = default;
    virtual async::Stream<bool> availability() const = 0;
    virtual async::Future<void> dispose() = 0;
};

std::unique_ptr<SipNetworkAvailabilityMonitor> alwaysOnlineSipNetworkAvailabilityMonitor();

}  // namespace vexo
