#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo::gallery {

namespace {

const QStringList &names() {
    static const QStringList list{
        QStringLiteral("Анна Смирнова"),  QStringLiteral("Борис Кузнецов"),
        QStringLiteral("Вера Попова"),    QStringLiteral("Григорий Васильев-Оболенский"),
        QStringLiteral("Дарья Соколова"), QStringLiteral("Евгений Михайлов"),
        QStringLiteral("Жанна Новикова"), QStringLiteral("Захар Фёдоров"),
        QStringLiteral("Ирина Морозова"), QStringLiteral("Константин Волков"),
    };
    return list;
}

QString duration(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The sample's figures of one row, by column key; the operator's name sorts by its place in names().
int figure(const QString &key, int index) {
    if (key == QLatin1String("in")) return 12 + index * 7 % 31;
    if (key == QLatin1String("out")) return 3 + index * 5 % 17;
    if (key == QLatin1String("missed")) return 80 + index % 21;
    if (key == QLatin1String("talk")) return 1800 + index * 997 % 9000;
    if (key == QLatin1String("pause")) return index * 311 % 2400;
    return int(index % names().size());
}

// A table and the controllers it scrolls by, which must outlive it.
class TableHolder : public QWidget {
public:
    TableHolder(VexoDataTable::Props props, QSize size) {
        props.verticalController = &vertical;
        props.horizontalController = &horizontal;
        table = new VexoDataTable(std::move(props), this);
        setFixedSize(size);
        table->setGeometry(rect());
    }
    ~TableHolder() override { delete table; }

    VexoScrollController vertical;
    VexoScrollController horizontal;
    VexoDataTable *table;

protected:
    void resizeEvent(QResizeEvent *) override { table->setGeometry(rect()); }
};

std::vector<VexoDataTableColumn> operatorColumns() {
    const QString calls = QStringLiteral("Вызовы");
    const QString time = QStringLiteral("Время");
    const QMargins cell(8, 0, 8, 0);
    return {
        {.key = QStringLiteral("name"),
         .title = QStringLiteral("Оператор"),
         .flex = 2,
         .minWidth = 170,
         .padding = cell,
         .sortable = true},
        {.key = QStringLiteral("in"),
         .title = QStringLiteral("Входящие"),
         .groupTitle = calls,
         .alignment = VexoDataTableAlignment::end,
         .minWidth = 84,
         .maxWidth = 110,
         .padding = cell,
         .sortable = true},
        {.key = QStringLiteral("out"),
         .title = QStringLiteral("Исходящие"),
         .groupTitle = calls,
         .alignment = VexoDataTableAlignment::end,
         .minWidth = 84,
         .maxWidth = 110,
         .padding = cell,
         .sortable = true},
        {.key = QStringLiteral("missed"),
         .title = QStringLiteral("%"),
         .groupTitle = calls,
         .alignment = VexoDataTableAlignment::end,
         .width = 56,
         .padding = cell,
         .sortable = true,
         .headerTooltip = QStringLiteral("План %")},
        {.key = QStringLiteral("talk"),
         .title = QStringLiteral("В разговоре"),
         .groupTitle = time,
         .alignment = VexoDataTableAlignment::end,
         .minWidth = 96,
         .padding = cell,
         .sortable = true},
        {.key = QStringLiteral("pause"),
         .title = QStringLiteral("На перерыве"),
         .groupTitle = time,
         .alignment = VexoDataTableAlignment::end,
         .minWidth = 96,
         .padding = cell},
        {.key = QStringLiteral("action"),
         .title = QString(),
         .alignment = VexoDataTableAlignment::center,
         .width = 48,
         .padding = cell},
    };
}

VexoDataTableRow operatorRow(int index) {
    const QString name = names()[index % names().size()];
    VexoDataTableRow row{
        .key = QStringLiteral("operator-%1").arg(index), .onPressed = [] {}, .semanticLabel = name};
    row.cells.insert(QStringLiteral("name"), VexoDataTableTextCell::Props{.text = name, .tooltip = name});
    row.cells.insert(QStringLiteral("in"),
                     VexoDataTableNumericCell{.text = QString::number(figure(QStringLiteral("in"), index))});
    row.cells.insert(QStringLiteral("out"),
                     VexoDataTableNumericCell{.text = QString::number(figure(QStringLiteral("out"), index))});
    row.cells.insert(
        QStringLiteral("missed"),
        VexoDataTableNumericCell{.text = QString::number(figure(QStringLiteral("missed"), index))});
    row.cells.insert(QStringLiteral("talk"),
                     VexoDataTableNumericCell{.text = duration(figure(QStringLiteral("talk"), index))});
    row.cells.insert(QStringLiteral("pause"),
                     VexoDataTableNumericCell{.text = duration(figure(QStringLiteral("pause"), index))});
    row.cells.insert(QStringLiteral("action"), VexoDataTableWidgetCell{[name] {
                         return new VexoIconButton({.glyph = VexoIcon::copy,
                                                    .iconSize = 14,
                                                    .tooltip = QStringLiteral("Скопировать ") + name,
                                                    .onPressed = [] {},
                                                    .size = 26});
                     }});
    return row;
}

VexoDataTable::Props operatorTable(int rows) {
    return {.columns = operatorColumns(),
            .rowCount = rows,
            .rowBuilder = operatorRow,
            .rowHeight = 34,
            .headerHeight = 28,
            .sortCycle = VexoDataTableSortCycle::threeState,
            .onSort = [](const QString &, VexoDataTableSortDirection) {},
            .onClearSort = [] {},
            .showBottomBorder = true};
}

// Exactly the header, `rows` rows and the bottom line, so that no empty body shows under the rows.
int heightFor(const VexoDataTable::Props &props, int rows) {
    const bool grouped =
        std::any_of(props.columns.begin(), props.columns.end(),
                    [](const VexoDataTableColumn &column) { return column.groupTitle.has_value(); });
    return 1 + props.headerHeight * (grouped ? 2 : 1) + rows * props.rowHeight +
           (props.showBottomBorder ? 1 : 0);
}

// Lays the specimen out off screen so that its table binds its rows, which the states below are
// then given the way a pointer gives them; the frame is shown again wherever it goes next.
void settle(QWidget *frame) {
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    frame->show();
    QApplication::sendPostedEvents();
}

void release(QWidget *frame) {
    frame->setAttribute(Qt::WA_DontShowOnScreen, false);
}

GallerySpecimen specimen(const QString &name, const VexoThemeData &theme, QWidget *content) {
    return {name, specimenFrame(theme, content)};
}

QWidget *captioned(const VexoThemeData &theme, const QString &caption, QWidget *table) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().xs);
    column->addWidget(new TextLine(caption, theme.toolkitTheme().typography().caption));
    column->addWidget(table);
    return box;
}

GallerySpecimen sortedHeaders(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().md);
    VexoDataTable::Props ascending = operatorTable(3);
    ascending.sortColumnKey = QStringLiteral("in");
    ascending.sortDirection = VexoDataTableSortDirection::ascending;
    column->addWidget(captioned(theme, QStringLiteral("ascending"),
                                new TableHolder(ascending, {720, heightFor(ascending, 3)})));
    VexoDataTable::Props descending = operatorTable(3);
    descending.sortColumnKey = QStringLiteral("name");
    descending.sortDirection = VexoDataTableSortDirection::descending;
    column->addWidget(captioned(theme, QStringLiteral("descending"),
                                new TableHolder(descending, {720, heightFor(descending, 3)})));
    return specimen(QStringLiteral("grouped_sorted"), theme, content);
}

GallerySpecimen rowStates(const VexoThemeData &theme) {
    VexoDataTable::Props props = operatorTable(4);
    props.columns = {operatorColumns()[0], operatorColumns()[1], operatorColumns()[4]};
    for (VexoDataTableColumn &column : props.columns) column.groupTitle.reset();
    // Rows 1 and 2 are selected; 2 and 3 are hovered, one at a time in two tables.
    props.rowBuilder = [](int index) {
        VexoDataTableRow row = operatorRow(index);
        row.selected = index == 1 || index == 2;
        return row;
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().md);
    const QSize size(480, heightFor(props, 4));
    auto *selectedHovered = new TableHolder(props, size);
    auto *plainHovered = new TableHolder(props, size);
    column->addWidget(
        captioned(theme, QStringLiteral("rest, selected, selected and hovered, rest"), selectedHovered));
    column->addWidget(captioned(theme, QStringLiteral("rest, selected, selected, hovered"), plainHovered));
    GallerySpecimen result = specimen(QStringLiteral("row_states"), theme, content);
    settle(result.widget.get());
    hover(selectedHovered->findChild<QWidget *>(QStringLiteral("vexo-data-table-row-surface-2")));
    hover(plainHovered->findChild<QWidget *>(QStringLiteral("vexo-data-table-row-surface-3")));
    release(result.widget.get());
    return result;
}

GallerySpecimen emptyTable(const VexoThemeData &theme) {
    VexoDataTable::Props props = operatorTable(0);
    auto *placeholder =
        new TextLine(QStringLiteral("Нет операторов по выбранным фильтрам"),
                     theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textMuted));
    auto *centred = new QWidget;
    auto *layout = new QVBoxLayout(centred);
    layout->addWidget(placeholder, 0, Qt::AlignCenter);
    props.emptyPlaceholder = centred;
    return specimen(QStringLiteral("empty"), theme, new TableHolder(props, {720, heightFor(props, 3)}));
}

GallerySpecimen narrowScrolled(const VexoThemeData &theme) {
    VexoDataTable::Props props = operatorTable(4);
    props.minWidth = 720;
    auto *holder = new TableHolder(props, {420, heightFor(props, 4) + 8});
    GallerySpecimen result = specimen(QStringLiteral("narrow_scrolled"), theme, holder);
    settle(result.widget.get());
    holder->horizontal.jumpTo(180);
    release(result.widget.get());
    return result;
}

GallerySpecimen numericCells(const VexoThemeData &theme) {
    const VexoTextStyle caption =
        theme.toolkitTheme().typography().caption.withColor(theme.colorScheme().textPrimary);
    VexoDataTable::Props props{
        .columns = {{.key = QStringLiteral("label"), .title = QStringLiteral("Ячейка"), .minWidth = 150},
                    {.key = QStringLiteral("text"), .title = QStringLiteral("Текст"), .minWidth = 120},
                    {.key = QStringLiteral("mono"), .title = QStringLiteral("Моноширинный"), .minWidth = 120},
                    {.key = QStringLiteral("number"),
                     .title = QStringLiteral("Число"),
                     .alignment = VexoDataTableAlignment::end,
                     .minWidth = 100}},
        .rowCount = 3,
        .rowBuilder =
            [caption](int index) {
                const QString figures[] = {QStringLiteral("1111"), QStringLiteral("8808"),
                                           QStringLiteral("00:41:07")};
                const QString labels[] = {QStringLiteral("узкие цифры"), QStringLiteral("широкие цифры"),
                                          QStringLiteral("длительность")};
                VexoDataTableRow row{.key = QString::number(index)};
                row.cells.insert(QStringLiteral("label"),
                                 VexoDataTableTextCell::Props{.text = labels[index]});
                row.cells.insert(QStringLiteral("text"),
                                 VexoDataTableTextCell::Props{.text = figures[index]});
                row.cells.insert(QStringLiteral("mono"),
                                 VexoDataTableTextCell::Props{
                                     .text = figures[index], .style = caption, .monospace = true});
                row.cells.insert(QStringLiteral("number"), VexoDataTableNumericCell{.text = figures[index]});
                return row;
            },
        .showBottomBorder = true};
    return specimen(QStringLiteral("numeric_and_monospace"), theme,
                    new TableHolder(props, {560, heightFor(props, 3)}));
}

// Not in the goldens: for scrolling by hand, with a header that sorts the rows it is given.
class LargeTable : public TableHolder {
public:
    LargeTable() : TableHolder(operatorTable(100'000), {780, 500}) {
        order_.resize(100'000);
        std::iota(order_.begin(), order_.end(), 0);
        apply();
    }

private:
    void apply() {
        VexoDataTable::Props props = table->props();
        props.rowBuilder = [this](int index) { return operatorRow(order_[std::size_t(index)]); };
        props.sortColumnKey = key_;
        props.sortDirection = direction_;
        props.onSort = [this](const QString &key, VexoDataTableSortDirection direction) {
            key_ = key;
            direction_ = direction;
            std::iota(order_.begin(), order_.end(), 0);
            std::vector<int> rank(order_.size());
            for (std::size_t i = 0; i < rank.size(); ++i) rank[i] = figure(key, int(i));
            std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
                return direction == VexoDataTableSortDirection::ascending ? rank[a] < rank[b]
                                                                          : rank[a] > rank[b];
            });
            apply();
        };
        props.onClearSort = [this] {
            key_.reset();
            direction_.reset();
            std::iota(order_.begin(), order_.end(), 0);
            apply();
        };
        table->setProps(std::move(props));
    }

    std::vector<int> order_;
    std::optional<QString> key_;
    std::optional<VexoDataTableSortDirection> direction_;
};

}  // namespace

std::vector<GallerySpecimen> tableSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(sortedHeaders(theme));
    specimens.push_back(rowStates(theme));
    specimens.push_back(emptyTable(theme));
    specimens.push_back(narrowScrolled(theme));
    specimens.push_back(numericCells(theme));
    GallerySpecimen large = specimen(QStringLiteral("large"), theme, new LargeTable);
    large.golden = false;
    specimens.push_back(std::move(large));
    return specimens;
}

}  // namespace vexo::gallery
