#pragma once

// VexoApiCallHistoryV2Repository: the supervisor's call-history search over the server-streaming
// ReportService.LogCalls2. open() never throws: it makes a query with the repository's request
// time-out (120 s in the session) and a stop bound of 1 s, keeps it in the running set while the
// repository is open, and leaves every problem to the query's stream. A query started on a closed
// repository answers "call_history_v2.closed"; one whose `from` is not in the past answers
// "call_history_v2.invalid_start"; neither makes a call. The call's abort signal is a child of the
// query's own signal with the deadline start + time-out. A query reads at most 5000 records (the
// surplus of the response that reaches them is dropped) and finishes exactly once: at 5000, at
// the end of the stream, on an error ("call_history_v2.<code>", "The call history request
// failed."), at the deadline ("call_history_v2.deadline_exceeded", safe), on close
// ("call_history_v2.canceled") or at the repository's close ("call_history_v2.closed"). close()
// finishes every running query and completes when all their stop steps have.
//
//     VexoApiCallHistoryV2Repository repository(scheduler, transport, endpoint, 120s);
//     auto query = repository.open(filter);
//     auto subscription = query->results().listen(onResult);
//     repository.recordingFor("42");   // CallHistoryV2Recording("42", <endpoint>/records/42)
//
// Use on the scheduler's thread only.

#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/time/date_time.h"
#include "vexo/report/v1beta2/log_calls2_request.pb.h"
#include "vexo/report/v1beta2/log_calls2_response.pb.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_contracts/close_once.h"
#include "vexo_client_contracts/reports/call_history_v2_repository.h"

namespace vexo {

// The LogCalls2 request of a filter.
::vexo::report::v1beta2::LogCalls2Request callHistoryV2Request(const CallHistoryV2Filter &filter);
// One wire record as the result holds it; a field the model refuses throws.
CallHistoryV2Record callHistoryV2RecordFromWire(const ::vexo::report::v1beta2::LogCall2 &call);

struct VexoApiCallHistoryV2RepositoryOptions {
    // The current time; the scheduler's clock when none is given.
    std::function<DateTime()> clock = {};
    // Opens the LogCalls2 stream; the report service on the transport when none is given.
    std::function<async::Stream<::vexo::report::v1beta2::LogCalls2Response>(
        const ::vexo::report::v1beta2::LogCalls2Request &request, api::ConnectCallOptions options)>
        logCalls2 = {};
};

class VexoApiCallHistoryV2Repository : public CallHistoryV2Repository {
public:
    static constexpr async::Duration cancellationTimeout = std::chrono::seconds(1);

    // ArgumentError "Request and cancellation timeouts must be positive." for a time-out <= 0.
    VexoApiCallHistoryV2Repository(async::Scheduler &scheduler,
                                   std::shared_ptr<api::ConnectCallTransport> transport, QUrl endpoint,
                                   async::Duration requestTimeout,
                                   VexoApiCallHistoryV2RepositoryOptions options = {});
    ~VexoApiCallHistoryV2Repository() override;

    std::shared_ptr<CallHistoryV2Query> open(const CallHistoryV2Filter &filter) override;
    VexoClientResult<CallHistoryV2Recording> recordingFor(const QString &recordingId) const override;
    async::Future<void> close() override;

    bool isClosed() const { return closing_.isClosed(); }
    async::Duration requestTimeout() const { return requestTimeout_; }
    const QUrl &endpoint() const { return endpoint_; }
    // The queries opened while open and not yet stopped.
    std::size_t runningCount() const;

    // "call_history_v2.closed", "The call history repository is closed."
    static VexoClientFailure closedFailure();

private:
    struct Running;

    async::Scheduler &scheduler_;
    std::shared_ptr<api::ConnectCallTransport> transport_;
    QUrl endpoint_;
    async::Duration requestTimeout_;
    VexoApiCallHistoryV2RepositoryOptions options_;
    std::shared_ptr<Running> running_;
    CloseOnce closing_;
};

}  // namespace vexo
