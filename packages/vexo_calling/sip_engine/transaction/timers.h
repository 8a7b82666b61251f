#pragma once

// The timer values of RFC 3261 (section 17 and its Table 4), named as the RFC names them so that a
// time-out reads as the rule it follows. Over the reliable WebSocket transport nothing is
// retransmitted, so T2 and T4 bound no wait here yet; they are kept beside T1 for the dialogs.

#include <chrono>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_operation_reserve.h"

namespace vexo::sip_timers {

// The round-trip estimate.
inline constexpr Duration t1 = std::chrono::milliseconds(500);
// The longest retransmission interval of non-INVITE requests and INVITE responses.
inline constexpr Duration t2 = std::chrono::seconds(4);
// How long a message may stay in the network.
inline constexpr Duration t4 = std::chrono::seconds(5);
// Timers B and F: how long a client transaction waits for its final response.
inline constexpr Duration transactionTimeout = 64 * t1;

// Timer H: how long the answering side of an INVITE waits for the ACK of its final response.
inline constexpr Duration timerH = 64 * t1;
// Timer C's ceiling on an INVITE that had a provisional response and no final one: a callee that
// lost the transaction while ringing would otherwise ring for ever.
inline constexpr Duration timerC = std::chrono::minutes(3);
// How long a completed exchange is remembered so that its retransmissions are recognised.
inline constexpr Duration completedMemory = 64 * t1;

static_assert(transactionTimeout == std::chrono::seconds(32));

// Not a timer of the RFC but this product's: what one re-INVITE attempt is given, and its
// final-response deadline once a provisional stopped Timer B.
inline constexpr Duration operationReserve = callingOperationReserve;

static_assert(operationReserve > transactionTimeout);

}  // namespace vexo::sip_timers
