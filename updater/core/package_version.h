#pragma once

// The target version the updater is asked to install: four groups of ASCII digits joined by dots,
// the whole text and nothing else (leading zeros allowed, no range limits). Anything else fails with
// "An exact four-part package version is required.".
//
//     checkExactPackageVersion(u"01.002.3.40");   // passes
//     checkExactPackageVersion(u" 1.2.3.4");      // fails

#include <string_view>

namespace vexo::updater {

bool isExactPackageVersion(std::u16string_view version);
void checkExactPackageVersion(std::u16string_view version);

}  // namespace vexo::updater
