#include "client_operator/sos/client_operator_sos_controller.h"

namespace vexo {

ClientOperatorSosController::ClientOperatorSosController(QString recipientId, FailureCallback onFailure,
                                                         QString operatorId, OperatorSosChatStore &store,
                                                         std::unique_ptr<OperatorSosTransport> transport)
    : store_(store),
      transport_(std::move(transport)),
      recipientId_(std::move(recipientId)),
      operatorId_(std::move(operatorId)),
      onFailure_(std::move(onFailure)) {
    messageSubscription_ = transport_->messages().listen(
        alive_.guard([this](const OperatorSosMessage &message) { store_.upsert(message); }));
    snapshotSubscription_ =
        store_.snapshots().listen(alive_.guard([this](const OperatorSosChatSnapshot &) { notify(); }));
}

ClientOperatorSosController::~ClientOperatorSosController() {
    dispose();
}

async::Future<bool> ClientOperatorSosController::send(QString text) {
    if (disposed_ || !canSend() || text.trimmed().isEmpty()) co_return false;
    sending_ = true;
    notify();
    const auto alive = alive_.token();
    const VexoClientResult<OperatorSosMessage> result =
        co_await transport_->send(OperatorSosDraft(text), recipientId_, operatorId_);
    if (!alive || disposed_) co_return false;
    sending_ = false;
    if (result.isSuccess()) {
        store_.upsert(result.value());
        notify();
        co_return true;
    }
    if (onFailure_) {
        const FailureCallback callback = onFailure_;
        callback(result.failure());
        if (!alive) co_return false;
    }
    notify();
    co_return false;
}

void ClientOperatorSosController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    messageSubscription_.cancel().ignore();
    snapshotSubscription_.cancel().ignore();
    transport_->close().ignore();
    onFailure_ = nullptr;
    changes_.close().ignore();
}

void ClientOperatorSosController::notify() {
    if (!disposed_ && !changes_.isClosed()) changes_.add(std::monostate{});
}

}  // namespace vexo
