#pragma once

// Starting an update from its link. An App Installer manifest starts the package updater that ships
// beside the executable with the manifest address and the four-number version; any other link opens
// in the system's handler for links. Only https links with an authority are started, and a manifest
// link with user information or a fragment is refused. Every process starts detached through the
// ProcessLauncher, its arguments as a list, never through a shell. The program does not exit after
// a launch: what ends the session is its caller's concern.
//
//     IoClientUpdateDownloadLauncher launcher(processes, QFileInfo(os::executablePath()).absolutePath());
//     const bool started = co_await launcher.launch(*clientUpdateLink(decision), decision.targetVersion);
//
// Used on the UI thread.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "platform/async/future.h"

namespace vexo {

namespace os {
class ProcessLauncher;
}

class ClientUpdateDownloadLauncher {
public:
    virtual ~ClientUpdateDownloadLauncher() = default;
    // True when a process was started.
    virtual async::Future<bool> launch(const QUrl &link, const std::optional<QString> &targetVersion) = 0;
};

// How a system opens a link and what the updater is called there.
struct ClientUpdateLaunchPlatform {
    QString linkHandler;               // "rundll32", "xdg-open"
    QStringList linkHandlerArguments;  // before the link: "url.dll,FileProtocolHandler"
    QString updaterFileName;           // "vexo_update.exe", "vexo_update"

    static ClientUpdateLaunchPlatform windows();
    static ClientUpdateLaunchPlatform freedesktop();
    // The one this build runs on.
    static ClientUpdateLaunchPlatform current();
};

class IoClientUpdateDownloadLauncher : public ClientUpdateDownloadLauncher {
public:
    IoClientUpdateDownloadLauncher(
        os::ProcessLauncher &processes, QString executableFolder,
        ClientUpdateLaunchPlatform platform = ClientUpdateLaunchPlatform::current());

    async::Future<bool> launch(const QUrl &link, const std::optional<QString> &targetVersion) override;

private:
    bool start(const QUrl &link, const std::optional<QString> &targetVersion);

    os::ProcessLauncher &processes_;
    QString executableFolder_;
    ClientUpdateLaunchPlatform platform_;
};

}  // namespace vexo
