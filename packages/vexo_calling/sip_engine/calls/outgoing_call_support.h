#pragma once

// What the source files of the outgoing call session share; not for use outside them.

#include <QString>
#include <exception>
#include <optional>

#include "platform/async/future.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/sip_engine/calls/outgoing_call_snapshot.h"
#include "vexo_calling/sip_engine/message/message.h"

namespace vexo::outgoing_call_detail {

extern const QString inviteMethod;

// Any error of an operation as the session reports it.
SipOutgoingCallException toOutgoingFailure(const std::exception_ptr &error);
TextMap textMapOf(const SipFailureDetails &details);
QString withOutboundParameter(const QString &uri);
async::Future<void> settled(async::Future<void> operation);
async::Future<void> nextTurn(CallingScheduler &scheduler);

}  // namespace vexo::outgoing_call_detail
