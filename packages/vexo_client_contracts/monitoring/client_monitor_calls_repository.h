#pragma once

// ClientMonitorCallsRepository: the calls a user has at this moment, asked once. The list is
// sorted: calls with a created time first, oldest first, then those without one; ties by call id.
//
//     auto calls = co_await repository.listUserActiveCalls(QStringLiteral("u1"));
//     // "monitor.invalid_user_id" for a blank id, "monitor.closed" once closed
//
// Used on the owning scheduler's thread only.

#include <QList>
#include <QString>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/monitoring/client_monitored_call.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class ClientMonitorCallsRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<QList<ClientMonitoredCall>>> listUserActiveCalls(
        QString userId) = 0;
};

}  // namespace vexo
