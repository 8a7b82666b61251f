#pragma once

// VexoApiDirectoryGateway: the five list calls of the directory service. Each call sends its ids
// sorted, runs under a deadline of the gateway's time-out ("Directory request timed out.") linked
// to the gateway's own root signal, and maps the answer (directoryUsersFromWire and its siblings).
// close() cancels the root signal with a `canceled` Connect error "Directory gateway closed.",
// which ends every call in flight with it; calls made afterwards fail with it at once.
//
//     VexoApiDirectoryGateway gateway(scheduler, transport, 15s);
//     auto users = co_await gateway.listUsers({"u2", "u1"});     // sent as u1, u2
//
// Use on the scheduler's thread only.

#include <memory>

#include "platform/async/cancellation.h"
#include "platform/async/scheduler.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

// Each entry's key trimmed is the id; names and titles trimmed; optional texts trimmed and absent
// when blank; flags as sent. A department's line and manager are not taken. Of two keys equal
// after trimming the later entry's value wins, at the place of the first.
QList<DirectoryUser> directoryUsersFromWire(const v1alpha6::DirectoryServiceListUsersResponse &response);
QList<DirectoryDepartment> directoryDepartmentsFromWire(
    const v1alpha6::DirectoryServiceListDepartmentsResponse &response);
QList<DirectoryQueue> directoryQueuesFromWire(const v1alpha6::DirectoryServiceListQueuesResponse &response);
QList<DirectoryInboundCampaign> directoryInboundCampaignsFromWire(
    const v1alpha6::DirectoryServiceListInboundResponse &response);
QList<DirectoryOutboundCampaign> directoryOutboundCampaignsFromWire(
    const v1alpha6::DirectoryServiceListOutboundResponse &response);

class VexoApiDirectoryGateway : public VexoDirectoryGateway {
public:
    VexoApiDirectoryGateway(async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
                            async::Duration requestTimeout);

    async::Future<QList<DirectoryUser>> listUsers(QStringList ids) override;
    async::Future<QList<DirectoryDepartment>> listDepartments(QStringList ids) override;
    async::Future<QList<DirectoryQueue>> listQueues(QStringList ids) override;
    async::Future<QList<DirectoryInboundCampaign>> listInboundCampaigns(QStringList ids) override;
    async::Future<QList<DirectoryOutboundCampaign>> listOutboundCampaigns(QStringList ids) override;
    async::Future<void> close() override;

private:
    api::ConnectCallOptions callOptions() const;

    async::Scheduler &scheduler_;
    api::DirectoryServiceClient directory_;
    async::Duration requestTimeout_;
    async::CancellationSignal root_;
    CloseOnce closing_;
};

}  // namespace vexo
