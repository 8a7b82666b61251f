#include "updater/core/package_version.h"

#include <gtest/gtest.h>

#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"

namespace vexo::updater {
namespace {

TEST(PackageVersion, OnlyFourGroupsOfDigitsPass) {
    for (const std::u16string_view version : {u"1.2.3.4", u"01.002.3.40", u"0.0.0.0", u"99999999999.1.2.3"}) {
        SCOPED_TRACE(utf16ToUtf8(version));
        EXPECT_NO_THROW(checkExactPackageVersion(version));
    }
    for (const std::u16string_view version :
         {u"", u"1.2.3", u"1.2.3.4.5", u"1.2.3.a", u" 1.2.3.4", u"1.2.3.4 ", u"1..2.3", u".1.2.3", u"1.2.3.",
          u"1.2.3.4.", u"+1.2.3.4", u"1.2.3.\u0664", u"1,2,3,4"}) {
        SCOPED_TRACE(utf16ToUtf8(version));
        try {
            checkExactPackageVersion(version);
            ADD_FAILURE() << "passed";
        } catch (const UpdaterError &error) {
            EXPECT_EQ(error.text(), u"An exact four-part package version is required.");
        }
    }
}

}  // namespace
}  // namespace vexo::updater
