#pragma once

// VexoClientServicesSession: the one object through which the application talks to the server for
// one server session. It owns the options, one transport (with the authorization interceptor,
// and the static-headers one before it when the options carry headers), a generation guard, and
// every repository and monitor it has handed out.
//   - open() builds the transport and the session, awaits `validate` with the new session, and
//     hands the session over if validate succeeded and left it open. When validate fails (or closed
//     the session, which fails it with the generation exception) the session is closed first, then
//     the validation error is raised as it was; if closing fails too, a
//     VexoClientServicesCandidateException carries both.
//   - Resources are created on first use, synchronously, by the factory of their slot (22 slots,
//     table order below) with the transport, the endpoint and the slot's time-out (the options'
//     15 s; 120 s for the two report repositories), and kept: a slot answers the same instance
//     for the rest of the session, and the list of created resources records the order of first
//     use. A factory that throws stores nothing; the next call tries again. Of the factories only
//     the directory's and the presence monitor's can be replaced by open()'s caller.
//   - Every getter first runs ensureOpen(): once close() has started, it raises
//     VexoClientServicesGenerationException ("... sessionClosed: true)") and creates nothing.
//   - close() runs once and gives every caller the same completion. It marks the guard closed
//     before its first await, closes the resources one at a time in reverse order of creation (a
//     failing close does not stop the others; the first error is kept with its stack), empties the
//     list and the slots, releases the transport, and completes with the first error, if any.
//
//     auto session = co_await VexoClientServicesSession::open(scheduler, tokenSource, options,
//         [](std::shared_ptr<VexoClientServicesSession> s) { return loadProfile(s); });
//     auto directory = session->directoryRepository();
//     co_await session->close();
//
// Use on the scheduler's thread only.

#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/async/future.h"
#include "platform/errors/assert.h"
#include "platform/errors/errors.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor.h"
#include "vexo_client_contracts/monitoring/client_monitor_calls_repository.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"
#include "vexo_client_contracts/operator/call_recording_access_token.h"
#include "vexo_client_contracts/operator/operator_call_history_repository.h"
#include "vexo_client_contracts/operator/operator_favorites_repository.h"
#include "vexo_client_contracts/operator/operator_profile_repository.h"
#include "vexo_client_contracts/operator/operator_queues_repository.h"
#include "vexo_client_contracts/operator/operator_statistics_repository.h"
#include "vexo_client_contracts/operator/operator_status_repository.h"
#include "vexo_client_contracts/operator/password_repository.h"
#include "vexo_client_contracts/reports/call_history_v2_repository.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_departments_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks_repository.h"
#include "vexo_client_services/reports/vexo_api_supervisor_call_history_repository.h"
#include "vexo_client_services/vexo_access_token.h"
#include "vexo_client_services/vexo_api_session_options.h"
#include "vexo_client_services/vexo_client_services_generation_guard.h"
#include "vexo_client_services/vexo_client_transport_resource.h"

namespace vexo {

// The session's getters, in the order of their slots.
enum class VexoClientServicesSlot {
    passwordRepository,  // over the transport alone: its time-out is its own
    directoryRepository,
    operatorProfileRepository,
    operatorStatusRepository,
    operatorFavoritesRepository,
    operatorQueuesRepository,
    operatorCallHistoryRepository,
    operatorStatisticsRepository,
    monitorCallsRepository,
    clientCallsMonitor,
    presenceMonitor,
    queueWaitsMonitor,
    callRecordingAccessTokenProvider,
    supervisorTasksRepository,
    supervisorOutboundCampaignsRepository,
    supervisorInboundCampaignsRepository,
    supervisorGroupNumbersRepository,
    supervisorDepartmentsRepository,
    supervisorCallLimitsRepository,
    supervisorCallHistoryRepository,
    supervisorStatusHistoryRepository,
    callHistoryV2Repository,
};
inline constexpr std::size_t vexoClientServicesSlotCount = 22;

// What a factory is given; each takes what its resource needs.
struct VexoClientResourceArguments {
    async::Scheduler &scheduler;
    std::shared_ptr<api::ConnectTransport> transport;
    QUrl endpoint;
    async::Duration timeout;
};

using VexoClientResourceFactory =
    std::function<std::shared_ptr<ClosableResource>(const VexoClientResourceArguments &arguments)>;

// The factories open()'s caller may replace; the defaults build the standard ones.
struct VexoClientServicesOpenOptions {
    VexoClientResourceFactory directoryFactory = {};
    VexoClientResourceFactory presenceMonitorFactory = {};
};

class VexoClientServicesSession : public ClosableResource,
                                  public std::enable_shared_from_this<VexoClientServicesSession> {
public:
    using Validate = std::function<async::Future<void>(std::shared_ptr<VexoClientServicesSession> session)>;
    using Factories = std::array<VexoClientResourceFactory, vexoClientServicesSlotCount>;

    static async::Future<std::shared_ptr<VexoClientServicesSession>> open(
        async::Scheduler &scheduler, std::shared_ptr<VexoAccessTokenSource> tokenSource,
        VexoApiSessionOptions options, Validate validate, VexoClientServicesOpenOptions factories = {});

    const VexoApiSessionOptions &options() const { return options_; }
    const VexoClientServicesGenerationGuard &guard() const { return guard_; }

    void ensureOpen() const { guard_.check(); }
    bool isOpen() const { return guard_.isOpen(); }

    // The slot's resource, created on first use. Raises the generation exception once closing has
    // started, or what the factory raised.
    std::shared_ptr<ClosableResource> resource(VexoClientServicesSlot slot);
    // The same, as the type its getter hands out; a factory that built another type is a broken
    // invariant.
    template <class R>
    std::shared_ptr<R> resourceAs(VexoClientServicesSlot slot) {
        std::shared_ptr<R> typed = std::dynamic_pointer_cast<R>(resource(slot));
        VEXO_ASSERT(typed,
                    throw StateError(QStringLiteral("A session factory built a resource of another type.")));
        return typed;
    }

    // The getters, one per slot, each handing out its slot's resource as the interface it serves
    // (none when a replaced factory built something else).
    std::shared_ptr<PasswordRepository> passwordRepository() {
        return resourceAs<PasswordRepository>(VexoClientServicesSlot::passwordRepository);
    }
    std::shared_ptr<DirectoryRepository> directoryRepository() {
        return resourceAs<DirectoryRepository>(VexoClientServicesSlot::directoryRepository);
    }
    std::shared_ptr<OperatorProfileRepository> operatorProfileRepository() {
        return resourceAs<OperatorProfileRepository>(VexoClientServicesSlot::operatorProfileRepository);
    }
    std::shared_ptr<OperatorStatusRepository> operatorStatusRepository() {
        return resourceAs<OperatorStatusRepository>(VexoClientServicesSlot::operatorStatusRepository);
    }
    std::shared_ptr<OperatorFavoritesRepository> operatorFavoritesRepository() {
        return resourceAs<OperatorFavoritesRepository>(VexoClientServicesSlot::operatorFavoritesRepository);
    }
    std::shared_ptr<OperatorQueuesRepository> operatorQueuesRepository() {
        return resourceAs<OperatorQueuesRepository>(VexoClientServicesSlot::operatorQueuesRepository);
    }
    std::shared_ptr<OperatorCallHistoryRepository> operatorCallHistoryRepository() {
        return resourceAs<OperatorCallHistoryRepository>(
            VexoClientServicesSlot::operatorCallHistoryRepository);
    }
    std::shared_ptr<OperatorStatisticsRepository> operatorStatisticsRepository() {
        return resourceAs<OperatorStatisticsRepository>(VexoClientServicesSlot::operatorStatisticsRepository);
    }
    std::shared_ptr<ClientMonitorCallsRepository> monitorCallsRepository() {
        return resourceAs<ClientMonitorCallsRepository>(VexoClientServicesSlot::monitorCallsRepository);
    }
    std::shared_ptr<ClientCallsMonitor> clientCallsMonitor() {
        return resourceAs<ClientCallsMonitor>(VexoClientServicesSlot::clientCallsMonitor);
    }
    std::shared_ptr<ObservablePresenceMonitor> presenceMonitor() {
        return resourceAs<ObservablePresenceMonitor>(VexoClientServicesSlot::presenceMonitor);
    }
    std::shared_ptr<QueueWaitsMonitor> queueWaitsMonitor() {
        return resourceAs<QueueWaitsMonitor>(VexoClientServicesSlot::queueWaitsMonitor);
    }
    std::shared_ptr<CallRecordingAccessTokenProvider> callRecordingAccessTokenProvider() {
        return resourceAs<CallRecordingAccessTokenProvider>(
            VexoClientServicesSlot::callRecordingAccessTokenProvider);
    }
    std::shared_ptr<SupervisorTasksRepository> supervisorTasksRepository() {
        return resourceAs<SupervisorTasksRepository>(VexoClientServicesSlot::supervisorTasksRepository);
    }
    std::shared_ptr<SupervisorOutboundCampaignsRepository> supervisorOutboundCampaignsRepository() {
        return resourceAs<SupervisorOutboundCampaignsRepository>(
            VexoClientServicesSlot::supervisorOutboundCampaignsRepository);
    }
    std::shared_ptr<SupervisorInboundCampaignsRepository> supervisorInboundCampaignsRepository() {
        return resourceAs<SupervisorInboundCampaignsRepository>(
            VexoClientServicesSlot::supervisorInboundCampaignsRepository);
    }
    std::shared_ptr<SupervisorGroupNumbersRepository> supervisorGroupNumbersRepository() {
        return resourceAs<SupervisorGroupNumbersRepository>(
            VexoClientServicesSlot::supervisorGroupNumbersRepository);
    }
    std::shared_ptr<SupervisorDepartmentsRepository> supervisorDepartmentsRepository() {
        return resourceAs<SupervisorDepartmentsRepository>(
            VexoClientServicesSlot::supervisorDepartmentsRepository);
    }
    std::shared_ptr<SupervisorCallLimitsRepository> supervisorCallLimitsRepository() {
        return resourceAs<SupervisorCallLimitsRepository>(
            VexoClientServicesSlot::supervisorCallLimitsRepository);
    }
    std::shared_ptr<VexoApiSupervisorCallHistoryRepository> supervisorCallHistoryRepository() {
        return resourceAs<VexoApiSupervisorCallHistoryRepository>(
            VexoClientServicesSlot::supervisorCallHistoryRepository);
    }
    std::shared_ptr<SupervisorStatusHistoryRepository> supervisorStatusHistoryRepository() {
        return resourceAs<SupervisorStatusHistoryRepository>(
            VexoClientServicesSlot::supervisorStatusHistoryRepository);
    }
    std::shared_ptr<CallHistoryV2Repository> callHistoryV2Repository() {
        return resourceAs<CallHistoryV2Repository>(VexoClientServicesSlot::callHistoryV2Repository);
    }

    // The resources handed out, in order of creation.
    const std::vector<std::shared_ptr<ClosableResource>> &resources() const { return resources_; }

    async::Future<void> close() override;

    // The time-out a slot's factory is given.
    static async::Duration timeoutOf(VexoClientServicesSlot slot, const VexoApiSessionOptions &options);

private:
    friend class VexoClientServicesSessionTestSeam;
    struct Private {};

public:
    VexoClientServicesSession(Private, async::Scheduler &scheduler, VexoApiSessionOptions options,
                              std::shared_ptr<VexoClientTransportResource> transport, Factories factories);

private:
    static async::Future<std::shared_ptr<VexoClientServicesSession>> openWith(
        async::Scheduler &scheduler, std::shared_ptr<VexoAccessTokenSource> tokenSource,
        VexoApiSessionOptions options, Validate validate, Factories factories,
        api::ConnectTransportOptions transportOptions);
    static async::Future<void> closeResources(std::shared_ptr<VexoClientServicesSession> self);
    static Factories defaultFactories();

    async::Scheduler &scheduler_;
    VexoApiSessionOptions options_;
    std::shared_ptr<VexoClientTransportResource> transport_;
    Factories factories_;
    VexoClientServicesGenerationGuard guard_;
    std::vector<std::shared_ptr<ClosableResource>> resources_;
    std::array<std::shared_ptr<ClosableResource>, vexoClientServicesSlotCount> slots_;
    CloseOnce closing_;
};

}  // namespace vexo
