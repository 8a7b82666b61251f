#include "vexo_ui/history/vexo_call_history_table.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <deque>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_details_window.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/table/vexo_data_table_text_cell.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using testing::pixelAt;
using testing::renderWidget;
using Row = VexoCallHistoryResultTable::Row;

const VexoColorScheme &light() {
    return VexoThemeData::defaultLight().colorScheme();
}

constexpr auto operatorPrefix = "client-operator-call-history";

void key(QWidget *widget, Qt::Key which, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent press(QEvent::KeyPress, which, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, which, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

// The text cell of a row, found by the text it shows.
VexoDataTableTextCell *cellShowing(QWidget *row, const QString &text) {
    for (auto *cell : row->findChildren<VexoDataTableTextCell *>()) {
        if (cell->props().text == text) return cell;
    }
    return nullptr;
}

bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the rendered widget are close to `color`.
int pixelsNear(QWidget *widget, QColor color) {
    const QImage image = renderWidget(widget);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += near(image.pixelColor(x, y), color, 12) ? 1 : 0;
    }
    return count;
}

// A table in a light window of its own; `wrap` puts it under a selection scope.
struct Stage {
    explicit Stage(QWidget *table, QSize size = {800, 400}, bool withScope = false) {
        QWidget *child = table;
        if (withScope) {
            selection = new VexoCallDetailsSelectionScope(table);
            child = selection;
        }
        theme = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), child);
        theme->resize(size);
        theme->show();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return theme->findChild<T *>(key);
    }
    QColor fillOf(const QString &rowKey) const {
        QWidget *row = find(rowKey);
        return pixelAt(renderWidget(theme.get()), row->mapTo(theme.get(), QPoint(3, 3)));
    }

    VexoCallDetailsSelectionScope *selection = nullptr;
    std::unique_ptr<VexoThemeScope> theme;
};

class TableFixture : public ::testing::Test {
protected:
    async::FakeScheduler scheduler;
};

std::vector<Row> supervisorRows() {
    std::vector<Row> rows;
    for (const VexoCallHistoryV2Row &row : vexoSampleV2Rows())
        rows.push_back(std::make_shared<VexoCallHistoryV2Row>(row));
    return rows;
}

TEST_F(TableFixture, NarrowOperatorTableIsItsMinimumWideAndScrollsSidewaysWithItsHeader) {
    auto *table = new VexoCallHistoryTable({.rows = vexoSampleOperatorRows()});
    Stage stage(table, {800, 400});
    VexoCallHistoryResultTable *inner = table->table();
    EXPECT_EQ(inner->tableWidth(), 1040);
    const auto &widths = inner->columnWidths();
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), 1040);
    EXPECT_EQ(inner->horizontalController().maxOffset(), 240);

    auto *dateTitle = cellShowing(inner, QStringLiteral("Дата"));
    ASSERT_NE(dateTitle, nullptr);
    QWidget *row = stage.find(QStringLiteral("u1:501"));
    ASSERT_NE(row, nullptr);
    const int headerBefore = dateTitle->mapTo(inner, QPoint()).x();
    const int rowBefore = row->mapTo(inner, QPoint()).x();
    inner->horizontalController().jumpTo(100);
    EXPECT_EQ(dateTitle->mapTo(inner, QPoint()).x(), headerBefore - 100);
    EXPECT_EQ(row->mapTo(inner, QPoint()).x(), rowBefore - 100);

    // The vertical track starts under the header and its two lines; rows are 38 apart.
    auto *bar = stage.find(QString::fromLatin1(operatorPrefix) + "-vertical-scrollbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->y(), 34);
    EXPECT_EQ(stage.find(QStringLiteral("u1:502"))->y() - row->y(), 38);
    EXPECT_NE(stage.find(QString::fromLatin1(operatorPrefix) + "-horizontal-scrollbar"), nullptr);
    EXPECT_NE(stage.find(QString::fromLatin1(operatorPrefix) + "-list"), nullptr);
}

TEST(CallHistoryColumnWidths, FixedAndFlexibleWidthsAddUpToTheTable) {
    struct Case {
        int width;
        bool withMenu;
        int time;
        int recording;
        int partyA;
        int partyB;
    };
    for (const Case &c : {Case{1040, false, 70, 44, 182, 182}, Case{1040, true, 84, 80, 157, 157},
                          Case{1301, false, 70, 44, 312, 313}, Case{500, false, 70, 44, 0, 0}}) {
        SCOPED_TRACE(c.width);
        const auto widths = vexoCallHistoryColumnWidths(c.width, c.withMenu);
        EXPECT_EQ(widths[1], c.time);
        EXPECT_EQ(widths[9], c.recording);
        EXPECT_EQ(widths[3], c.partyA);
        EXPECT_EQ(widths[4], c.partyB);
        if (c.partyA > 0) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.width);
        }
    }
}

TEST_F(TableFixture, AMenuWidensTimeAndRecordingColumns) {
    auto *table =
        new VexoCallHistoryResultTable({.rows = supervisorRows(),
                                        .onContextMenu = [](QWidget *, const Row &, std::optional<QPoint>) {},
                                        .minWidth = 1100,
                                        .keyPrefix = "sv"});
    Stage stage(table, {1200, 400});
    EXPECT_EQ(table->tableWidth(), 1200);
    EXPECT_EQ(table->columnWidths()[1], 84);
    EXPECT_EQ(table->columnWidths()[9], 80);
}

TEST_F(TableFixture, CellsShowTheRowsTextsAndTooltips) {
    auto *table = new VexoCallHistoryTable({.rows = vexoSampleOperatorRows()});
    Stage stage(table);
    QWidget *unscoped = stage.find(QStringLiteral("u1:505"));
    ASSERT_NE(unscoped, nullptr);
    auto *dash = cellShowing(unscoped, QStringLiteral("—"));
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(dash->toolTip().isEmpty());

    QWidget *scoped = stage.find(QStringLiteral("u1:501"));
    auto *scope = cellShowing(scoped, QStringLiteral("Входящая линия · Поддержка"));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->toolTip(), QStringLiteral("Входящая линия · Поддержка"));
    EXPECT_EQ(cellShowing(scoped, QStringLiteral("00:00:20"))->toolTip(),
              QStringLiteral("Ожидание ответа: 00:00:20"));
    EXPECT_EQ(cellShowing(scoped, QStringLiteral("00:02:05"))->toolTip(),
              QStringLiteral("Продолжительность: 00:02:05"));
    EXPECT_EQ(cellShowing(scoped, QStringLiteral("+79001234567"))->toolTip(), QStringLiteral("+79001234567"));
    EXPECT_EQ(cellShowing(scoped, QStringLiteral("Анна Смирнова"))->toolTip(),
              QStringLiteral("Анна Смирнова\n101"));
    EXPECT_TRUE(cellShowing(scoped, QStringLiteral("02.06.2025"))->props().monospace);
}

TEST_F(TableFixture, TheHeaderReadsAsTheCallLogsColumns) {
    std::vector<QString> titles;
    auto *table = new VexoCallHistoryTable({.rows = vexoSampleOperatorRows()});
    Stage stage(table);
    for (const char *title : {"Дата", "Время", "Тип", "Абонент А", "Абонент Б", "Ожидание", "Длительность",
                              "Статус", "ГН / кампания"}) {
        EXPECT_NE(cellShowing(table->table(), QString::fromUtf8(title)), nullptr) << title;
    }
    // The header's "А" is Cyrillic, as every other letter of the title.
    EXPECT_EQ(QStringLiteral("Абонент А").back(), QChar(0x0410));
    EXPECT_EQ(cellShowing(table->table(), QStringLiteral("Абонент А"))->toolTip(),
              QStringLiteral("Абонент А — инициатор"));
}

TEST_F(TableFixture, EachStatusToneColoursItsLetter) {
    const VexoCallHistoryPresenter presenter(vexoSampleDirectory());
    auto rows = vexoSampleOperatorRows();
    rows.push_back(std::make_shared<const VexoCallHistoryRow>(presenter.present(
        OperatorCallRecord({.callId = 506, .outcome = OperatorCallOutcome::unknown}), "u1")));
    auto *table = new VexoCallHistoryTable({.rows = rows});
    Stage stage(table, {1100, 400});
    struct Case {
        const char *rowKey;
        const char *letter;
        QColor color;
    };
    for (const Case &c : {Case{"u1:501", "А", light().success}, Case{"u1:502", "А", light().danger},
                          Case{"u1:503", "T", VexoCallHistoryTableStyle::transferColor()},
                          Case{"u1:504", "S", light().danger}, Case{"u1:506", "?", light().warning}}) {
        SCOPED_TRACE(c.rowKey);
        auto *cell = cellShowing(stage.find(QString::fromLatin1(c.rowKey)), QString::fromUtf8(c.letter));
        ASSERT_NE(cell, nullptr);
        EXPECT_GT(pixelsNear(cell, c.color), 0);
    }
}

TEST_F(TableFixture, ARowWithoutRecordingHasAnEmptyCellForTheOperatorAndABlankAndMenuForTheSupervisor) {
    auto *own = new VexoCallHistoryTable({.rows = vexoSampleOperatorRows()});
    Stage operatorStage(own);
    QWidget *cell = operatorStage.find(QString::fromLatin1(operatorPrefix) + "-recording-cell-502");
    ASSERT_NE(cell, nullptr);
    for (QWidget *child : cell->findChildren<QWidget *>()) EXPECT_FALSE(child->isVisible());
    EXPECT_NE(operatorStage.find(QString::fromLatin1(operatorPrefix) + "-recording-501"), nullptr);

    auto *results =
        new VexoCallHistoryResultTable({.rows = supervisorRows(),
                                        .onContextMenu = [](QWidget *, const Row &, std::optional<QPoint>) {},
                                        .minWidth = 1100,
                                        .keyPrefix = "sv"});
    Stage supervisorStage(results, {1200, 400});
    QWidget *bare = supervisorStage.find(QStringLiteral("sv-recording-cell-22"));
    ASSERT_NE(bare, nullptr);
    auto *menu = supervisorStage.find<VexoIconButton>(QStringLiteral("sv-menu-22"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->props().tooltip, QStringLiteral("Действия вызова"));
    // The blank holds the menu button where it stands on rows with a recording.
    QWidget *withRecording = supervisorStage.find(QStringLiteral("sv-menu-21"));
    EXPECT_EQ(menu->x(), withRecording->x());
    auto *download = supervisorStage.find(QStringLiteral("sv-recording-22"));
    EXPECT_TRUE(download == nullptr || !download->isVisible());
}

class DownloadFixture : public TableFixture {
protected:
    void make() {
        table =
            new VexoCallHistoryTable({.rows = vexoSampleOperatorRows(),
                                      .onDownloadRecording = [this](const VexoCallHistoryTable::Row &row) {
                                          asked.push_back(row->record().callId());
                                          return saves.emplace_back().future();
                                      }});
        stage = std::make_unique<Stage>(table);
    }
    VexoIconButton *button(const char *recordKey) const {
        return stage->find<VexoIconButton>(QString::fromLatin1(operatorPrefix) + "-recording-" + recordKey);
    }
    void press(const char *recordKey) {
        QTest::mouseClick(button(recordKey), Qt::LeftButton, {}, button(recordKey)->rect().center());
        settle();
    }
    // The saving ring spins on a periodic timer: the scheduler is never idle while it shows.
    void settle() { scheduler.advance(std::chrono::milliseconds(1)); }

    VexoCallHistoryTable *table = nullptr;
    std::unique_ptr<Stage> stage;
    std::vector<qint64> asked;
    std::deque<async::Completer<void>> saves;
};

TEST_F(DownloadFixture, ASecondPressWhileSavingDoesNothingAndSuccessClearsTheMark) {
    make();
    EXPECT_EQ(button("501")->props().tooltip, QStringLiteral("Скачать запись разговора"));
    press("501");
    press("501");
    EXPECT_EQ(asked, std::vector<qint64>{501});
    EXPECT_TRUE(table->table()->isSavingRecording("u1:501"));
    EXPECT_EQ(button("501")->props().tooltip, QStringLiteral("Сохранение записи..."));
    EXPECT_FALSE(button("501")->isEnabled());
    // Only that row's recording is busy.
    EXPECT_EQ(button("503")->props().tooltip, QStringLiteral("Скачать запись разговора"));
    saves.front().complete();
    settle();
    EXPECT_FALSE(table->table()->isSavingRecording("u1:501"));
    EXPECT_EQ(button("501")->props().tooltip, QStringLiteral("Скачать запись разговора"));
    EXPECT_TRUE(button("501")->isEnabled());
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

TEST_F(DownloadFixture, AFailureClearsTheMarkAndIsReportedOnce) {
    make();
    press("501");
    saves.front().completeError(std::runtime_error("disk full"));
    settle();
    EXPECT_FALSE(table->table()->isSavingRecording("u1:501"));
    EXPECT_TRUE(button("501")->isEnabled());
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(async::errorText(scheduler.uncaughtErrors().front().exception), QStringLiteral("disk full"));
}

TEST_F(DownloadFixture, TheBusyMarkStaysWithItsRowWhenTheRowsMove) {
    make();
    press("501");
    auto rows = vexoSampleOperatorRows();
    std::reverse(rows.begin(), rows.end());
    table->setProps({.rows = rows, .onDownloadRecording = table->props().onDownloadRecording});
    EXPECT_EQ(button("501")->props().tooltip, QStringLiteral("Сохранение записи..."));
    EXPECT_EQ(button("503")->props().tooltip, QStringLiteral("Скачать запись разговора"));
}

TEST_F(TableFixture, TheOpenDetailsWindowMarksExactlyItsRow) {
    auto *table = new VexoCallHistoryTable({.rows = vexoSampleOperatorRows()});
    Stage stage(table, {1100, 400}, true);
    const auto marked = [&] {
        scheduler.runUntilIdle();
        std::vector<QString> keys;
        for (const char *key : {"u1:501", "u1:502", "u1:503", "u1:504", "u1:505"}) {
            QWidget *row = stage.find(QString::fromLatin1(key));
            const bool selected = row->property(detail::accessibleSelectedProperty).toBool();
            EXPECT_EQ(selected, stage.fillOf(QString::fromLatin1(key)) == light().accentSoft) << key;
            if (selected) keys.push_back(QString::fromLatin1(key));
        }
        return keys;
    };
    EXPECT_TRUE(marked().empty());
    stage.selection->setSelection(VexoCallHistorySelectionKey{502, "u1"});
    EXPECT_EQ(marked(), std::vector<QString>{"u1:502"});
    stage.selection->setSelection(VexoCallHistorySelectionKey{503, "u1"});
    EXPECT_EQ(marked(), std::vector<QString>{"u1:503"});
    // Another operator's call of the same id is not this row.
    stage.selection->setSelection(VexoCallHistorySelectionKey{503, "u2"});
    EXPECT_TRUE(marked().empty());
    stage.selection->setSelection(std::nullopt);
    EXPECT_TRUE(marked().empty());
}

TEST_F(TableFixture, SelectedRowKeysRuleWhenOnSelectIsGivenAndTheActiveRowIsOutlined) {
    auto *table = new VexoCallHistoryResultTable({.rows = supervisorRows(),
                                                  .activeRowKey = "13",
                                                  .selectedRowKeys = {"12"},
                                                  .onSelect = [](const Row &) {},
                                                  .minWidth = 1040,
                                                  .keyPrefix = "sv"});
    Stage stage(table, {1100, 400});
    EXPECT_EQ(stage.fillOf("12"), light().accentSoft);
    EXPECT_NE(stage.fillOf("11"), light().accentSoft);
    QWidget *active = stage.find("13");
    const QImage image = renderWidget(stage.theme.get());
    const QPoint corner = active->mapTo(stage.theme.get(), QPoint(0, active->height() / 2));
    EXPECT_EQ(pixelAt(image, corner), light().accent);
    EXPECT_EQ(pixelAt(image, corner + QPoint(active->width() / 2, -active->height() / 2)), light().accent);
}

struct MenuCall {
    QString rowKey;
    std::optional<QPoint> position;
    friend bool operator==(const MenuCall &, const MenuCall &) = default;
};

TEST_F(TableFixture, ARightClickGivesTheGlobalPositionAndTheKeyboardNone) {
    std::vector<MenuCall> menus;
    std::vector<QString> selected;
    auto *table = new VexoCallHistoryResultTable(
        {.rows = supervisorRows(),
         .onSelect = [&](const Row &row) { selected.push_back(row->rowKey()); },
         .onContextMenu =
             [&](QWidget *, const Row &row, std::optional<QPoint> at) {
                 menus.push_back({row->rowKey(), at});
             },
         .minWidth = 1040,
         .keyPrefix = "sv"});
    Stage stage(table, {1100, 400});
    QWidget *row = stage.find("12");
    EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    const QPoint at(300, 10);
    QTest::mouseClick(row, Qt::RightButton, {}, at);
    key(row, Qt::Key_F10, Qt::ShiftModifier);
    QTest::mouseClick(stage.find("sv-menu-12"), Qt::LeftButton);
    EXPECT_EQ(menus, (std::vector<MenuCall>{
                         {"12", row->mapToGlobal(at)}, {"12", std::nullopt}, {"12", std::nullopt}}));
    EXPECT_TRUE(selected.empty());
    key(row, Qt::Key_Return);
    key(row, Qt::Key_Space);
    QTest::mouseClick(row, Qt::LeftButton, {}, at);
    EXPECT_EQ(selected, (std::vector<QString>{"12", "12", "12"}));
}

TEST_F(TableFixture, TheOperatorsTableTakesNoFocusAndRowsWithoutActivationShowTheArrow) {
    std::vector<qint64> opened;
    auto *table = new VexoCallHistoryTable({.rows = vexoSampleOperatorRows()});
    Stage stage(table);
    QWidget *row = stage.find("u1:501");
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(row->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 10));
    key(row, Qt::Key_Return);

    table->setProps({.rows = vexoSampleOperatorRows(), .onOpen = [&](const VexoCallHistoryTable::Row &r) {
                         opened.push_back(r->record().callId());
                     }});
    row = stage.find("u1:501");
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    key(row, Qt::Key_Return);
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(opened, std::vector<qint64>{501});
}

TEST_F(TableFixture, TheDateHeaderReportsTapsWhenSortable) {
    int taps = 0;
    auto *table = new VexoCallHistoryResultTable(
        {.rows = supervisorRows(), .onSortTap = [&] { ++taps; }, .ascending = true, .keyPrefix = "sv"});
    Stage stage(table, {1100, 400});
    auto *title = cellShowing(table, QStringLiteral("Дата ↑"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    EXPECT_EQ(taps, 1);
    table->setProps({.rows = supervisorRows(), .onSortTap = [&] { ++taps; }, .keyPrefix = "sv"});
    EXPECT_NE(cellShowing(table, QStringLiteral("Дата ↓")), nullptr);
}

TEST_F(TableFixture, OnlyRowsInViewAreBuilt) {
    std::vector<Row> rows;
    for (int i = 0; i < 5000; ++i) {
        for (const Row &row : supervisorRows()) rows.push_back(row);
    }
    auto *table = new VexoCallHistoryResultTable(
        {.rows = std::vector<Row>(rows.begin(), rows.begin() + 5000), .keyPrefix = "sv"});
    Stage stage(table, {1100, 34 + 38 * 5});
    EXPECT_EQ(table->boundRows(), (std::pair<int, int>{0, 6}));
    table->verticalController().jumpTo(38 * 1000);
    EXPECT_EQ(table->boundRows(), (std::pair<int, int>{998, 1006}));
}

}  // namespace
}  // namespace vexo
