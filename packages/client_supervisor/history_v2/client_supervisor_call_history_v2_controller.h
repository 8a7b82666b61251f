#pragma once

// One call-history screen's loads over its own service, one at a time:
//   - load: publishes `loading`, then the records received so far at most every 40 ms, then
//     `ready` with the snapshot or `failed` with the failure and the records before it. A newer
//     load ends the one before with "call_history_v2.superseded" (its caller gets the failure, the
//     state goes on to the new load's `loading`).
//   - cancel: ends the pending load with "call_history_v2.canceled" and shows `canceled` with the
//     records so far; nothing without a pending load.
//   - clear: ends a pending load the same way and goes back to `idle`.
//   - close: ends a pending load with "call_history_v2.closed"; every later load answers the same
//     at once and nothing more is published.
// The service is asked to cancel or close without waiting, its errors ignored; a service future
// that itself fails answers "call_history_v2.service_failed". The controller's failures carry
// operation "call_history_v2.load", source "call_history_v2" and retryability never. States are
// published synchronously, so a listener may end a load before the service is asked for it.
//
//     ClientSupervisorCallHistoryV2Controller controller(std::move(service));
//     auto shown = controller.states().listen([](const ClientSupervisorCallHistoryV2State &s) { show(s); });
//     auto result = co_await controller.load(filter);
//
// Use on the scheduler's thread only.

#include <QList>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "platform/async/value_notifier.h"
#include "vexo_client_contracts/reports/call_history_v2_filter.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"
#include "vexo_client_contracts/reports/call_history_v2_repository.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

enum class ClientSupervisorCallHistoryV2Phase { idle, loading, ready, failed, canceled };

struct ClientSupervisorCallHistoryV2State {
    ClientSupervisorCallHistoryV2Phase phase = ClientSupervisorCallHistoryV2Phase::idle;
    std::optional<CallHistoryV2Filter> filter = {};
    std::optional<CallHistoryV2Snapshot> snapshot = {};
    std::optional<VexoClientFailure> failure = {};
    // What arrived so far while loading, and what a failed or canceled load kept.
    QList<CallHistoryV2Record> records = {};

    // The snapshot's records when there is one.
    const QList<CallHistoryV2Record> &currentRecords() const {
        return snapshot ? snapshot->records() : records;
    }

    // Every state published is a new one.
    friend bool operator==(const ClientSupervisorCallHistoryV2State &,
                           const ClientSupervisorCallHistoryV2State &) {
        return false;
    }
};

class ClientSupervisorCallHistoryV2Controller {
public:
    using Result = VexoClientResult<CallHistoryV2Snapshot>;

    // How long received records wait before they are shown.
    static constexpr std::chrono::milliseconds progressInterval{40};

    explicit ClientSupervisorCallHistoryV2Controller(std::shared_ptr<CallHistoryV2Service> service);
    ~ClientSupervisorCallHistoryV2Controller();
    ClientSupervisorCallHistoryV2Controller(const ClientSupervisorCallHistoryV2Controller &) = delete;
    ClientSupervisorCallHistoryV2Controller &operator=(const ClientSupervisorCallHistoryV2Controller &) =
        delete;

    const ClientSupervisorCallHistoryV2State &state() const { return state_.value(); }
    // Synchronous; a new listener first gets the current state.
    async::Stream<ClientSupervisorCallHistoryV2State> states() const { return state_.changes(); }
    bool isClosed() const { return closed_; }

    async::Future<Result> load(CallHistoryV2Filter filter);
    async::Future<void> cancel();
    async::Future<void> clear();
    // Once; later calls do nothing.
    async::Future<void> close();

    // The failures the controller ends a load with: "call_history_v2.<suffix>".
    static VexoClientFailure failure(const QString &suffix);

private:
    struct PendingLoad {
        explicit PendingLoad(CallHistoryV2Filter f) : filter(std::move(f)) {}
        CallHistoryV2Filter filter;
        async::Completer<Result> completer = {};
        bool completed = false;
        async::Timer flushTimer = {};
        QList<CallHistoryV2Record> records = {};
    };

    bool isPending(const std::shared_ptr<PendingLoad> &load) const { return !closed_ && pending_ == load; }
    void onChunk(const std::shared_ptr<PendingLoad> &load, const CallHistoryV2Chunk &chunk);
    void onResult(const std::shared_ptr<PendingLoad> &load, const Result &result);
    // Completes the pending load with a failure of the controller's and lets it go.
    std::shared_ptr<PendingLoad> endPending(const QString &suffix);
    static void complete(PendingLoad &load, const Result &result);
    void publish(ClientSupervisorCallHistoryV2State state);

    std::shared_ptr<CallHistoryV2Service> service_;
    std::shared_ptr<PendingLoad> pending_;
    bool closed_ = false;
    async::ValueNotifier<ClientSupervisorCallHistoryV2State> state_;
    async::Alive alive_;
};

}  // namespace vexo
