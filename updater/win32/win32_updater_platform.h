#pragma once

// The updater on Windows: COM in the multithreaded apartment, files read with the wide-character
// API, the WinHTTP download, the save under the package's or the user's local folder, the hand-off
// through the shell, and the one error message box (no owner window, the error icon).

#include "updater/core/updater_platform.h"

namespace vexo::updater {

class Win32UpdaterPlatform final : public UpdaterPlatform {
public:
    void initializeCom() override;
    std::uint64_t fileSize(const std::u16string &path) override;
    std::string readFile(const std::u16string &path) override;
    std::string downloadManifest(const std::u16string &address) override;
    std::u16string saveManifest(const std::string &bytes) override;
    void openWithShell(const std::u16string &path) override;
    void showFailure() noexcept override;
};

}  // namespace vexo::updater
