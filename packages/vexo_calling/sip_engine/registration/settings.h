#pragma once

// How a registration session talks to its registrar: the Via transport token, the expiry it asks
// for, connection and keep-alive timing, the back-off of recovery after a lost connection, the
// User-Agent, the handshake headers of the WebSocket and the extra headers of every REGISTER.
//
//     SipRegistrationSettings settings({.transport = "WSS", .registrationExpires = 600s,
//                                       .connectTimeout = 5s, .reconnectDelay = 1s,
//                                       .reconnectMaxDelay = 30s, .reconnectBackoffMultiplier = 2,
//                                       .reconnectJitterRatio = 0.2, .keepAliveInterval = 15s,
//                                       .keepAliveTimeout = 10s, .userAgent = "Vexo"});
//
// An immutable value; usable from any thread. The header maps are copies of what was given.

#include <QString>
#include <chrono>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

class SipRegistrationSettings {
public:
    struct Fields {
        QString transport;                  // "WS" or "WSS": the signalling URI's scheme in upper case
        Duration registrationExpires;       // positive
        Duration connectTimeout;            // positive
        Duration reconnectDelay;            // zero or more
        Duration reconnectMaxDelay;         // at least reconnectDelay
        double reconnectBackoffMultiplier;  // finite, at least 1
        double reconnectJitterRatio;        // finite, 0 to 1
        Duration keepAliveInterval;         // positive
        Duration keepAliveTimeout;          // positive
        QString userAgent;                  // a single line
        bool allowBadCertificate = false;
        TextMap webSocketHeaders = {};   // handshake headers, as given
        TextMap additionalHeaders = {};  // extra headers of every REGISTER, in map order
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Checks, in this order, raising ArgumentError for the first rule broken:
    //   - the durations above: "Registration durations are invalid.";
    //   - reconnectBackoffMultiplier, then reconnectJitterRatio: named after the field, with the value;
    //   - transport: "Value must be a SIP token." (stored trimmed);
    //   - userAgent: "Value must be a single line.";
    //   - each WebSocket header: a name that is not a single line or empty after trimming (named
    //     "WebSocket header name"), a trimmed name with ":", white space or a control character
    //     ("WebSocket header name is invalid.", named webSocketHeaders), a value with CR or LF (named
    //     "WebSocket header value");
    //   - each additional header: a name the SIP engine writes itself, compact forms included
    //     ("Registration header is owned by the SIP engine.", named additionalHeaders), a name that is
    //     not a single line or empty after trimming (named "header name"), a value with CR or LF (named
    //     "header value"), then the rules of SIP header names and values.
    explicit SipRegistrationSettings(Fields fields);

    const QString &transport() const { return f_.transport; }
    Duration registrationExpires() const { return f_.registrationExpires; }
    // How long before the binding expires it is refreshed.
    static constexpr Duration refreshMargin() { return std::chrono::seconds(10); }
    Duration connectTimeout() const { return f_.connectTimeout; }
    Duration reconnectDelay() const { return f_.reconnectDelay; }
    Duration reconnectMaxDelay() const { return f_.reconnectMaxDelay; }
    double reconnectBackoffMultiplier() const { return f_.reconnectBackoffMultiplier; }
    double reconnectJitterRatio() const { return f_.reconnectJitterRatio; }
    Duration keepAliveInterval() const { return f_.keepAliveInterval; }
    Duration keepAliveTimeout() const { return f_.keepAliveTimeout; }
    // Max-Forwards of REGISTER.
    static constexpr int maxForwards() { return 69; }
    const QString &userAgent() const { return f_.userAgent; }
    bool allowBadCertificate() const { return f_.allowBadCertificate; }
    const TextMap &webSocketHeaders() const { return f_.webSocketHeaders; }
    const TextMap &additionalHeaders() const { return f_.additionalHeaders; }
    const Fields &fields() const { return f_; }

    friend bool operator==(const SipRegistrationSettings &, const SipRegistrationSettings &) = default;

private:
    Fields f_;
};

}  // namespace vexo
