#include "client_application/update/application_build_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using async::testing::CompletesWith;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(ApplicationBuildIdentity, GivesTheVersionTextsAndTheReleaseName) {
    struct Case {
        const char *version;
        const char *build;
        const char *label;
        const char *prefix;
        const char *display;
        const char *semantic;
        const char *releaseName;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"1.4.2", "37", "", "vexo", "1.4.2.37", "1.4.2+37", "vexo@1.4.2.37"},
             {"1.4.2", "37", "beta", "vexo", "1.4.2.37 beta", "1.4.2-beta.37", "vexo@1.4.2.37"},
             {"1.4.2", "0", "", "vexo", "1.4.2", "1.4.2", "vexo@1.4.2"},
             {"1.4.2", "", "", "vexo", "1.4.2", "1.4.2", "vexo@1.4.2"},
             {"1.4.2", "0", "rc", "vexo", "1.4.2 rc", "1.4.2-rc", "vexo@1.4.2"},
             {" 1.4.2 ", " 37 ", " beta ", " desk ", "1.4.2.37 beta", "1.4.2-beta.37", "desk@1.4.2.37"},
             {"1.4.2", " 0 ", "", "", "1.4.2", "1.4.2", "vexo@1.4.2"},
             {"", "", "", "vexo", "", "", "vexo@unknown"},
             {"", "0", "", "  ", "", "", "vexo@unknown"},
         }) {
        SCOPED_TRACE(std::string(c.version) + "|" + c.build + "|" + c.label + "|" + c.prefix);
        const auto identity = ApplicationBuildIdentity::of(s(c.version), s(c.build), s(c.label), s(c.prefix));
        EXPECT_EQ(identity.version().display(), s(c.display));
        EXPECT_EQ(identity.version().semantic(), s(c.semantic));
        EXPECT_EQ(identity.releaseName(), s(c.releaseName));
    }
}

class ScriptedPackageInformation : public PackageInformation {
public:
    explicit ScriptedPackageInformation(PackageInformationValues values) : values_(std::move(values)) {}
    async::Future<PackageInformationValues> read() override {
        return async::Future<PackageInformationValues>::completed(values_);
    }

private:
    PackageInformationValues values_;
};

TEST(ApplicationBuildIdentity, ReadsThePackageInformationWithTheBuildSettings) {
    async::FakeScheduler scheduler;
    ScriptedPackageInformation information({.version = s(" 2.5.0 "), .buildNumber = s("12")});
    auto identity = ApplicationBuildIdentity::fromPlatform(information);
    scheduler.flushMicrotasks();
    const auto &settings = applicationBuildSettings();
    EXPECT_THAT(identity, CompletesWith(ApplicationBuildIdentity::of(
                              s("2.5.0"), s("12"), settings.preReleaseLabel, settings.releasePrefix)));
}

TEST(ApplicationBuildIdentity, AnUnpackagedBuildReadsItsConfiguredVersion) {
    async::FakeScheduler scheduler;
    BuildPackageInformation information;
    auto values = information.read();
    scheduler.flushMicrotasks();
    const auto &settings = applicationBuildSettings();
    EXPECT_FALSE(settings.packageVersion.isEmpty());
    EXPECT_EQ(settings.releasePrefix, s("vexo"));
    EXPECT_THAT(values,
                CompletesWith(PackageInformationValues{.version = settings.packageVersion.trimmed(),
                                                       .buildNumber = settings.buildNumber.trimmed()}));
}

}  // namespace
}  // namespace vexo
