#pragma once

// The data table's column geometry, worked out from the columns and the width the table is given,
// with nothing but QtCore: the widths of fixed and flexible columns, the extra width shared out by
// flex (capped columns stop at their maximum, the uncapped ones take what those cannot), the start
// offsets, and the column groups of the header's upper band. Column edges are whole pixels: the
// cumulative offsets are rounded, so neighbouring columns meet with no gap and the widths add up.
//
//     const VexoDataTableLayout layout =
//         layoutVexoDataTable(columns, vexoDataTableInputWidth(available, minWidth));
//     for (const VexoDataTableColumnLayout &column : layout.columns) place(column.start, column.width);

#include <QMargins>
#include <QString>
#include <optional>
#include <vector>

namespace vexo {

enum class VexoDataTableAlignment { start, center, end };
enum class VexoDataTableSortDirection { ascending, descending };
enum class VexoDataTableSortCycle { twoState, threeState };

struct VexoDataTableColumn {
    QString key;
    QString title;
    std::optional<QString> groupTitle = {};
    VexoDataTableAlignment alignment = VexoDataTableAlignment::start;
    int flex = 1;
    std::optional<double> width = {};  // fixed; flex, minWidth and maxWidth are then ignored
    double minWidth = 0;
    std::optional<double> maxWidth = {};
    QMargins padding = {8, 0, 8, 0};
    bool sortable = false;
    std::optional<QString> headerTooltip = {};  // none: the title

    const QString &tooltipText() const { return headerTooltip ? *headerTooltip : title; }
    friend bool operator==(const VexoDataTableColumn &, const VexoDataTableColumn &) = default;
};

struct VexoDataTableColumnLayout {
    int start = 0;
    int width = 0;
    friend bool operator==(const VexoDataTableColumnLayout &, const VexoDataTableColumnLayout &) = default;
};

// Columns next to each other with equal group titles, from `firstColumn` through `lastColumn`.
struct VexoDataTableGroupLayout {
    int index = 0;
    QString title;
    int firstColumn = 0;
    int lastColumn = 0;
    int start = 0;
    int width = 0;
    friend bool operator==(const VexoDataTableGroupLayout &, const VexoDataTableGroupLayout &) = default;
};

struct VexoDataTableLayout {
    int tableWidth = 0;
    double share = 0;  // width per flex unit, before rounding
    std::vector<VexoDataTableColumnLayout> columns;
    std::vector<VexoDataTableGroupLayout> groups;
    bool hasGroups = false;  // some column has a group title
    friend bool operator==(const VexoDataTableLayout &, const VexoDataTableLayout &) = default;
};

// The width the columns are laid out in: what the table is offered, never below minWidth, and
// minWidth itself when nothing is offered (a size-hint query).
double vexoDataTableInputWidth(std::optional<double> available, double minWidth);

VexoDataTableLayout layoutVexoDataTable(const std::vector<VexoDataTableColumn> &columns, double inputWidth);

}  // namespace vexo
