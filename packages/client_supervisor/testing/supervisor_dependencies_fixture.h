#pragma once

// SupervisorDependenciesFixture: one server session's supervisor bundle made of the test kit's
// fakes, for the tests of the supervisor's controllers and pages. The directory is a
// FakeDirectoryRepository in both directory slots; every call of the call-history factory makes a
// new FakeCallHistoryV2Service, kept in `callHistoryServices`; the recording resolver records the
// ids it is asked for and answers at once with `recordingAnswer` (by default the recording of a
// positive decimal id, else a failure). The call limits slot stays empty until a fake of that
// repository joins the kit.
//
//     SupervisorDependenciesFixture fixture;   // session generation 1
//     fixture.directory->publish(DirectorySnapshot::build({.outboundCampaigns = {...}}, 1));
//     ClientSupervisorOutboundCampaignsListController list(fixture.dependencies(), report, pageState, cache);
//     fixture.outboundCampaigns->campaignLoads.back().complete(VexoClientSuccess(snapshot));
//
// The bundle's callbacks refer to the fixture: keep the fixture alive while they may be called.
// Use on the scheduler's thread only.

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/testing/fake_call_history_v2_service.h"
#include "client_supervisor/testing/fake_client_calls_monitor.h"
#include "client_supervisor/testing/fake_supervisor_departments_repository.h"
#include "client_supervisor/testing/fake_supervisor_group_numbers_repository.h"
#include "client_supervisor/testing/fake_supervisor_inbound_campaigns_repository.h"
#include "client_supervisor/testing/fake_supervisor_outbound_campaigns_repository.h"
#include "client_supervisor/testing/fake_supervisor_queue_waits_monitor.h"
#include "client_supervisor/testing/fake_supervisor_status_history_repository.h"
#include "client_supervisor/testing/fake_supervisor_tasks_repository.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"

namespace vexo {

class SupervisorDependenciesFixture {
public:
    explicit SupervisorDependenciesFixture(qint64 sessionGeneration = 1);
    SupervisorDependenciesFixture(const SupervisorDependenciesFixture &) = delete;
    SupervisorDependenciesFixture &operator=(const SupervisorDependenciesFixture &) = delete;

    // A bundle over the fakes below, as the session would hand it out.
    ClientSupervisorDependencies dependencies();

    qint64 sessionGeneration;
    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<FakeSupervisorOutboundCampaignsRepository> outboundCampaigns =
        std::make_shared<FakeSupervisorOutboundCampaignsRepository>();
    std::shared_ptr<FakeSupervisorInboundCampaignsRepository> inboundCampaigns =
        std::make_shared<FakeSupervisorInboundCampaignsRepository>();
    std::shared_ptr<FakeSupervisorTasksRepository> tasks = std::make_shared<FakeSupervisorTasksRepository>();
    std::shared_ptr<FakeSupervisorDepartmentsRepository> departments =
        std::make_shared<FakeSupervisorDepartmentsRepository>();
    std::shared_ptr<FakeSupervisorGroupNumbersRepository> groupNumbers =
        std::make_shared<FakeSupervisorGroupNumbersRepository>();
    std::shared_ptr<FakeSupervisorStatusHistoryRepository> statusHistory =
        std::make_shared<FakeSupervisorStatusHistoryRepository>();
    std::shared_ptr<FakeClientCallsMonitor> clientCalls = std::make_shared<FakeClientCallsMonitor>();
    std::shared_ptr<FakeSupervisorQueueWaitsMonitor> queueWaits =
        std::make_shared<FakeSupervisorQueueWaitsMonitor>();

    QList<std::shared_ptr<FakeCallHistoryV2Service>> callHistoryServices;
    QStringList resolvedRecordings;
    std::function<VexoClientResult<CallHistoryV2Recording>(const QString &recordingId)> recordingAnswer;
};

}  // namespace vexo
