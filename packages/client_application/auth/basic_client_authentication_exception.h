#pragma once

// The profile check refused the sign-in: carries the failure of the profile request. Its text is
// "BasicClientAuthenticationException(" + the failure's code + ")".
//
//     throw BasicClientAuthenticationException(result.failure());

#include "platform/errors/errors.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

class BasicClientAuthenticationException : public Error {
public:
    explicit BasicClientAuthenticationException(VexoClientFailure failure);

    const VexoClientFailure &failure() const { return failure_; }
    QString toString() const override;

private:
    VexoClientFailure failure_;
};

}  // namespace vexo
