#include "updater/core/updater_run.h"

#include "updater/core/manifest_body.h"
#include "updater/core/manifest_checks.h"
#include "updater/core/updater_error.h"

namespace vexo::updater {

int runUpdater(const std::vector<std::u16string> &arguments, UpdaterPlatform &platform) {
    // Noted before anything is checked: it only decides whether a failure is shown.
    const bool validate = arguments.size() >= 2 && arguments[1] == u"--validate-manifest";
    try {
        if (arguments.size() != 5 || arguments[3] != u"--version")
            throw UpdaterError(u"Invalid updater arguments.");
        if (!validate && arguments[1] != u"--appinstaller") throw UpdaterError(u"Unknown updater action.");
        const auto &source = arguments[2];
        const auto &version = arguments[4];
        platform.initializeCom();
        std::string manifest;
        std::u16string approvedAddress;
        if (validate) {
            if (platform.fileSize(source) > manifestSizeLimit)
                throw UpdaterError(u"Manifest exceeds size limit.");
            manifest = platform.readFile(source);
        } else {
            manifest = platform.downloadManifest(source);
            approvedAddress = source;
        }
        validateUpdateManifest(manifest, version, approvedAddress);
        if (validate) return 0;
        platform.openWithShell(platform.saveManifest(manifest));
        return 0;
    } catch (...) {
        // Every failure ends the same way, whatever raised it: the text of the error only names the
        // point of failure and goes nowhere.
        if (!validate) platform.showFailure();
        return 1;
    }
}

}  // namespace vexo::updater
