#pragma once

// The table in which both call-history pages list their calls.
//   - VexoCallHistoryResultTable: ten fixed columns under a header that stays in place; rows of one
//     height, built only while they are in view (a small pool of row widgets is rebound as the list
//     scrolls); a minimum width under which the whole table scrolls sideways with its header; two
//     scrollbars that always show. Rows react to clicks, a right click and, where the owner offers a
//     context menu, keys. The last cell saves the row's recording and opens the owner's menu.
//   - VexoCallHistoryTable: the operator's own history, a result table with its arguments fixed.
//
// The table neither sorts nor filters: the owner keeps the rows in order and is told of clicks on
// the date header. A row's selection mark comes from selectedRowKeys when onSelect is given, else
// from the VexoCallDetailsSelectionScope above the table, whose changes it follows.
//
//     auto *table = new VexoCallHistoryResultTable({.rows = rows,
//                                                   .onSelect = [this](const auto &row) { pick(row); },
//                                                   .minWidth = 1100,
//                                                   .keyPrefix = "supervisor-call-history"});

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"
#include "vexo_ui/history/vexo_call_history_table_style.h"
#include "vexo_ui/table/vexo_scroll_bar.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoCallDetailsSelectionScope;

namespace detail {
class VexoCallHistoryHeader;
class VexoCallHistoryRowWidget;
}  // namespace detail

inline constexpr int vexoCallHistoryColumnCount = 10;

// The widths of the ten columns for a table of `tableWidth`: the fixed ones, and the two flexible
// party columns sharing what is left by their factors, so that they add up to the table's width.
std::array<int, vexoCallHistoryColumnCount> vexoCallHistoryColumnWidths(int tableWidth, bool withMenu);

class VexoCallHistoryResultTable : public QWidget {
    Q_OBJECT
public:
    using Row = std::shared_ptr<const VexoCallHistoryDisplayRow>;

    struct Props {
        std::vector<Row> rows = {};
        std::optional<QString> activeRowKey = {};
        // Used only when onSelect is given.
        QSet<QString> selectedRowKeys = {};
        std::function<void(const Row &)> onSelect = {};
        // Activation when onSelect is none.
        std::function<void(const Row &)> onOpen = {};
        // `context` is the row's widget, to place the menu by; the position is the pointer's global
        // one for a right click and none from the keyboard or the menu button.
        std::function<void(QWidget *context, const Row &, std::optional<QPoint> globalPosition)>
            onContextMenu = {};
        // Completes when the recording is saved; telling the user of a failure is the callback's.
        std::function<async::Future<void>(const Row &)> onDownloadRecording = {};
        std::function<void()> onSortTap = {};
        bool ascending = false;
        QString statusTitle = QStringLiteral("Статус");
        double minWidth = 0;
        // None: the table uses controllers of its own.
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
        QString keyPrefix = {};
    };

    explicit VexoCallHistoryResultTable(Props props, QWidget *parent = nullptr);
    ~VexoCallHistoryResultTable() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    int tableWidth() const { return tableWidth_; }
    const std::array<int, vexoCallHistoryColumnCount> &columnWidths() const { return widths_; }
    // The controllers in use: the owner's, or the table's own.
    VexoScrollController &verticalController() const;
    VexoScrollController &horizontalController() const;
    // True while the recording of that row is being saved.
    bool isSavingRecording(const QString &rowKey) const { return saving_.contains(rowKey); }
    // Row indices bound to row widgets, first to last (last below first when none).
    std::pair<int, int> boundRows() const { return {firstBound_, lastBound_}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class detail::VexoCallHistoryRowWidget;

    void attachControllers(const Props *previous);
    void applyProps();
    void relayout();
    void syncRows(bool rebindAll);
    void placeRows();
    void rebindBound();
    void onHorizontalScroll();
    void followScope();
    bool isSelected(const VexoCallHistoryDisplayRow &row) const;
    void download(Row row);

    Props props_;
    VexoCallHistoryTableStyle style_;
    VexoScrollBarStyle barStyle_;
    VexoThemeCache theme_{this};
    std::unique_ptr<VexoScrollController> ownVertical_;
    std::unique_ptr<VexoScrollController> ownHorizontal_;
    VexoScrollController *attachedVertical_ = nullptr;
    VexoScrollController *attachedHorizontal_ = nullptr;
    int tableWidth_ = 0;
    std::array<int, vexoCallHistoryColumnCount> widths_ = {};
    bool sized_ = false;

    QWidget *horizontalScroll_;
    QWidget *surface_;
    detail::VexoCallHistoryHeader *header_;
    QWidget *list_;
    VexoScrollBar *verticalBar_;
    VexoScrollBar *horizontalBar_;
    std::vector<detail::VexoCallHistoryRowWidget *> pool_;
    std::unordered_map<int, detail::VexoCallHistoryRowWidget *> bound_;
    int firstBound_ = 0;
    int lastBound_ = -1;
    QSet<QString> saving_;  // row keys whose recording is being saved
    QPointer<VexoCallDetailsSelectionScope> scope_;
    std::optional<VexoCallHistorySelectionKey> scopeSelection_;
    async::Lifetime controllerLifetime_;
    async::Lifetime scopeLifetime_;
    async::Alive alive_;
};

// The operator's own call history.
class VexoCallHistoryTable : public QWidget {
    Q_OBJECT
public:
    using Row = std::shared_ptr<const VexoCallHistoryRow>;

    struct Props {
        std::vector<Row> rows = {};
        std::function<void(const Row &)> onOpen = {};
        std::function<async::Future<void>(const Row &)> onDownloadRecording = {};
    };

    explicit VexoCallHistoryTable(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    VexoCallHistoryResultTable *table() const { return table_; }

    QSize sizeHint() const override { return table_->sizeHint(); }
    QSize minimumSizeHint() const override { return table_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VexoCallHistoryResultTable::Props tableProps() const;

    Props props_;
    VexoCallHistoryResultTable *table_;
};

}  // namespace vexo
