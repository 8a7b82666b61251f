#include "vexo_ui/filters/vexo_single_choice_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/filters/vexo_filter_field.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

QList<ClientFilterOption> campaigns() {
    return {ClientFilterOption("Весна", "c1"), ClientFilterOption("Лето", "c2"),
            ClientFilterOption("Осень", "c3")};
}

// A single-choice button in a shown window; every report is kept ("none" for none).
struct Stage {
    explicit Stage(bool allowEmpty, std::optional<QString> selected) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(0, 0, 400, 300);
        button = new SingleChoiceButton({.label = QStringLiteral("Кампания"),
                                         .allowEmpty = allowEmpty,
                                         .options = campaigns(),
                                         .selected = std::move(selected),
                                         .onChanged =
                                             [this](const std::optional<QString> &value) {
                                                 reports.push_back(value.value_or(QStringLiteral("none")));
                                             }},
                                        scope);
        button->setGeometry(10, 10, 220, button->sizeHint().height());
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void open() {
        QTest::mouseClick(button->picker()->button(), Qt::LeftButton);
        scheduler.advance(200ms);
    }
    VexoMenuFlyout *menu() const { return qobject_cast<VexoMenuFlyout *>(button->flyout().content()); }
    // The menu's entries as "text" or "*text" for the marked one.
    QStringList entries() const {
        QStringList texts;
        for (const VexoMenuItem &item : menu()->props().items) {
            const auto &entry = std::get<VexoMenuEntry>(item);
            texts.append((entry.selected ? QStringLiteral("*") : QString()) + entry.text);
        }
        return texts;
    }
    void choose(const QString &key) {
        QWidget *entry = menu()->findChild<QWidget *>(key);
        ASSERT_NE(entry, nullptr) << key.toStdString();
        QTest::mouseClick(entry, Qt::LeftButton);
        scheduler.advance(200ms);
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    SingleChoiceButton *button;
    QStringList reports;
};

TEST(SingleChoiceButtonTest, ARequiredFieldOffersNoEmptyEntryAndReadsNotChosenUntilChosen) {
    Stage stage(false, std::nullopt);
    EXPECT_EQ(stage.button->picker()->shownText(), "Не выбрано");
    stage.open();
    ASSERT_NE(stage.menu(), nullptr);
    EXPECT_EQ(stage.entries(), (QStringList{"Весна", "Лето", "Осень"}));
    stage.choose("vexo-filter-single-option-c2");
    EXPECT_EQ(stage.reports, QStringList{"c2"});
}

TEST(SingleChoiceButtonTest, AnUnknownSelectionReadsNotChosenAndMarksNothing) {
    Stage stage(true, QStringLiteral("gone"));
    EXPECT_EQ(stage.button->picker()->shownText(), "Не выбрано");
    stage.open();
    EXPECT_EQ(stage.entries(), (QStringList{"Не выбрано", "Весна", "Лето", "Осень"}));
}

TEST(SingleChoiceButtonTest, ReportsTheChosenValueAgainAndNoneForNotChosen) {
    Stage stage(true, QStringLiteral("c3"));
    EXPECT_EQ(stage.button->picker()->shownText(), "Осень");
    stage.open();
    EXPECT_EQ(stage.entries(), (QStringList{"Не выбрано", "Весна", "Лето", "*Осень"}));
    stage.choose("vexo-filter-single-option-c3");
    stage.open();
    stage.choose("vexo-filter-single-unselected");
    EXPECT_EQ(stage.reports, (QStringList{"c3", "none"}));
    EXPECT_FALSE(stage.button->flyout().isOpen());
}

TEST(SingleChoiceButtonTest, DismissingTheMenuReportsNothing) {
    Stage stage(true, std::nullopt);
    stage.open();
    EXPECT_EQ(stage.entries().first(), "*Не выбрано");
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(380, 280));
    stage.scheduler.advance(200ms);
    EXPECT_FALSE(stage.button->flyout().isOpen());
    EXPECT_TRUE(stage.reports.isEmpty());
}

}  // namespace
}  // namespace vexo
