#include "client_application/views/application_auth_update_action.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "client_application/update/client_update_download_launcher.h"
#include "platform/async/fake_scheduler.h"
#include "platform/os/testing/fake_process_launcher.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

const QUrl page(s("https://updates.example/vexo/"));

ClientUpdateConfiguration forcedSupervisorAndOperatorRecommendation(const char *supervisorTarget) {
    return {.workspaces = {{ClientUpdateWorkspace::operator_, {.latestRelevantVersion = s("2.5.0")}},
                           {ClientUpdateWorkspace::supervisor,
                            {.forceUpdate = true, .latestRelevantVersion = s(supervisorTarget)}}},
            .information = {.downloadUrl = page}};
}

struct Stage {
    explicit Stage(ClientUpdateConfiguration initial)
        : configuration(std::move(initial)),
          launcher(processes, folder.path(), ClientUpdateLaunchPlatform::windows()) {
        auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        action = new ApplicationAuthUpdateAction(
            {.configuration = &configuration,
             .installedVersion = ClientApplicationVersion::of(s("2.4.0"), {}, {}),
             .launcher = &launcher,
             .onDownloadUnavailable = [this] { ++warnings; }});
        scope->setChild(action);
        window.resize(400, 100);
        window.show();
        settle();
    }
    void settle() {
        scheduler.runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    VexoButton *link() const { return window.findChild<VexoButton *>(s("client-auth-update-action")); }
    VexoContentDialog *dialog() const {
        return window.findChild<VexoContentDialog *>(s("client-auth-update-dialog"));
    }
    void openAndConfirm() {
        QTest::mouseClick(link(), Qt::LeftButton);
        settle();
        ASSERT_NE(dialog(), nullptr);
        QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
        settle();
    }

    async::FakeScheduler scheduler;
    async::ValueNotifier<ClientUpdateConfiguration> configuration;
    QTemporaryDir folder;
    os::FakeProcessLauncher processes;
    IoClientUpdateDownloadLauncher launcher;
    QWidget window;
    ApplicationAuthUpdateAction *action;
    int warnings = 0;
};

TEST(ApplicationAuthUpdateAction,
     AForcedSupervisorUpdateBeatsAnOperatorRecommendationAndLaunchesOnConfirmation) {
    Stage stage(forcedSupervisorAndOperatorRecommendation("2.6.0"));
    ASSERT_NE(stage.link(), nullptr);
    EXPECT_TRUE(stage.action->isVisible());
    EXPECT_EQ(stage.link()->props().text, s("Доступна 2.6.0"));
    QTest::mouseClick(stage.link(), Qt::LeftButton);
    stage.settle();
    ASSERT_NE(stage.dialog(), nullptr);
    EXPECT_EQ(stage.dialog()->titleLabel()->text(), s("Требуется срочное обновление"));
    EXPECT_EQ(stage.dialog()->cancelButton()->props().text, s("Закрыть"));
    QTest::mouseClick(stage.dialog()->confirmButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.processes.launches(),
              (std::vector<os::RecordedLaunch>{
                  {s("rundll32"), {s("url.dll,FileProtocolHandler"), page.toString()}}}));
    EXPECT_EQ(stage.warnings, 0);
}

TEST(ApplicationAuthUpdateAction, AConfirmedLaunchThatNoLongerMatchesOrDoesNotStartWarns) {
    Stage stage(forcedSupervisorAndOperatorRecommendation("2.6.0"));
    QTest::mouseClick(stage.link(), Qt::LeftButton);
    stage.settle();
    ASSERT_NE(stage.dialog(), nullptr);
    // The configuration moves on while the dialog is open: the shown target is no longer offered.
    stage.configuration.setValue(forcedSupervisorAndOperatorRecommendation("2.7.0"));
    QTest::mouseClick(stage.dialog()->confirmButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_TRUE(stage.processes.launches().empty());
    EXPECT_EQ(stage.warnings, 1);

    stage.processes.setStarts(false);
    stage.openAndConfirm();
    EXPECT_EQ(stage.processes.launches().size(), 1u);
    EXPECT_EQ(stage.warnings, 2);
}

TEST(ApplicationAuthUpdateAction, ShowsNothingWhileEveryWorkspaceIsAllowed) {
    Stage stage(ClientUpdateConfiguration{.information = {.downloadUrl = page}});
    EXPECT_FALSE(stage.action->isVisible());
    stage.configuration.setValue(forcedSupervisorAndOperatorRecommendation("2.6.0"));
    stage.settle();
    EXPECT_TRUE(stage.action->isVisible());
}

}  // namespace
}  // namespace vexo
