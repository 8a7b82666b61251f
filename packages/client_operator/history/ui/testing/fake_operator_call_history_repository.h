#pragma once

// A stand-in for the call-history page's tests and the gallery: an operator call-history
// repository whose loads are held until the test answers them (recordings formed at once under a
// fixed base address, or refused). The directory beside it is client_operator_testing's.
//
//     auto repository = std::make_shared<FakeOperatorCallHistoryRepository>();
//     controller.search(filter);
//     repository->answer({record(5), record(9)});

#include <QUrl>
#include <deque>
#include <optional>

#include "platform/async/future.h"
#include "vexo_client_contracts/operator/operator_call_history_repository.h"

namespace vexo {

class FakeOperatorCallHistoryRepository : public OperatorCallHistoryRepository {
public:
    struct Load {
        OperatorCallHistoryFilter filter;
        async::Completer<VexoClientResult<OperatorCallHistoryChunk>> answer = {};
    };

    async::Future<VexoClientResult<OperatorCallHistoryChunk>> load(
        OperatorCallHistoryFilter filter) override {
        loads.push_back({.filter = std::move(filter)});
        ++loadCount;
        return loads.back().answer.future();
    }
    VexoClientResult<OperatorCallRecording> recordingFor(qint64 callId) const override {
        if (recordingFailure) return VexoClientFailureResult(*recordingFailure);
        return VexoClientSuccess(OperatorCallRecording{
            .id = callId, .url = QUrl(QStringLiteral("http://127.0.0.1/records/%1").arg(callId))});
    }
    async::Future<void> close() override { co_return; }

    // Answers the load at `index` (the oldest when none).
    void answer(const QList<OperatorCallRecord> &records, std::size_t index = 0) {
        loads.at(index).answer.complete(VexoClientSuccess(OperatorCallHistoryChunk(records)));
    }
    void fail(VexoClientFailure failure, std::size_t index = 0) {
        loads.at(index).answer.complete(VexoClientFailureResult(std::move(failure)));
    }

    std::deque<Load> loads;
    int loadCount = 0;
    std::optional<VexoClientFailure> recordingFailure;
};

}  // namespace vexo
