#pragma once

// What the registration tests start from: settings with a 1 h expiry, recovery after 1 s doubling
// up to 30 s without jitter, keep-alive every 15 s; and an identity made by hand the way the
// registration controller derives one.

#include <QUuid>

#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/sip_engine/sip_registration_identity.h"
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

// `user` at `domain`, registered at `domain`: a random .invalid host for the Via sent-by and the
// Contact (whose transport parameter is `transport`, "WS" or "WSS", in lower case), a fresh 18-byte
// Call-ID and 10-byte From tag, and a new instance id.
inline SipRegistrationIdentity registrationIdentityFor(const QString &user, const QString &domain,
                                                       const QString &transport) {
    const QString host = secureRandomHex(8) + QStringLiteral(".invalid");
    return SipRegistrationIdentity(
        {.registrarUri = "sip:" + domain,
         .addressOfRecord = "sip:" + user + "@" + domain,
         .contactUri = "sip:" + secureRandomHex(6) + "@" + host + ";transport=" + transport.toLower(),
         .sentBy = host,
         .callId = secureRandomHex(18),
         .fromTag = secureRandomHex(10),
         .instanceId = QUuid::createUuid().toString(QUuid::WithoutBraces)});
}

}  // namespace vexo::testing
