#pragma once

// The bundles of repositories and monitors one API session hands to the operator and supervisor
// workspaces. Each is built once per session, on first use, from the session's own instances; a
// bundle only refers to them: it owns none and closes nothing, since the session closes what it
// created when it ends. Both directory slots of a bundle hold one and the same repository: one is
// read for its snapshots, the other (the alias) only to notice that the directory was replaced.
//
//     const ClientOperatorDependencies &operatorSide = session->operatorDependencies();
//     operatorSide.favoritesRepository->...;
//     auto service = supervisorSide.callHistoryServiceFactory();   // a new search service each call
//
// The bundles are immutable; use what they refer to on the session's thread.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor.h"
#include "vexo_client_contracts/monitoring/client_monitor_calls_repository.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_contracts/monitoring/queue_waits_monitor.h"
#include "vexo_client_contracts/operator/operator_call_history_repository.h"
#include "vexo_client_contracts/operator/operator_favorites_repository.h"
#include "vexo_client_contracts/operator/operator_queues_repository.h"
#include "vexo_client_contracts/operator/operator_statistics_repository.h"
#include "vexo_client_contracts/operator/operator_status_repository.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"
#include "vexo_client_contracts/reports/call_history_v2_repository.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_departments_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns_repository.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks_repository.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

struct ClientOperatorDependencies {
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<DirectoryRepository> directoryAlias;
    std::shared_ptr<OperatorStatusRepository> statusRepository;
    std::shared_ptr<OperatorFavoritesRepository> favoritesRepository;
    std::shared_ptr<OperatorQueuesRepository> queuesRepository;
    std::shared_ptr<QueueWaitsMonitor> queueWaitsMonitor;
    std::shared_ptr<OperatorCallHistoryRepository> callHistoryRepository;
    std::shared_ptr<OperatorStatisticsRepository> statisticsRepository;
    std::shared_ptr<ClientMonitorCallsRepository> monitorCallsRepository;
    std::shared_ptr<PresenceMonitor> presenceMonitor;
};

struct ClientSupervisorDependencies {
    // A new call-history search service over the session's call-history repository on each call.
    std::function<std::shared_ptr<CallHistoryV2Service>()> callHistoryServiceFactory;
    // The recording of a call-history record, answered at once.
    std::function<async::Future<VexoClientResult<CallHistoryV2Recording>>(const QString &recordingId)>
        recordingResolver;
    // The API session's generation: part of every supervisor page's snapshot key.
    qint64 sessionGeneration = 0;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<DirectoryRepository> directoryRepository;
    std::shared_ptr<SupervisorTasksRepository> tasks;
    std::shared_ptr<SupervisorOutboundCampaignsRepository> outboundCampaigns;
    std::shared_ptr<SupervisorInboundCampaignsRepository> inboundCampaigns;
    std::shared_ptr<SupervisorGroupNumbersRepository> groupNumbers;
    std::shared_ptr<QueueWaitsMonitor> queueWaits;
    std::shared_ptr<SupervisorDepartmentsRepository> departments;
    std::shared_ptr<ClientCallsMonitor> clientCalls;
    std::shared_ptr<SupervisorCallLimitsRepository> callLimits;
    std::shared_ptr<SupervisorStatusHistoryRepository> statusHistory;
};

}  // namespace vexo
