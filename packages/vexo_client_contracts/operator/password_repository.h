#pragma once

// PasswordRepository: changes the signed-in user's password. The future never fails; every
// failure has the code "password.<reason>", a Russian message the settings dialog shows as it
// is, operation "account.change_password", source "account", is never retryable, and carries
// neither cause nor details, so no password can reach a failure's text. A second change while
// one is in flight is refused ("password.pending"), never queued.
//
//     auto changed = co_await repository->changePassword(oldPassword, newPassword);
//
// Use on the scheduler's thread only.

#include <QString>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class PasswordRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<void>> changePassword(QString oldPassword,
                                                                 QString newPassword) = 0;
};

}  // namespace vexo
