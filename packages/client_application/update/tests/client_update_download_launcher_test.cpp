#include "client_application/update/client_update_download_launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/os/testing/fake_process_launcher.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using os::RecordedLaunch;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// A temporary folder stands for the executable's; the updater is put there on demand.
struct Stage {
    explicit Stage(ClientUpdateLaunchPlatform platform, bool withUpdater = true)
        : launcher(processes, folder.path(), platform) {
        if (withUpdater) {
            QFile updater(QDir(folder.path()).filePath(platform.updaterFileName));
            EXPECT_TRUE(updater.open(QIODevice::WriteOnly));
        }
    }
    bool launch(const char *link, std::optional<QString> target) {
        auto started = launcher.launch(QUrl(s(link)), std::move(target));
        scheduler.runUntilIdle();
        return started.value();
    }

    async::FakeScheduler scheduler;
    QTemporaryDir folder;
    os::FakeProcessLauncher processes;
    IoClientUpdateDownloadLauncher launcher;
};

TEST(IoClientUpdateDownloadLauncher, OpensAPageWithTheSystemsHandler) {
    Stage windows(ClientUpdateLaunchPlatform::windows());
    EXPECT_TRUE(windows.launch("https://updates.example/vexo/", s("2.5.0")));
    EXPECT_EQ(windows.processes.launches(),
              (std::vector<RecordedLaunch>{
                  {s("rundll32"), {s("url.dll,FileProtocolHandler"), s("https://updates.example/vexo/")}}}));

    Stage desktop(ClientUpdateLaunchPlatform::freedesktop());
    EXPECT_TRUE(desktop.launch("https://updates.example/vexo/", std::nullopt));
    EXPECT_EQ(desktop.processes.launches(),
              (std::vector<RecordedLaunch>{{s("xdg-open"), {s("https://updates.example/vexo/")}}}));
}

TEST(IoClientUpdateDownloadLauncher, StartsTheUpdaterBesideTheExecutableWithTheManifestAndFourNumbers) {
    Stage stage(ClientUpdateLaunchPlatform::windows());
    EXPECT_TRUE(stage.launch("https://updates.example/vexo.appinstaller", s("2.5.0+3")));
    const QString updater = QDir(stage.folder.path()).filePath(s("vexo_update.exe"));
    EXPECT_EQ(
        stage.processes.launches(),
        (std::vector<RecordedLaunch>{{updater,
                                      {s("--appinstaller"), s("https://updates.example/vexo.appinstaller"),
                                       s("--version"), s("2.5.0.3")}}}));
}

TEST(IoClientUpdateDownloadLauncher, RefusesWhatItMustNotStartAndStartsNothing) {
    struct Case {
        const char *name;
        const char *link;
        std::optional<QString> target;
        bool withUpdater;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"plain http", "http://updates.example/vexo/", s("2.5.0"), true},
             {"no authority", "https:///vexo/", s("2.5.0"), true},
             {"a file", "file:///tmp/vexo.appinstaller", s("2.5.0"), true},
             {"a manifest without an updater version", "https://updates.example/vexo.appinstaller",
              s("0.9.0"), true},
             {"a manifest without a target", "https://updates.example/vexo.appinstaller", std::nullopt, true},
             {"a manifest with user information", "https://user:pw@updates.example/vexo.appinstaller",
              s("2.5.0"), true},
             {"a manifest with a fragment", "https://updates.example/vexo.appinstaller#x", s("2.5.0"), true},
             {"no updater beside the executable", "https://updates.example/vexo.appinstaller", s("2.5.0"),
              false},
         }) {
        SCOPED_TRACE(c.name);
        Stage stage(ClientUpdateLaunchPlatform::freedesktop(), c.withUpdater);
        EXPECT_FALSE(stage.launch(c.link, c.target));
        EXPECT_TRUE(stage.processes.launches().empty());
    }
}

TEST(IoClientUpdateDownloadLauncher, AProcessThatDoesNotStartGivesFalse) {
    Stage stage(ClientUpdateLaunchPlatform::freedesktop());
    stage.processes.setStarts(false);
    EXPECT_FALSE(stage.launch("https://updates.example/vexo/", std::nullopt));
    EXPECT_FALSE(stage.launch("https://updates.example/vexo.appinstaller", s("2.5.0")));
    EXPECT_EQ(stage.processes.launches().size(), 2u);
}

}  // namespace
}  // namespace vexo
