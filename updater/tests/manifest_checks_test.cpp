#include "updater/core/manifest_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"
#include "updater/tests/updater_fixtures.h"

namespace vexo::updater {
namespace {

using testing::readFixture;

constexpr std::u16string_view approved = u"https://updates.example.com/vexo/vexo.appinstaller";

std::u16string failure(const std::string &manifest, std::u16string_view version,
                       std::u16string_view address) {
    try {
        validateUpdateManifest(manifest, version, address);
        return {};
    } catch (const UpdaterError &error) {
        return error.text();
    }
}

TEST(ManifestChecks, EachFixtureFailsAtItsOwnCheck) {
    struct Case {
        const char *fixture;
        std::u16string_view failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"good.appinstaller", u""},
             {"good-force-update.appinstaller", u""},
             {"good-depth-16.appinstaller", u""},
             {"not-appinstaller.appinstaller", u"Expected an AppInstaller document."},
             {"manifest-uri-http.appinstaller", u"Expected a credential-free HTTPS URL."},
             {"manifest-uri-missing.appinstaller", u"Invalid URI."},
             {"unexpected-element.appinstaller", u"Unexpected installer element."},
             {"on-launch.appinstaller", u"Background updates are not enabled by this channel."},
             {"background-task.appinstaller", u"Background updates are not enabled by this channel."},
             {"two-main-packages.appinstaller", u"Expected exactly one MainPackage."},
             {"no-main-package.appinstaller", u"Expected exactly one MainPackage."},
             {"nested-main-package.appinstaller", u"MainPackage must be a direct child."},
             {"other-identity.appinstaller", u"Unexpected VEXO package identity."},
             {"other-publisher.appinstaller", u"Unexpected VEXO publisher."},
             {"x86.appinstaller", u"Unexpected package architecture."},
             {"other-version.appinstaller", u"Package version differs from the approved target."},
             {"package-uri-with-user.appinstaller", u"Expected a credential-free HTTPS URL."},
             {"package-uri-missing.appinstaller", u"Invalid URI."},
             {"nested-main-bundle.appinstaller",
              u"Additional packages are not allowed in the VEXO manifest."},
             {"dependencies.appinstaller", u"Additional packages are not allowed in the VEXO manifest."},
         }) {
        SCOPED_TRACE(c.fixture);
        const auto manifest = readFixture(c.fixture);
        EXPECT_EQ(failure(manifest, u"1.2.3.4", approved), c.failure);
        EXPECT_EQ(failure(manifest, u"1.2.3.4", u""), c.failure) << "validating a file runs the same checks";
    }
}

TEST(ManifestChecks, MalformedDocumentsFailWhileTheyAreRead) {
    for (const char *fixture : {"empty.appinstaller", "doctype.appinstaller", "depth-17.appinstaller",
                                "mismatched-tag.appinstaller"}) {
        SCOPED_TRACE(fixture);
        EXPECT_EQ(failure(readFixture(fixture), u"1.2.3.4", approved).rfind(u"Invalid manifest XML: ", 0),
                  0u);
    }
}

TEST(ManifestChecks, TheManifestAddressMustEqualTheApprovedOneExactly) {
    const auto manifest = readFixture("good.appinstaller");
    for (const std::u16string_view other :
         {u"https://updates.example.com/VEXO/vexo.appinstaller",
          u"HTTPS://updates.example.com/vexo/vexo.appinstaller",
          u"https://updates.example.com/vexo/vexo.appinstaller?x=1", u"https://updates.example.com/vexo/"}) {
        SCOPED_TRACE(utf16ToUtf8(other));
        EXPECT_EQ(failure(manifest, u"1.2.3.4", other), u"Manifest URI does not match the approved URL.");
    }
}

TEST(ManifestChecks, TheVersionIsCheckedBeforeTheDocumentIsRead) {
    EXPECT_EQ(failure(readFixture("doctype.appinstaller"), u"1.2.3", approved),
              u"An exact four-part package version is required.");
    // Compared as text: the same number written otherwise is another version.
    EXPECT_EQ(failure(readFixture("good.appinstaller"), u"01.2.3.4", approved),
              u"Package version differs from the approved target.");
}

}  // namespace
}  // namespace vexo::updater
