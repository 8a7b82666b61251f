#include "client_supervisor/history_v2/client_supervisor_call_history_v2_controller.h"

#include <utility>

#include "platform/async/scheduler.h"

namespace vexo {
namespace {

using Phase = ClientSupervisorCallHistoryV2Phase;
using State = ClientSupervisorCallHistoryV2State;

QString messageOf(const QString &suffix) {
    if (suffix == u"closed") return QStringLiteral("The call-history controller is closed.");
    if (suffix == u"superseded") return QStringLiteral("A newer call-history request replaced this request.");
    if (suffix == u"canceled") return QStringLiteral("The call-history request was canceled.");
    return QStringLiteral("The call-history request failed.");
}

// What the service answers to a cancel or close is of no interest here, nor whether it throws.
template <class F>
void fireAndForget(F ask) {
    try {
        ask().onComplete([](const async::Future<void> &done) {
            if (done.hasError()) (void)done.error();
        });
    } catch (...) {
    }
}

}  // namespace

VexoClientFailure ClientSupervisorCallHistoryV2Controller::failure(const QString &suffix) {
    return VexoClientFailure(QStringLiteral("call_history_v2.") + suffix, messageOf(suffix),
                             QStringLiteral("call_history_v2.load"), QStringLiteral("call_history_v2"));
}

ClientSupervisorCallHistoryV2Controller::ClientSupervisorCallHistoryV2Controller(
    std::shared_ptr<CallHistoryV2Service> service)
    : service_(std::move(service)) {}

ClientSupervisorCallHistoryV2Controller::~ClientSupervisorCallHistoryV2Controller() {
    close().ignore();
}

async::Future<ClientSupervisorCallHistoryV2Controller::Result> ClientSupervisorCallHistoryV2Controller::load(
    CallHistoryV2Filter filter) {
    if (closed_)
        return async::Future<Result>::completed(VexoClientFailureResult(failure(QStringLiteral("closed"))));

    auto load = std::make_shared<PendingLoad>(filter);
    const auto answer = load->completer.future();
    const std::shared_ptr<PendingLoad> previous = std::exchange(pending_, load);
    if (previous) complete(*previous, VexoClientFailureResult(failure(QStringLiteral("superseded"))));

    publish({.phase = Phase::loading, .filter = filter});
    // A listener of that state may have ended this load, or closed the controller.
    if (!isPending(load)) return answer;

    async::Future<Result> served;
    try {
        served = service_->load(
            std::move(filter),
            alive_.guard([this, load](const CallHistoryV2Chunk &chunk) { onChunk(load, chunk); }));
    } catch (...) {
        served = async::Future<Result>::failed(std::current_exception());
    }
    served.onComplete(alive_.guard([this, load](const async::Future<Result> &done) {
        if (done.hasError()) {
            (void)done.error();
            onResult(load, VexoClientFailureResult(failure(QStringLiteral("service_failed"))));
        } else {
            onResult(load, done.value());
        }
    }));
    return answer;
}

void ClientSupervisorCallHistoryV2Controller::onChunk(const std::shared_ptr<PendingLoad> &load,
                                                      const CallHistoryV2Chunk &chunk) {
    if (!isPending(load) || load->completed) return;
    load->records.append(chunk.records);
    if (load->flushTimer.isActive()) return;
    load->flushTimer = async::Scheduler::current().schedule(
        std::chrono::duration_cast<Duration>(progressInterval), alive_.guard([this, load] {
            if (!isPending(load) || load->completed) return;
            publish({.phase = Phase::loading, .filter = load->filter, .records = load->records});
        }));
}

void ClientSupervisorCallHistoryV2Controller::onResult(const std::shared_ptr<PendingLoad> &load,
                                                       const Result &result) {
    if (!isPending(load) || load->completed) return;
    pending_.reset();
    complete(*load, result);
    if (result.isSuccess())
        publish({.phase = Phase::ready, .filter = load->filter, .snapshot = result.value()});
    else
        publish({.phase = Phase::failed,
                 .filter = load->filter,
                 .failure = result.failure(),
                 .records = load->records});
}

void ClientSupervisorCallHistoryV2Controller::complete(PendingLoad &load, const Result &result) {
    if (load.completed) return;
    load.completed = true;
    load.flushTimer.cancel();
    load.completer.complete(result);
}

std::shared_ptr<ClientSupervisorCallHistoryV2Controller::PendingLoad>
ClientSupervisorCallHistoryV2Controller::endPending(const QString &suffix) {
    std::shared_ptr<PendingLoad> load = std::exchange(pending_, nullptr);
    if (load) complete(*load, VexoClientFailureResult(failure(suffix)));
    return load;
}

async::Future<void> ClientSupervisorCallHistoryV2Controller::cancel() {
    if (!closed_ && pending_) {
        const auto load = endPending(QStringLiteral("canceled"));
        fireAndForget([this] { return service_->cancel(); });
        publish({.phase = Phase::canceled, .filter = load->filter, .records = load->records});
    }
    return async::Future<void>::completed();
}

async::Future<void> ClientSupervisorCallHistoryV2Controller::clear() {
    if (!closed_) {
        if (endPending(QStringLiteral("canceled"))) fireAndForget([this] { return service_->cancel(); });
        publish({});
    }
    return async::Future<void>::completed();
}

async::Future<void> ClientSupervisorCallHistoryV2Controller::close() {
    if (!closed_) {
        closed_ = true;
        endPending(QStringLiteral("closed"));
        fireAndForget([this] { return service_->close(); });
        state_.close();
    }
    return async::Future<void>::completed();
}

void ClientSupervisorCallHistoryV2Controller::publish(State state) {
    if (!closed_) state_.setValue(std::move(state));
}

}  // namespace vexo
