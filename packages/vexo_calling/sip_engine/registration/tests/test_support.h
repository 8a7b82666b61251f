#pragma once

// What the registration tests start from: settings with a 1 h expiry, recovery after 1 s doubling
// up to 30 s without jitter, keep-alive every 15 s; and an identity made by hand the way the
// registration controller derives one.

#include <QUuid>

#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/registration/settings.h"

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

// `user` at `domain`, registered at `domain`, as the registration controller derives it: a random
// 12-byte .invalid host for the Via sent-by and the Contact (an 8-byte user, the transport parameter
// `transport` ("WS" or "WSS") in lower case), an 18-byte Call-ID, a 10-byte From tag, a new instance id.
inline SipRegistrationIdentity registrationIdentityFor(const QString &user, const QString &domain,
                                                       const QString &transport) {
    const QString host = secureRandomHex(12) + QStringLiteral(".invalid");
    return SipRegistrationIdentity(
        {.registrarUri = "sip:" + domain,
         .addressOfRecord = "sip:" + user + "@" + domain,
         .contactUri = "sip:" + secureRandomHex(8) + "@" + host + ";transport=" + transport.toLower(),
         .sentBy = host,
         .callId = secureRandomHex(18),
         .fromTag = secureRandomHex(10),
         .instanceId = QUuid::createUuid().toString(QUuid::WithoutBraces)});
}

}  // namespace vexo::testing
