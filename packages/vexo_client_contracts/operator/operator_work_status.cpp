#include "vexo_client_contracts/operator/operator_work_status.h"

#include <cstddef>

namespace vexo {

OperatorWorkStatus operatorWorkStatusFromWire(int number) {
    // 0 is the wire's unset value and maps to unknown like any number the table lacks.
    for (std::size_t i = 1; i < operatorWorkStatusWireNumbers.size(); ++i) {
        if (operatorWorkStatusWireNumbers[i] == number) return static_cast<OperatorWorkStatus>(i);
    }
    return OperatorWorkStatus::unknown;
}

int operatorWorkStatusWire(OperatorWorkStatus status) {
    return operatorWorkStatusWireNumbers[static_cast<std::size_t>(status)];
}

int operatorManualStatusWire(OperatorManualStatus status) {
    return operatorManualStatusWireNumbers[static_cast<std::size_t>(status)];
}

OperatorWorkStatus operatorWorkStatusOf(OperatorManualStatus status) {
    return operatorWorkStatusFromWire(operatorManualStatusWire(status));
}

}  // namespace vexo
