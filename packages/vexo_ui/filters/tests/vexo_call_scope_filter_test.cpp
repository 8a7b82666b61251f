#include "vexo_ui/filters/vexo_call_scope_filter.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <QWindow>

#include "filter_panel_stage.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"

namespace vexo {
namespace {

using namespace testing_filters;

ClientFilterSchema scopeSchema() {
    return ClientFilterSchema("calls", {scopeTypeField(), scopeIdsField()});
}

ClientFilterData scoped(const QString &type, const QStringList &ids) {
    return ClientFilterData({{"callScopeType", ClientSingleChoiceFilterValue(type)},
                             {"callScopeIds", ClientMultipleChoiceFilterValue(ids)}});
}

Qt::CheckState tick(const PanelStage &stage, const QString &value) {
    auto *box = stage.flyout()->findChild<VexoCheckBox *>("vexo-filter-scope-option-" + value);
    return box != nullptr ? box->state() : Qt::CheckState(-1);
}

TEST(ComboBoxTest, ShowsTheSelectedLabelAndReportsOnlyTheUsersPicks) {
    async::FakeScheduler scheduler;
    QWidget window;
    auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
    scope->setGeometry(0, 0, 300, 100);
    std::vector<QString> picked;
    auto *combo = new VexoComboBox(
        {.items = {{"none", "Не выбрано"}, {"queue", "Гр. номера"}, {"in", "Вход. кампании"}},
         .selected = "queue",
         .onChanged = [&](const QString &value) { picked.push_back(value); },
         .key = "kind"},
        scope);
    combo->setGeometry(0, 0, 200, combo->sizeHint().height());
    window.show();
    EXPECT_EQ(combo->height(), 34);
    EXPECT_EQ(combo->currentText(), "Гр. номера");
    EXPECT_EQ(combo->currentValue(), "queue");
    VexoComboBox::Props props = combo->props();
    props.selected = "in";
    combo->setProps(props);
    EXPECT_EQ(combo->currentValue(), "in");
    EXPECT_TRUE(picked.empty());
    pickWithKeys(combo, "none");
    // Each step of the arrow keys is a pick, as in any combo box.
    EXPECT_EQ(picked, (std::vector<QString>{"queue", "none"}));
    EXPECT_EQ(combo->currentText(), "Не выбрано");

    // The popup, drawn by the toolkit's style, picks too.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->style(), vexoToolkitStyle());
    const QPoint item = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    EXPECT_EQ(picked.back(), "in");
    EXPECT_FALSE(list->isVisible());
}

TEST(ComboBoxTest, ThePopupWithLeadingIconsIsAnOpaqueWindowThatPaintsItsWholeBox) {
    async::FakeScheduler scheduler;
    QWidget window;
    auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
    scope->setGeometry(0, 0, 300, 200);
    auto *combo = new VexoComboBox(
        {.items = {{"ready", "Готов"}, {"break", "Перерыв"}, {"busy", "Не беспокоить"}},
         .placeholder = "Изменить статус",
         .leading = [](const VexoComboBox::Item &) -> QWidget * {
             return new VexoOperatorStatusIndicator({.status = OperatorWorkStatus::available, .size = 12});
         },
         .key = "status"},
        scope);
    combo->setGeometry(10, 10, 240, combo->sizeHint().height());
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    ASSERT_NE(popup, &window);
    ASSERT_TRUE(popup->isVisible());
    // A translucent top-level shows black where no compositor blends it: the popup stays opaque.
    EXPECT_FALSE(popup->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(popup->windowHandle()->requestedFormat().hasAlpha());
    const QImage image = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The list's surface beside the items is a light fill, not black.
    EXPECT_GT(image.pixelColor(image.width() - 4, image.height() / 2).lightness(), 200);
    ASSERT_FALSE(image.isNull());
    int unpainted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) < 255) ++unpainted;
    EXPECT_EQ(unpainted, 0);
    combo->hidePopup();
}

TEST(CallScopeFilterTest, AKindAndTwoIdsArriveInOneReportWithBothKeys) {
    PanelStage stage(scopeSchema(), {});
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Не выбрано");
    stage.openScope();
    pickWithKeys(stage.flyout()->kinds(), "queue");
    stage.pressInFlyout("vexo-filter-scope-option-q1");
    stage.pressInFlyout("vexo-filter-scope-option-q3");
    stage.pressInFlyout("vexo-filter-scope-apply");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0], scoped("queue", {"q1", "q3"}));
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Гр. номера 2/3");
}

TEST(CallScopeFilterTest, NoneInTheButtonRowRemovesBothKeysWhateverWasTicked) {
    PanelStage stage(scopeSchema(), scoped("queue", {"q1"}));
    stage.openScope();
    stage.pressInFlyout("vexo-filter-scope-option-q2");
    stage.pressInFlyout("vexo-filter-scope-clear");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0], ClientFilterData());
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Не выбрано");
}

TEST(CallScopeFilterTest, NoneInTheComboThenApplyRemovesBothKeys) {
    PanelStage stage(scopeSchema(), scoped("queue", {"q1", "q2"}));
    stage.openScope();
    pickWithKeys(stage.flyout()->kinds(), "__vexo_filter_unselected__");
    EXPECT_FALSE(stage.flyout()->search()->isVisible());
    stage.pressInFlyout("vexo-filter-scope-apply");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0], ClientFilterData());
}

TEST(CallScopeFilterTest, AKindWithoutIdsKeepsTheKindAndRemovesTheIds) {
    PanelStage stage(scopeSchema(), scoped("queue", {"q1"}));
    stage.openScope();
    pickWithKeys(stage.flyout()->kinds(), "inboundCampaign");
    stage.pressInFlyout("vexo-filter-scope-apply");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0],
              ClientFilterData({{"callScopeType", ClientSingleChoiceFilterValue("inboundCampaign")}}));
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Вход. кампании 0/4");
}

TEST(CallScopeFilterTest, DismissingReportsNothing) {
    PanelStage stage(scopeSchema(), scoped("queue", {"q1"}));
    stage.openScope();
    stage.pressInFlyout("vexo-filter-scope-option-q2");
    QTest::keyClick(stage.flyout(), Qt::Key_Escape);
    stage.scheduler.advance(200ms);
    EXPECT_FALSE(stage.scopeControl()->flyout().isOpen());
    EXPECT_TRUE(stage.reports.empty());
}

TEST(CallScopeFilterTest, StoredIdsMissingFromTheListCountStayTickedAndAreAppliedAgain) {
    PanelStage stage(scopeSchema(), scoped("queue", {"gone", "q1"}));
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Гр. номера 2/3");
    stage.openScope();
    EXPECT_EQ(stage.flyout()->selection().values(), (QStringList{"gone", "q1"}));
    EXPECT_EQ(tick(stage, "q1"), Qt::Checked);
    stage.pressInFlyout("vexo-filter-scope-option-q2");
    stage.pressInFlyout("vexo-filter-scope-apply");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0], scoped("queue", {"gone", "q1", "q2"}));
}

TEST(CallScopeFilterTest, AKindChangeDropsTheTicksAndTheQuery) {
    PanelStage stage(scopeSchema(), scoped("queue", {"q1"}));
    stage.openScope();
    stage.searchScope("Прод");
    EXPECT_EQ(stage.flyout()->visibleEntries(), QStringList{"q1"});
    pickWithKeys(stage.flyout()->kinds(), "inboundCampaign");
    EXPECT_TRUE(stage.flyout()->selection().isEmpty());
    EXPECT_EQ(stage.flyout()->search()->controller().text(), "");
    EXPECT_EQ(stage.flyout()->visibleEntries(), (QStringList{"c1", "c2", "c3", "c4"}));
    EXPECT_EQ(tick(stage, "c1"), Qt::Unchecked);
}

TEST(CallScopeFilterTest, TicksSurviveASearchAndAreAppliedWithTheOthers) {
    PanelStage stage(scopeSchema(), scoped("queue", {}));
    stage.openScope();
    stage.pressInFlyout("vexo-filter-scope-option-q1");
    stage.searchScope("Поддержка");
    EXPECT_EQ(stage.flyout()->visibleEntries(), QStringList{"q3"});
    stage.pressInFlyout("vexo-filter-scope-option-q3");
    stage.searchScope("");
    EXPECT_EQ(tick(stage, "q1"), Qt::Checked);
    EXPECT_EQ(tick(stage, "q3"), Qt::Checked);
    stage.pressInFlyout("vexo-filter-scope-apply");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0], scoped("queue", {"q1", "q3"}));
}

TEST(CallScopeFilterTest, SearchesLabelsAndIdsTrimmedWithoutCaseOrYo) {
    struct Case {
        const char *query;
        QStringList shown;
    };
    PanelStage stage(scopeSchema(), scoped("queue", {}));
    stage.openScope();
    for (const Case &c : {Case{"q2", {"q2"}}, Case{"  ПОДДЕРЖКА ", {"q3"}}, Case{"семёнов", {"q2"}},
                          Case{"Q", {"q1", "q2", "q3"}}}) {
        SCOPED_TRACE(c.query);
        stage.searchScope(QString::fromUtf8(c.query));
        EXPECT_EQ(stage.flyout()->visibleEntries(), c.shown);
        for (const QString &value : c.shown)
            EXPECT_NE(stage.flyout()->findChild<QWidget *>("vexo-filter-scope-option-" + value), nullptr);
    }
}

TEST(CallScopeFilterTest, AKindWithoutAListShowsTheSearchAndNothingFound) {
    PanelStage stage(scopeSchema(), scoped("outboundCampaign", {}));
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Исх. кампании 0/0");
    stage.openScope();
    EXPECT_TRUE(stage.flyout()->search()->isVisible());
    EXPECT_FALSE(stage.flyout()->findChild<QWidget *>("vexo-filter-scope-list")->isVisible());
    QWidget *nothing = nullptr;
    for (auto *text : stage.flyout()->findChildren<QWidget *>())
        if (text->isVisible() && text->toolTip() == "Ничего не найдено") nothing = text;
    EXPECT_NE(nothing, nullptr);
}

TEST(CallScopeFilterTest, TheFlyoutKeepsTwentyFourPixelsFreeInASmallWindow) {
    VexoFilterOptions many;
    for (int i = 1; i <= 30; ++i)
        many["queues"].append(
            ClientFilterOption(QStringLiteral("Очередь %1").arg(i), QStringLiteral("q%1").arg(i)));
    struct Case {
        QSize window;
        int width;
        int maxHeight;
    };
    for (const Case &c : {Case{{380, 450}, 356, 426}, Case{{900, 700}, 360, 430}}) {
        SCOPED_TRACE(c.window.width());
        PanelStage stage(scopeSchema(), scoped("queue", {}), many, c.window);
        stage.openScope();
        auto *panel = qobject_cast<VexoFlyoutPanel *>(stage.scopeControl()->flyout().content());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->objectName(), "vexo-filter-scope-flyout");
        EXPECT_EQ(panel->width(), c.width);
        EXPECT_LE(panel->height(), c.maxHeight);
        EXPECT_GT(panel->height(), c.maxHeight - 34);  // thirty rows fill it to the limit
    }
}

}  // namespace
}  // namespace vexo
