#include "updater/win32/win32_updater_platform.h"

#include <windows.h>
// The other system headers build on windows.h.
#include <objbase.h>

#include <cstdio>

#include "updater/core/updater_error.h"
#include "updater/core/updater_run.h"
#include "updater/win32/wide_text.h"
#include "updater/win32/win32_manifest_download.h"
#include "updater/win32/win32_manifest_save.h"

namespace vexo::updater {

void Win32UpdaterPlatform::initializeCom() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(result)) throw systemCallError(u"CoInitializeEx", static_cast<unsigned long>(result));
}

std::uint64_t Win32UpdaterPlatform::fileSize(const std::u16string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data)) {
        throw systemCallError(u"GetFileAttributesExW", GetLastError());
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string Win32UpdaterPlatform::readFile(const std::u16string &path) {
    FILE *file = _wfopen(wide(path), L"rb");
    if (!file) return {};
    std::string bytes;
    char buffer[8192];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw UpdaterError(u"Cannot read manifest file.");
    return bytes;
}

std::string Win32UpdaterPlatform::downloadManifest(const std::u16string &address) {
    return downloadUpdateManifest(address);
}

std::u16string Win32UpdaterPlatform::saveManifest(const std::string &bytes) {
    return saveUpdateManifest(bytes);
}

void Win32UpdaterPlatform::openWithShell(const std::u16string &path) {
    openSavedManifest(path);
}

void Win32UpdaterPlatform::showFailure() noexcept {
    const std::u16string title(updaterFailureTitle);
    const std::u16string text(updaterFailureText);
    MessageBoxW(nullptr, wide(text), wide(title), MB_ICONERROR);
}

}  // namespace vexo::updater
