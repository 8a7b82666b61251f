#pragma once

// The settings the registration tests start from: 1 h expiry, recovery after 1 s doubling up to
// 30 s without jitter, keep-alive every 15 s.

#include "vexo_calling/sip_engine/sip_registration_settings.h"

namespace vexo::testing {

inline SipRegistrationSettings::Fields exampleRegistrationSettings() {
    using namespace std::chrono_literals;
    return {.transport = "WS",
            .registrationExpires = 3600s,
            .connectTimeout = 5s,
            .reconnectDelay = 1s,
            .reconnectMaxDelay = 30s,
            .reconnectBackoffMultiplier = 2,
            .reconnectJitterRatio = 0,
            .keepAliveInterval = 15s,
            .keepAliveTimeout = 10s,
            .userAgent = "Vexo/1.0"};
}

}  // namespace vexo::testing
