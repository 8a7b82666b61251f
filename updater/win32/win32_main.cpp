// vexo_update on Windows: a GUI program without a console window. It reports only through its exit
// code and, when an install fails, one message box.

#include <windows.h>
// The other system headers build on windows.h.
#include <shellapi.h>

#include <string>
#include <vector>

#include "updater/core/updater_run.h"
#include "updater/win32/win32_updater_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::u16string> arguments;
    int count = 0;
    // The arguments are copied and the system's array released before anything else runs; a command
    // line that cannot be split leaves none, which the run refuses like any wrong count.
    if (LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t *>(argv[i]));
        LocalFree(argv);
    }
    vexo::updater::Win32UpdaterPlatform platform;
    return vexo::updater::runUpdater(arguments, platform);
}
