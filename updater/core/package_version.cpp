#include "updater/core/package_version.h"

#include "updater/core/updater_error.h"

namespace vexo::updater {

bool isExactPackageVersion(std::u16string_view version) {
    int groups = 0;
    std::size_t digits = 0;
    for (const char16_t c : version) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && digits > 0 && groups < 3) {
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    return groups == 3 && digits > 0;
}

void checkExactPackageVersion(std::u16string_view version) {
    if (!isExactPackageVersion(version))
        throw UpdaterError(u"An exact four-part package version is required.");
}

}  // namespace vexo::updater
