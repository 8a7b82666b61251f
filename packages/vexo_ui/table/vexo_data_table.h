#pragma once

// VexoDataTable: the kit's table. A header of one band, or two when a column has a group title,
// stays in place while the rows scroll and moves sideways with them. Rows all have one height and
// are built on demand: the body keeps a pool of row widgets for the visible rows and two more on
// each side, and scrolling rebinds those widgets, calling rowBuilder only for the rows that enter
// that window. The table neither sorts nor filters: its owner keeps the rows in order, says which
// column is sorted, and answers onSort or onClearSort from a header click by reordering and calling
// setProps. The scroll positions live in the caller's controllers and survive setProps; the hover
// mark is kept by row key, so it stays with a row that moves to another index.
//
// Props hold callbacks, which cannot be compared, so every setProps relays the table out and binds
// its visible rows again.
//
//     VexoScrollController rows, sideways;
//     auto *table = new VexoDataTable({.columns = columns, .rowCount = int(items.size()),
//                                      .rowBuilder = [&](int i) { return rowOf(items[i]); },
//                                      .verticalController = &rows, .horizontalController = &sideways});

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table_layout.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/table/vexo_data_table_style.h"
#include "vexo_ui/table/vexo_data_table_text_cell.h"
#include "vexo_ui/table/vexo_scroll_bar.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

struct VexoDataTableRow {
    QString key;
    QHash<QString, VexoDataTableCell> cells = {};  // by column key; a column without one is empty
    std::function<void()> onPressed = {};
    bool selected = false;
    QString semanticLabel = {};
    QString tooltip = {};
};

// What a header cell announces as its sort state.
QString vexoDataTableSortStateText(std::optional<VexoDataTableSortDirection> shown,
                                   VexoDataTableSortCycle cycle, bool noColumnSorted);

class VexoDataTable : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<VexoDataTableColumn> columns = {};
        int rowCount = 0;
        std::function<VexoDataTableRow(int index)> rowBuilder = {};
        int rowHeight = 34;
        int headerHeight = 32;
        double minWidth = 0;
        std::optional<QString> sortColumnKey = {};
        std::optional<VexoDataTableSortDirection> sortDirection = {};
        VexoDataTableSortCycle sortCycle = VexoDataTableSortCycle::twoState;
        std::function<void(const QString &columnKey, VexoDataTableSortDirection direction)> onSort = {};
        std::function<void()> onClearSort = {};  // required by the three-state cycle
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
        QWidget *emptyPlaceholder = nullptr;  // the table takes it as a child
        bool showBottomBorder = false;
        std::optional<QColor> backgroundColor = {};  // none: the scheme's surface
        QString key = {};
    };

    explicit VexoDataTable(Props props, QWidget *parent = nullptr);
    ~VexoDataTable() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    const VexoDataTableLayout &layout() const { return layout_; }
    // Height of the whole header, one or two bands and the surface's top line.
    int headerBottom() const;
    // The row indices bound to pooled widgets, first to last.
    std::pair<int, int> boundRows() const;
    int pooledRowCount() const { return static_cast<int>(pool_.size()); }
    const std::optional<QString> &hoveredRowKey() const { return hoveredKey_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Surface;

    void applyProps(bool rebind);
    void relayout();
    void syncHeader();
    void syncRows(bool rebindAll);
    void placeRows();
    void onVerticalScroll();
    void onHorizontalScroll();
    void attachControllers(const Props *previous);
    void setHovered(const QString &key, bool hovered);
    void bindRow(detail::VexoDataTableBodyRow *row, int index);
    VexoDataTableSortCycle effectiveCycle() const;

    Props props_;
    VexoDataTableStyle style_;
    VexoScrollBarStyle barStyle_;
    VexoThemeCache theme_{this};
    VexoDataTableLayout layout_;
    bool hasGroups_ = false;
    bool sized_ = false;

    QWidget *horizontalScroll_;
    Surface *surface_;
    QWidget *header_;
    QWidget *body_;
    QWidget *rows_;
    VexoScrollBar *verticalBar_;
    VexoScrollBar *horizontalBar_;
    std::vector<detail::VexoDataTableHeaderCell *> headerCells_;
    std::vector<detail::VexoDataTableGroupHeader *> groupHeaders_;
    std::vector<detail::VexoDataTableBodyRow *> pool_;
    std::unordered_map<int, detail::VexoDataTableBodyRow *> bound_;
    int firstBound_ = 0;
    int lastBound_ = -1;  // inclusive; below firstBound_ when nothing is bound
    std::optional<QString> hoveredKey_;
    QPointer<QWidget> placeholder_;
    async::Lifetime lifetime_;
};

}  // namespace vexo
