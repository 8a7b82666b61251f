#include "vexo_calling/sip_engine/transport/network_availability_monitor.h"

namespace vexo {
namespace {

class AlwaysOnlineSipNetworkAvailabilityMonitor : public SipNetworkAvailabilityMonitor {
public:
    async::Stream<bool> availability() const override { return availability_.stream(); }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    async::StreamController<bool> availability_{async::Delivery::synchronous};
};

}  // namespace

std::unique_ptr<SipNetworkAvailabilityMonitor> alwaysOnlineSipNetworkAvailabilityMonitor() {
    return std::make_unique<AlwaysOnlineSipNetworkAvailabilityMonitor>();
}

}  // namespace vexo
