#pragma once

// The "Статистика" section: the signed-in operator's figures for a period of whole local days.
// The period comes from the page memory ("date-range", else the older "days"), today when none
// is kept, and goes back there when the page is destroyed. Under the title and the period picker:
// the status table, one call table per queue and campaign with calls, the calls outside tasks,
// and the talk time of all outgoing calls. Picking a period loads it; the refresh bar loads it
// again. A failed load leaves the figures before it on screen and goes to onFailure.
//
//     auto *page = new ClientOperatorStatisticsPage({.dependencies = operatorDependencies,
//                                                    .pageState = &pageState, .onFailure = notify});
//
// The repositories and the page memory must outlive the page. UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_operator/session/client_operator_page_state_store.h"
#include "client_operator/statistics/client_operator_statistics_controller.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/filters/client_filter_value.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vexo {

class VexoDateRangePickerField;
class VexoProgressBar;
class VexoRefreshBar;

class ClientOperatorStatisticsPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString pageId = QStringLiteral("statistics");
    static inline const QString scrollBarKey = QStringLiteral("client-operator-statistics-scrollbar");

    struct Props {
        ClientOperatorDependencies dependencies = {};
        ClientOperatorPageStateStore *pageState = nullptr;
        std::function<void(const VexoClientFailure &)> onFailure = {};
    };

    explicit ClientOperatorStatisticsPage(Props props, QWidget *parent = nullptr);
    ~ClientOperatorStatisticsPage() override;

    const ClientDateRangeFilterValue &dates() const { return dates_; }
    ClientOperatorStatisticsController &controller() { return *controller_; }
    // Picking a period: none (a dismissed picker) changes nothing; a period that does not make
    // an interval is shown but not loaded.
    void pickDates(const std::optional<ClientDateRangeFilterValue> &range);
    void refresh();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void layoutHeader();
    bool narrow() const;

    Props props_;
    ClientDateRangeFilterValue dates_;
    std::unique_ptr<ClientOperatorStatisticsController> controller_;
    VexoThemeCache theme_{this};
    QLabel *title_ = nullptr;
    VexoDateRangePickerField *picker_ = nullptr;
    QWidget *header_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    QLabel *empty_ = nullptr;
    QScrollArea *list_ = nullptr;
    VexoRefreshBar *refreshBar_ = nullptr;
    bool renderedNarrow_ = false;
    const VexoThemeData *renderedTheme_ = nullptr;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
