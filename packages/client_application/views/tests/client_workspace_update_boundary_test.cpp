#include "client_application/views/client_workspace_update_boundary.h"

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

using Kind = ClientUpdateDecisionKind;
using Reason = ClientUpdateDecisionReason;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

const QUrl page(s("https://updates.example/vexo/"));
const QUrl manifest(s("https://updates.example/vexo.appinstaller"));

ClientUpdateDecision newer(const char *target, std::optional<QUrl> installer = manifest) {
    return {.kind = Kind::recommend,
            .reason = Reason::newerVersion,
            .currentVersion = s("2.4.0"),
            .policyVersion = s(target),
            .targetVersion = s(target),
            .downloadUrl = page,
            .appInstallerUrl = std::move(installer)};
}

// The real launcher over recorded processes, with a temporary folder standing for the executable's
// that holds the updater.
struct Stage {
    explicit Stage(ClientUpdateDecision decision, qint64 revision = 1)
        : launcher(processes, folder.path(), ClientUpdateLaunchPlatform::windows()) {
        QFile updater(QDir(folder.path()).filePath(s("vexo_update.exe")));
        EXPECT_TRUE(updater.open(QIODevice::WriteOnly));
        auto *scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        boundary =
            new ClientWorkspaceUpdateBoundary({.decision = std::move(decision),
                                               .configurationRevision = revision,
                                               .launcher = &launcher,
                                               .workspace = workspace = new QLabel(s("workspace")),
                                               .prepareUpdate =
                                                   [this] {
                                                       ++preparations;
                                                       return async::Future<bool>::completed(mayInstall);
                                                   },
                                               .onSignOut = [this] { ++signOuts; },
                                               .onDownloadUnavailable = [this] { ++warnings; }});
        scope->setChild(boundary);
        window.resize(800, 600);
        scope->resize(800, 600);
        window.show();
        settle();
    }
    void settle() {
        scheduler.runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T = QWidget>
    T *find(const char *key) const {
        return window.findChild<T *>(s(key));
    }
    void press(const char *key) {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    VexoContentDialog *dialog() const { return find<VexoContentDialog>("client-update-confirmation"); }

    async::FakeScheduler scheduler;
    QTemporaryDir folder;
    os::FakeProcessLauncher processes;
    IoClientUpdateDownloadLauncher launcher;
    QWidget window;
    ClientWorkspaceUpdateBoundary *boundary;
    QWidget *workspace;
    bool mayInstall = true;
    int preparations = 0;
    int signOuts = 0;
    int warnings = 0;
};

TEST(ClientWorkspaceUpdateBoundary, AHiddenRecommendationStaysHiddenForTheSameDecisionOnly) {
    Stage stage(newer("2.5.0"));
    ASSERT_NE(stage.find("client-update-recommendation"), nullptr);
    EXPECT_TRUE(stage.workspace->isVisible());
    stage.press("client-update-recommendation-dismiss");
    EXPECT_EQ(stage.find("client-update-recommendation"), nullptr);

    stage.boundary->setDecision(newer("2.5.0"), 1);
    stage.settle();
    EXPECT_EQ(stage.find("client-update-recommendation"), nullptr);

    stage.boundary->setDecision(newer("2.5.0"), 2);
    stage.settle();
    ASSERT_NE(stage.find("client-update-recommendation"), nullptr);
    stage.press("client-update-recommendation-dismiss");
    stage.boundary->setDecision(newer("2.6.0"), 2);
    stage.settle();
    EXPECT_NE(stage.find("client-update-recommendation"), nullptr);
}

TEST(ClientWorkspaceUpdateBoundary, ABlockWithoutALinkSaysSoWarnsAndStartsNothing) {
    Stage stage({.kind = Kind::block, .reason = Reason::forceUpdate, .currentVersion = s("2.4.0")});
    EXPECT_FALSE(stage.workspace->isVisible());
    ASSERT_NE(stage.find("client-update-blocked"), nullptr);
    EXPECT_EQ(stage.find<VexoButton>("client-update-blocked-download")->props().text,
              s("Ссылка на обновление недоступна"));
    stage.press("client-update-blocked-download");
    EXPECT_EQ(stage.warnings, 1);
    EXPECT_TRUE(stage.processes.launches().empty());
    stage.press("client-update-blocked-logout");
    EXPECT_EQ(stage.signOuts, 1);
}

TEST(ClientWorkspaceUpdateBoundary, AnUpdateToADownloadPageOpensAtOnceWithoutDialogOrPreparation) {
    Stage stage(newer("2.5.0", std::nullopt));
    stage.press("client-update-recommendation-download");
    EXPECT_EQ(stage.dialog(), nullptr);
    EXPECT_EQ(stage.preparations, 0);
    EXPECT_EQ(stage.processes.launches(),
              (std::vector<os::RecordedLaunch>{
                  {s("rundll32"), {s("url.dll,FileProtocolHandler"), page.toString()}}}));
    EXPECT_EQ(stage.warnings, 0);
}

TEST(ClientWorkspaceUpdateBoundary, ARollbackToAPageAsksButDoesNotSignOut) {
    ClientUpdateDecision rollback = newer("2.3.0", std::nullopt);
    rollback.reason = Reason::rollbackVersion;
    rollback.rollback = true;
    Stage stage(rollback);
    stage.press("client-update-recommendation-download");
    ASSERT_NE(stage.dialog(), nullptr);
    EXPECT_EQ(stage.dialog()->titleLabel()->text(), s("Откатить"));
    EXPECT_TRUE(stage.processes.launches().empty());
    QTest::mouseClick(stage.dialog()->confirmButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.preparations, 0);
    EXPECT_EQ(stage.signOuts, 0);
    EXPECT_EQ(stage.processes.launches().size(), 1u);
}

TEST(ClientWorkspaceUpdateBoundary, AnInstallerUpdateRefusedByThePreparationStartsNothingAndStaysUsable) {
    Stage stage(newer("2.5.0"));
    stage.mayInstall = false;
    stage.press("client-update-recommendation-download");
    ASSERT_NE(stage.dialog(), nullptr);
    EXPECT_FALSE(stage.find<VexoButton>("client-update-recommendation-download")->isEnabled());
    QTest::mouseClick(stage.dialog()->confirmButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.preparations, 1);
    EXPECT_TRUE(stage.processes.launches().empty());
    EXPECT_EQ(stage.warnings, 0);
    EXPECT_FALSE(stage.boundary->isBusy());
    EXPECT_TRUE(stage.find<VexoButton>("client-update-recommendation-download")->isEnabled());

    stage.mayInstall = true;
    stage.press("client-update-recommendation-download");
    QTest::keyClick(stage.dialog(), Qt::Key_Escape);
    stage.settle();
    EXPECT_EQ(stage.preparations, 1);
    stage.press("client-update-recommendation-download");
    QTest::mouseClick(stage.dialog()->confirmButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.processes.launches(),
              (std::vector<os::RecordedLaunch>{
                  {QDir(stage.folder.path()).filePath(s("vexo_update.exe")),
                   {s("--appinstaller"), manifest.toString(), s("--version"), s("2.5.0.0")}}}));
}

TEST(ClientWorkspaceUpdateBoundary, AnInstallerTargetTheUpdaterCannotTakeWarnsWithoutADialog) {
    Stage stage(newer("0.9.0"));
    stage.press("client-update-recommendation-download");
    EXPECT_EQ(stage.dialog(), nullptr);
    EXPECT_EQ(stage.warnings, 1);
    EXPECT_TRUE(stage.processes.launches().empty());
    EXPECT_FALSE(stage.boundary->isBusy());
}

TEST(ClientWorkspaceUpdateBoundary, ADecisionChangedWhileAskingCancelsTheLaunch) {
    Stage stage(newer("2.5.0"));
    stage.press("client-update-recommendation-download");
    ASSERT_NE(stage.dialog(), nullptr);
    stage.boundary->setDecision(newer("2.6.0"), 2);
    QTest::mouseClick(stage.dialog()->confirmButton(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(stage.preparations, 0);
    EXPECT_TRUE(stage.processes.launches().empty());
    EXPECT_FALSE(stage.boundary->isBusy());
}

}  // namespace
}  // namespace vexo
