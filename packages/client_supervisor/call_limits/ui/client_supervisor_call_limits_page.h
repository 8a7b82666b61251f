#pragma once

// ClientSupervisorCallLimitsPage: the supervisor's section "group-number-limits", the limit of
// group-number calls per operator. The route chooses its form:
//   - the overview (the section's root): the title with the button to the editor, a thin bar while
//     loading, the failure bar, the table of the operators with a limit (three-state sort; an empty
//     limit shows 0) and the refresh bar. Leaving it keeps its sort and both scroll offsets in the
//     page-state store, and the next overview starts from them;
//   - the editor (the edit and create routes): the full-page header, the failure bar, the limit
//     error bar, the import notice, the searches (applied 160 ms after the last keystroke), the two
//     lists of operators ("Агенты" with a limit, "Доступные" without), which trade operators by
//     drag and drop, and "Отмена" / "Сохранить". The import button fills limits from a workbook
//     (importLimits): the picked file is read on a worker, the supervisor maps its columns and
//     checks it in a dialog, and the accepted limits join the draft, to be saved. A limit input that holds no
//     whole number in 0..2147483647 keeps its text for its operator and blocks saving until corrected or
//     until the operator leaves the list. A save returns to the overview; leaving with changes asks first.
// The page owns its controller: it starts it when built and disposes of it when destroyed. Only
// the editor answers the host's back request (ClientSupervisorCloseRequest) with its leave flow;
// create() builds the page of the route's form.
//
//     QWidget *page = ClientSupervisorCallLimitsPage::create({.route = route, .dependencies = supervisor,
//                                                             .pageStateStore = &pageState,
//                                                             .onNavigate = navigate, .onFailure = notify});
//
// The repositories and the store must outlive the page. UI thread only.

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/navigation/client_application_route.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/call_limits/client_supervisor_call_limits_controller.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_client_contracts/files/vexo_local_file_gateway.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QLabel;
class QStackedLayout;

namespace vexo {

class ClientSupervisorAgentImportButton;
class ClientSupervisorAgentTransferLayout;
class ClientSupervisorCallLimitsImportMappingDialog;
class ClientSupervisorCallLimitsTransferList;
class ClientSupervisorTextBlock;
class VexoButton;
class VexoDataTable;
class VexoFullPageEditorHeader;
class VexoIconButton;
class VexoInfoBar;
class VexoProgressBar;
class VexoRefreshBar;
class VexoTextInput;

// What the overview keeps of itself between two visits.
struct ClientSupervisorCallLimitsMemento {
    std::optional<QString> sortColumn = {};
    bool sortAscending = true;
    double verticalOffset = 0;
    double horizontalOffset = 0;
    friend bool operator==(const ClientSupervisorCallLimitsMemento &,
                           const ClientSupervisorCallLimitsMemento &) = default;
};

// "supervisor" / "group-number-limits", no scope, "overview".
ClientPageStateKey<ClientSupervisorCallLimitsMemento> clientSupervisorCallLimitsMementoKey();

// Whether a typed limit is one: empty (the operator without a value) or a whole number in
// 0..2147483647, in decimal with a sign or in hexadecimal after "0x". The outer none: not a limit.
std::optional<std::optional<qint64>> readClientSupervisorCallLimitText(const QString &text);

class ClientSupervisorCallLimitsPage : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits);
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *pageStateStore = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // The import's file source.
        std::function<VexoLocalFileGateway &()> localFiles = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    static constexpr auto searchPause = std::chrono::milliseconds(160);

    // The editor for the edit and create routes, else the overview.
    static ClientSupervisorCallLimitsPage *create(Props props, QWidget *parent = nullptr);

    explicit ClientSupervisorCallLimitsPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorCallLimitsPage() override;

    bool isEditor() const { return editor_; }
    ClientSupervisorCallLimitsController &controller() { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    VexoScrollController &horizontalController() { return horizontal_; }
    // The keys of the operators whose limit input holds no valid limit, and those texts.
    const QSet<QString> &invalidLimitKeys() const { return invalidKeys_; }
    const QMap<QString, QString> &invalidLimitTexts() const { return invalidTexts_; }
    int inputRevision() const { return inputRevision_; }
    bool isClosing() const { return closing_; }
    bool isImporting() const { return importing_; }
    const std::optional<QString> &importNotice() const { return importNotice_; }
    bool importFailed() const { return importFailed_; }

    // A limit input of the editor changed.
    void changeLimit(const QString &userId, const QString &text);
    // Operators dropped on a list: included or excluded.
    void transfer(const QStringList &userIds, bool included);
    // The import button: a workbook picked, inspected, mapped and checked in the dialog, and the
    // accepted limits merged into the draft; the notice tells how it went.
    async::Future<void> importLimits();
    // Saves and, once the server took the limits, goes to the overview.
    async::Future<void> save();
    // The editor's way out: straight to the overview without changes, else after asking.
    void requestClose();
    void openOverview();
    void openEditor();

protected:
    bool event(QEvent *event) override;

private:
    void buildOverview();
    void buildEditor();
    QWidget *buildFailureBar();
    void render();
    void renderOverview(const ClientSupervisorCallLimitsState &state);
    void renderEditor(const ClientSupervisorCallLimitsState &state);
    void renderFailure(const ClientSupervisorCallLimitsState &state);
    void renderTable(const ClientSupervisorCallLimitsState &state);
    void searchChanged(bool included);
    async::Future<void> askBeforeClosing();
    double liveOffset(const VexoScrollController &controller, double previous) const;
    bool busy() const;

    Props props_;
    bool editor_;
    std::optional<ClientSupervisorCallLimitsMemento> memento_;
    std::unique_ptr<ClientSupervisorCallLimitsController> controller_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    VexoTextController includedSearch_;
    VexoTextController availableSearch_;
    async::Timer includedSearchTimer_;
    async::Timer availableSearchTimer_;
    QSet<QString> invalidKeys_;
    QMap<QString, QString> invalidTexts_;
    bool importing_ = false;
    bool closing_ = false;
    // The outcome of the last import and whether it failed; the revision renews every limit input.
    std::optional<QString> importNotice_;
    bool importFailed_ = false;
    int inputRevision_ = 0;
    // The open import dialog; it goes with the page.
    QPointer<ClientSupervisorCallLimitsImportMappingDialog> importDialog_;

    VexoThemeCache theme_{this};
    // Both forms.
    VexoInfoBar *failureBar_ = nullptr;
    QLabel *failureText_ = nullptr;
    VexoButton *retry_ = nullptr;
    // The overview.
    ClientSupervisorTextBlock *title_ = nullptr;
    VexoIconButton *settings_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    QWidget *area_ = nullptr;
    QStackedLayout *areaStack_ = nullptr;
    QWidget *ring_ = nullptr;
    VexoDataTable *table_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    // The editor.
    VexoFullPageEditorHeader *header_ = nullptr;
    VexoInfoBar *errorBar_ = nullptr;
    VexoInfoBar *importBar_ = nullptr;
    QWidget *toolbar_ = nullptr;
    ClientSupervisorAgentImportButton *importButton_ = nullptr;
    VexoTextInput *includedSearchInput_ = nullptr;
    VexoTextInput *availableSearchInput_ = nullptr;
    QWidget *body_ = nullptr;
    QStackedLayout *bodyStack_ = nullptr;
    QWidget *bodyRing_ = nullptr;
    QWidget *bodyNothing_ = nullptr;
    ClientSupervisorAgentTransferLayout *transfer_ = nullptr;
    ClientSupervisorCallLimitsTransferList *includedList_ = nullptr;
    ClientSupervisorCallLimitsTransferList *availableList_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *save_ = nullptr;

    bool built_ = false;
    async::StreamSubscription subscription_;
    async::Alive alive_;
};

// The editor's form, which the host asks before it steps back.
class ClientSupervisorCallLimitsEditorPage final : public ClientSupervisorCallLimitsPage,
                                                   public ClientSupervisorCloseRequest {
public:
    using ClientSupervisorCallLimitsPage::ClientSupervisorCallLimitsPage;
    void requestClose() override { ClientSupervisorCallLimitsPage::requestClose(); }
};

}  // namespace vexo
