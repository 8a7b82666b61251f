#pragma once

// The operator profile read from the operator service's GetInfo answer: texts trimmed, the
// post-processing time as sent (zero when unset), the listen-in department ids each trimmed in the
// server's order (empty ones kept), the two flags as sent, and the idle time-out only when the
// answer carries one longer than zero. A duration beyond what the product holds fails with the
// wire reader's FormatError, which the request pattern reports as "unexpected".
//
//     const OperatorProfile profile = operatorProfileFromGetInfo(response);
//
// Pure; safe from any thread.

#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo_client_contracts/operator_profile.h"

namespace vexo {

OperatorProfile operatorProfileFromGetInfo(const ::vexo::v1alpha6::OperatorServiceGetInfoResponse &response);

}  // namespace vexo
