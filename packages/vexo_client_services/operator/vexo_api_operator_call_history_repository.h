#pragma once

// VexoApiOperatorCallHistoryRepository: the operator's call history over the operator service's
// ListCalls. Unlike the common request pattern a load has no deadline: the call carries only the
// repository's own signal, so it ends by its answer, an error or close. An answer that arrives
// after close, and an error once closed, read as "operator.call_history_closed"; other errors are
// mapped in the plain operator class (a record with a negative call id: "operator.unexpected").
// recordingFor() needs no call and works also when closed: the endpoint's scheme, host and port
// with the path "/records/<id>".
//
//     VexoApiOperatorCallHistoryRepository history(scheduler, transport, endpoint);
//     auto chunk = co_await history.load(filter);
//     history.recordingFor(42).value().url;   // https://pbx.example:8443/records/42
//
// Use on the scheduler's thread only.

#include <QUrl>
#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/operator_call_history_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiOperatorCallHistoryRepository : public OperatorCallHistoryRepository {
public:
    VexoApiOperatorCallHistoryRepository(async::Scheduler &scheduler,
                                         std::shared_ptr<api::ConnectCallTransport> transport, QUrl endpoint);

    async::Future<VexoClientResult<OperatorCallHistoryChunk>> load(OperatorCallHistoryFilter filter) override;
    VexoClientResult<OperatorCallRecording> recordingFor(qint64 callId) const override;
    async::Future<void> close() override { return core_->close(); }
    bool isClosed() const { return core_->isClosed(); }

private:
    static async::Future<VexoClientResult<OperatorCallHistoryChunk>> fetch(
        std::shared_ptr<VexoRepositoryCore> core, api::OperatorServiceClient operators,
        ::vexo::v1alpha6::OperatorServiceListCallsRequest request);

    std::shared_ptr<VexoRepositoryCore> core_;
    api::OperatorServiceClient operators_;
    QUrl endpoint_;
};

}  // namespace vexo
