#include "vexo_ui/table/vexo_data_table_layout.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

struct Capped {
    double level;
    int flex;
};

// The share per flex unit when some flexible columns have a maximum: every unit rises to the same
// level until a capped column saturates, which then stops taking more.
double cappedShare(const std::vector<VexoDataTableColumn> &columns, double extra, int flexTotal) {
    if (extra <= 0 || flexTotal == 0) return 0;
    std::vector<Capped> capped;
    for (const VexoDataTableColumn &column : columns) {
        // A column of flex 0 takes nothing of the extra width, so it cannot saturate; its level
        // would be a division by zero (NaN when its maximum equals its minimum, which breaks the sort).
        if (column.width || !column.maxWidth || column.flex <= 0) continue;
        capped.push_back({std::max(0.0, *column.maxWidth - column.minWidth) / column.flex, column.flex});
    }
    std::sort(capped.begin(), capped.end(),
              [](const Capped &a, const Capped &b) { return a.level < b.level; });
    double level = 0;
    double remainingExtra = extra;
    int remainingFlex = flexTotal;
    for (const Capped &column : capped) {
        if (remainingFlex == 0) break;
        const double needed = (column.level - level) * remainingFlex;
        if (remainingExtra <= needed) return level + remainingExtra / remainingFlex;
        remainingExtra -= needed;
        remainingFlex -= column.flex;
        level = column.level;
    }
    return remainingFlex == 0 ? level : level + remainingExtra / remainingFlex;
}

}  // namespace

double vexoDataTableInputWidth(std::optional<double> available, double minWidth) {
    return std::max(minWidth, available.value_or(minWidth));
}

VexoDataTableLayout layoutVexoDataTable(const std::vector<VexoDataTableColumn> &columns, double inputWidth) {
    double fixedTotal = 0;
    double minimumTotal = 0;
    int flexTotal = 0;
    bool anyCapped = false;
    for (const VexoDataTableColumn &column : columns) {
        if (column.width) {
            fixedTotal += *column.width;
            continue;
        }
        flexTotal += std::max(0, column.flex);
        minimumTotal += column.minWidth;
        anyCapped = anyCapped || column.maxWidth.has_value();
    }
    minimumTotal += fixedTotal;
    const double tableWidth = std::max(inputWidth, minimumTotal);
    const double extra = std::max(0.0, tableWidth - minimumTotal);

    VexoDataTableLayout layout;
    layout.tableWidth = static_cast<int>(std::lround(tableWidth));
    if (anyCapped) {
        layout.share = cappedShare(columns, extra, flexTotal);
    } else {
        layout.share = flexTotal == 0 ? 0 : extra / flexTotal;
    }

    // Edges, not widths, are rounded: each column ends where the next begins.
    double offset = 0;
    for (const VexoDataTableColumn &column : columns) {
        double width = 0;
        if (column.width) {
            width = *column.width;
        } else {
            width = column.minWidth + std::max(0, column.flex) * layout.share;
            // A maximum below the minimum counts as the minimum: the minimum total was counted with it.
            if (column.maxWidth) width = std::min(width, std::max(*column.maxWidth, column.minWidth));
        }
        const int start = static_cast<int>(std::lround(offset));
        offset += width;
        layout.columns.push_back({start, static_cast<int>(std::lround(offset)) - start});
    }

    for (int i = 0; i < static_cast<int>(columns.size());) {
        const std::optional<QString> &title = columns[std::size_t(i)].groupTitle;
        if (!title) {
            ++i;
            continue;
        }
        layout.hasGroups = true;
        int last = i;
        while (last + 1 < static_cast<int>(columns.size()) &&
               columns[std::size_t(last + 1)].groupTitle == title)
            ++last;
        const int start = layout.columns[std::size_t(i)].start;
        const VexoDataTableColumnLayout &end = layout.columns[std::size_t(last)];
        layout.groups.push_back(
            {static_cast<int>(layout.groups.size()), *title, i, last, start, end.start + end.width - start});
        i = last + 1;
    }
    return layout;
}

}  // namespace vexo
