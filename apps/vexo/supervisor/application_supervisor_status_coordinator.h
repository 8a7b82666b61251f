#pragma once

// A supervisor's change of an operator's work status, in two steps: the server is told first, then
// the operator's softphone by an "UpdateStatus" MESSAGE. One change runs at a time; up to 32 sent
// changes wait (30 s each) for the operator's "AnsweredChangeStatus", which is matched by its
// request id, its manager and its operator (or, when the operator's client names the manager as
// operator, by the user part of the MESSAGE's From address), and handed to the callback once.
// Every outcome of setUserStatus() is a result; a failure after the server step says so by its
// "backendApplied" detail, since the server step is never undone. UI thread only; the channel, the
// repository and the integration events' source must outlive the coordinator.
//
//     auto coordinator = ApplicationSupervisorStatusCoordinator::forCallingController(
//         calling, profile.userId, [&](const auto &ack) { notify(ack); }, departments);
//     co_await coordinator->setUserStatus(SupervisorUserStatusCommand::create("op_7", onBreak));
//     co_await coordinator->close();

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_calling/contracts/calling_message_channel.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/controller/vexo_calling_integration_event.h"
#include "vexo_calling_integration/messages/vexo_supervisor_status_message.h"
#include "vexo_client_contracts/supervisor/supervisor_departments_repository.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

struct ApplicationSupervisorStatusAcknowledgement {
    SupervisorUserStatusCommand command;
    QString requestId;
    VexoOperatorStatusAcknowledgementEvent event;
};

// The operator's user id in a From address ("sip:op_7@pbx" gives "op_7"), or none when the text
// is no sip or sips address of a user id of 2 to 64 letters, digits, "_" and "-".
std::optional<QString> supervisorStatusUserPartOf(const QString &address);

// 32 lower-case hexadecimal digits of 16 bytes from the system's secure random source.
QString supervisorStatusRequestId();

class ApplicationSupervisorStatusCoordinator {
public:
    using AcknowledgementCallback = std::function<void(const ApplicationSupervisorStatusAcknowledgement &)>;
    using RequestIdFactory = std::function<QString()>;

    static constexpr std::chrono::seconds requestTimeout{30};
    static constexpr std::size_t pendingLimit = 32;

    // Over the controller's integration events and its client's message channel.
    static std::unique_ptr<ApplicationSupervisorStatusCoordinator> forCallingController(
        VexoCallingController &controller, const QString &managerId,
        AcknowledgementCallback onAcknowledgement, SupervisorDepartmentsRepository &departments);

    // ArgumentError("Must not be empty.", "managerId") when the trimmed manager id is empty.
    ApplicationSupervisorStatusCoordinator(async::Stream<VexoCallingIntegrationEvent> integrationEvents,
                                           const QString &managerId, CallingMessageChannel &messageChannel,
                                           AcknowledgementCallback onAcknowledgement,
                                           SupervisorDepartmentsRepository &departments,
                                           RequestIdFactory createRequestId = supervisorStatusRequestId);
    ~ApplicationSupervisorStatusCoordinator();
    ApplicationSupervisorStatusCoordinator(const ApplicationSupervisorStatusCoordinator &) = delete;
    ApplicationSupervisorStatusCoordinator &operator=(const ApplicationSupervisorStatusCoordinator &) =
        delete;

    const QString &managerId() const { return managerId_; }
    bool isBusy() const { return busy_; }
    bool isClosed() const { return closed_; }
    // The request ids that wait for an answer, oldest first.
    std::vector<QString> pendingRequestIds() const;

    async::Future<VexoClientResult<void>> setUserStatus(SupervisorUserStatusCommand command);
    // Once: forgets every waiting change and stops listening; later calls give the same future.
    async::Future<void> close();

private:
    struct PendingStatusRequest {
        SupervisorUserStatusCommand command;
        VexoSupervisorStatusMessageCommand message;
        async::Timer expiry;
        quint64 generation;
    };

    async::Future<VexoClientResult<void>> run(SupervisorUserStatusCommand command);
    void onEvent(const VexoCallingIntegrationEvent &event);
    void expire(const QString &requestId, quint64 generation);
    PendingStatusRequest *pending(const QString &requestId);
    void removePending(const QString &requestId);

    SupervisorDepartmentsRepository &departments_;
    VexoSupervisorStatusMessageSender sender_;
    QString managerId_;
    AcknowledgementCallback onAcknowledgement_;
    RequestIdFactory createRequestId_;
    std::vector<std::pair<QString, PendingStatusRequest>> pending_;
    quint64 generation_ = 0;
    bool busy_ = false;
    bool closed_ = false;
    std::optional<async::Future<void>> closing_;
    async::StreamSubscription subscription_;
    async::Alive alive_;
};

}  // namespace vexo
