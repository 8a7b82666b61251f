#pragma once

// The "Задачи" section: the queues assigned to the signed-in operator, each with its title, the
// plan mark, the live number of waiting calls, the activity switch (a ring while its change is in
// flight, disabled for a queue the operator does not manage) and the campaigns that feed it. The
// page opens the queue-waits lease when it is created and closes it when destroyed; it keeps
// nothing in the page memory.
//
//     auto *page = new ClientOperatorTasksPage({.dependencies = operatorDependencies, .onFailure = notify});
//
// The repositories must outlive the page. UI thread only.

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_operator/tasks/client_operator_tasks_controller.h"
#include "platform/async/stream.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QScrollArea;

namespace vexo {

class VexoProgressBar;

class ClientOperatorTasksPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientOperatorDependencies dependencies = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientOperatorTasksPage(Props props, QWidget *parent = nullptr);
    ~ClientOperatorTasksPage() override;

    ClientOperatorTasksController &controller() { return *controller_; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();

    Props props_;
    std::unique_ptr<ClientOperatorTasksController> controller_;
    VexoThemeCache theme_{this};
    VexoProgressBar *progress_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *empty_ = nullptr;
    const VexoThemeData *renderedTheme_ = nullptr;
    QScrollArea *list_ = nullptr;
    async::StreamSubscription subscription_;
    std::vector<async::StreamSubscription> countSubscriptions_;
};

}  // namespace vexo
