#pragma once

// Keeps a directory page's index in step with the signed-in operator's directory repository: the
// first state is built from the repository's current snapshot, start() follows its snapshots, and
// only a snapshot of another revision rebuilds the index. It never loads, retries or reports.
//
//     ClientOperatorDirectoryController controller(dependencies.directory, profile.userId);
//     auto subscription = controller.states().listen([](const auto &state) { show(state.index); });
//     controller.start();
//
// states() is synchronous and replays the latest state; every published state is a change.
// Nothing is published after dispose(). Use on the scheduler's thread only.

#include <QString>
#include <memory>

#include "client_operator/directory/client_operator_directory_index.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

struct ClientOperatorDirectoryState {
    ClientOperatorDirectoryIndex index;
};

class ClientOperatorDirectoryController {
public:
    ClientOperatorDirectoryController(std::shared_ptr<DirectoryRepository> repository, QString ownUserId);
    ~ClientOperatorDirectoryController();
    ClientOperatorDirectoryController(const ClientOperatorDirectoryController &) = delete;
    ClientOperatorDirectoryController &operator=(const ClientOperatorDirectoryController &) = delete;

    const ClientOperatorDirectoryState &state() const { return state_; }
    async::Stream<ClientOperatorDirectoryState> states() const { return states_.stream(); }

    // Once; a second call, or one after dispose(), does nothing.
    void start();
    void dispose();

private:
    void acceptSnapshot(const DirectorySnapshot &snapshot);

    std::shared_ptr<DirectoryRepository> repository_;
    QString ownUserId_;
    ClientOperatorDirectoryState state_;
    async::StreamController<ClientOperatorDirectoryState> states_;
    async::StreamSubscription subscription_;
    bool started_ = false;
    bool disposed_ = false;
};

}  // namespace vexo
