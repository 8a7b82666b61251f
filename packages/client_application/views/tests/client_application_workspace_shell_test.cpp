#include "client_application/views/client_application_workspace_shell.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

TEST(ClientApplicationWorkspaceShell, ThePaneMayReachFiveHundredWhileTheMainAreaKeepsItsWidth) {
    struct Case {
        double width;
        double upper;
    };
    for (const auto &[width, upper] : {Case{900, 500}, Case{600, 359}, Case{400, 260}, Case{741, 500}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(ClientApplicationWorkspaceShell::rightPaneBounds(width).upper, upper);
        EXPECT_EQ(ClientApplicationWorkspaceShell::rightPaneBounds(width).lower, 260);
    }
    EXPECT_EQ(ClientApplicationWorkspaceShell::rightPaneBounds(std::nullopt).upper, 500);
}

class ClientApplicationWorkspaceShellTest : public ::testing::Test {
protected:
    ClientApplicationWorkspaceShell *make(double paneWidth = 400) {
        shell = std::make_unique<ClientApplicationWorkspaceShell>(ClientApplicationWorkspaceShellSlots{
            .destinations = {{QStringLiteral("operator"), QStringLiteral("Оператор"), QIcon()},
                             {QStringLiteral("supervisor"), QStringLiteral("Супервизор"), QIcon()}},
            .currentWorkspace = QStringLiteral("operator"),
            .onWorkspaceSelected = [this](const QString &id) { selected.append(id); },
            .body = new QLabel(QStringLiteral("page")),
            .leadingAction = new QLabel(QStringLiteral("Настройки")),
            .actions = {new QLabel(QStringLiteral("v1.0"))},
            .userStatus = new QLabel(QStringLiteral("status")),
            .rightPane = new QLabel(QStringLiteral("calling")),
            .rightPaneVisible = true,
            .statusSegment = new QLabel(QStringLiteral("SIP")),
            .footerColor = QColor(0x20, 0x20, 0x24),
            .rightPaneWidth = paneWidth,
            .onRightPaneWidthChanged = [this](double width) { reported.append(width); }});
        return shell.get();
    }
    template <class T = QWidget>
    T *part(const char *name) {
        return shell->findChild<T *>(QString::fromLatin1(name));
    }

    async::FakeScheduler scheduler;
    std::unique_ptr<ClientApplicationWorkspaceShell> shell;
    QStringList selected;
    QList<double> reported;
};

TEST_F(ClientApplicationWorkspaceShellTest, ButtonsShowLabelsFromTheBreakpointOn) {
    make()->resize(759, 600);
    shell->show();
    auto *button = part<QToolButton>("client-application-workspace-supervisor");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button->width(), 48);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Супервизор"));

    shell->resize(760, 600);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button->width(), 120);
}

TEST_F(ClientApplicationWorkspaceShellTest, EveryPressIsReportedTheCurrentWorkspaceIncluded) {
    make()->resize(900, 600);
    shell->show();
    QTest::mouseClick(part("client-application-workspace-operator"), Qt::LeftButton);
    QTest::mouseClick(part("client-application-workspace-supervisor"), Qt::LeftButton);
    EXPECT_EQ(selected, (QStringList{QStringLiteral("operator"), QStringLiteral("supervisor")}));
}

TEST_F(ClientApplicationWorkspaceShellTest, AssistiveTechnologysToggleAndPressAreReportedAsPresses) {
    make()->resize(900, 600);
    shell->show();
    QAccessibleInterface *supervisor =
        QAccessible::queryAccessibleInterface(part("client-application-workspace-supervisor"));
    ASSERT_NE(supervisor, nullptr);
    EXPECT_EQ(supervisor->text(QAccessible::Name), QStringLiteral("Супервизор"));
    EXPECT_FALSE(supervisor->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(part("client-application-workspace-operator"))
                    ->state()
                    .checked);
    for (const QString &action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        SCOPED_TRACE(action.toStdString());
        EXPECT_TRUE(supervisor->actionInterface()->actionNames().contains(action));
        selected.clear();
        supervisor->actionInterface()->doAction(action);
        EXPECT_EQ(selected, QStringList{QStringLiteral("supervisor")});
    }
}

TEST_F(ClientApplicationWorkspaceShellTest, TheHandleReportsTheDraggedWidthClampedAndTheHostKeepsIt) {
    make(400)->resize(900, 600);
    shell->show();
    auto *handle = part("client-application-right-pane-resize-handle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(part("client-application-right-pane")->width(), 400);

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 10));
    QTest::mouseMove(handle, QPoint(4 - 50, 10));
    QTest::mouseMove(handle, QPoint(4 + 300, 10));
    QTest::mouseMove(handle, QPoint(4 - 300, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(4 - 300, 10));
    EXPECT_EQ(reported, (QList<double>{450, 260, 500}));
    EXPECT_EQ(part("client-application-right-pane")->width(), 400);  // until the host sets it

    shell->setRightPaneWidth(reported.back());
    EXPECT_EQ(part("client-application-right-pane")->width(), 500);
    EXPECT_EQ(part("client-application-right-footer")->width(), 500);
    shell->resize(600, 600);
    EXPECT_EQ(part("client-application-right-pane")->width(), 359);
}

TEST_F(ClientApplicationWorkspaceShellTest, EveryPartCarriesItsKey) {
    make()->resize(900, 600);
    for (const char *name :
         {"client-application-top-bar", "client-application-workspace-operator",
          "client-application-workspace-indicator-operator", "client-application-right-pane",
          "client-application-right-pane-divider", "client-application-right-pane-resize-handle",
          "client-application-bottom-bar", "client-application-bottom-actions-divider",
          "client-application-bottom-status-divider", "client-application-right-footer",
          "client-application-right-footer-background"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(part(name), nullptr);
    }
    EXPECT_EQ(part("client-application-top-bar")->height(), 48);
    EXPECT_EQ(part("client-application-bottom-bar")->height(), 44);
}

TEST(ClientApplicationWorkspaceShell, AHiddenPaneKeepsItsWidgetAndTheStatusSitsOnTheFooterColour) {
    QPointer<QLabel> calling = new QLabel(QStringLiteral("calling"));
    ClientApplicationWorkspaceShell shell(
        {.destinations = {{QStringLiteral("supervisor"), QStringLiteral("Супервизор"), QIcon()}},
         .currentWorkspace = QStringLiteral("supervisor"),
         .body = new QLabel(QStringLiteral("page")),
         .userStatus = new QLabel(QStringLiteral("status")),
         .rightPane = calling,
         .rightPaneVisible = false,
         .footerColor = QColor(Qt::darkGray)});
    shell.resize(700, 500);
    shell.show();
    auto *pane = shell.findChild<QWidget *>(QStringLiteral("client-application-right-pane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(shell.findChild<QWidget *>(QStringLiteral("client-application-right-pane-resize-handle"))
                     ->isVisible());
    EXPECT_TRUE(calling);
    EXPECT_EQ(shell.findChild<QWidget *>(QStringLiteral("client-application-right-footer")), nullptr);
    EXPECT_EQ(shell.findChild<QWidget *>(QStringLiteral("client-application-bottom-actions-divider")),
              nullptr);
    auto *background =
        shell.findChild<QWidget *>(QStringLiteral("client-application-user-status-background"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->palette().color(QPalette::Window), QColor(Qt::darkGray));
    EXPECT_NE(shell.findChild<QWidget *>(QStringLiteral("client-application-bottom-status-divider")),
              nullptr);
}

TEST_F(ClientApplicationWorkspaceShellTest,
       TheUnderlineMovesToAnotherCurrentWorkspaceInTwoHundredMilliseconds) {
    make()->resize(900, 600);
    shell->show();
    auto *operatorLine = part("client-application-workspace-indicator-operator");
    auto *supervisorLine = part("client-application-workspace-indicator-supervisor");
    EXPECT_EQ(operatorLine->width(), 28);  // a new shell shows it at once
    EXPECT_EQ(supervisorLine->width(), 0);

    shell->setCurrentWorkspace(QStringLiteral("supervisor"));
    EXPECT_TRUE(part<QToolButton>("client-application-workspace-supervisor")->isChecked());
    EXPECT_FALSE(part<QToolButton>("client-application-workspace-operator")->isChecked());
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_GT(supervisorLine->width(), 14);  // ease-out: more than half way at half time
    EXPECT_LT(supervisorLine->width(), 28);
    EXPECT_LT(operatorLine->width(), 14);
    scheduler.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(supervisorLine->width(), 28);
    EXPECT_EQ(operatorLine->width(), 0);
}

TEST_F(ClientApplicationWorkspaceShellTest, AWorkspaceButtonIsFilledWhileHoveredAndTheCurrentOneAlways) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    make()->resize(900, 600);
    scope.setChild(shell.release());
    scope.resize(900, 600);
    scope.show();
    QCoreApplication::processEvents();  // the layout
    auto *root = scope.findChild<ClientApplicationWorkspaceShell *>();
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    const auto fillOf = [&](const char *name) {
        auto *bar = root->findChild<QWidget *>(QStringLiteral("client-application-top-bar"));
        auto *button = root->findChild<QWidget *>(QString::fromLatin1(name));
        // Inside the fill, above the text.
        return bar->grab().toImage().pixelColor(button->mapTo(bar, QPoint(button->width() / 2, 8)));
    };
    EXPECT_EQ(fillOf("client-application-workspace-operator"), colors.accentSoft);
    EXPECT_EQ(fillOf("client-application-workspace-supervisor"), colors.surface);

    auto *supervisor = root->findChild<QWidget *>(QStringLiteral("client-application-workspace-supervisor"));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(supervisor, &enter);
    EXPECT_EQ(fillOf("client-application-workspace-supervisor"), colors.surfaceHover);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(supervisor, &leave);
    EXPECT_EQ(fillOf("client-application-workspace-supervisor"), colors.surface);
}

}  // namespace
}  // namespace vexo
