#include "vexo_ui/controls/vexo_radio_button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"

namespace vexo {
namespace {

// Two choices whose selection the test holds, as an owner would.
struct Group {
    Group() {
        auto *layout = new QHBoxLayout(&window);
        first = new VexoRadioButton({}, &window);
        second = new VexoRadioButton({}, &window);
        layout->addWidget(first);
        layout->addWidget(second);
        render();
        window.show();
    }
    void render(bool enabled = true) {
        first->setProps({.text = QStringLiteral("URL"),
                         .checked = selected == 0,
                         .enabled = enabled,
                         .onSelected = [this] { asked.append(0); },
                         .key = QStringLiteral("first")});
        second->setProps({.text = QStringLiteral("Локальный файл"),
                          .checked = selected == 1,
                          .enabled = enabled,
                          .onSelected = [this] { asked.append(1); },
                          .key = QStringLiteral("second")});
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoRadioButton *first;
    VexoRadioButton *second;
    int selected = 0;
    QList<int> asked;
};

TEST(VexoRadioButton, AClickOnTheTextOrSpaceAsksForTheChoiceAndTheOwnerDecides) {
    Group group;
    // On the text, away from the circle.
    const QPoint onText(group.second->width() - 4, group.second->height() / 2);
    QTest::mouseClick(group.second, Qt::LeftButton, {}, onText);
    EXPECT_EQ(group.asked, QList<int>({1}));
    EXPECT_TRUE(group.first->isChecked());  // still what the owner said
    EXPECT_FALSE(group.second->isChecked());

    group.selected = 1;
    group.render();
    EXPECT_FALSE(group.first->isChecked());
    EXPECT_TRUE(group.second->isChecked());
    group.first->setFocus();
    QTest::keyClick(group.first, Qt::Key_Space);
    EXPECT_EQ(group.asked, QList<int>({1, 0}));
}

TEST(VexoRadioButton, TheSelectedOneAndADisabledOneAskNothing) {
    Group group;
    QTest::mouseClick(group.first, Qt::LeftButton);
    EXPECT_TRUE(group.asked.isEmpty());
    EXPECT_TRUE(group.first->isChecked());

    group.render(false);
    QTest::mouseClick(group.second, Qt::LeftButton);
    QTest::keyClick(group.second, Qt::Key_Space);
    EXPECT_TRUE(group.asked.isEmpty());
    EXPECT_EQ(group.second->focusPolicy(), Qt::NoFocus);
}

TEST(VexoRadioButton, AssistiveTechnologyReadsARadioButtonWithItsTextAndState) {
    Group group;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(group.second);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::RadioButton);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Локальный файл"));
    EXPECT_FALSE(accessible->state().checked);
    group.selected = 1;
    group.render();
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(group.second->objectName(), QStringLiteral("second"));
}

// A callback that replaces its control's props replaces itself: the closure that runs must not be
// the one destroyed. The witness lives in the closure and tells whether it was destroyed mid-call.
const void *runningClosure = nullptr;
bool destroyedWhileRunning = false;
struct ClosureWitness {
    ClosureWitness() = default;
    ClosureWitness(const ClosureWitness &) {}
    ~ClosureWitness() {
        if (runningClosure == this) destroyedWhileRunning = true;
    }
};

TEST(KitControlCallbacks, ACallbackThatReplacesItsControlsPropsRunsToItsEnd) {
    async::FakeScheduler scheduler;
    QWidget window;
    auto *radio = new VexoRadioButton({}, &window);
    auto *toggle = new VexoToggleSwitch({}, &window);
    radio->setProps({.text = QStringLiteral("URL"), .onSelected = [radio, witness = ClosureWitness()] {
                         runningClosure = &witness;
                         radio->setProps({.text = QStringLiteral("URL"), .checked = true});
                         runningClosure = nullptr;
                     }});
    toggle->setProps({.onChanged = [toggle, witness = ClosureWitness()](bool on) {
        runningClosure = &witness;
        toggle->setProps({.checked = on});
        runningClosure = nullptr;
    }});
    window.show();
    for (QAbstractButton *control :
         {static_cast<QAbstractButton *>(radio), static_cast<QAbstractButton *>(toggle)}) {
        destroyedWhileRunning = false;
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_TRUE(control->isChecked()) << control->metaObject()->className();
        EXPECT_FALSE(destroyedWhileRunning) << control->metaObject()->className();
    }
}

}  // namespace
}  // namespace vexo
