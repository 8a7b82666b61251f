#include "client_supervisor/testing/fake_call_history_v2_service.h"

namespace vexo {

VexoClientFailure FakeCallHistoryV2Service::failure(const QString &reason) {
    return VexoClientFailure(QStringLiteral("call_history_v2.") + reason,
                             QStringLiteral("The load ended: ") + reason,
                             QStringLiteral("call_history_v2.load"), QStringLiteral("call_history_v2"));
}

async::Future<VexoClientResult<CallHistoryV2Snapshot>> FakeCallHistoryV2Service::load(
    CallHistoryV2Filter filter, Progress onProgress) {
    if (closed)
        return async::Future<VexoClientResult<CallHistoryV2Snapshot>>::completed(
            VexoClientFailureResult(failure(QStringLiteral("closed"))));
    end(QStringLiteral("superseded"));
    loads.push_back({std::move(filter), std::move(onProgress)});
    return loads.back().answer.future();
}

async::Future<void> FakeCallHistoryV2Service::cancel() {
    ++cancels;
    end(QStringLiteral("canceled"));
    return async::Future<void>::completed();
}

async::Future<void> FakeCallHistoryV2Service::close() {
    closed = true;
    end(QStringLiteral("closed"));
    return async::Future<void>::completed();
}

void FakeCallHistoryV2Service::end(const QString &reason) {
    if (loads.empty() || loads.back().answer.isCompleted()) return;
    loads.back().answer.complete(VexoClientFailureResult(failure(reason)));
}

}  // namespace vexo
