#pragma once

// The supervisor's tasks section. ClientSupervisorTasksPage holds no state of its own: built for
// one route, it shows the page of the route's kind and hands it what it needs:
//   - root: the tasks list, whose opened task navigates to that task's detail;
//   - detail: the task's detail page, whose edit button navigates to the task's editor;
//   - edit: the task's editor, whose save navigates to the detail and whose close goes back;
//   - create: TaskCreationUnavailablePage (tasks are not created from this client), which goes back;
//   - userDetail (never parsed for this section): an empty box.
// A back request the host hands the section goes to the editor when it answers one itself, else
// back.
//
//     auto *page = new ClientSupervisorTasksPage({.route = route, .dependencies = supervisor,
//                                                 .pageStateStore = &pageState, .snapshotCache = &cache,
//                                                 .onNavigate = navigate, .onBack = back,
//                                                 .editorFileGateway = &files, .exportFileGateway = &files,
//                                                 .onFailure = notify});
//
// The repositories, the store, the cache and the file gateways must outlive the page. UI thread only.

#include <QString>
#include <QWidget>
#include <functional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

// What the section hands a task's editor.
struct ClientSupervisorTaskEditorInputs {
    QString queueId;
    ClientSupervisorDependencies dependencies;
    VexoLocalFileGateway *fileGateway = nullptr;
    std::function<void()> onClose;
    std::function<void()> onSaved;
    std::function<void(const VexoClientFailure &)> onFailure;
};

class ClientSupervisorTasksPage : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    using EditorFactory = std::function<QWidget *(ClientSupervisorTaskEditorInputs inputs, QWidget *parent)>;

    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::root(QStringLiteral("tasks"));
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *pageStateStore = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        std::function<void()> onBack = {};
        VexoLocalFileGateway *editorFileGateway = nullptr;
        VexoLocalFileSaver *exportFileGateway = nullptr;
        std::function<void(const VexoClientFailure &)> onFailure = {};
        // The editor of an edit route; none: the section's own.
        EditorFactory createEditor = {};
    };

    explicit ClientSupervisorTasksPage(Props props, QWidget *parent = nullptr);

    // The page shown for the route.
    QWidget *content() const { return content_; }
    // The editor's own leave flow when it has one, else onBack.
    void requestClose() override;

private:
    QWidget *build();

    Props props_;
    QWidget *content_ = nullptr;
};

// The page of the create route: the title "Создание задачи", a notice that creating is not offered,
// and "Закрыть", which calls onClose.
class TaskCreationUnavailablePage : public QWidget {
    Q_OBJECT
public:
    static inline const QString pageKey = QStringLiteral("client-supervisor-task-create-unavailable");
    static inline const QString closeKey = QStringLiteral("client-supervisor-task-create-close");

    explicit TaskCreationUnavailablePage(std::function<void()> onClose, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    void applyTheme();

    VexoThemeCache theme_{this};
    QLabel *title_ = nullptr;
};

}  // namespace vexo
