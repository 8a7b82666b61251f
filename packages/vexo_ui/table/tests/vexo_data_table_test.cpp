#include "vexo_ui/table/vexo_data_table.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <numeric>
#include <set>

#include "testing/support/qt_printers.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using testing::pixelAt;
using testing::renderWidget;

const VexoColorScheme &light() {
    return VexoThemeData::defaultLight().colorScheme();
}

void hover(QWidget *widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    widget->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
}

void key(QWidget *widget, Qt::Key which) {
    QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, which, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

VexoDataTableColumn column(const char *key, std::optional<QString> group = {}) {
    return {.key = QString::fromLatin1(key),
            .title = QString::fromLatin1(key).toUpper(),
            .groupTitle = std::move(group),
            .minWidth = 100,
            .sortable = true};
}

// A light table in a window of its own, with its two controllers.
struct Stage {
    explicit Stage(VexoDataTable::Props props, QSize size = {600, 400}) {
        props.verticalController = &vertical;
        props.horizontalController = &horizontal;
        table = new VexoDataTable(std::move(props));
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), table);
        scope->resize(size);
        scope->show();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return table->findChild<T *>(key);
    }
    QWidget *row(int index) const {
        return find(QStringLiteral("vexo-data-table-row-surface-%1").arg(index));
    }
    QColor fillOfRow(int index) const {
        QWidget *surface = row(index);
        return pixelAt(renderWidget(scope.get()),
                       surface->mapTo(scope.get(), QPoint(3, surface->height() / 2)));
    }
    // Keep the controllers alive longer than the table.
    VexoScrollController vertical;
    VexoScrollController horizontal;
    VexoDataTable *table;
    std::unique_ptr<VexoThemeScope> scope;
};

VexoDataTableRow textRow(int index, std::function<void()> onPressed = {}, bool selected = false) {
    VexoDataTableRow row{
        .key = QStringLiteral("k%1").arg(index), .onPressed = std::move(onPressed), .selected = selected};
    row.cells.insert(QStringLiteral("a"),
                     VexoDataTableTextCell::Props{.text = QStringLiteral("row %1").arg(index)});
    return row;
}

VexoDataTable::Props simpleProps(int rows) {
    return {.columns = {column("a"), column("b")}, .rowCount = rows, .rowBuilder = [](int i) {
                return textRow(i);
            }};
}

struct SortCall {
    std::optional<QString> key;  // none: onClearSort
    std::optional<VexoDataTableSortDirection> direction;
    friend bool operator==(const SortCall &, const SortCall &) = default;
};

TEST(VexoDataTableKeys, EveryPartCarriesItsKey) {
    VexoDataTable::Props props = simpleProps(2);
    props.columns = {column("a", QStringLiteral("Вызовы")), column("b")};
    Stage stage(std::move(props));
    for (const char *key :
         {"vexo-data-table-surface", "vexo-data-table-header", "vexo-data-table-header-a",
          "vexo-data-table-header-b", "vexo-data-table-group-0", "vexo-data-table-rows",
          "vexo-data-table-rows-scroll-configuration", "vexo-data-table-horizontal-scroll",
          "vexo-data-table-horizontal-scrollbar", "vexo-data-table-vertical-scrollbar",
          "vexo-data-table-row-1", "vexo-data-table-row-surface-1", "vexo-data-table-cell-1-a"}) {
        EXPECT_NE(stage.find(QLatin1String(key)), nullptr) << key;
    }
    // Row 1 has no entry for column "b": an empty cell, nothing to find.
    EXPECT_EQ(stage.find(QStringLiteral("vexo-data-table-cell-1-b")), nullptr);
}

TEST(VexoDataTableSort, HeaderActivationStepsThroughTheCycle) {
    using enum VexoDataTableSortDirection;
    struct Case {
        const char *name;
        VexoDataTableSortCycle cycle;
        std::optional<QString> sortedKey;
        std::optional<VexoDataTableSortDirection> direction;
        SortCall expected;
        const char *description;  // of the cell "a" before the activation
    };
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    const auto two = VexoDataTableSortCycle::twoState;
    const auto three = VexoDataTableSortCycle::threeState;
    const std::vector<Case> cases{
        {"two-state, nothing sorted", two, std::nullopt, std::nullopt, {a, ascending}, "не отсортировано"},
        {"two-state, ascending", two, a, ascending, {a, descending}, "по возрастанию"},
        {"two-state, descending", two, a, descending, {a, ascending}, "по убыванию"},
        {"two-state, another column sorted", two, b, descending, {a, ascending}, "не отсортировано"},
        {"three-state, nothing sorted",
         three,
         std::nullopt,
         std::nullopt,
         {a, ascending},
         "порядок по умолчанию"},
        {"three-state, ascending", three, a, ascending, {a, descending}, "по возрастанию"},
        {"three-state, descending", three, a, descending, {std::nullopt, std::nullopt}, "по убыванию"},
        {"three-state, another column sorted", three, b, ascending, {a, ascending}, "не отсортировано"},
    };
    for (const Case &c : cases) {
        for (const char *how : {"click", "space", "enter"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + how);
            std::vector<SortCall> calls;
            VexoDataTable::Props props = simpleProps(3);
            props.sortColumnKey = c.sortedKey;
            props.sortDirection = c.direction;
            props.sortCycle = c.cycle;
            props.onSort = [&](const QString &k, VexoDataTableSortDirection d) { calls.push_back({k, d}); };
            props.onClearSort = [&] { calls.push_back({}); };
            Stage stage(std::move(props));
            auto *cell = stage.find(QStringLiteral("vexo-data-table-header-a"));
            ASSERT_NE(cell, nullptr);
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(cell);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->text(QAccessible::Description), QString::fromUtf8(c.description));
            EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("A"));
            EXPECT_EQ(node->role(), QAccessible::Button);
            if (std::string(how) == "click") {
                QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
            } else {
                key(cell, std::string(how) == "space" ? Qt::Key_Space : Qt::Key_Return);
            }
            EXPECT_EQ(calls, std::vector<SortCall>{c.expected});
        }
    }
}

TEST(VexoDataTableSort, ThreeStateWithoutOnClearSortIsACallersFaultAndActsAsTwoState) {
    std::vector<SortCall> calls;
    VexoDataTable::Props props = simpleProps(1);
    props.sortColumnKey = QStringLiteral("a");
    props.sortDirection = VexoDataTableSortDirection::descending;
    props.sortCycle = VexoDataTableSortCycle::threeState;
    props.onSort = [&](const QString &k, VexoDataTableSortDirection d) { calls.push_back({k, d}); };
    std::unique_ptr<Stage> stage;
    EXPECT_NONFATAL_FAILURE(stage = std::make_unique<Stage>(std::move(props)), "Assertion failed");
    auto *cell = stage->find(QStringLiteral("vexo-data-table-header-a"));
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    EXPECT_EQ(calls, (std::vector<SortCall>{{QStringLiteral("a"), VexoDataTableSortDirection::ascending}}));
}

TEST(VexoDataTableHeader, ASortableColumnWithoutOnSortIsAPlainHeader) {
    Stage stage(simpleProps(1));
    auto *cell = stage.find(QStringLiteral("vexo-data-table-header-a"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cell)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(cell->cursor().shape(), Qt::ArrowCursor);
    hover(cell);
    EXPECT_EQ(pixelAt(renderWidget(stage.scope.get()), cell->mapTo(stage.scope.get(), QPoint(3, 3))),
              light().surfaceSunken);
}

TEST(VexoDataTableHeader, AnInteractiveCellFillsWhileHovered) {
    VexoDataTable::Props props = simpleProps(1);
    props.onSort = [](const QString &, VexoDataTableSortDirection) {};
    Stage stage(std::move(props));
    auto *cell = stage.find(QStringLiteral("vexo-data-table-header-b"));
    EXPECT_EQ(cell->focusPolicy(), Qt::StrongFocus);
    hover(cell);
    EXPECT_EQ(pixelAt(renderWidget(stage.scope.get()), cell->mapTo(stage.scope.get(), QPoint(3, 3))),
              light().surfaceHover);
}

TEST(VexoDataTableHeader, GroupedColumnsStandInTheLowerBandWithSmallerTitles) {
    VexoDataTable::Props props{.columns = {column("a", QStringLiteral("Вызовы")), column("b")},
                               .rowCount = 5,
                               .rowBuilder = [](int i) { return textRow(i); },
                               .headerHeight = 28};
    Stage stage(std::move(props));
    auto *header = stage.find(QStringLiteral("vexo-data-table-header"));
    auto *grouped = stage.find<detail::VexoDataTableHeaderCell>(QStringLiteral("vexo-data-table-header-a"));
    auto *alone = stage.find<detail::VexoDataTableHeaderCell>(QStringLiteral("vexo-data-table-header-b"));
    auto *group = stage.find(QStringLiteral("vexo-data-table-group-0"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->geometry(), QRect(0, 0, grouped->width(), 28));
    EXPECT_EQ(grouped->y(), 28);
    EXPECT_EQ(grouped->titleStyle().pixelSize, 10);
    EXPECT_EQ(alone->y(), 0);
    EXPECT_GE(alone->height(), 55);  // both bands, less the header's bottom line
    EXPECT_EQ(alone->titleStyle().pixelSize, 12);
    const int headerBottom = header->mapTo(stage.table, QPoint(0, header->height())).y();
    EXPECT_EQ(headerBottom, 1 + 2 * 28);
    EXPECT_EQ(stage.find(QStringLiteral("vexo-data-table-vertical-scrollbar"))->y(), headerBottom);
}

// True when the lines hold the words of `title` in order, each whole or, as the last word of its
// line, cut and ending in an ellipsis: no word runs on from one line into the next.
bool wholeWordsOf(const QStringList &lines, const QString &title) {
    const QStringList words = title.split(QLatin1Char(' '));
    qsizetype next = 0;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (next >= words.size()) return false;
            const QString &part = parts[i];
            const bool cut = part.endsWith(QStringLiteral("…")) && i + 1 == parts.size();
            if (part != words[next] && !(cut && part.size() > 1 && words[next].startsWith(part.chopped(1))))
                return false;
            ++next;
        }
    }
    return next == words.size() || (!lines.isEmpty() && lines.back().endsWith(QStringLiteral("…")));
}

TEST(VexoDataTableHeader, NarrowTitlesBreakOnlyBetweenWordsAndCutAWordThatDoesNotFit) {
    const QStringList titles = {"Успешные",
                                "Сброшенные",
                                "Длительность",
                                "Ожидание",
                                "Консультация",
                                "Время ожидания ответа",
                                "Длительность разговора"};
    VexoDataTable::Props props{.rowCount = 1, .rowBuilder = [](int i) { return textRow(i); }};
    for (qsizetype i = 0; i < titles.size(); ++i)
        props.columns.push_back({.key = QStringLiteral("c%1").arg(i), .title = titles[i], .width = 64});
    props.columns.push_back(
        {.key = QStringLiteral("grouped"), .title = "Успешные звонки", .groupTitle = "Вызовы", .width = 56});
    Stage stage(std::move(props), {900, 300});
    for (qsizetype i = 0; i <= titles.size(); ++i) {
        const QString key = i < titles.size() ? QStringLiteral("c%1").arg(i) : QStringLiteral("grouped");
        auto *cell =
            stage.find<detail::VexoDataTableHeaderCell>(QStringLiteral("vexo-data-table-header-") + key);
        ASSERT_NE(cell, nullptr) << key.toStdString();
        const QString title = cell->props().column.title;
        const QStringList lines = cell->titleLines();
        EXPECT_FALSE(lines.isEmpty()) << title.toStdString();
        EXPECT_LE(lines.size(), 2) << title.toStdString();
        EXPECT_TRUE(wholeWordsOf(lines, title))
            << (title + " -> " + lines.join(QLatin1Char('|'))).toStdString();
        EXPECT_EQ(cell->toolTip(), title);
    }
}

TEST(VexoDataTableHeader, WordLinesKeepWordsWholeAndEllipsizeWhatIsLeft) {
    const QFont font = VexoThemeData::defaultLight().toolkitTheme().typography().caption.font();
    const QFontMetrics metrics(font);
    const auto width = [&](const char *text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    struct Case {
        const char *text;
        int width;
        int maxLines;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"Время ожидания ответа", width("Время ожидания ответа"), 2, {"Время ожидания ответа"}},
        {"Время ожидания ответа", width("Время ожидания"), 2, {"Время ожидания", "ответа"}},
        {"Время ожидания ответа", width("ожидания…"), 2, {"Время", "ожидания…"}},
        {"Время ожидания ответа", width("Время ожидания…"), 1, {"Время ожидания…"}},
        {"Длительность",
         width("Длитель"),
         2,
         {metrics.elidedText("Длительность", Qt::ElideRight, width("Длитель"))}},
        {"Длительность разговора",
         width("разговора"),
         2,
         {metrics.elidedText("Длительность", Qt::ElideRight, width("разговора")), "разговора"}},
        {"", 100, 2, {}},
        {"Время", 0, 2, {}},
    };
    for (const Case &c : cases) {
        const QStringList lines = detail::wordLines(QString::fromUtf8(c.text), font, c.width, c.maxLines);
        EXPECT_EQ(lines, c.lines) << c.text << " in " << c.width;
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width) << line.toStdString();
    }
}

TEST(VexoDataTableHeader, HeaderAndRowsScrollSidewaysTogether) {
    VexoDataTable::Props props = simpleProps(3);
    props.minWidth = 900;
    Stage stage(std::move(props), {400, 300});
    EXPECT_EQ(stage.horizontal.maxOffset(), 500);
    stage.horizontal.jumpTo(250);
    auto *header = stage.find(QStringLiteral("vexo-data-table-header-b"));
    auto *cell = stage.find(QStringLiteral("vexo-data-table-cell-1-a"));
    auto *headerA = stage.find(QStringLiteral("vexo-data-table-header-a"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(header->mapTo(stage.table, QPoint(0, 0)).x(), 450 - 250);
    EXPECT_EQ(headerA->mapTo(stage.table, QPoint(0, 0)).x() + 8, cell->mapTo(stage.table, QPoint(0, 0)).x());
    // The header stays put vertically while the rows move.
    stage.vertical.jumpTo(20);
    EXPECT_EQ(header->mapTo(stage.table, QPoint(0, 0)).y(), 1);
}

TEST(VexoDataTableRows, FillsShowHoverOverSelection) {
    int presses = 0;
    VexoDataTable::Props props = simpleProps(4);
    props.rowBuilder = [&](int i) {
        return textRow(
            i, [&] { ++presses; }, i == 1 || i == 2);
    };
    Stage stage(std::move(props));
    hover(stage.row(2));
    EXPECT_EQ(stage.fillOfRow(0), light().surface);
    EXPECT_EQ(stage.fillOfRow(1), light().accentSoft);
    EXPECT_EQ(stage.fillOfRow(2), light().surfaceHover);
    hover(stage.row(3));
    EXPECT_EQ(stage.fillOfRow(3), light().surfaceHover);
    EXPECT_EQ(stage.fillOfRow(2), light().accentSoft);
    EXPECT_EQ(stage.row(3)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(stage.row(1))->role(), QAccessible::Button);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(stage.row(1))->state().selected);
    // Anywhere in the row: on its text and at its far end.
    QWidget *text = stage.find(QStringLiteral("vexo-data-table-cell-3-a"));
    QTest::mouseClick(stage.scope->windowHandle(), Qt::LeftButton, {},
                      text->mapTo(stage.scope.get(), text->rect().center()));
    EXPECT_EQ(presses, 1);
    QTest::mouseClick(stage.row(3), Qt::LeftButton, {}, QPoint(stage.row(3)->width() - 20, 5));
    EXPECT_EQ(presses, 2);
}

TEST(VexoDataTableRows, ARowWithoutOnPressedStillHoversButIsNoButton) {
    Stage stage(simpleProps(2));
    hover(stage.row(0));
    EXPECT_EQ(stage.fillOfRow(0), light().surfaceHover);
    EXPECT_EQ(stage.row(0)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_NE(QAccessible::queryAccessibleInterface(stage.row(0))->role(), QAccessible::Button);
}

TEST(VexoDataTableRows, TheHoverMarkFollowsTheRowKey) {
    std::vector<int> order{0, 1, 2, 3};
    VexoDataTable::Props props = simpleProps(4);
    props.rowBuilder = [&](int i) { return textRow(order[std::size_t(i)]); };
    Stage stage(props);
    hover(stage.row(1));  // the row "k1"
    EXPECT_EQ(stage.fillOfRow(1), light().surfaceHover);
    order = {3, 2, 0, 1};  // "k1" is now the last row
    stage.table->setProps(stage.table->props());
    EXPECT_EQ(stage.fillOfRow(3), light().surfaceHover);
    EXPECT_EQ(stage.fillOfRow(1), light().surface);
}

TEST(VexoDataTableRows, ScrollingUnderAStillPointerHoversTheRowNowBeneathIt) {
    Stage stage(simpleProps(100));
    hover(stage.row(5));
    QCursor::setPos(stage.row(5)->mapToGlobal(QPoint(20, 17)));
    stage.table->setAttribute(Qt::WA_UnderMouse);
    stage.vertical.scrollBy(34);
    EXPECT_EQ(stage.table->hoveredRowKey(), QStringLiteral("k6"));
    EXPECT_EQ(stage.fillOfRow(6), light().surfaceHover);
    EXPECT_EQ(stage.fillOfRow(5), light().surface);
}

TEST(VexoDataTableRows, OnlyTheVisibleRowsAndTwoOnEachSideAreBuilt) {
    std::vector<int> built;
    VexoDataTable::Props props = simpleProps(100'000);
    props.rowBuilder = [&](int i) {
        built.push_back(i);
        return textRow(i);
    };
    Stage stage(std::move(props), {1280, 720});
    // 720 less the header (32 and the top line) leaves 687 pixels: rows 0 to 20 show, 21 and 22 are
    // the cache below.
    std::vector<int> expected(23);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(std::set<int>(built.begin(), built.end()), std::set<int>(expected.begin(), expected.end()));
    EXPECT_EQ(built.size(), expected.size());

    built.clear();
    stage.vertical.jumpTo(50'000 * 34);
    expected.resize(25);
    std::iota(expected.begin(), expected.end(), 49'998);
    EXPECT_EQ(std::set<int>(built.begin(), built.end()), std::set<int>(expected.begin(), expected.end()));
    EXPECT_EQ(built.size(), expected.size());
    EXPECT_LE(stage.table->findChildren<detail::VexoDataTableBodyRow *>().size(), 25);
    EXPECT_NE(stage.find(QStringLiteral("vexo-data-table-row-50000")), nullptr);
    EXPECT_EQ(stage.find(QStringLiteral("vexo-data-table-row-0")), nullptr);

    // One row further: only the row entering the window is built.
    built.clear();
    stage.vertical.scrollBy(34);
    EXPECT_EQ(built, std::vector<int>{50'023});
}

TEST(VexoDataTableRows, ScrollPositionSurvivesSetProps) {
    VexoDataTable::Props props = simpleProps(1000);
    Stage stage(props);
    stage.vertical.jumpTo(3400);
    stage.table->setProps(stage.table->props());
    EXPECT_EQ(stage.vertical.offset(), 3400);
    EXPECT_EQ(stage.row(100)->mapTo(stage.table, QPoint(0, 0)).y(), stage.table->headerBottom());
}

TEST(VexoDataTableEmpty, ThePlaceholderFillsTheBodyUnderTheHeader) {
    auto *placeholder = new QLabel(QStringLiteral("Нет данных"));
    VexoDataTable::Props props = simpleProps(0);
    props.emptyPlaceholder = placeholder;
    Stage stage(std::move(props));
    auto *header = stage.find(QStringLiteral("vexo-data-table-header"));
    auto *body = stage.find(QStringLiteral("vexo-data-table-rows-scroll-configuration"));
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->mapTo(stage.table, QPoint(0, 0)), body->mapTo(stage.table, QPoint(0, 0)));
    EXPECT_EQ(placeholder->size(), body->size());
    EXPECT_EQ(body->height(), 400 - 33);

    Stage bare(simpleProps(0));
    EXPECT_TRUE(bare.find(QStringLiteral("vexo-data-table-header"))->isVisible());
    EXPECT_TRUE(bare.table->findChildren<detail::VexoDataTableBodyRow *>().empty());
}

TEST(VexoDataTableRows, AControllerThatGoesFirstIsLetGo) {
    auto vertical = std::make_unique<VexoScrollController>();
    VexoScrollController horizontal;
    VexoDataTable::Props props = simpleProps(100);
    props.verticalController = vertical.get();
    props.horizontalController = &horizontal;
    auto *table = new VexoDataTable(std::move(props));
    VexoThemeScope scope(VexoThemeData::defaultLight(), table);
    scope.resize(400, 300);
    scope.show();
    vertical.reset();
    EXPECT_EQ(table->props().verticalController, nullptr);
    scope.resize(400, 500);
    QApplication::sendPostedEvents();
    EXPECT_NE(table->findChild<QWidget *>(QStringLiteral("vexo-data-table-row-0")), nullptr);
}

TEST(VexoDataTableRows, AWidgetCellMayRebindTheRowsFromItsOwnClick) {
    // A row action that makes the owner set new props (a removal, a re-sort) rebinds the row that
    // holds the very button being clicked; the row shows a new button in its place.
    int clicks = 0;
    VexoDataTable *table = nullptr;
    VexoDataTable::Props props = simpleProps(3);
    props.rowBuilder = [&](int i) {
        VexoDataTableRow row = textRow(i);
        row.cells.insert(QStringLiteral("b"), VexoDataTableWidgetCell{[&] {
                             auto *button = new QPushButton(QStringLiteral("x"));
                             QObject::connect(button, &QPushButton::clicked, [&] {
                                 ++clicks;
                                 table->setProps(table->props());
                             });
                             return button;
                         }});
        return row;
    };
    Stage stage(std::move(props));
    table = stage.table;
    auto *button = stage.find(QStringLiteral("vexo-data-table-cell-1-b"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *rebuilt = stage.find(QStringLiteral("vexo-data-table-cell-1-b"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->isVisible());
}

TEST(VexoDataTableEmpty, WithoutColumnsTheTableIsItsPlaceholderOrNothing) {
    EXPECT_EQ(VexoDataTable({}).sizeHint(), QSize(0, 0));
}

}  // namespace
}  // namespace vexo
