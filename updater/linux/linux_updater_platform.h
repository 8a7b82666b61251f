#pragma once

// The updater on Linux, where there is no App Installer: validate runs work fully (for developers and
// CI), while a download or a hand-off fails with "Windows App Installer is unavailable." before it
// touches the network or the disk. There is no message box, so a failure stays silent, as a validate
// run's does.

#include "updater/core/updater_platform.h"

namespace vexo::updater {

class LinuxUpdaterPlatform final : public UpdaterPlatform {
public:
    void initializeCom() override {}
    std::uint64_t fileSize(const std::u16string &path) override;
    std::string readFile(const std::u16string &path) override;
    std::string downloadManifest(const std::u16string &address) override;
    std::u16string saveManifest(const std::string &bytes) override;
    void openWithShell(const std::u16string &path) override;
    void showFailure() noexcept override {}
};

}  // namespace vexo::updater
