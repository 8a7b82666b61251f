#pragma once

// The "История вызовов" section of the operator workspace: the filter header and panel, a warning
// when the filter does not convert, the progress strip, the count with the sort button, and the
// table of the operator's calls or a centred hint. Nothing loads until "Найти". The edited filter,
// the panel's state, the order and the results go to the page memory when the page is destroyed
// and come back when one is made; a stored filter that no longer converts still opens the page,
// with the initial filter searched and the warning shown over the stored values.
//
//     auto *page = new ClientOperatorCallHistoryPage({.dependencies = operatorDependencies,
//                                                     .pageState = &pageState, .operatorUserId = id,
//                                                     .downloadCallRecording = download,
//                                                     .showCallDetails = showDetails, .onFailure = notify});
//
// The dependencies, the page memory and the callbacks' targets outlive the page. UI thread only.

#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_operator/history/client_operator_call_history_filter.h"
#include "client_operator/history/ui/client_operator_call_history_controller.h"
#include "client_operator/session/client_operator_page_state_store.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_ui/filters/vexo_call_scope_filter.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/presentation/vexo_call_details_data.h"

class QLabel;
class QVBoxLayout;

namespace vexo {

class VexoCallHistoryTable;
class VexoFilterPageHeader;
class VexoFilterPanel;
class VexoIconButton;
class VexoInfoBar;
class VexoProgressBar;

struct ClientOperatorCallHistoryPageProps {
    ClientOperatorDependencies dependencies = {};
    ClientOperatorPageStateStore *pageState = nullptr;
    QString operatorUserId = {};
    // Downloads and saves the recording; tells the user of its own failures.
    std::function<async::Future<void>(const OperatorCallRecording &)> downloadCallRecording = {};
    std::function<void(const VexoCallDetailsData &, QSizeF)> showCallDetails = {};
    std::function<void(const VexoClientFailure &)> onFailure = {};
};

// The scope lists of the filter panel from a directory snapshot, each sorted by title ignoring case.
VexoFilterOptions operatorCallHistoryScopeOptions(const DirectorySnapshot &snapshot);

class ClientOperatorCallHistoryPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString pageId = QStringLiteral("call-history");
    static inline const QString filterToggleKey = QStringLiteral("call-history-filter-toggle");
    static inline const QString sortToggleKey = QStringLiteral("call-history-sort-toggle");
    static inline const QString warningKey = QStringLiteral("call-history-filter-warning");
    static inline const QString countKey = QStringLiteral("call-history-count");
    static inline const QString emptyKey = QStringLiteral("call-history-empty");
    static inline const QSizeF detailsSize{500, 330};

    explicit ClientOperatorCallHistoryPage(ClientOperatorCallHistoryPageProps props,
                                           QWidget *parent = nullptr);
    ~ClientOperatorCallHistoryPage() override;

    ClientOperatorCallHistoryController &controller() { return *controller_; }
    const ClientFilterData &filterData() const { return filterData_; }
    bool filtersExpanded() const { return filtersExpanded_; }
    const std::optional<QString> &filterError() const { return filterError_; }
    const VexoFilterOptions &scopeOptions() const { return scopeOptions_; }

    VexoFilterPageHeader *header() const { return header_; }
    VexoFilterPanel *panel() const { return panel_; }
    VexoInfoBar *warning() const { return warning_; }
    VexoProgressBar *progress() const { return progress_; }
    VexoIconButton *sortToggle() const { return sortToggle_; }
    QLabel *count() const { return count_; }
    VexoCallHistoryTable *table() const { return table_; }
    QLabel *emptyText() const { return empty_; }

    void changeFilter(const ClientFilterData &data);
    void applyFilter();
    void resetFilter();
    void toggleSortOrder();
    void toggleFilters();

protected:
    bool event(QEvent *event) override;

private:
    std::optional<QString> scopeType() const;
    void refreshScopeOptions(const DirectorySnapshot &snapshot);
    void render();
    void restyle();
    void openRow(const std::shared_ptr<const VexoCallHistoryRow> &row);
    async::Future<void> download(const std::shared_ptr<const VexoCallHistoryRow> &row);
    void writeMemory();

    ClientOperatorCallHistoryPageProps props_;
    ClientFilterData filterData_;
    bool filtersExpanded_ = true;
    std::optional<QString> filterError_;
    VexoFilterOptions scopeOptions_;
    std::optional<DirectorySnapshot> scopeSnapshot_;
    std::unique_ptr<ClientOperatorCallHistoryController> controller_;

    VexoFilterPageHeader *header_;
    QWidget *headerGap_;
    VexoFilterPanel *panel_;
    QWidget *warningGap_;
    VexoInfoBar *warning_;
    VexoProgressBar *progress_;
    QWidget *countRow_;
    QLabel *count_;
    VexoIconButton *sortToggle_;
    QWidget *countGap_;
    VexoCallHistoryTable *table_;
    QLabel *empty_;
    async::Lifetime lifetime_;
    VexoThemeCache theme_{this};
    async::Alive alive_;
};

}  // namespace vexo
