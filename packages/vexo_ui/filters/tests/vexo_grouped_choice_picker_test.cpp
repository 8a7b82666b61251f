#include "vexo_ui/filters/vexo_grouped_choice_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_choice_list.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_multiple_choice_button.h"
#include "vexo_ui/filters/vexo_multiple_choice_flyout.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

using Group = ClientFilterOptionGroup;

ClientFilterOption person(const QString &label, const QString &value, QList<Group> path) {
    return ClientFilterOption(label, value, {.groupPath = std::move(path)});
}

const Group sales("sales", "Продажи");
const Group north("north", "Север");
const Group support("support", "Поддержка");

QList<ClientFilterOption> staff() {
    QList<ClientFilterOption> options{
        person("Иванов", "u1", {sales}),
        person("Петров", "u2", {sales, north}),
        person("Семенов", "u3", {sales, north}),
        person("Кузнецов", "u6", {support}),
        person("Попов", "u8", {}),
    };
    // Enough people in the north for the option list to scroll.
    for (int i = 0; i < 30; ++i)
        options.append(
            person(QStringLiteral("Северянин %1").arg(i), QStringLiteral("n%1").arg(i), {sales, north}));
    return options;
}

// A multiple-choice button over the staff in a shown window of the given size.
struct Stage {
    explicit Stage(QSize size = {700, 700}, QStringList selected = {},
                   QList<ClientFilterOption> options = staff()) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(QRect(QPoint(0, 0), size));
        button = new MultipleChoiceButton(
            {.label = QStringLiteral("Сотрудники"),
             .options = std::move(options),
             .selected = std::move(selected),
             .onChanged = [this](const QStringList &values) { applied.push_back(values); }},
            scope);
        button->setGeometry(4, 4, 200, button->sizeHint().height());
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void open() {
        QTest::mouseClick(button->picker()->button(), Qt::LeftButton);
        scheduler.advance(200ms);
    }
    VexoGroupedChoicePicker *picker() const {
        QWidget *content = button->flyout().content();
        return content ? content->findChild<VexoGroupedChoicePicker *>() : nullptr;
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        QWidget *content = button->flyout().content();
        if (content == nullptr) return nullptr;
        // Only what is shown: a pane that is out of view keeps its last rows.
        for (T *candidate : content->findChildren<T *>(key))
            if (candidate->isVisibleTo(content)) return candidate;
        return nullptr;
    }
    void press(const QString &key) {
        QWidget *target = find(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
        scheduler.advance(200ms);
    }
    void type(const QString &text) {
        auto *editor = find("vexo-grouped-choice-search")->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keySequence(editor, QKeySequence::SelectAll);
        for (const QChar ch : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &key);
        }
        scheduler.advance(50ms);
    }
    QString allText() const { return find<VexoCheckBox>("vexo-grouped-choice-all")->props().text; }
    Qt::CheckState box(const QString &key) const { return find<VexoCheckBox>(key)->state(); }
    QStringList results() const {
        QStringList values;
        for (const VexoChoiceOption *option : picker()->model().visibleOptions())
            values.append(option->value());
        return values;
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    MultipleChoiceButton *button;
    std::vector<QStringList> applied;
};

TEST(GroupedChoicePickerTest, OneGroupPathOpensTheGroupedPicker) {
    Stage flat({700, 700}, {}, {ClientFilterOption("Иванов", "u1"), ClientFilterOption("Петров", "u2")});
    flat.open();
    EXPECT_EQ(flat.picker(), nullptr);
    EXPECT_NE(flat.button->flyout().content()->findChild<MultipleChoiceFlyout *>(), nullptr);

    Stage grouped({700, 700}, {}, {ClientFilterOption("Иванов", "u1"), person("Петров", "u2", {sales})});
    grouped.open();
    EXPECT_NE(grouped.picker(), nullptr);
}

TEST(GroupedChoicePickerTest, FitsASmallWindowLessTwentyFour) {
    Stage stage({500, 400});
    stage.open();
    QWidget *panel = stage.button->flyout().content();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "vexo-grouped-choice-picker");
    EXPECT_EQ(panel->size(), QSize(476, 376));
}

TEST(GroupedChoicePickerTest, TicksADepartmentUnticksOnePersonAndApplies) {
    Stage stage;
    stage.open();
    EXPECT_EQ(stage.allText(), "Все (0/35)");
    EXPECT_NE(stage.find("vexo-grouped-choice-choose-group"), nullptr);
    stage.press("vexo-grouped-choice-group-check-north");
    EXPECT_EQ(stage.allText(), "Все (32/35)");
    EXPECT_EQ(stage.box("vexo-grouped-choice-group-check-sales"), Qt::PartiallyChecked);
    stage.press("vexo-grouped-choice-group-north");
    EXPECT_EQ(stage.find("vexo-grouped-choice-choose-group"), nullptr);
    stage.press("vexo-grouped-choice-option-u2");
    EXPECT_EQ(stage.allText(), "Все (31/35)");
    EXPECT_EQ(stage.box("vexo-grouped-choice-group-check-north"), Qt::PartiallyChecked);
    // "Все" with any option selected clears everything.
    stage.press("vexo-grouped-choice-all");
    EXPECT_EQ(stage.allText(), "Все (0/35)");
    stage.press("vexo-grouped-choice-group-check-support");
    stage.press("vexo-grouped-choice-apply");
    ASSERT_EQ(stage.applied.size(), 1u);
    EXPECT_EQ(stage.applied[0], QStringList{"u6"});
}

TEST(GroupedChoicePickerTest, ClearStaysOpenAndDismissingReportsNothing) {
    Stage stage({700, 700}, {"u1", "ghost"});
    stage.open();
    EXPECT_EQ(stage.allText(), "Все (1/35)");
    stage.press("vexo-grouped-choice-clear");
    EXPECT_TRUE(stage.button->flyout().isOpen());
    EXPECT_EQ(stage.allText(), "Все (0/35)");
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(695, 695));
    stage.scheduler.advance(200ms);
    EXPECT_FALSE(stage.button->flyout().isOpen());
    EXPECT_TRUE(stage.applied.empty());
}

TEST(GroupedChoicePickerTest, ALabelClickShowsTheOptionsFromTheTop) {
    Stage stage;
    stage.open();
    stage.press("vexo-grouped-choice-group-north");
    auto *options = stage.find<VexoChoiceList>("vexo-grouped-choice-options");
    ASSERT_NE(options, nullptr);
    options->scrollBar()->setValue(200);
    ASSERT_GT(options->offset(), 0);
    stage.press("vexo-grouped-choice-group-north");
    EXPECT_EQ(options->offset(), 0);
}

TEST(GroupedChoicePickerTest, SearchFindsWithoutYoAndLeavingItEmptiesTheInput) {
    Stage stage;
    stage.open();
    stage.press("vexo-grouped-choice-search-toggle");
    EXPECT_EQ(stage.results().size(), 35);
    stage.type("Семёнов");
    EXPECT_EQ(stage.results(), QStringList{"u3"});
    EXPECT_NE(stage.find("vexo-grouped-choice-option-u3"), nullptr);
    stage.press("vexo-grouped-choice-option-u3");
    stage.type("нет такого");
    EXPECT_EQ(stage.find("vexo-grouped-choice-search-results"), nullptr);  // "Нет совпадений" instead
    EXPECT_TRUE(stage.results().isEmpty());
    stage.press("vexo-grouped-choice-search-toggle");
    EXPECT_TRUE(stage.picker()->searchController().text().isEmpty());
    EXPECT_FALSE(stage.picker()->model().searching());
    stage.press("vexo-grouped-choice-search-toggle");
    EXPECT_EQ(stage.results().size(), 35);
    EXPECT_EQ(stage.allText(), "Все (1/35)");
}

TEST(GroupedChoicePickerTest, TheSearchToggleLeavesTheKeysToTheInputThatAppears) {
    Stage stage;
    stage.open();
    stage.press("vexo-grouped-choice-search-toggle");
    auto *editor = stage.find("vexo-grouped-choice-search")->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Typed straight after the press, as a user does.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("u3"));
    stage.scheduler.advance(50ms);
    EXPECT_EQ(stage.results(), QStringList{"u3"});
}

TEST(GroupedChoicePickerTest, NewOptionsKeepTheSelectionTheCurrentGroupAndTheSearch) {
    async::FakeScheduler scheduler;
    VexoGroupedChoicePicker picker({.options = staff(), .selected = {"u1"}});
    picker.model().setCurrentGroup(picker.model().groupById("north"));
    picker.model().toggleOption("u2", true);
    picker.model().setSearching(true);
    picker.searchController().setText("Петров");
    picker.model().search("Петров");
    const VexoGroupedChoiceModel *before = &picker.model();

    VexoGroupedChoicePicker::Props same = picker.props();
    same.selected = {};
    picker.setProps(same);
    EXPECT_EQ(&picker.model(), before);  // an equal list keeps the model

    VexoGroupedChoicePicker::Props more = picker.props();
    more.options.append(person("Петрова", "u9", {sales, north}));
    picker.setProps(more);
    EXPECT_NE(&picker.model(), before);
    EXPECT_EQ(picker.model().selectedValues().values(), (QStringList{"u1", "u2"}));
    ASSERT_NE(picker.model().currentGroup(), nullptr);
    EXPECT_EQ(picker.model().currentGroup()->id, "north");
    EXPECT_TRUE(picker.model().searching());
    EXPECT_EQ(picker.model().visibleOptions().size(), 2u);
}

}  // namespace
}  // namespace vexo
