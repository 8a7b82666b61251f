#include "updater/core/package_identity.h"

namespace vexo::updater {

std::u16string_view packageIdentityName() {
    return u"" VEXO_PACKAGE_IDENTITY_NAME;
}
std::u16string_view packagePublisher() {
    return u"" VEXO_PACKAGE_PUBLISHER;
}

}  // namespace vexo::updater
