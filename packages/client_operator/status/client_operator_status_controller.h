#pragma once

// ClientOperatorStatusController: the one writer of the operator's work status for a signed-in
// session. The operator's choices, the call workflow's post-processing and its restore all pass
// through one serial queue of mutations; queuing is synchronous, so the newest intent is known at
// the moment of the call and an older job that finds itself superseded gives up. A desire that
// cannot be sent (no repository yet, or the server's SIP session not ready) is parked and replayed
// by the next attach.
//
//     ClientOperatorStatusController controller(scheduler, {.onFailure = showNotice});
//     co_await controller.attachRepository(repository, ClientOperatorStatusRetryPolicy());
//     const bool sent = co_await controller.selectManualStatus(OperatorManualStatus::onBreak, "Lunch");
//
// states() is synchronous and replays the latest state; nothing is published after dispose().
// Use on the scheduler's thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_operator/status/client_operator_status_diagnostic.h"
#include "client_operator/status/client_operator_status_intent_owner.h"
#include "client_operator/status/client_operator_status_retry_policy.h"
#include "client_operator/status/client_operator_status_state.h"
#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/operator/operator_status_repository.h"

namespace vexo {

struct ClientOperatorStatusCallbacks {
    std::function<void(const VexoClientFailure &)> onFailure = {};
    std::function<void(ClientOperatorStatusIntentOwner, const VexoClientFailure &)> onMandatoryStatusFailure =
        {};
    std::function<void(const VexoClientFailure &)> onSipRegistrationWait = {};
    std::function<void(const ClientOperatorStatusDiagnostic &)> onDiagnostic = {};
    // A uniform number from [0, 1) for the retry jitter; the system's generator when empty.
    std::function<double()> random = {};
};

class ClientOperatorStatusController {
public:
    ClientOperatorStatusController(async::Scheduler &scheduler, ClientOperatorStatusCallbacks callbacks);
    ~ClientOperatorStatusController();
    ClientOperatorStatusController(const ClientOperatorStatusController &) = delete;
    ClientOperatorStatusController &operator=(const ClientOperatorStatusController &) = delete;

    const ClientOperatorStatusState &state() const;
    async::Stream<ClientOperatorStatusState> states() const;

    bool isClosed() const;
    bool hasRepository() const;
    bool hasDeferredStatus() const;
    OperatorWorkStatus lastManualWorkStatus() const;
    const std::optional<QString> &lastManualComment() const;
    bool canSelectManualStatus() const;

    // Completes once the queue post-processing policy has loaded. Throws StateError
    // "ClientOperatorStatusController is closed." after dispose().
    async::Future<void> attachRepository(std::shared_ptr<OperatorStatusRepository> repository,
                                         ClientOperatorStatusRetryPolicy policy);
    void detachRepository();

    async::Future<bool> selectManualStatus(OperatorManualStatus status, std::optional<QString> comment = {});
    async::Future<bool> requestPostProcessing(OperatorPostProcessingContext context);
    async::Future<bool> restoreManualStatus(std::optional<QString> comment, OperatorWorkStatus status);
    void applyRemoteStatus(OperatorWorkStatus status, bool fromSupervisor,
                           std::optional<QString> comment = {});

    // Reads the server's status and decides by fixed rules whether to adopt it, ignore it or send
    // the desire again. An ordinary request (ordinary, not sipRegistration) joins the one pending;
    // any other runs once, as a SIP-registration reconciliation when that flag is set. Completes
    // when done, or at once when refused.
    async::Future<void> reconcile(bool sipRegistration, bool ordinary);

    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
