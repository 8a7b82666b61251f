#pragma once

// ClientSupervisorDepartmentsPage: the supervisor's live view of a department, a view over its
// ClientSupervisorDepartmentsController, made and started with the page. Top to bottom: the title
// and the department search box; the warnings of a failed refresh and of a failed watch; the body
// (a ring, the error of a failed first load, or the operator table beside or above the panel of
// the selected operator with its status change and active calls); the legend. The page keeps the
// route in step with the selection and stays on screen across the section's routes (setRoute).
// Every cell listens to its own operator's live state while its row is bound, and only duration
// texts listen to the one-second clock.
//
//     auto *page = new ClientSupervisorDepartmentsPage(
//         {.route = route, .dependencies = deps, .pageState = &store, .snapshotCache = &cache,
//          .onNavigate = navigate, .onChangeUserStatus = change, .onFailure = report});
//
// UI thread only.

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/navigation/client_application_route.h"
#include "client_supervisor/departments/client_supervisor_departments_controller.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "platform/async/value_notifier.h"
#include "platform/time/date_time.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/table/vexo_data_table.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoAutoSuggestBox;
class VexoProgressRing;

// Where the table and the panel go in a body of `size`: side by side from 700 px of width, else
// stacked in the height, or at fixed heights in a scrolling column when the height is short.
struct ClientSupervisorDepartmentsBodyGeometry {
    QRect table;
    QRect panel;
    // The column scrolls; its content is `contentHeight` high.
    bool scrolls = false;
    int contentHeight = 0;
};
ClientSupervisorDepartmentsBodyGeometry clientSupervisorDepartmentsBodyGeometry(QSize size);

class ClientSupervisorDepartmentsPage : public QWidget, public ClientSupervisorRouteAware {
    Q_OBJECT
public:
    static inline const QString backgroundKey = QStringLiteral("client-supervisor-departments-background");
    static inline const QString selectorKey = QStringLiteral("client-supervisor-departments-selector");
    static inline const QString titleKey = QStringLiteral("client-supervisor-departments-title");
    static inline const QString searchKey = QStringLiteral("client-supervisor-departments-search");
    static inline const QString warningKey = QStringLiteral("client-supervisor-departments-warning");
    static inline const QString streamWarningKey =
        QStringLiteral("client-supervisor-departments-stream-warning");
    static inline const QString tableKey = QStringLiteral("client-supervisor-departments-table");
    static inline const QString legendKey = QStringLiteral("client-supervisor-departments-legend");
    static inline const QString panelKey = QStringLiteral("client-supervisor-department-operator-panel");
    static inline const QString headerKey = QStringLiteral("client-supervisor-department-operator-header");
    static inline const QString statusKey = QStringLiteral("client-supervisor-department-status");
    static inline const QString applyKey = QStringLiteral("client-supervisor-department-status-apply");
    static inline const QString rowKeyPrefix = QStringLiteral("client-supervisor-department-user-");
    static inline const QString presenceKeyPrefix = QStringLiteral("client-supervisor-department-presence-");
    static inline const QString presenceTooltipKeyPrefix =
        QStringLiteral("client-supervisor-department-presence-tooltip-");
    static inline const QString summaryKeyPrefix =
        QStringLiteral("client-supervisor-department-call-summary-");
    static inline const QString overflowKeyPrefix =
        QStringLiteral("client-supervisor-department-call-summary-overflow-");
    static inline const QString slotKeyPrefix =
        QStringLiteral("client-supervisor-department-call-summary-slot-");
    static inline const QString iconKeyPrefix =
        QStringLiteral("client-supervisor-department-call-summary-icon-");
    static inline const QString timeBoxKeyPrefix =
        QStringLiteral("client-supervisor-department-call-summary-time-box-");
    static inline const QString timeKeyPrefix =
        QStringLiteral("client-supervisor-department-call-summary-time-");
    static inline const QString cardKeyPrefix = QStringLiteral("client-supervisor-department-call-");

    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::root(ClientSupervisorSection::departments);
        ClientSupervisorDependencies dependencies;
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *snapshotCache = nullptr;
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        std::function<async::Future<VexoClientResult<void>>(const SupervisorUserStatusCommand &)>
            onChangeUserStatus = {};
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientSupervisorDepartmentsPage(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorDepartmentsPage() override;

    void setRoute(const ClientSupervisorRoute &route) override;
    const ClientSupervisorRoute &route() const { return props_.route; }

    ClientSupervisorDepartmentsController &controller() const { return *controller_; }
    VexoScrollController &verticalController() { return vertical_; }
    VexoScrollController &horizontalController() { return horizontal_; }
    VexoAutoSuggestBox *searchBox() const { return search_; }
    // The table; null while the ring or the first failure shows.
    VexoDataTable *table() const { return table_; }
    // The clock the durations read; set every second while the page lives.
    const async::ValueNotifier<DateTime> &clock() const { return clock_; }

    // The apply button's work: asks before offline, then submits when nothing changed meanwhile.
    async::Future<void> applyStatus();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Middle;
    class Body;
    class Panel;

    void render(const ClientSupervisorDepartmentsState &state);
    void renderSelector(const ClientSupervisorDepartmentsState &state);
    void renderWarnings(const ClientSupervisorDepartmentsState &state);
    void renderBody(const ClientSupervisorDepartmentsState &state);
    void keepSearchInStep(const ClientSupervisorDepartmentsState &state);
    void onSelectionChanged(const std::optional<QString> &departmentId, const std::optional<QString> &userId);
    void restoreSelectedDepartmentAfterSearch(bool focused);
    void chooseDepartment(int index);
    VexoDataTableRow row(int index) const;
    VexoDataTable::Props tableProps(const ClientSupervisorDepartmentsState &state);

    Props props_;
    std::unique_ptr<ClientSupervisorDepartmentsController> controller_;
    VexoTextController searchText_;
    VexoScrollController vertical_;
    VexoScrollController horizontal_;
    async::ValueNotifier<DateTime> clock_;
    async::Timer ticker_;
    VexoAutoSuggestBox *search_ = nullptr;
    VexoProgressRing *searchRing_ = nullptr;
    QWidget *title_ = nullptr;
    Middle *middle_ = nullptr;
    QWidget *warning_ = nullptr;
    QWidget *streamWarning_ = nullptr;
    Body *body_ = nullptr;
    VexoDataTable *table_ = nullptr;
    Panel *panel_ = nullptr;
    QList<ClientSupervisorDepartmentUser> users_;
    QList<ClientSupervisorDepartmentOption> suggestions_;
    std::optional<QString> selectedUserId_;
    bool departmentsEmpty_ = false;
    std::optional<std::pair<QString, QString>> writtenSelection_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
