#include "vexo_ui/history/vexo_call_history_v2_results.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_history_chain_panel.h"
#include "vexo_ui/history/vexo_call_history_table.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

std::vector<VexoCallHistoryV2RowPtr> sampleRows(const QStringList &ids = {}) {
    std::vector<VexoCallHistoryV2RowPtr> rows;
    for (const VexoCallHistoryV2Row &row : vexoSampleV2Rows())
        if (ids.isEmpty() || ids.contains(row.recordId()))
            rows.push_back(std::make_shared<VexoCallHistoryV2Row>(row));
    return rows;
}

VexoCallHistoryV2RowPtr loneCall() {
    const VexoCallHistoryPresenter presenter(vexoSampleDirectory());
    return std::make_shared<VexoCallHistoryV2Row>(
        presenter.presentV2(CallHistoryV2Record({.id = "31", .callId = "c31"})));
}

QStringList idsOf(const std::vector<VexoCallHistoryV2RowPtr> &rows) {
    QStringList ids;
    for (const auto &row : rows) ids.append(row->recordId());
    return ids;
}

// The view in a shown window, its owner keeping the shared selection and what the view asked for.
struct ResultsStage {
    explicit ResultsStage(std::vector<VexoCallHistoryV2RowPtr> rows = sampleRows()) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, 1200, 700);
        results = new VexoCallHistoryV2Results(
            {.selection = &selection,
             .rows = std::move(rows),
             .completed = true,
             .onStop = [this] { ++stops; },
             .onOpenDetails = [this](const VexoCallHistoryV2RowPtr &row) { opened.append(row->recordId()); }},
            scope);
        results->setGeometry(0, 0, 1200, 700);
        window.resize(1200, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void settle() {
        scheduler.advance(300ms);
        QCoreApplication::processEvents();
    }
    void update(const std::function<void(VexoCallHistoryV2Results::Props &)> &change) {
        VexoCallHistoryV2Results::Props props = results->props();
        change(props);
        results->setProps(std::move(props));
        settle();
    }
    QWidget *row(const QString &id) const { return results->findChild<QWidget *>(id); }
    VexoMenuFlyout *menu() const {
        QWidget *content = results->menu().content();
        if (content == nullptr) return nullptr;
        if (auto *menu = qobject_cast<VexoMenuFlyout *>(content)) return menu;
        return content->findChild<VexoMenuFlyout *>();
    }
    QStringList menuTexts() const {
        QStringList texts;
        if (VexoMenuFlyout *open = menu())
            for (const VexoMenuItem &item : open->props().items)
                if (const auto *entry = std::get_if<VexoMenuEntry>(&item)) texts.append(entry->text);
        return texts;
    }
    void rightClick(const QString &id, QPoint at = {20, 10}) {
        QTest::mouseClick(row(id), Qt::RightButton, {}, at);
        settle();
    }
    void choose(const QString &key) {
        QWidget *entry = menu() ? menu()->findChild<QWidget *>(key) : nullptr;
        if (entry != nullptr) {
            QTest::mouseClick(entry, Qt::LeftButton);
        } else {
            // Entries painted by the menu itself: chosen with the keyboard.
            ASSERT_NE(menu(), nullptr);
            const QStringList keys = [this] {
                QStringList all;
                for (const VexoMenuItem &item : menu()->props().items)
                    if (const auto *e = std::get_if<VexoMenuEntry>(&item)) all.append(e->key);
                return all;
            }();
            const auto index = keys.indexOf(key);
            ASSERT_GE(index, 0) << key.toStdString();
            for (int i = 0; i <= index; ++i) QTest::keyClick(menu(), Qt::Key_Down);
            QTest::keyClick(menu(), Qt::Key_Return);
        }
        settle();
    }

    async::FakeScheduler scheduler;
    VexoValueNotifier<std::optional<QString>> selection{std::nullopt};
    QWidget window;
    VexoThemeScope *scope;
    VexoCallHistoryV2Results *results;
    QStringList opened;
    int stops = 0;
};

TEST(CallHistoryV2ResultsTest, ChainWordsFollowTheRussianRule) {
    struct Case {
        std::initializer_list<int> counts;
        const char *word;
    };
    for (const Case &c : {Case{{1, 21, 101}, "запись"}, Case{{2, 3, 4, 22}, "записи"},
                          Case{{5, 11, 12, 14, 111, 112}, "записей"}})
        for (int n : c.counts) EXPECT_EQ(vexoChainRecordWord(n), QString::fromUtf8(c.word)) << n;
}

TEST(CallHistoryV2ResultsTest, TheStatusLineSaysTheFirstStateThatHoldsTheErrorInDanger) {
    struct Case {
        std::optional<QString> error;
        bool stopped, limit, loading, completed;
        const char *text;
        bool danger;
    };
    const Case cases[] = {
        {"нет связи", true, true, true, true, "Поиск прерван: нет связи", true},
        {std::nullopt, true, true, true, true, "Поиск остановлен. Показаны полученные записи.", false},
        {std::nullopt, false, true, true, true,
         "Достигнут предел выборки. Уточните фильтр; показаны ранние совпадения.", false},
        {std::nullopt, false, false, true, true, "Получение вызовов…", false},
        {std::nullopt, false, false, false, true, "Поиск завершён", false},
        {std::nullopt, false, false, false, false, "Задайте фильтр и нажмите «Найти»", false},
    };
    ResultsStage stage;
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        stage.update([&c](auto &props) {
            props.errorText = c.error;
            props.stopped = c.stopped;
            props.limitReached = c.limit;
            props.loading = c.loading;
            props.completed = c.completed;
        });
        EXPECT_EQ(stage.results->status(), (VexoCallHistoryV2Status{QString::fromUtf8(c.text), c.danger}));
        EXPECT_EQ(stage.results->statusColor(), c.danger ? colors.danger : colors.textMuted);
    }
}

TEST(CallHistoryV2ResultsTest, CountsTheRowsAndShowsStopAndProgressOnlyWhileLoading) {
    ResultsStage stage;
    EXPECT_EQ(stage.results->countText(), "Найдено: 6");
    EXPECT_EQ(stage.results->chainText(), "");
    auto *stop = stage.results->findChild<QWidget *>("vexo-history-v2-stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible());
    stage.update([](auto &props) { props.loading = true; });
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(stage.results->findChild<QWidget *>("vexo-history-v2-progress")->isVisible());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stage.stops, 1);
    EXPECT_EQ(stage.results->table()->props().keyPrefix, "vexo-history-v2");
    EXPECT_EQ(stage.results->table()->props().minWidth, 964);
}

TEST(CallHistoryV2ResultsTest, PickingARowShowsItsChainOldestFirstAndSharesTheId) {
    ResultsStage stage;
    QTest::mouseClick(stage.row("13"), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.selection.value(), "13");
    EXPECT_EQ(idsOf(stage.results->chains().chainRows()), (QStringList{"11", "12", "13"}));
    EXPECT_EQ(stage.results->chainText(), "Цепочка: 3 записи в выборке");
    EXPECT_EQ(stage.results->table()->props().activeRowKey, "13");
    EXPECT_EQ(stage.results->table()->props().selectedRowKeys, (QSet<QString>{"11", "12", "13"}));
    EXPECT_TRUE(stage.results->findChild<QWidget *>("vexo-history-v2-chain")->isVisible());
}

TEST(CallHistoryV2ResultsTest, TheChainPanelPicksAStageAndItsCloseDropsThePick) {
    ResultsStage stage;
    stage.selection.setValue("11");
    VexoCallHistoryChainPanel *panel = stage.results->chainPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->objectName(), "vexo-history-v2-chain");
    ASSERT_EQ(panel->props().items.size(), 3u);
    EXPECT_EQ(panel->props().items[2], vexoCallHistoryChainItem(*stage.results->chains().row("13")));
    EXPECT_EQ(panel->props().selectedId, "11");
    EXPECT_EQ(panel->props().hint,
              "Связи показаны только среди найденных записей. Фильтр или лимит могли "
              "исключить другие этапы.");
    stage.settle();
    QWidget *card = panel->findChild<QWidget *>("vexo-history-chain-stage-13");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.selection.value(), "13");
    EXPECT_EQ(stage.results->table()->props().activeRowKey, "13");
    EXPECT_EQ(panel->props().selectedId, "13");

    QWidget *close = panel->findChild<QWidget *>("vexo-history-chain-close");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.selection.value(), std::nullopt);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(stage.results->table()->props().selectedRowKeys.isEmpty());
}

TEST(CallHistoryV2ResultsTest, ALoneCallIsAChainOfOne) {
    std::vector<VexoCallHistoryV2RowPtr> rows = sampleRows();
    rows.push_back(loneCall());
    ResultsStage stage(rows);
    stage.selection.setValue("31");
    EXPECT_EQ(idsOf(stage.results->chains().chainRows()), QStringList{"31"});
    EXPECT_EQ(stage.results->chainText(), "Цепочка: 1 запись в выборке");
}

TEST(CallHistoryV2ResultsTest, RowsStreamedLaterJoinTheChainsAndANewRevisionStartsOver) {
    ResultsStage stage(sampleRows({"12", "21"}));
    stage.update([](auto &props) { props.loading = true; });
    stage.selection.setValue("12");
    EXPECT_EQ(idsOf(stage.results->chains().chainRows()), QStringList{"12"});
    stage.update([](auto &props) { props.rows = sampleRows({"12", "21", "11", "13", "22", "23"}); });
    EXPECT_EQ(idsOf(stage.results->chains().chainRows()), (QStringList{"11", "12", "13"}));
    EXPECT_EQ(stage.results->chains().order(), (QStringList{"12", "21", "11", "13", "22", "23"}));

    // A new result set forgets the pick; the shared value stays the owner's.
    stage.update([](auto &props) {
        props.resultsRevision = 1;
        props.rows = sampleRows({"12"});
    });
    EXPECT_EQ(stage.results->chains().selected(), std::nullopt);
    EXPECT_FALSE(stage.results->findChild<QWidget *>("vexo-history-v2-chain")->isVisible());
    EXPECT_EQ(stage.selection.value(), "12");
    EXPECT_EQ(stage.results->chains().order(), QStringList{"12"});
}

TEST(CallHistoryV2ResultsTest, AVanishedPickRemovesTheChainPanel) {
    ResultsStage stage;
    stage.selection.setValue("22");
    EXPECT_TRUE(stage.results->findChild<QWidget *>("vexo-history-v2-chain")->isVisible());
    EXPECT_EQ(stage.results->chainText(), "Цепочка: 3 записи в выборке");
    stage.update([](auto &props) { props.rows = sampleRows({"11", "12", "13"}); });
    EXPECT_EQ(stage.results->chains().selected(), std::nullopt);
    EXPECT_FALSE(stage.results->findChild<QWidget *>("vexo-history-v2-chain")->isVisible());
    EXPECT_EQ(stage.results->chainText(), "");
}

TEST(CallHistoryV2ResultsTest, TheOwnersValuePicksItsRowAndTheCreationTakesIt) {
    ResultsStage stage;
    stage.selection.setValue("21");
    EXPECT_EQ(stage.results->table()->props().activeRowKey, "21");
    EXPECT_EQ(idsOf(stage.results->chains().chainRows()), (QStringList{"21", "22", "23"}));
    stage.selection.setValue(std::nullopt);
    EXPECT_EQ(stage.results->chains().selected(), std::nullopt);

    VexoValueNotifier<std::optional<QString>> given{QStringLiteral("12")};
    VexoCallHistoryV2Results fresh({.selection = &given, .rows = sampleRows()});
    EXPECT_EQ(fresh.chains().selected(), "12");
    EXPECT_EQ(fresh.chainText(), "Цепочка: 3 записи в выборке");
}

TEST(CallHistoryV2ResultsTest, ANewSelectionValueIsFollowedAndTheOldOneNoLonger) {
    ResultsStage stage;
    VexoValueNotifier<std::optional<QString>> other{std::nullopt};
    stage.update([&other](auto &props) { props.selection = &other; });
    stage.selection.setValue("21");
    EXPECT_EQ(stage.results->chains().selected(), std::nullopt);
    other.setValue("13");
    EXPECT_EQ(stage.results->chains().selected(), "13");
    QTest::mouseClick(stage.row("22"), Qt::LeftButton);
    EXPECT_EQ(other.value(), "22");
    EXPECT_EQ(stage.selection.value(), "21");

    // Gone, the view hears nothing more.
    delete stage.results;
    other.setValue("11");
    stage.settle();
}

TEST(CallHistoryV2ResultsTest, TheRowMenuNamesTheRecordingOpensDetailsPicksAndCopies) {
    ResultsStage stage;
    stage.rightClick("11");
    EXPECT_EQ(stage.menuTexts(),
              (QStringList{"Информация и запись", "Показать связи", "Копировать ID записи"}));
    stage.choose("vexo-history-v2-menu-details");
    EXPECT_FALSE(stage.results->menu().isOpen());
    EXPECT_EQ(stage.opened, QStringList{"11"});
    EXPECT_EQ(stage.selection.value(), "11");

    stage.rightClick("13");
    EXPECT_EQ(stage.menuTexts().value(0), "Информация");
    stage.choose("vexo-history-v2-menu-chain");
    EXPECT_EQ(stage.selection.value(), "13");
    EXPECT_EQ(stage.opened, QStringList{"11"});

    QGuiApplication::clipboard()->setText("прежнее");
    stage.rightClick("22");
    stage.choose("vexo-history-v2-menu-copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "22");
    EXPECT_EQ(stage.selection.value(), "13");
}

TEST(CallHistoryV2ResultsTest, TheMenuOpensAtThePointerOrTheRowsCornerAndOnlyOnce) {
    ResultsStage stage;
    QWidget *row = stage.row("12");
    stage.rightClick("12", {40, 9});
    ASSERT_TRUE(stage.results->menu().isOpen());
    EXPECT_EQ(stage.results->menuPoint(), row->mapToGlobal(QPoint(40, 9)));
    QWidget *menu = stage.results->menu().content();
    EXPECT_EQ(menu->mapToGlobal(QPoint()), row->mapToGlobal(QPoint(40, 9)));

    // A second right click lands on the menu's barrier: the open menu stays as it is.
    stage.rightClick("13");
    EXPECT_EQ(stage.results->menuPoint(), row->mapToGlobal(QPoint(40, 9)));
    stage.results->menu().dismiss();
    stage.settle();

    row->setFocus();
    QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
    stage.settle();
    ASSERT_TRUE(stage.results->menu().isOpen());
    EXPECT_EQ(stage.results->menuPoint(), row->mapToGlobal(QPoint(0, row->height())));
}

TEST(CallHistoryV2ResultsTest, TheMenuButtonsMenuHangsBelowTheButtonPressed) {
    ResultsStage stage;
    for (const QString id : {"11", "13"}) {
        auto *button = stage.results->findChild<QWidget *>("vexo-history-v2-menu-" + id);
        ASSERT_NE(button, nullptr) << id.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        stage.settle();
        ASSERT_TRUE(stage.results->menu().isOpen()) << id.toStdString();
        QWidget *menu = stage.results->menu().content();
        const QRect pressed(button->mapToGlobal(QPoint()), button->size());
        const QRect shown(menu->mapToGlobal(QPoint()), menu->size());
        // Right-aligned with the button, just below it: not at the far end of the row.
        EXPECT_EQ(shown.right(), pressed.right()) << id.toStdString();
        EXPECT_GT(shown.top(), pressed.bottom());
        EXPECT_LE(shown.top() - pressed.bottom(), 12);
        EXPECT_EQ(stage.results->menuPoint(), pressed.bottomRight() + QPoint(1, 1));
        stage.results->menu().dismiss();
        stage.settle();
    }
}

TEST(CallHistoryV2ResultsTest, ANewResultSetDismissesTheMenuAndItsEntriesNoLongerAct) {
    ResultsStage stage;
    stage.rightClick("11");
    ASSERT_TRUE(stage.results->menu().isOpen());
    stage.update([](auto &props) { props.resultsRevision = 2; });
    EXPECT_FALSE(stage.results->menu().isOpen());
    EXPECT_EQ(stage.results->menuPoint(), std::nullopt);
    EXPECT_EQ(stage.selection.value(), std::nullopt);
    EXPECT_TRUE(stage.opened.isEmpty());
}

}  // namespace
}  // namespace vexo
