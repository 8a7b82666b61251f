#include "vexo_ui/controls/vexo_menu_flyout.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <string_view>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_menu_flyout_style.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

// A menu of four entries, the second disabled, a separator before the last, opened from a button.
struct Stage {
    Stage() {
        window.resize(400, 300);
        anchor = new QWidget(&window);
        anchor->setGeometry(20, 20, 100, 30);
        window.show();
        QApplication::setActiveWindow(&window);
        result = flyout.show<QString>(anchor, [this] {
            const auto entry = [this](const char *key, bool enabled) {
                return VexoMenuEntry{.text = QString::fromUtf8(key),
                                     .selected = std::string_view(key) == "third",
                                     .enabled = enabled,
                                     .key = QString::fromUtf8(key),
                                     .onChosen = [this, key] { flyout.close(QString::fromUtf8(key)); }};
            };
            return menu = new VexoMenuFlyout(
                       {.items = {entry("first", true), entry("second", false), entry("third", true),
                                  VexoMenuSeparator{}, entry("last", true)},
                        .padding = {4, 2, 4, 2}});
        });
        scheduler.advance(500ms);
    }
    void key(Qt::Key key) { QTest::keyClick(menu, key); }
    std::optional<QString> chosen() {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(result.isCompleted());
        return result.isCompleted() ? result.value() : std::nullopt;
    }

    async::FakeScheduler scheduler;
    QWidget window;
    QWidget *anchor;
    VexoFlyoutController flyout;
    VexoMenuFlyout *menu = nullptr;
    async::Future<std::optional<QString>> result;
};

TEST(VexoMenuFlyoutTest, UpDownAndEnterMoveBetweenEnabledEntriesOnly) {
    Stage stage;
    EXPECT_TRUE(stage.menu->hasFocus());
    stage.key(Qt::Key_Down);
    EXPECT_EQ(stage.menu->currentIndex(), 0);
    stage.key(Qt::Key_Down);  // over the disabled entry
    EXPECT_EQ(stage.menu->currentIndex(), 2);
    stage.key(Qt::Key_Down);  // over the separator
    EXPECT_EQ(stage.menu->currentIndex(), 4);
    stage.key(Qt::Key_Down);  // round to the first
    EXPECT_EQ(stage.menu->currentIndex(), 0);
    stage.key(Qt::Key_Up);
    stage.key(Qt::Key_Up);
    EXPECT_EQ(stage.menu->currentIndex(), 2);
    stage.key(Qt::Key_Return);
    EXPECT_EQ(stage.chosen(), QStringLiteral("third"));
}

TEST(VexoMenuFlyoutTest, EscapeGivesNone) {
    Stage stage;
    stage.key(Qt::Key_Down);
    stage.key(Qt::Key_Escape);
    EXPECT_EQ(stage.chosen(), std::nullopt);
}

TEST(VexoMenuFlyoutTest, AClickChoosesAnEnabledEntryAndADisabledOneIgnoresIt) {
    Stage stage;
    auto *disabled = stage.menu->findChild<QWidget *>(QStringLiteral("second"));
    ASSERT_NE(disabled, nullptr);
    QTest::mouseClick(disabled, Qt::LeftButton);
    stage.scheduler.flushMicrotasks();
    EXPECT_FALSE(stage.result.isCompleted());
    QTest::mouseClick(stage.menu->findChild<QWidget *>(QStringLiteral("last")), Qt::LeftButton);
    EXPECT_EQ(stage.chosen(), QStringLiteral("last"));
}

TEST(VexoMenuFlyoutTest, EveryEntryShowsItsWholeText) {
    async::FakeScheduler scheduler;
    QWidget window;
    window.resize(600, 400);
    auto *scope = new VexoThemeScope(VexoThemeData::defaultSoftphoneDark(), nullptr, &window);
    scope->setGeometry(window.rect());
    auto *anchor = new QWidget(scope);
    anchor->setGeometry(400, 20, 28, 28);
    window.show();
    VexoFlyoutController flyout;
    const QStringList texts = {"Копировать номер", "Копировать карточку", "Завершить", "Скопировать", "Ж"};
    VexoMenuFlyout *menu = nullptr;
    flyout
        .show<bool>(
            anchor,
            [&] {
                std::vector<VexoMenuItem> items;
                for (const QString &text : texts) {
                    VexoMenuEntry &entry = appendMenuEntry(items);
                    entry.text = text;
                    entry.key = text;
                    if (text != u"Ж")
                        entry.leading = [] { return new VexoGlyph({.glyph = VexoIcon::copy, .size = 14}); };
                }
                return menu = new VexoMenuFlyout({.items = std::move(items), .padding = {4, 4, 4, 4}});
            })
        .ignore();
    scheduler.advance(500ms);
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(menu, nullptr);
    const VexoMenuFlyoutStyle style;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        auto *entry = menu->findChild<QWidget *>(text);
        ASSERT_NE(entry, nullptr);
        const int left = style.entryPadding + (text != u"Ж" ? style.leadingBox + style.leadingGap : 0);
        const QFont font = VexoTheme::of(menu).toolkitTheme().typography().body.font();
        const int room = entry->width() - left - style.entryPadding;
        EXPECT_EQ(QFontMetrics(font).elidedText(text, Qt::ElideRight, room), text) << "room " << room;
    }
}

TEST(VexoMenuFlyoutTest, AnEntryIsAMenuItemThatAssistiveTechnologyChoosesThroughPress) {
    Stage stage;
    const auto node = [&stage](const char *key) {
        return QAccessible::queryAccessibleInterface(
            stage.menu->findChild<QWidget *>(QString::fromUtf8(key)));
    };
    ASSERT_NE(node("second"), nullptr);
    EXPECT_EQ(node("first")->role(), QAccessible::MenuItem);
    EXPECT_EQ(node("first")->text(QAccessible::Name), QStringLiteral("first"));
    EXPECT_FALSE(node("first")->state().checked);
    EXPECT_TRUE(node("third")->state().checked);
    EXPECT_TRUE(node("second")->state().disabled);
    EXPECT_TRUE(node("second")->actionInterface()->actionNames().isEmpty());
    node("second")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    stage.scheduler.flushMicrotasks();
    EXPECT_FALSE(stage.result.isCompleted());
    EXPECT_EQ(node("last")->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    node("last")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(stage.chosen(), QStringLiteral("last"));
}

}  // namespace
}  // namespace vexo
