#pragma once

// Who a registration speaks for and how its REGISTER requests are told apart: the registrar, the
// address of record, the Contact of this user agent, the Via sent-by, the Call-ID and From tag that
// every REGISTER of one registration shares, and the instance id of the +sip.instance parameter.
// The registration session, the call controllers and the MESSAGE controller share one identity.
//
//     SipRegistrationIdentity identity({.registrarUri = "sip:example.org",
//                                       .addressOfRecord = "sip:alice@example.org",
//                                       .contactUri = "sip:k3j2@x.invalid;transport=ws",
//                                       .sentBy = "x.invalid", .callId = secureRandomHex(18),
//                                       .fromTag = secureRandomHex(10), .instanceId = uuid});
//
// An immutable value; usable from any thread.

#include <QString>

namespace vexo {

class SipRegistrationIdentity {
public:
    struct Fields {
        QString registrarUri;     // Request-URI of REGISTER
        QString addressOfRecord;  // To and From of REGISTER
        QString contactUri;       // the Contact URI of this user agent
        QString sentBy;           // host of the Via sent-by, a random name under .invalid
        QString callId;           // Call-ID of every REGISTER of this registration
        QString fromTag;          // From tag of every REGISTER of this registration
        QString instanceId;       // value of the +sip.instance Contact parameter
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Every field is stored trimmed; one that holds a line break fails with ArgumentError
    // "Value must be a single line.", one that is empty after trimming with "Value must not be
    // empty.", each named after the field. Fields are checked in declaration order.
    explicit SipRegistrationIdentity(Fields fields);

    const QString &registrarUri() const { return f_.registrarUri; }
    const QString &addressOfRecord() const { return f_.addressOfRecord; }
    const QString &contactUri() const { return f_.contactUri; }
    const QString &sentBy() const { return f_.sentBy; }
    const QString &callId() const { return f_.callId; }
    const QString &fromTag() const { return f_.fromTag; }
    const QString &instanceId() const { return f_.instanceId; }
    const Fields &fields() const { return f_; }

    friend bool operator==(const SipRegistrationIdentity &, const SipRegistrationIdentity &) = default;

private:
    Fields f_;
};

}  // namespace vexo
