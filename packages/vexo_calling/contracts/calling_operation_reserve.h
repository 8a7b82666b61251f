#pragma once

// What one operation inside a SIP dialog is given at the most: a re-INVITE attempt, a BYE without a
// transaction, and the application's wait for a dialog's clean-up. It exceeds Timer B (64*T1) so
// that a peer that sends nothing at all is caught by the transaction's own time-out first.

#include <chrono>

#include "platform/time/date_time.h"

namespace vexo {

inline constexpr Duration callingOperationReserve = std::chrono::seconds(35);

}  // namespace vexo
