#include "vexo_ui/filters/vexo_multiple_choice_flyout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_multiple_choice_button.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

ClientFilterOption plain(const QString &label, const QString &value) {
    return ClientFilterOption(label, value);
}

ClientFilterOption grouped(const QString &label, const QString &value, const QString &group) {
    return ClientFilterOption(label, value, {.groupLabel = group});
}

QList<ClientFilterOption> eight() {
    QList<ClientFilterOption> options;
    for (int i = 1; i <= 8; ++i)
        options.append(plain(QStringLiteral("Очередь %1").arg(i), QStringLiteral("q%1").arg(i)));
    return options;
}

// Two teams and one person without a team between them.
QList<ClientFilterOption> teams() {
    return {
        grouped("Иванов", "u1", "Продажи"), plain("Попов", "u2"),  grouped("Семенов", "u3", "Поддержка"),
        grouped("Петров", "u4", "Продажи"), plain("Орлова", "u5"), grouped("Кузнецов", "u6", "Поддержка")};
}

// A multiple-choice button in a shown window; every applied set is kept.
struct Stage {
    explicit Stage(QList<ClientFilterOption> options, QStringList selected = {}, bool allowEmpty = true,
                   bool showOperatorStatus = false) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, 700, 700);
        button = new MultipleChoiceButton(
            {.label = QStringLiteral("Очереди"),
             .allowEmpty = allowEmpty,
             .options = std::move(options),
             .selected = std::move(selected),
             .onChanged = [this](const QStringList &values) { applied.push_back(values); },
             .showOperatorStatus = showOperatorStatus},
            scope);
        button->setGeometry(10, 10, 220, button->sizeHint().height());
        window.resize(700, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void open() {
        QTest::mouseClick(button->picker()->button(), Qt::LeftButton);
        scheduler.advance(200ms);
    }
    MultipleChoiceFlyout *flyout() const {
        QWidget *content = button->flyout().content();
        return content ? content->findChild<MultipleChoiceFlyout *>() : nullptr;
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        MultipleChoiceFlyout *open = flyout();
        return open ? open->findChild<T *>(key) : nullptr;
    }
    void press(const QString &key) {
        QWidget *target = find(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        scheduler.advance(200ms);
    }
    // Replaces the search text as a user would: select all, then type (or delete).
    void type(const QString &text) {
        auto *editor = find("vexo-filter-multiple-search")->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keySequence(editor, QKeySequence::SelectAll);
        if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
        for (const QChar ch : text) {
            // Cyrillic has no ASCII key: sent as the text a keyboard layout would give.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &press);
        }
        scheduler.advance(50ms);
    }
    Qt::CheckState box(const QString &key) const {
        auto *found = find<VexoCheckBox>(key);
        return found ? found->state() : Qt::CheckState(-1);
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    MultipleChoiceButton *button;
    std::vector<QStringList> applied;
};

TEST(MultipleChoiceFlyoutTest, SearchAndTickAllShowOnlyBeyondEightPlainOptions) {
    struct Case {
        const char *name;
        QList<ClientFilterOption> options;
        bool search;
    };
    const Case cases[] = {
        {"eight plain options", eight(), false},
        {"a ninth option", eight() + QList{plain("Очередь 9", "q9")}, true},
        {"a ninth that repeats a value", eight() + QList{plain("Снова", "q1")}, true},
        {"a search text", QList{ClientFilterOption("Очередь", "q1", {.searchText = "101"})}, true},
        {"a group label", QList{grouped("Очередь", "q1", "Входящие")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.options);
        stage.open();
        ASSERT_NE(stage.flyout(), nullptr);
        EXPECT_EQ(stage.find("vexo-filter-multiple-search") != nullptr, c.search);
        EXPECT_EQ(stage.find("vexo-filter-multiple-all") != nullptr, c.search);
    }
}

TEST(MultipleChoiceFlyoutTest, GroupsByLabelWithUngroupedOptionsAsOneHeaderlessGroup) {
    Stage stage(teams());
    stage.open();
    EXPECT_EQ(stage.flyout()->visibleRows(),
              (QStringList{"Продажи", "u1", "u4", "u2", "u5", "Поддержка", "u3", "u6"}));
    EXPECT_NE(stage.find("vexo-filter-group-Продажи"), nullptr);
    EXPECT_EQ(stage.find("vexo-filter-group-"), nullptr);
}

TEST(MultipleChoiceFlyoutTest, SearchesWithoutCaseBlanksOrYoAndSaysWhenNothingMatches) {
    Stage stage(teams());
    stage.open();
    stage.type(" СЕМЁНОВ ");
    EXPECT_EQ(stage.flyout()->visibleRows(), (QStringList{"Поддержка", "u3"}));
    stage.type("нет такого");
    EXPECT_TRUE(stage.flyout()->visibleRows().isEmpty());
    QWidget *list = stage.find("vexo-filter-multiple-list");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    stage.type("");
    EXPECT_EQ(stage.flyout()->visibleRows().size(), 8);
    EXPECT_TRUE(list->isVisible());
}

TEST(MultipleChoiceFlyoutTest, AHalfTickedHeaderTicksItsWholeGroupAlsoWhatTheSearchHides) {
    Stage stage(teams(), {"u1"});
    stage.open();
    stage.type("Иванов");
    EXPECT_EQ(stage.box("vexo-filter-group-Продажи"), Qt::PartiallyChecked);
    stage.press("vexo-filter-group-Продажи");
    EXPECT_EQ(stage.flyout()->selection().values(), (QStringList{"u1", "u4"}));
    EXPECT_EQ(stage.box("vexo-filter-group-Продажи"), Qt::Checked);
    stage.press("vexo-filter-group-Продажи");
    EXPECT_TRUE(stage.flyout()->selection().isEmpty());
}

TEST(MultipleChoiceFlyoutTest, TickAllTicksEverythingThenClears) {
    Stage stage(teams(), {"u3"});
    stage.open();
    EXPECT_EQ(stage.box("vexo-filter-multiple-all"), Qt::PartiallyChecked);
    stage.press("vexo-filter-multiple-all");
    EXPECT_EQ(stage.flyout()->selection().values(), (QStringList{"u3", "u1", "u2", "u4", "u5", "u6"}));
    EXPECT_EQ(stage.box("vexo-filter-multiple-all"), Qt::Checked);
    stage.press("vexo-filter-multiple-all");
    EXPECT_TRUE(stage.flyout()->selection().isEmpty());
    EXPECT_EQ(stage.box("vexo-filter-multiple-all"), Qt::Unchecked);
}

TEST(MultipleChoiceFlyoutTest, CountsEveryGivenOptionButListsADuplicateOnce) {
    QList<ClientFilterOption> options = eight();
    options.append(plain("Снова", "q1"));
    Stage stage(options, {"q2"});
    EXPECT_EQ(stage.button->picker()->shownText(), "1/9");
    stage.open();
    EXPECT_EQ(stage.flyout()->visibleRows().size(), 8);
}

TEST(MultipleChoiceFlyoutTest, AForeignValueCountsAndComesBackOnApplyUnlessCleared) {
    {
        Stage stage(teams(), {"gone", "u1"});
        EXPECT_EQ(stage.button->picker()->shownText(), "2/6");
        stage.open();
        stage.press("vexo-filter-option-u2");
        stage.press("vexo-filter-multiple-apply");
        ASSERT_EQ(stage.applied.size(), 1u);
        EXPECT_EQ(stage.applied[0], (QStringList{"gone", "u1", "u2"}));
        EXPECT_FALSE(stage.button->flyout().isOpen());
    }
    for (const bool allowEmpty : {true, false}) {
        Stage stage(teams(), {"gone", "u1"}, allowEmpty);
        stage.open();
        auto *clear = stage.find("vexo-filter-multiple-clear");
        ASSERT_NE(clear, nullptr);
        stage.press("vexo-filter-multiple-clear");
        EXPECT_TRUE(stage.button->flyout().isOpen());
        EXPECT_TRUE(stage.flyout()->selection().isEmpty());
        stage.press("vexo-filter-multiple-apply");
        ASSERT_EQ(stage.applied.size(), 1u);
        EXPECT_TRUE(stage.applied[0].isEmpty());
    }
}

TEST(MultipleChoiceFlyoutTest, DismissingReportsNothing) {
    Stage stage(teams());
    stage.open();
    stage.press("vexo-filter-option-u1");
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(690, 690));
    stage.scheduler.advance(200ms);
    EXPECT_FALSE(stage.button->flyout().isOpen());
    EXPECT_TRUE(stage.applied.empty());
}

TEST(MultipleChoiceFlyoutTest, OperatorStatusesGetTheirMarks) {
    Stage stage({plain("Готов", "available"), plain("Перерыв", "onBreak"), plain("Другое", "other")}, {},
                true, true);
    stage.open();
    EXPECT_NE(stage.find("vexo-filter-option-available")->findChild<VexoOperatorStatusIndicator *>(),
              nullptr);
    EXPECT_EQ(stage.find("vexo-filter-option-other")->findChild<VexoOperatorStatusIndicator *>(), nullptr);
}

}  // namespace
}  // namespace vexo
