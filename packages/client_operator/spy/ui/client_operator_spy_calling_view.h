#pragma once

// The listen-in in the calling pane: the microphone mode button, the time since the listen-in
// connected, the colleague and their live calls, and the button that ends the listen-in. The pane
// shows it instead of the ordinary call view while the listen-in call exists.
//
//     auto *view = new ClientOperatorSpyCallingView(spy, dependencies.directory);
//
// It follows the controller's states, the directory's snapshots and the microphone level for as
// long as it lives; its clocks run only while it is shown. UI thread only.

#include <QWidget>
#include <memory>

#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

class ClientOperatorSpyController;

class ClientOperatorSpyCallingView : public QWidget {
    Q_OBJECT
public:
    ClientOperatorSpyCallingView(std::shared_ptr<ClientOperatorSpyController> controller,
                                 std::shared_ptr<DirectoryRepository> directory, QWidget *parent = nullptr);
    ~ClientOperatorSpyCallingView() override;

    struct Impl;

protected:
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo
