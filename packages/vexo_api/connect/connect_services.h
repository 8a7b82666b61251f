#pragma once

// The typed stubs of the server interface: one client per service, one method per procedure, each
// taking the request and the call options and answering a future (unary) or a single-subscription
// stream (server streaming). They add nothing to the transport. Written by
// scripts/generate-connect-stubs.py from the .proto files; do not edit by hand.
//
//     OperatorServiceClient operators(transport);
//     auto info = co_await operators.getInfo(request, {.signal = deadline});

#include <memory>

#include "vexo/report/v1beta2/report_service.pb.h"
#include "vexo/v1alpha6/audio_service.pb.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo/v1alpha6/inbound_service.pb.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo/v1alpha6/queue_service.pb.h"
#include "vexo/v1alpha6/supervisor_service.pb.h"
#include "vexo_api/connect/connect_call.h"

namespace vexo::api {

// vexo.report.v1beta2.ReportService
class ReportServiceClient {
public:
    explicit ReportServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Stream<::vexo::report::v1beta2::LogCalls2Response> logCalls2(
        const ::vexo::report::v1beta2::LogCalls2Request &request, ConnectCallOptions options = {}) const {
        return connectServerStream<::vexo::report::v1beta2::LogCalls2Response>(
            *transport_, QStringLiteral("/vexo.report.v1beta2.ReportService/LogCalls2"), request,
            std::move(options));
    }
    async::Stream<::vexo::report::v1beta2::LogStatusesResponse> logStatuses(
        const ::vexo::report::v1beta2::LogStatusesRequest &request, ConnectCallOptions options = {}) const {
        return connectServerStream<::vexo::report::v1beta2::LogStatusesResponse>(
            *transport_, QStringLiteral("/vexo.report.v1beta2.ReportService/LogStatuses"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.AudioService
class AudioServiceClient {
public:
    explicit AudioServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::AudioServiceGenerateTokenResponse> generateToken(
        const ::vexo::v1alpha6::AudioServiceGenerateTokenRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::AudioServiceGenerateTokenResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.AudioService/GenerateToken"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.DirectoryService
class DirectoryServiceClient {
public:
    explicit DirectoryServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::DirectoryServiceListUsersResponse> listUsers(
        const ::vexo::v1alpha6::DirectoryServiceListUsersRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::DirectoryServiceListUsersResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::DirectoryServiceListDepartmentsResponse> listDepartments(
        const ::vexo::v1alpha6::DirectoryServiceListDepartmentsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::DirectoryServiceListDepartmentsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.DirectoryService/ListDepartments"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::DirectoryServiceListQueuesResponse> listQueues(
        const ::vexo::v1alpha6::DirectoryServiceListQueuesRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::DirectoryServiceListQueuesResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.DirectoryService/ListQueues"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::DirectoryServiceListInboundResponse> listInbound(
        const ::vexo::v1alpha6::DirectoryServiceListInboundRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::DirectoryServiceListInboundResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.DirectoryService/ListInbound"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::DirectoryServiceListOutboundResponse> listOutbound(
        const ::vexo::v1alpha6::DirectoryServiceListOutboundRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::DirectoryServiceListOutboundResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.DirectoryService/ListOutbound"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.GroupService
class GroupServiceClient {
public:
    explicit GroupServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::GroupServiceListGroupsResponse> listGroups(
        const ::vexo::v1alpha6::GroupServiceListGroupsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::GroupServiceListGroupsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.GroupService/ListGroups"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::GroupServiceListAgentsResponse> listAgents(
        const ::vexo::v1alpha6::GroupServiceListAgentsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::GroupServiceListAgentsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.GroupService/ListAgents"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::GroupServiceListLimitsResponse> listLimits(
        const ::vexo::v1alpha6::GroupServiceListLimitsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::GroupServiceListLimitsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.GroupService/ListLimits"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::GroupServiceSaveLimitsResponse> saveLimits(
        const ::vexo::v1alpha6::GroupServiceSaveLimitsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::GroupServiceSaveLimitsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.GroupService/SaveLimits"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.InboundService
class InboundServiceClient {
public:
    explicit InboundServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::InboundServiceListCampaignsResponse> listCampaigns(
        const ::vexo::v1alpha6::InboundServiceListCampaignsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::InboundServiceListCampaignsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.InboundService/ListCampaigns"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::InboundServiceListAgentsResponse> listAgents(
        const ::vexo::v1alpha6::InboundServiceListAgentsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::InboundServiceListAgentsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.InboundService/ListAgents"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::InboundServiceGetSettingsResponse> getSettings(
        const ::vexo::v1alpha6::InboundServiceGetSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::InboundServiceGetSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.InboundService/GetSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::InboundServiceSaveSettingsResponse> saveSettings(
        const ::vexo::v1alpha6::InboundServiceSaveSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::InboundServiceSaveSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.InboundService/SaveSettings"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.MonitorService
class MonitorServiceClient {
public:
    explicit MonitorServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Stream<::vexo::v1alpha6::MonitorServiceWatchPresencesResponse> watchPresences(
        const ::vexo::v1alpha6::MonitorServiceWatchPresencesRequest &request,
        ConnectCallOptions options = {}) const {
        return connectServerStream<::vexo::v1alpha6::MonitorServiceWatchPresencesResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences"), request,
            std::move(options));
    }
    async::Stream<::vexo::v1alpha6::MonitorServiceWatchCallsResponse> watchCalls(
        const ::vexo::v1alpha6::MonitorServiceWatchCallsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectServerStream<::vexo::v1alpha6::MonitorServiceWatchCallsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.MonitorService/WatchCalls"), request,
            std::move(options));
    }
    async::Stream<::vexo::v1alpha6::MonitorServiceWatchQueueWaitsResponse> watchQueueWaits(
        const ::vexo::v1alpha6::MonitorServiceWatchQueueWaitsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectServerStream<::vexo::v1alpha6::MonitorServiceWatchQueueWaitsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.MonitorService/WatchQueueWaits"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::MonitorServiceListUserActiveCallsResponse> listUserActiveCalls(
        const ::vexo::v1alpha6::MonitorServiceListUserActiveCallsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::MonitorServiceListUserActiveCallsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.MonitorService/ListUserActiveCalls"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::MonitorServiceListDepartmentsResponse> listDepartments(
        const ::vexo::v1alpha6::MonitorServiceListDepartmentsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::MonitorServiceListDepartmentsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.MonitorService/ListDepartments"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.OperatorService
class OperatorServiceClient {
public:
    explicit OperatorServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::OperatorServiceGetInfoResponse> getInfo(
        const ::vexo::v1alpha6::OperatorServiceGetInfoRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceGetInfoResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceGetStatusResponse> getStatus(
        const ::vexo::v1alpha6::OperatorServiceGetStatusRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceGetStatusResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceSetStatusResponse> setStatus(
        const ::vexo::v1alpha6::OperatorServiceSetStatusRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceSetStatusResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/SetStatus"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceListQueuesResponse> listQueues(
        const ::vexo::v1alpha6::OperatorServiceListQueuesRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceListQueuesResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceSetQueueActivityResponse> setQueueActivity(
        const ::vexo::v1alpha6::OperatorServiceSetQueueActivityRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceSetQueueActivityResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/SetQueueActivity"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceListStatsResponse> listStats(
        const ::vexo::v1alpha6::OperatorServiceListStatsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceListStatsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/ListStats"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceListDataResponse> listData(
        const ::vexo::v1alpha6::OperatorServiceListDataRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceListDataResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/ListData"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceSaveDataResponse> saveData(
        const ::vexo::v1alpha6::OperatorServiceSaveDataRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceSaveDataResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/SaveData"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceListCallsResponse> listCalls(
        const ::vexo::v1alpha6::OperatorServiceListCallsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceListCallsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/ListCalls"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OperatorServiceSetPasswordResponse> setPassword(
        const ::vexo::v1alpha6::OperatorServiceSetPasswordRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OperatorServiceSetPasswordResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OperatorService/SetPassword"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.OutboundService
class OutboundServiceClient {
public:
    explicit OutboundServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::OutboundServiceListCampaignsResponse> listCampaigns(
        const ::vexo::v1alpha6::OutboundServiceListCampaignsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceListCampaignsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/ListCampaigns"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceListAgentsResponse> listAgents(
        const ::vexo::v1alpha6::OutboundServiceListAgentsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceListAgentsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/ListAgents"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceListCustomersResponse> listCustomers(
        const ::vexo::v1alpha6::OutboundServiceListCustomersRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceListCustomersResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/ListCustomers"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceAddCustomersResponse> addCustomers(
        const ::vexo::v1alpha6::OutboundServiceAddCustomersRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceAddCustomersResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/AddCustomers"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceRemoveCustomersResponse> removeCustomers(
        const ::vexo::v1alpha6::OutboundServiceRemoveCustomersRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceRemoveCustomersResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/RemoveCustomers"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceSetActivityResponse> setActivity(
        const ::vexo::v1alpha6::OutboundServiceSetActivityRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceSetActivityResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/SetActivity"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceGetSettingsResponse> getSettings(
        const ::vexo::v1alpha6::OutboundServiceGetSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceGetSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/GetSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceSaveSettingsResponse> saveSettings(
        const ::vexo::v1alpha6::OutboundServiceSaveSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceSaveSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/SaveSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceGetSchedulerResponse> getScheduler(
        const ::vexo::v1alpha6::OutboundServiceGetSchedulerRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceGetSchedulerResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/GetScheduler"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceSaveSchedulerResponse> saveScheduler(
        const ::vexo::v1alpha6::OutboundServiceSaveSchedulerRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceSaveSchedulerResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/SaveScheduler"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::OutboundServiceArchiveResponse> archive(
        const ::vexo::v1alpha6::OutboundServiceArchiveRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::OutboundServiceArchiveResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.OutboundService/Archive"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.QueueService
class QueueServiceClient {
public:
    explicit QueueServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::QueueServiceListQueuesResponse> listQueues(
        const ::vexo::v1alpha6::QueueServiceListQueuesRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceListQueuesResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/ListQueues"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::QueueServiceListAgentsResponse> listAgents(
        const ::vexo::v1alpha6::QueueServiceListAgentsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceListAgentsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/ListAgents"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::QueueServiceGetSettingsResponse> getSettings(
        const ::vexo::v1alpha6::QueueServiceGetSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceGetSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/GetSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::QueueServiceListAgentSettingsResponse> listAgentSettings(
        const ::vexo::v1alpha6::QueueServiceListAgentSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceListAgentSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/ListAgentSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::QueueServiceSaveSettingsResponse> saveSettings(
        const ::vexo::v1alpha6::QueueServiceSaveSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceSaveSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/SaveSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::QueueServiceSaveAgentSettingsResponse> saveAgentSettings(
        const ::vexo::v1alpha6::QueueServiceSaveAgentSettingsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceSaveAgentSettingsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/SaveAgentSettings"), request,
            std::move(options));
    }
    async::Future<::vexo::v1alpha6::QueueServiceListAgentStatsResponse> listAgentStats(
        const ::vexo::v1alpha6::QueueServiceListAgentStatsRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::QueueServiceListAgentStatsResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.QueueService/ListAgentStats"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

// vexo.v1alpha6.SupervisorService
class SupervisorServiceClient {
public:
    explicit SupervisorServiceClient(std::shared_ptr<ConnectCallTransport> transport)
        : transport_(std::move(transport)) {}
    async::Future<::vexo::v1alpha6::SupervisorServiceSetUserStatusResponse> setUserStatus(
        const ::vexo::v1alpha6::SupervisorServiceSetUserStatusRequest &request,
        ConnectCallOptions options = {}) const {
        return connectUnary<::vexo::v1alpha6::SupervisorServiceSetUserStatusResponse>(
            *transport_, QStringLiteral("/vexo.v1alpha6.SupervisorService/SetUserStatus"), request,
            std::move(options));
    }

private:
    std::shared_ptr<ConnectCallTransport> transport_;
};

}  // namespace vexo::api
