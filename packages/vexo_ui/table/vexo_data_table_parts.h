#pragma once

// The parts of VexoDataTable: header cells, group headers and the pooled body rows. Only the table
// makes them; they are declared here so that the table's header can name them.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table_layout.h"
#include "vexo_ui/table/vexo_data_table_style.h"
#include "vexo_ui/table/vexo_data_table_text_cell.h"

namespace vexo {

struct VexoDataTableRow;

namespace detail {

// Gives the table's parts the accessibility role and selected state they ask for through the
// properties below, since Qt Widgets has no settable role.
void installDataTableAccessibility();
inline constexpr char accessibleRoleProperty[] = "vexoAccessibleRole";
inline constexpr char accessibleSelectedProperty[] = "vexoAccessibleSelected";

class VexoDataTableHeaderCell : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoDataTableColumn column;
        std::optional<VexoDataTableSortDirection> shown;
        VexoDataTableSortCycle cycle = VexoDataTableSortCycle::twoState;
        bool noColumnSorted = true;
        bool grouped = false;  // the column has a group title: a smaller title in the lower band
        bool startDivider = false;
        std::function<void(const QString &, VexoDataTableSortDirection)> onSort;
        std::function<void()> onClearSort;
    };

    explicit VexoDataTableHeaderCell(QWidget *parent);
    void setProps(Props props);
    const Props &props() const { return props_; }
    bool isInteractive() const;
    void activate();
    // The title and arrow, in the cell's coordinates.
    QRect contentRect() const;
    VexoTextStyle titleStyle() const;
    // The title's lines as painted.
    QStringList titleLines() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString arrow() const;
    int arrowWidth() const;
    QRect titleBox() const;

    Props props_;
    VexoDataTableStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
    bool pressed_ = false;
};

class VexoDataTableGroupHeader : public QWidget {
    Q_OBJECT
public:
    explicit VexoDataTableGroupHeader(QWidget *parent);
    void setTitle(const QString &title, bool startDivider);
    const QString &title() const { return title_; }
    VexoTextStyle titleStyle() const;
    // The title's lines as painted.
    QStringList titleLines() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect titleBox() const;

    QString title_;
    bool startDivider_ = false;
    VexoDataTableStyle style_;
    VexoThemeCache theme_{this};
};

class VexoDataTableRowSurface;

// One pooled body row: "vexo-data-table-row-<i>" around its filled surface, which holds the cells.
class VexoDataTableBodyRow : public QWidget {
    Q_OBJECT
public:
    VexoDataTableBodyRow(QWidget *parent, std::function<void(const QString &key, bool hovered)> onHover);
    ~VexoDataTableBodyRow() override;

    int index() const { return index_; }
    const QString &rowKey() const;
    void bind(int index, VexoDataTableRow row, const std::vector<VexoDataTableColumn> &columns,
              const VexoDataTableLayout &layout, int rowHeight, std::optional<QColor> background,
              bool hovered);
    void release() { index_ = -1; }
    // The columns moved or the table changed width: the cells are placed again, not rebuilt.
    void placeCells(const std::vector<VexoDataTableColumn> &columns, const VexoDataTableLayout &layout,
                    int rowHeight);
    void setHovered(bool hovered);
    VexoDataTableRowSurface *surface() const { return surface_; }

private:
    struct Slot {
        VexoDataTableTextCell *text = nullptr;
        QWidget *widget = nullptr;
        QString key;
    };

    int index_ = -1;
    VexoDataTableRowSurface *surface_;
    std::vector<Slot> slots_;
};

}  // namespace detail
}  // namespace vexo
