#pragma once

// The identity of the application's package, the same values as in the package's own manifest. They
// are build settings (VEXO_PACKAGE_IDENTITY_NAME, VEXO_PACKAGE_PUBLISHER), compared exactly.

#include <string_view>

namespace vexo::updater {

std::u16string_view packageIdentityName();
std::u16string_view packagePublisher();

}  // namespace vexo::updater
