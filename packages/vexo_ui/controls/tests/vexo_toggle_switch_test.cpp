#include "vexo_ui/controls/vexo_toggle_switch.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

TEST(VexoToggleSwitch, AClickOrSpaceAsksForTheOtherStateAndTheOwnerDecides) {
    async::FakeScheduler scheduler;
    QList<bool> asked;
    VexoToggleSwitch toggle({.checked = true,
                             .onChanged = [&asked](bool on) { asked.append(on); },
                             .accessibleName = QStringLiteral("Активность"),
                             .key = QStringLiteral("switch")});
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(asked, QList<bool>({false}));
    EXPECT_TRUE(toggle.isChecked());  // still what the owner said

    toggle.setProps(
        {.checked = false, .onChanged = toggle.props().onChanged, .key = QStringLiteral("switch")});
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_EQ(asked, QList<bool>({false, true}));
    EXPECT_FALSE(toggle.isChecked());
}

TEST(VexoToggleSwitch, DisabledItTakesNoClickAndNoFocus) {
    async::FakeScheduler scheduler;
    int asked = 0;
    VexoToggleSwitch toggle({.checked = true, .enabled = false, .onChanged = [&asked](bool) { ++asked; }});
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(toggle.focusPolicy(), Qt::NoFocus);
}

TEST(VexoToggleSwitch, AssistiveTechnologyReadsItsCheckedState) {
    async::FakeScheduler scheduler;
    VexoToggleSwitch toggle({.checked = true, .accessibleName = QStringLiteral("Активность")});
    toggle.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Активность"));
    toggle.setProps({.checked = false, .accessibleName = QStringLiteral("Активность")});
    EXPECT_FALSE(accessible->state().checked);
}

}  // namespace
}  // namespace vexo
