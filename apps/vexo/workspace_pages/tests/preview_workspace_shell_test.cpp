#include "apps/vexo/workspace_pages/preview_workspace_shell.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

// The reports shell at a route's section, shown wide in a light scope, recording what it asks for.
struct Stage {
    explicit Stage(const QString &section) {
        shell = new PreviewWorkspaceShell(
            PreviewWorkspaceShell::reports(section, [this](const QString &id) { selections.push_back(id); }));
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), shell);
        scope->resize(1000, 600);
        scope->show();
        scheduler.runUntilIdle();
    }
    QString text(const char *key) const {
        const auto *label = shell->findChild<QLabel *>(QLatin1String(key));
        return label ? label->text() : QStringLiteral("<none>");
    }
    void choose(const char *id) const {
        QTest::mouseClick(
            shell->findChild<QWidget *>(QStringLiteral("vexo-adaptive-navigation-") + QLatin1String(id)),
            Qt::LeftButton);
    }

    async::FakeScheduler scheduler;
    std::vector<QString> selections;
    std::unique_ptr<VexoThemeScope> scope;
    PreviewWorkspaceShell *shell = nullptr;
};

TEST(PreviewWorkspaceShellTest, TheRouteSectionIsSelectedAndAnUnknownOneFallsBackToTheSummary) {
    struct Row {
        const char *section;
        int index;
        const char *label;
    };
    for (const Row &row : std::vector<Row>{{"summary", 0, "Сводный отчёт"},
                                           {"calls", 1, "История звонков"},
                                           {"exports", 2, "Выгрузки"},
                                           {"missing", 0, "Сводный отчёт"},
                                           {"", 0, "Сводный отчёт"}}) {
        SCOPED_TRACE(row.section);
        Stage stage(QString::fromUtf8(row.section));
        EXPECT_EQ(stage.shell->navigation()->props().selectedIndex, row.index);
        EXPECT_EQ(stage.text("preview-workspace-section"), QString::fromUtf8(row.label));
        EXPECT_EQ(stage.text("preview-workspace-title"), QStringLiteral("Отчёты"));
        EXPECT_EQ(stage.text("preview-workspace-notice"),
                  QStringLiteral("Модуль будет подключён следующим этапом"));
    }
}

TEST(PreviewWorkspaceShellTest, ChoosingAnotherSectionAsksForItAndTheCurrentOneAsksForNothing) {
    Stage stage(QStringLiteral("missing"));
    stage.choose("summary");  // shown as current, though the route named none of the three
    EXPECT_TRUE(stage.selections.empty());
    stage.choose("exports");
    EXPECT_EQ(stage.selections, std::vector<QString>{QStringLiteral("exports")});

    stage.shell->setProps(PreviewWorkspaceShell::reports(
        QStringLiteral("exports"), [&stage](const QString &id) { stage.selections.push_back(id); }));
    EXPECT_EQ(stage.text("preview-workspace-section"), QStringLiteral("Выгрузки"));
    stage.choose("exports");
    stage.choose("calls");
    EXPECT_EQ(stage.selections, (std::vector<QString>{QStringLiteral("exports"), QStringLiteral("calls")}));
}

TEST(PreviewWorkspaceShellTest, TheNavigationExpandsFromEightHundredFortyWithTheHostsActions) {
    int pressed = 0;
    auto *shell = new PreviewWorkspaceShell(PreviewWorkspaceShell::reports(
        QStringLiteral("calls"), {},
        {{.id = QStringLiteral("exit"), .label = QStringLiteral("Выйти"), .onPressed = [&pressed] {
              ++pressed;
          }}}));
    const VexoAdaptiveNavigationLayout::Props &props = shell->navigation()->props();
    EXPECT_EQ(props.expandedBreakpoint, 840);
    EXPECT_EQ(props.compactBreakpoint, 640);
    EXPECT_EQ(props.expandedWidth, 220);
    EXPECT_EQ(props.collapsedWidth, 44);
    ASSERT_EQ(props.actions.size(), 1u);
    props.actions[0].onPressed();
    EXPECT_EQ(pressed, 1);
    delete shell;
}

}  // namespace
}  // namespace vexo
