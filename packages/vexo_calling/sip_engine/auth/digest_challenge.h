#pragma once

// A parsed HTTP Digest challenge (the value of WWW-Authenticate or Proxy-Authenticate).
//
// parse() accepts only the Digest scheme and a challenge that offers qop "auth" when it offers qop at
// all; everything else fails with a SipAuthorizationException naming the problem:
//
//     auto challenge = SipDigestChallenge::parse(response.headerValue("WWW-Authenticate").value());
//     challenge.realm();   // "example.org"
//     challenge.qop();     // "auth" or none
//
// Immutable and thread-agnostic. The text form hides the nonce and the opaque value.

#include <QString>
#include <optional>

namespace vexo {

class SipDigestChallenge {
public:
    // ArgumentError ("Value must be a single line." / "Value must not be empty.", name `challenge`)
    // or SipAuthorizationException with the message of the first problem found.
    static SipDigestChallenge parse(const QString &value);

    const QString &realm() const { return realm_; }
    const QString &nonce() const { return nonce_; }
    const QString &algorithm() const { return algorithm_; }     // as received, "MD5" when absent
    const std::optional<QString> &qop() const { return qop_; }  // "auth" or none
    const std::optional<QString> &opaque() const { return opaque_; }
    std::optional<bool> stale() const { return stale_; }

    // "SipDigestChallenge(realm: <realm>, nonce: <redacted>, algorithm: <algorithm>, qop: <qop>,
    // opaque: <redacted>, stale: <stale>)", none written as null.
    QString toString() const;

    friend bool operator==(const SipDigestChallenge &, const SipDigestChallenge &) = default;

private:
    SipDigestChallenge() = default;

    QString realm_;
    QString nonce_;
    QString algorithm_;
    std::optional<QString> qop_;
    std::optional<QString> opaque_;
    std::optional<bool> stale_;
};

}  // namespace vexo
