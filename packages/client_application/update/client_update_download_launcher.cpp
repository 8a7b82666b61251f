#include "client_application/update/client_update_download_launcher.h"

#include <QDir>
#include <QFileInfo>

#include "client_application/update/client_update_prompt.h"
#include "platform/os/process_launcher.h"

namespace vexo {

ClientUpdateLaunchPlatform ClientUpdateLaunchPlatform::windows() {
    return {QStringLiteral("rundll32"),
            {QStringLiteral("url.dll,FileProtocolHandler")},
            QStringLiteral("vexo_update.exe")};
}

ClientUpdateLaunchPlatform ClientUpdateLaunchPlatform::freedesktop() {
    return {QStringLiteral("xdg-open"), {}, QStringLiteral("vexo_update")};
}

ClientUpdateLaunchPlatform ClientUpdateLaunchPlatform::current() {
#ifdef Q_OS_WIN
    return windows();
#else
    return freedesktop();
#endif
}

IoClientUpdateDownloadLauncher::IoClientUpdateDownloadLauncher(os::ProcessLauncher &processes,
                                                               QString executableFolder,
                                                               ClientUpdateLaunchPlatform platform)
    : processes_(processes), executableFolder_(std::move(executableFolder)), platform_(std::move(platform)) {}

async::Future<bool> IoClientUpdateDownloadLauncher::launch(const QUrl &link,
                                                           const std::optional<QString> &targetVersion) {
    return async::Future<bool>::completed(start(link, targetVersion));
}

bool IoClientUpdateDownloadLauncher::start(const QUrl &link, const std::optional<QString> &targetVersion) {
    if (!link.isValid() || link.scheme() != QStringLiteral("https") || link.authority().isEmpty())
        return false;
    const QString text = link.toString(QUrl::FullyEncoded);
    if (!isAppInstallerLink(link))
        return processes_.startDetached(platform_.linkHandler,
                                        platform_.linkHandlerArguments + QStringList{text});
    const std::optional<QString> version = toUpdaterVersion(targetVersion);
    if (!version || !link.userInfo().isEmpty() || link.hasFragment()) return false;
    if (executableFolder_.isEmpty()) return false;
    const QFileInfo updater(QDir(executableFolder_).filePath(platform_.updaterFileName));
    if (!updater.isFile()) return false;
    return processes_.startDetached(updater.absoluteFilePath(), {QStringLiteral("--appinstaller"), text,
                                                                 QStringLiteral("--version"), *version});
}

}  // namespace vexo
