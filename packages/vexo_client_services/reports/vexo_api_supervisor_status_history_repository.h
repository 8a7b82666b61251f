#pragma once

// VexoApiSupervisorStatusHistoryRepository: the status-history search over the server-streaming
// ReportService.LogStatuses. open() never throws and answers at once: the problem found then
// (a closed repository, a start not in the past, a user id outside "^[A-Za-z0-9_-]{2,64}$") is
// the query's pending failure, delivered as its one result before the end when it is listened to,
// with no call. A running query emits a chunk per response (also an empty one), refuses a whole
// response that names an operator outside the filter ("response_scope_mismatch"; ids compared
// trimmed and lower-cased), stops at 5000 records, and ends at its deadline with
// "supervisor.status_history.deadlineExceeded" (safe). Closing the query or the repository ends
// the stream without a failure, once the call's cancellation has completed; the repository's
// close completes when every running query has stopped, failing with the first failed stop.
//
//     VexoApiSupervisorStatusHistoryRepository repository(scheduler, transport, 120s);
//     auto query = repository.open(filter);
//     auto subscription = query->results().listen(onResult);
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/time/date_time.h"
#include "vexo/report/v1beta2/log_statuses_request.pb.h"
#include "vexo/report/v1beta2/log_statuses_response.pb.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"

namespace vexo {

::vexo::report::v1beta2::LogStatusesRequest supervisorStatusHistoryRequest(
    const SupervisorStatusHistoryFilter &filter);
SupervisorStatusHistoryRecord supervisorStatusHistoryRecordFromWire(
    const ::vexo::report::v1beta2::LogStatus &status);

struct VexoApiSupervisorStatusHistoryRepositoryOptions {
    // The current time; the scheduler's clock when none is given.
    std::function<DateTime()> clock = {};
    // Opens the LogStatuses stream; the report service on the transport when none is given.
    std::function<async::Stream<::vexo::report::v1beta2::LogStatusesResponse>(
        const ::vexo::report::v1beta2::LogStatusesRequest &request, api::ConnectCallOptions options)>
        logStatuses = {};
};

class VexoApiSupervisorStatusHistoryRepository : public SupervisorStatusHistoryRepository {
public:
    // ArgumentError("Must be positive.", "requestTimeout") for a time-out <= 0.
    VexoApiSupervisorStatusHistoryRepository(async::Scheduler &scheduler,
                                             std::shared_ptr<api::ConnectCallTransport> transport,
                                             async::Duration requestTimeout,
                                             VexoApiSupervisorStatusHistoryRepositoryOptions options = {});
    ~VexoApiSupervisorStatusHistoryRepository() override;

    std::shared_ptr<SupervisorStatusHistoryQuery> open(const SupervisorStatusHistoryFilter &filter) override;
    async::Future<void> close() override;

    bool isClosed() const { return closing_.isClosed(); }
    async::Duration requestTimeout() const { return requestTimeout_; }
    std::size_t runningCount() const;

private:
    struct Running;

    async::Scheduler &scheduler_;
    std::shared_ptr<api::ConnectCallTransport> transport_;
    async::Duration requestTimeout_;
    VexoApiSupervisorStatusHistoryRepositoryOptions options_;
    std::shared_ptr<Running> running_;
    CloseOnce closing_;
};

}  // namespace vexo
