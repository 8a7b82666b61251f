#pragma once

// What the operator typed at sign-in to register with the SIP server: the login (sign-in has
// already trimmed and lower-cased it) and the password as typed. An immutable value.
//
//     auto calling = configuration.toCallingConfiguration(BasicSipCredentials{u"operator1"_s, password},
//                                                         agentId, userAgent);

#include <QString>

namespace vexo {

struct BasicSipCredentials {
    QString login;
    QString password;

    friend bool operator==(const BasicSipCredentials &, const BasicSipCredentials &) = default;
};

}  // namespace vexo
