#pragma once

// Identifiers for outgoing calls. SystemCallingIdGenerator draws 18 bytes from a cryptographically
// secure source and writes them as 36 lower-case hexadecimal digits; the same text is the SIP
// Call-ID of the call's INVITE dialog.
//
//     SystemCallingIdGenerator ids;                 // QRandomGenerator::system()
//     CallId id = ids.nextCallId();                 // e.g. "3f9a0c...": 36 characters
//     QString branch = "z9hG4bK" + secureRandomHex(12);
//
// QRandomGenerator::system() is thread-safe; a generator given by a test is used as it is.

#include <QRandomGenerator>
#include <QString>

#include "vexo_calling/contracts/call_id.h"

namespace vexo {

// `byteCount` random bytes, each as two lower-case hexadecimal digits.
QString secureRandomHex(int byteCount, QRandomGenerator &random = *QRandomGenerator::system());

class CallingIdGenerator {
public:
    virtual ~CallingIdGenerator() = default;
    virtual CallId nextCallId() = 0;
};

class SystemCallingIdGenerator : public CallingIdGenerator {
public:
    // `random` must be a cryptographically secure source outside tests, and outlive the generator.
    explicit SystemCallingIdGenerator(QRandomGenerator &random = *QRandomGenerator::system())
        : random_(random) {}

    CallId nextCallId() override { return CallId(secureRandomHex(18, random_)); }

private:
    QRandomGenerator &random_;
};

}  // namespace vexo
