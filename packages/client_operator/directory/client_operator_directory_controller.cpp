#include "client_operator/directory/client_operator_directory_controller.h"

namespace vexo {

ClientOperatorDirectoryController::ClientOperatorDirectoryController(
    std::shared_ptr<DirectoryRepository> repository, QString ownUserId)
    : repository_(std::move(repository)),
      ownUserId_(std::move(ownUserId)),
      state_{ClientOperatorDirectoryIndex::fromSnapshot(repository_->snapshot(), ownUserId_)},
      states_(async::StreamController<ClientOperatorDirectoryState>::replayLatest(
          async::Delivery::synchronous, state_)) {}

ClientOperatorDirectoryController::~ClientOperatorDirectoryController() {
    dispose();
}

void ClientOperatorDirectoryController::start() {
    if (started_ || disposed_) return;
    started_ = true;
    subscription_ = repository_->snapshots().listen(
        [this](const DirectorySnapshot &snapshot) { acceptSnapshot(snapshot); });
}

void ClientOperatorDirectoryController::acceptSnapshot(const DirectorySnapshot &snapshot) {
    if (disposed_ || snapshot.revision() == state_.index.revision()) return;
    state_ = ClientOperatorDirectoryState{ClientOperatorDirectoryIndex::fromSnapshot(snapshot, ownUserId_)};
    states_.add(state_);
}

void ClientOperatorDirectoryController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    subscription_.cancel().ignore();
    if (!states_.isClosed()) states_.close().ignore();
}

}  // namespace vexo
