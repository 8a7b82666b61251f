#pragma once

// The operator's work status as the server reports it (OperatorWorkStatus, in the order of the
// wire numbers 0-7), and the three an operator sets by hand (OperatorManualStatus). One table per
// enumeration gives the value, its wire number and its text form; both directions come from it.
// A wire number the table does not know (0, or one a newer server sends) reads as `unknown`.
//
//     operatorWorkStatusFromWire(7);                        // OperatorWorkStatus::onCall
//     clientEnumText(OperatorWorkStatus::onBreak);          // "OperatorWorkStatus.onBreak"
//     operatorManualStatusWire(OperatorManualStatus::notDisturb);   // 4
//
// Pure functions, safe from any thread.

#include <array>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class OperatorWorkStatus {
    unknown,
    available,
    postProcessing,
    onBreak,
    notDisturb,
    blocked,
    offline,
    onCall
};

enum class OperatorManualStatus { available, onBreak, notDisturb };

template <>
struct ClientEnumNames<OperatorWorkStatus> {
    static constexpr std::string_view type = "OperatorWorkStatus";
    static constexpr std::array<std::string_view, 8> values{
        "unknown", "available", "postProcessing", "onBreak", "notDisturb", "blocked", "offline", "onCall"};
};

template <>
struct ClientEnumNames<OperatorManualStatus> {
    static constexpr std::string_view type = "OperatorManualStatus";
    static constexpr std::array<std::string_view, 3> values{"available", "onBreak", "notDisturb"};
};

// The wire number of each status (vexo.v1alpha6.OperatorStatus), in declaration order.
inline constexpr std::array<int, 8> operatorWorkStatusWireNumbers{0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr std::array<int, 3> operatorManualStatusWireNumbers{1, 3, 4};

OperatorWorkStatus operatorWorkStatusFromWire(int number);
int operatorWorkStatusWire(OperatorWorkStatus status);
int operatorManualStatusWire(OperatorManualStatus status);
// The work status a manual one puts the operator in.
OperatorWorkStatus operatorWorkStatusOf(OperatorManualStatus status);

}  // namespace vexo
