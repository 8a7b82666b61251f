#pragma once

// The operator's call cycle over call control and the status controller: it tracks the calls of one
// session, asks the server for post-processing while an eligible call is connected, counts the
// post-processing time down once the last call has ended and then restores the operator's manual
// status; it obeys the status commands that reach it over SIP MESSAGE, keeps the incoming-call
// admission in line with the status, and asks for a reconciliation after a missed queue call.
//   - states() delivers synchronously and replays the latest state to a new listener.
//   - Remote commands run one after another in arrival order; admission changes run on a chain of
//     their own where only the newest desire counts.
//   - dispose() (once) cancels the timers and subscriptions; afterwards nothing is published.
// UI thread only; the calling controller and the status controller must outlive it.
//
//     ClientOperatorCallWorkflow workflow(scheduler, calling, status, profile.userId(), 60s, callbacks);
//     workflow.states().listen(lifetime, [&](const ClientOperatorCallAreaState &s) { area.show(s); });
//     co_await workflow.finishPostProcessing();

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_operator/status/client_operator_call_session_report.h"
#include "client_operator/status/client_operator_status_controller.h"
#include "client_operator/status/client_operator_status_diagnostic.h"
#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"

namespace vexo {

enum class ClientOperatorCallAreaMode { calls, postProcessing, onBreak, blocked };

struct ClientOperatorCallAreaState {
    ClientOperatorCallAreaMode mode = ClientOperatorCallAreaMode::calls;
    bool hasActiveCall = false;
    Duration postProcessingDuration = Duration::zero();
    Duration postProcessingRemaining = Duration::zero();  // whole seconds
    std::optional<ClientOperatorCallSessionReport> report = {};
    std::optional<QString> statusComment = {};

    friend bool operator==(const ClientOperatorCallAreaState &,
                           const ClientOperatorCallAreaState &) = default;
};

struct ClientOperatorCallWorkflowIssue {
    QString code;
    QString message;
    std::optional<QString> detail = {};
    std::optional<QString> stackTrace = {};
    bool userVisible = false;

    friend bool operator==(const ClientOperatorCallWorkflowIssue &,
                           const ClientOperatorCallWorkflowIssue &) = default;
};

enum class ClientOperatorRemoteStatusOrigin { supervisor, system };

template <>
struct ClientEnumNames<ClientOperatorRemoteStatusOrigin> {
    static constexpr std::string_view type = "ClientOperatorRemoteStatusOrigin";
    static constexpr std::array<std::string_view, 2> values{"supervisor", "system"};
};

struct ClientOperatorRemoteStatusChange {
    OperatorWorkStatus status = OperatorWorkStatus::unknown;
    ClientOperatorRemoteStatusOrigin origin = ClientOperatorRemoteStatusOrigin::system;
    std::optional<QString> comment = {};
    std::optional<QString> supervisorId = {};
    std::optional<QString> requestId = {};

    // The notice the host raises: the supervisor named as the directory knows them (else by id),
    // the status label drawn in the colour the host's theme gives that status.
    VexoNotificationDraft toNotificationDraft(const DirectorySnapshot *directory, quint32 statusColor) const;

    friend bool operator==(const ClientOperatorRemoteStatusChange &,
                           const ClientOperatorRemoteStatusChange &) = default;
};

// The operator's words for a status: "Готов", "Перерыв", "Блокировка".
QString clientOperatorWorkStatusLabel(OperatorWorkStatus status);

struct ClientOperatorCallWorkflowCallbacks {
    std::function<void(const ClientOperatorCallWorkflowIssue &)> onIssue = {};
    std::function<void(const ClientOperatorRemoteStatusChange &)> onRemoteStatusChange = {};
    // Ends the work session; called with offline.
    std::function<async::Future<void>(OperatorWorkStatus)> onSignOut = {};
    std::function<void(const ClientOperatorStatusDiagnostic &)> onDiagnostic = {};
};

class ClientOperatorCallWorkflow {
public:
    ClientOperatorCallWorkflow(async::Scheduler &scheduler, VexoCallingController &calling,
                               ClientOperatorStatusController &status, QString userId,
                               Duration defaultPostProcessingDuration,
                               ClientOperatorCallWorkflowCallbacks callbacks);
    ~ClientOperatorCallWorkflow();
    ClientOperatorCallWorkflow(const ClientOperatorCallWorkflow &) = delete;
    ClientOperatorCallWorkflow &operator=(const ClientOperatorCallWorkflow &) = delete;

    const ClientOperatorCallAreaState &state() const;
    async::Stream<ClientOperatorCallAreaState> states() const;

    // onCall while a call lives, postProcessing while it runs, else the status controller's status.
    OperatorWorkStatus displayStatus() const;
    // Ends post-processing early; nothing unless it runs.
    async::Future<void> finishPostProcessing();
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
