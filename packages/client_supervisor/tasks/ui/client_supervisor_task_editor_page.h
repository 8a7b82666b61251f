#pragma once

// The full-page editor of one task: the header with "Задача:  " and the task's title and the tabs
// "Настройки" and "Агенты", the error and import bars, the settings form or the agents tab, and
// the bottom bar with "Отмена" and "Сохранить". One editor controller serves the page for its whole
// life; its load starts when the page is first shown. The page keeps only what is its own: the
// texts of its inputs (filled from the first draft, later flowing only into the drafts), the
// duration inputs whose text does not parse, the agents tab's mode and search debounce, and the
// state of an agent import.
//
//     auto *editor = new ClientSupervisorTaskEditorPage(queueId, supervisor, files,
//                                                       [this] { back(); }, [this] { showDetail(); },
//                                                       notify);
//
// Saving asks the controller and calls onSaved after a save that went through; leaving ("Отмена"
// or requestClose()) asks first while anything is unsaved. The page never leaves by itself. The
// dependencies and the file gateway must outlive the page. UI thread only.

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"
#include "client_supervisor/tasks/ui/client_supervisor_task_editor_style.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace vexo {

class ClientSupervisorTaskAgentsTab;
class VexoButton;
class VexoCheckBox;
class VexoComboBox;
class VexoFullPageEditorHeader;
class VexoInfoBar;
class VexoProgressRing;
class VexoTextInput;

class ClientSupervisorTaskEditorPage : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    // The field names of the duration inputs, as kept among the invalid ones.
    static inline const QString minCallDurationField = QStringLiteral("minCallDuration");
    static inline const QString minTransferredCallDurationField =
        QStringLiteral("minTransferredCallDuration");
    static inline const QString postProcessingDurationField = QStringLiteral("postProcessingDuration");
    static inline const QString maxWaitDurationField = QStringLiteral("maxWaitDuration");

    // An empty queue id after trimming is refused (ArgumentError "queueId").
    ClientSupervisorTaskEditorPage(const QString &queueId, ClientSupervisorDependencies dependencies,
                                   VexoLocalFileGateway *fileGateway, std::function<void()> onClose,
                                   std::function<void()> onSaved,
                                   std::function<void(const VexoClientFailure &)> onFailure,
                                   QWidget *parent = nullptr);
    ~ClientSupervisorTaskEditorPage() override;

    ClientSupervisorTaskEditorController &controller() { return *controller_; }
    const QSet<QString> &invalidDurations() const { return invalidDurationFields; }
    bool isFillingMode() const { return fillingMode; }
    ClientSupervisorTaskAgentsTab *agentsTab() const { return agentsTab_; }

    // The leave flow: closes at once without unsaved changes, else asks first.
    void requestClose() override;
    // The save flow of "Сохранить".
    async::Future<void> saveFlow();
    async::Future<void> leaveFlow();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct OptionalRow;

    void render();
    void renderOnce();
    void synchroniseInputs(const ClientSupervisorTaskEditorState &state);
    void buildSettingsTab();
    void renderSettingsTab(const ClientSupervisorTaskEditorState &state);
    void renderOptionalRow(OptionalRow &row, const std::optional<Duration> &value, bool saving);
    void setTitle(const QString &text);
    void setDuration(const QString &field, const QString &text);
    void toggleOptional(OptionalRow &row, bool ticked);
    void markInvalid(const QString &field, bool invalid);
    void updateDraft(ClientSupervisorTaskDraft::Changes changes);
    void setAgentSearch(const QString &text);
    void setIncludedAgentSearch(const QString &text);
    void setFillingMode(bool on);

    QString queueId;
    ClientSupervisorDependencies dependencies;
    VexoLocalFileGateway *fileGateway;
    std::function<void()> onClose;
    std::function<void()> onSaved;
    std::function<void(const VexoClientFailure &)> onFailure;

    std::unique_ptr<ClientSupervisorTaskEditorController> controller_;
    VexoTextController titleController;
    VexoTextController minCallDurationController;
    VexoTextController minTransferredCallDurationController;
    VexoTextController postProcessingDurationController;
    VexoTextController maxWaitDurationController;
    VexoTextController agentSearchController;
    VexoTextController includedAgentSearchController;
    QSet<QString> invalidDurationFields;
    async::Timer agentSearchDebounce;
    async::Timer includedAgentSearchDebounce;
    std::optional<ClientSupervisorTaskDraft> syncedDraft;
    bool fillingMode = false;
    bool importing = false;
    std::optional<QString> importError;
    std::optional<QString> importMessage;

    ClientSupervisorTaskEditorStyle style_;
    VexoThemeCache theme_{this};
    bool started_ = false;
    bool asking_ = false;
    bool rendering_ = false;
    bool renderAgain_ = false;
    QLabel *title_ = nullptr;
    VexoFullPageEditorHeader *header_ = nullptr;
    VexoInfoBar *errorBar_ = nullptr;
    VexoInfoBar *importBar_ = nullptr;
    QStackedLayout *content_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *retry_ = nullptr;
    QWidget *blank_ = nullptr;
    QScrollArea *settings_ = nullptr;
    ClientSupervisorTaskAgentsTab *agentsTab_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *save_ = nullptr;
    VexoProgressRing *savingRing_ = nullptr;

    // The settings form, built with the first draft.
    VexoTextInput *titleInput_ = nullptr;
    VexoComboBox *strategy_ = nullptr;
    VexoTextInput *minCallDuration_ = nullptr;
    std::unique_ptr<OptionalRow> minTransferred_;
    std::unique_ptr<OptionalRow> postProcessing_;
    std::unique_ptr<OptionalRow> maxWait_;
    QWidget *nextQueueField_ = nullptr;
    VexoComboBox *nextQueue_ = nullptr;
    QList<QLabel *> labels_;

    async::StreamSubscription subscription_;
    async::Alive alive_;
};

}  // namespace vexo
