#include "vexo_ui/filters/vexo_choice_filter_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_multiple_choice_button.h"
#include "vexo_ui/filters/vexo_single_choice_button.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

QList<ClientFilterOption> queues() {
    return {ClientFilterOption("Входящие", "q1"), ClientFilterOption("Исходящие", "q2"),
            ClientFilterOption("VIP", "q3")};
}

ClientFilterChoiceField field(const QString &id, bool multiple, ClientFilterOptionSource source,
                              bool required = false) {
    return ClientFilterChoiceField(id, QStringLiteral("Поле"), multiple, source,
                                   {.options = queues(), .required = required});
}

// The control in a shown window; every report is kept, none as "none".
struct Stage {
    Stage(ClientFilterChoiceField choice, std::optional<ClientFilterValue> value) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, 600, 600);
        control = new ChoiceFilterControl(
            {.field = std::move(choice),
             .value = std::move(value),
             .options = queues(),
             .onChanged =
                 [this](const std::optional<ClientFilterValue> &reported) { reports.push_back(reported); }},
            scope);
        control->setGeometry(10, 10, 220, control->sizeHint().height());
        window.resize(600, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void press(VexoFlyoutController &flyout, const QString &key) {
        QWidget *target = flyout.content() ? flyout.content()->findChild<QWidget *>(key) : nullptr;
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        scheduler.advance(200ms);
    }
    void open(PickerButton *picker) {
        QTest::mouseClick(picker->button(), Qt::LeftButton);
        scheduler.advance(200ms);
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    ChoiceFilterControl *control;
    std::vector<std::optional<ClientFilterValue>> reports;
};

TEST(ChoiceFilterControlTest, MapsTheFieldOntoTheMultipleChoiceButton) {
    struct Case {
        const char *name;
        ClientFilterChoiceField field;
        std::optional<ClientFilterValue> value;
        QString shown;
        QString groupsLabel;
        QString searchHint;
        bool statuses;
        bool allowEmpty;
    };
    const Case cases[] = {
        {"a multiple field holding a single value", field("queues", true, ClientFilterOptionSource::queues),
         ClientFilterValue(ClientSingleChoiceFilterValue("q1")), "0/3", "Группы", "Поиск", false, true},
        {"users", field("users", true, ClientFilterOptionSource::users, true),
         ClientFilterValue(ClientMultipleChoiceFilterValue({"q2", "q1"})), "2/3", "Подразделения",
         "Поиск по имени или номеру", false, false},
        {"operator statuses by id", field("operatorStatuses", true, ClientFilterOptionSource::staticValues),
         std::nullopt, "0/3", "Группы", "Поиск", true, true},
        {"operator statuses by source", field("statuses", true, ClientFilterOptionSource::operatorStatuses),
         std::nullopt, "0/3", "Группы", "Поиск", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.field, c.value);
        MultipleChoiceButton *button = stage.control->multiple();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->picker()->shownText(), c.shown);
        EXPECT_EQ(button->props().groupsLabel, c.groupsLabel);
        EXPECT_EQ(button->props().searchHint, c.searchHint);
        EXPECT_EQ(button->props().showOperatorStatus, c.statuses);
        EXPECT_EQ(button->props().allowEmpty, c.allowEmpty);
    }
}

TEST(ChoiceFilterControlTest, ReportsAnAppliedSetAndNoneForAnEmptyOne) {
    Stage stage(field("queues", true, ClientFilterOptionSource::queues),
                ClientFilterValue(ClientMultipleChoiceFilterValue({"q3"})));
    MultipleChoiceButton *button = stage.control->multiple();
    stage.open(button->picker());
    stage.press(button->flyout(), "vexo-filter-option-q1");
    stage.press(button->flyout(), "vexo-filter-multiple-apply");
    stage.open(button->picker());
    stage.press(button->flyout(), "vexo-filter-multiple-clear");
    stage.press(button->flyout(), "vexo-filter-multiple-apply");
    ASSERT_EQ(stage.reports.size(), 2u);
    EXPECT_EQ(stage.reports[0], ClientFilterValue(ClientMultipleChoiceFilterValue({"q3", "q1"})));
    EXPECT_EQ(stage.reports[1], std::nullopt);
}

TEST(ChoiceFilterControlTest, ASingleFieldReportsTheChosenValueOrNone) {
    Stage stage(field("queue", false, ClientFilterOptionSource::queues),
                ClientFilterValue(ClientSingleChoiceFilterValue("q2")));
    SingleChoiceButton *button = stage.control->single();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->picker()->shownText(), "Исходящие");
    stage.open(button->picker());
    stage.press(button->flyout(), "vexo-filter-single-option-q3");
    stage.open(button->picker());
    stage.press(button->flyout(), "vexo-filter-single-unselected");
    ASSERT_EQ(stage.reports.size(), 2u);
    EXPECT_EQ(stage.reports[0], ClientFilterValue(ClientSingleChoiceFilterValue("q3")));
    EXPECT_EQ(stage.reports[1], std::nullopt);
}

}  // namespace
}  // namespace vexo
