// vexo_update on Linux: validate runs for developers and CI; an install run fails, silently, since
// there is no App Installer to hand a manifest to.

#include <string>
#include <vector>

#include "updater/core/updater_run.h"
#include "updater/core/utf16.h"
#include "updater/linux/linux_updater_platform.h"

int main(int argc, char **argv) {
    std::vector<std::u16string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(vexo::updater::utf8ToUtf16(argv[i]));
    vexo::updater::LinuxUpdaterPlatform platform;
    return vexo::updater::runUpdater(arguments, platform);
}
