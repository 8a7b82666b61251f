#pragma once

// The updater's whole run over its command line, with the one handler for every failure.
//
// The arguments are the process's, the program path first, then exactly four: "--validate-manifest"
// with a manifest file or "--appinstaller" with the manifest's address, then "--version" and the
// four-part target version. A validate run reads and checks the file; an install run downloads,
// checks, saves and opens the manifest. The result is the exit code, 0 or 1. Any failure shows the
// fixed failure message (updaterFailureTitle, updaterFailureText) unless the run validates, in which
// case it is silent; the failure's own text is never shown.
//
//     return runUpdater({u"vexo_update.exe", u"--appinstaller", address, u"--version", u"1.2.3.4"},
//     platform);

#include <string>
#include <string_view>
#include <vector>

#include "updater/core/updater_platform.h"

namespace vexo::updater {

inline constexpr std::u16string_view updaterFailureTitle = u"Обновление VEXO";
inline constexpr std::u16string_view updaterFailureText =
    u"Не удалось открыть установщик Windows. Проверьте доступ к серверу обновлений и наличие App Installer. "
    u"Текущая версия VEXO не изменена.";

int runUpdater(const std::vector<std::u16string> &arguments, UpdaterPlatform &platform);

}  // namespace vexo::updater
