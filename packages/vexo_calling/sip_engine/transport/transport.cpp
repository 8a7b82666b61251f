#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

DateTime occurredAt(const SipTransportEvent &event) {
    return std::visit([](const auto &e) { return e.occurredAt; }, event);
}

}  // namespace vexo
