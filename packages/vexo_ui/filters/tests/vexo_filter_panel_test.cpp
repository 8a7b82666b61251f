#include "vexo_ui/filters/vexo_filter_panel.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "filter_panel_stage.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_choice_filter_control.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/filters/vexo_day_time_range.h"
#include "vexo_ui/filters/vexo_multiple_choice_button.h"
#include "vexo_ui/filters/vexo_single_choice_button.h"
#include "vexo_ui/filters/vexo_text_filter_control.h"

namespace vexo {
namespace {

using namespace testing_filters;

QList<ClientFilterOption> directions() {
    return {ClientFilterOption("Входящий", "in"), ClientFilterOption("Исходящий", "out")};
}

// One field of each kind, an internal one, and the call scope's two fields.
ClientFilterSchema everyKind() {
    return ClientFilterSchema(
        "calls",
        {ClientTextFilterField("phone", "Телефон", 14),
         ClientFilterChoiceField("direction", "Направление", false, ClientFilterOptionSource::staticValues,
                                 {.options = directions()}),
         ClientFilterChoiceField("queues", "Очереди", true, ClientFilterOptionSource::queues),
         ClientDateRangeFilterField("period", "Период", DateTime::local(2025, 2, 1)),
         ClientDayTimeRangeFilterField("hours", "Время", true),
         ClientTextFilterField("agent", "Оператор", 20, {.placement = ClientFilterPlacement::internal}),
         scopeTypeField(), scopeIdsField()});
}

QStringList shownKeys(const VexoFilterPanel *panel) {
    QStringList keys;
    for (const QWidget *control : panel->fieldControls())
        if (control->isVisibleTo(panel)) keys.append(control->objectName());
    return keys;
}

QLineEdit *textEditor(const PanelStage &stage, const QString &id) {
    auto *host = stage.find<FilterFieldHost>("vexo-filter-" + id);
    auto *control = host != nullptr ? qobject_cast<TextFilterControl *>(host->control()) : nullptr;
    return control != nullptr ? control->findChild<QLineEdit *>() : nullptr;
}

TEST(FilterPanelTest, ShowsAControlOfFixedWidthPerVisibleFieldAndTheScopeAsOne) {
    PanelStage stage(everyKind(), ClientFilterData({{"agent", ClientTextFilterValue("Анна")}}));
    EXPECT_EQ(shownKeys(stage.panel),
              (QStringList{"vexo-filter-phone", "vexo-filter-direction", "vexo-filter-queues",
                           "vexo-filter-period", "vexo-filter-hours", "vexo-filter-callScope"}));
    EXPECT_EQ(stage.find("vexo-filter-agent"), nullptr);
    EXPECT_EQ(stage.find("vexo-filter-callScopeIds"), nullptr);
    struct Width {
        const char *key;
        int width;
    };
    for (const Width &w : {Width{"vexo-filter-phone", 200}, Width{"vexo-filter-direction", 220},
                           Width{"vexo-filter-queues", 220}, Width{"vexo-filter-period", 260},
                           Width{"vexo-filter-hours", 220}, Width{"vexo-filter-callScope", 300}}) {
        SCOPED_TRACE(w.key);
        ASSERT_NE(stage.find(w.key), nullptr);
        EXPECT_EQ(stage.find(w.key)->width(), w.width);
    }
    auto *period = stage.find<FilterFieldHost>("vexo-filter-period");
    EXPECT_NE(qobject_cast<VexoDateRangePickerField *>(period->control()), nullptr);
    auto *hours = stage.find<FilterFieldHost>("vexo-filter-hours");
    ASSERT_NE(qobject_cast<DayTimeRangeControl *>(hours->control()), nullptr);
    EXPECT_TRUE(qobject_cast<DayTimeRangeControl *>(hours->control())->props().allowEndOfDay);
    EXPECT_TRUE(qobject_cast<DayTimeRangeControl *>(hours->control())->props().allowEmpty);
}

TEST(FilterPanelTest, ReportsWhatEachEditStoresAndNothingElse) {
    struct Case {
        const char *name;
        ClientFilterSchema schema;
        ClientFilterData data;
        VexoFilterOptions options;
        std::function<void(PanelStage &)> act;
        QStringList shown;
        std::vector<ClientFilterData> reports;
    };
    const ClientFilterData none;
    const ClientTextFilterField phone("phone", "Телефон", 14);
    const ClientFilterData others({{"direction", ClientSingleChoiceFilterValue("in")},
                                   {"phone", ClientTextFilterValue("12")},
                                   {"period", ClientDateRangeFilterValue(DateTime::local(2025, 1, 1))}});
    const Case cases[] = {
        {"only the scope's ids visible: just the two buttons",
         ClientFilterSchema(
             "ids", {scopeIdsField(), ClientTextFilterField("agent", "Оператор", 20,
                                                            {.placement = ClientFilterPlacement::internal})}),
         none,
         {},
         [](PanelStage &) {},
         {},
         {}},
        {"a text field holding another kind shows nothing and typing stores text",
         ClientFilterSchema("text", {phone}),
         ClientFilterData({{"phone", ClientSingleChoiceFilterValue("x")}}),
         {},
         [](PanelStage &stage) {
             QLineEdit *editor = textEditor(stage, "phone");
             ASSERT_NE(editor, nullptr);
             EXPECT_EQ(editor->text(), "");
             QTest::keyClicks(editor, "5");
         },
         {"vexo-filter-phone"},
         {ClientFilterData({{"phone", ClientTextFilterValue("5")}})}},
        {"clearing a text stores an empty text, the other fields untouched",
         ClientFilterSchema(
             "text",
             {ClientFilterChoiceField("direction", "Направление", false,
                                      ClientFilterOptionSource::staticValues, {.options = directions()}),
              phone, ClientDateRangeFilterField("period", "Период", DateTime::local(2025, 2, 1))}),
         others,
         {},
         [](PanelStage &stage) {
             QLineEdit *editor = textEditor(stage, "phone");
             ASSERT_NE(editor, nullptr);
             EXPECT_EQ(editor->text(), "12");
             editor->setFocus();
             QTest::keyClick(editor, Qt::Key_Backspace);
             QTest::keyClick(editor, Qt::Key_Backspace);
         },
         {"vexo-filter-direction", "vexo-filter-phone", "vexo-filter-period"},
         {others.withValue("phone", ClientTextFilterValue("1")),
          others.withValue("phone", ClientTextFilterValue(""))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelStage stage(c.schema, c.data, c.options);
        c.act(stage);
        EXPECT_EQ(shownKeys(stage.panel), c.shown);
        EXPECT_EQ(stage.reports, c.reports);
        EXPECT_EQ(stage.panel->resetButton()->isVisibleTo(stage.panel), true);
        EXPECT_EQ(stage.find("vexo-filter-apply"), stage.panel->applyButton());
    }
}

TEST(FilterPanelTest, ASessionSetsFieldAfterFieldAndAResetShowsWhatTheOwnerRestores) {
    // "queues" is both the queue field's id and the scope's list of group numbers: one list serves both.
    PanelStage stage(
        everyKind(), {},
        {{"queues", {ClientFilterOption("Продажи", "q1"), ClientFilterOption("Поддержка", "q2")}},
         {"inboundCampaigns", {ClientFilterOption("Весна", "c1")}}});
    VexoFilterPanel::Props props = stage.panel->props();
    props.onReset = [&stage] {
        ++stage.resets;
        VexoFilterPanel::Props empty = stage.panel->props();
        empty.data = {};
        stage.panel->setProps(std::move(empty));
    };
    stage.panel->setProps(props);

    QTest::keyClicks(textEditor(stage, "phone"), "79");
    auto *queues =
        qobject_cast<ChoiceFilterControl *>(stage.find<FilterFieldHost>("vexo-filter-queues")->control());
    QTest::mouseClick(queues->multiple()->picker()->button(), Qt::LeftButton);
    stage.scheduler.advance(200ms);
    settle();
    QWidget *option = queues->multiple()->flyout().content()->findChild<QWidget *>("vexo-filter-option-q2");
    ASSERT_NE(option, nullptr);
    QTest::mouseClick(option, Qt::LeftButton);
    QTest::mouseClick(
        queues->multiple()->flyout().content()->findChild<QWidget *>("vexo-filter-multiple-apply"),
        Qt::LeftButton);
    stage.scheduler.advance(200ms);
    auto *hours =
        qobject_cast<DayTimeRangeControl *>(stage.find<FilterFieldHost>("vexo-filter-hours")->control());
    QTest::mouseClick(hours->picker()->button(), Qt::LeftButton);
    stage.scheduler.advance(500ms);
    for (const auto &[key, digits] :
         {std::pair{"vexo-day-time-start", "0900"}, std::pair{"vexo-day-time-end", "1800"}}) {
        QLineEdit *line = stage.find(key)->findChild<QLineEdit *>();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, digits);
    }
    stage.press("vexo-day-time-apply");
    stage.openScope();
    pickWithKeys(stage.flyout()->kinds(), "inboundCampaign");
    stage.pressInFlyout("vexo-filter-scope-option-c1");
    stage.pressInFlyout("vexo-filter-scope-apply");

    const ClientFilterData expected({{"phone", ClientTextFilterValue("79")},
                                     {"queues", ClientMultipleChoiceFilterValue({"q2"})},
                                     {"hours", ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(9 * 60),
                                                                             ClientTimeOfDayValue(18 * 60))},
                                     {"callScopeType", ClientSingleChoiceFilterValue("inboundCampaign")},
                                     {"callScopeIds", ClientMultipleChoiceFilterValue({"c1"})}});
    ASSERT_EQ(stage.reports.size(), 5u);  // two keys typed, the queues, the hours, the scope
    EXPECT_EQ(stage.reports.back(), expected);
    EXPECT_EQ(stage.panel->props().data, expected);
    EXPECT_EQ(queues->multiple()->picker()->shownText(), "1/2");
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Вход. кампании 1/1");

    stage.panel->setGeometry(0, 0, 500, stage.panel->heightForWidth(500));
    settle();
    EXPECT_GT(stage.panel->applyButton()->y(), stage.find("vexo-filter-phone")->y());

    QTest::mouseClick(stage.panel->resetButton(), Qt::LeftButton);
    EXPECT_EQ(stage.resets, 1);
    EXPECT_EQ(textEditor(stage, "phone")->text(), "");
    EXPECT_EQ(queues->multiple()->picker()->shownText(), "0/2");
    EXPECT_EQ(hours->picker()->shownText(), "Не выбрано");
    EXPECT_EQ(stage.scopeControl()->picker()->shownText(), "Не выбрано");
}

TEST(FilterPanelTest, TypingKeepsTheInputAndItsCaretAcrossTheOwnersUpdates) {
    PanelStage stage(ClientFilterSchema("text", {ClientTextFilterField("phone", "Телефон", 14)}), {});
    QLineEdit *editor = textEditor(stage, "phone");
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, "123");
    EXPECT_EQ(textEditor(stage, "phone"), editor);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), "123");
    EXPECT_EQ(stage.reports.back(), ClientFilterData({{"phone", ClientTextFilterValue("123")}}));
}

TEST(FilterPanelTest, AnOptionsEntryReplacesAChoiceFieldsOwnOptions) {
    const QList<ClientFilterOption> given{ClientFilterOption("Любой", "any")};
    PanelStage stage(everyKind(), {}, {{"direction", given}});
    auto *host = stage.find<FilterFieldHost>("vexo-filter-direction");
    auto *choice = qobject_cast<ChoiceFilterControl *>(host->control());
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(choice->single(), nullptr);
    EXPECT_EQ(choice->single()->props().options, given);
    auto *queues =
        qobject_cast<ChoiceFilterControl *>(stage.find<FilterFieldHost>("vexo-filter-queues")->control());
    EXPECT_TRUE(queues->props().options.isEmpty());
}

TEST(FilterPanelTest, FindIsInertWithoutCanApplyWhileResetStillRuns) {
    PanelStage stage(everyKind(), {});
    stage.press("vexo-filter-apply");
    EXPECT_EQ(stage.applies, 1);
    VexoFilterPanel::Props props = stage.panel->props();
    props.canApply = false;
    stage.panel->setProps(std::move(props));
    EXPECT_FALSE(stage.panel->applyButton()->isEnabled());
    stage.press("vexo-filter-apply");
    EXPECT_EQ(stage.applies, 1);
    QTest::mouseClick(stage.panel->resetButton(), Qt::LeftButton);
    EXPECT_EQ(stage.resets, 1);
    EXPECT_EQ(stage.panel->resetButton()->props().text, "Сбросить");
    EXPECT_EQ(stage.panel->applyButton()->props().text, "Найти");
    EXPECT_EQ(stage.panel->applyButton()->props().variant, VexoButtonVariant::primary);
    EXPECT_EQ(stage.panel->resetButton()->props().variant, VexoButtonVariant::secondary);
}

TEST(FilterPanelTest, TheWrapAlignsARunOnItsBottomEdgeEightPixelsApartAndWrapsWhenNarrow) {
    PanelStage stage(everyKind(), {}, scopeLists(), {1900, 400});
    QList<QWidget *> items = stage.panel->fieldControls();
    items << stage.panel->resetButton() << stage.panel->applyButton();
    const auto bottom = [&](QWidget *item) {
        return item->mapTo(stage.panel, QPoint(0, item->height())).y();
    };
    for (int i = 1; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bottom(items[i]), bottom(items[0]));
        EXPECT_EQ(items[i]->x(), items[i - 1]->geometry().right() + 1 + 8);
    }
    EXPECT_EQ(items[0]->mapTo(stage.panel, QPoint()).x(), 8);
    EXPECT_NE(items[0]->height(), stage.panel->resetButton()->height());  // the caption stands above fields

    stage.panel->setGeometry(0, 0, 600, stage.panel->heightForWidth(600));
    settle();
    EXPECT_GT(stage.panel->applyButton()->y(), items[0]->y());
    EXPECT_LE(stage.panel->applyButton()->geometry().right(), 600 - 8);
    EXPECT_GT(stage.panel->heightForWidth(600), stage.panel->heightForWidth(1900));
}

TEST(FilterPanelTest, ALayoutBuilderGetsTheControlsInOrderAndNoneFallsBackToTheWrap) {
    QList<QWidget *> fields;
    QList<QWidget *> buttons;
    bool build = false;
    PanelStage stage(everyKind(), {});
    VexoFilterPanel::Props props = stage.panel->props();
    props.layoutBuilder = [&](QWidget *, const QList<QWidget *> &f, const QList<QWidget *> &b) -> QWidget * {
        fields = f;
        buttons = b;
        if (!build) return nullptr;
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        for (QWidget *button : b) layout->addWidget(button);
        return row;
    };
    stage.panel->setProps(props);
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[0]->objectName(), "vexo-filter-phone");
    EXPECT_EQ(fields[5]->objectName(), "vexo-filter-callScope");
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(qobject_cast<VexoButton *>(buttons[0])->props().text, "Сбросить");
    EXPECT_EQ(buttons[1]->objectName(), "vexo-filter-apply");
    EXPECT_TRUE(fields[0]->isVisibleTo(stage.panel));  // the wrap holds them

    build = true;
    props.layoutBuilder = {};
    stage.panel->setProps(props);
    props.layoutBuilder = [&](QWidget *, const QList<QWidget *> &, const QList<QWidget *> &b) -> QWidget * {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        for (QWidget *button : b) layout->addWidget(button);
        return row;
    };
    stage.panel->setProps(props);
    settle();
    EXPECT_EQ(stage.find("vexo-filter-phone"), nullptr);  // left out by the builder
    ASSERT_NE(stage.find("vexo-filter-apply"), nullptr);
    EXPECT_TRUE(stage.find("vexo-filter-apply")->isVisibleTo(stage.panel));
}

}  // namespace
}  // namespace vexo
