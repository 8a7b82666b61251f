#include "apps/vexo/observability/application_crash_report_configuration.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ApplicationCrashReportConfiguration, AnOrdinaryBuildReportsNothing) {
    const auto configuration = ApplicationCrashReportConfiguration::fromBuildSettings();
    EXPECT_FALSE(configuration.enabled());
    EXPECT_EQ(configuration.environment(), u"production"_s);
    EXPECT_DOUBLE_EQ(configuration.tracesSampleRate(), 0.2);
}

TEST(ApplicationCrashReportConfiguration, KeepsProductionAndTestAndCallsAnyOtherEnvironmentDevelopment) {
    struct Case {
        QString given;
        QString environment;
    };
    for (const Case &c : {Case{u"production"_s, u"production"_s}, Case{u"  TEST "_s, u"test"_s},
                          Case{u"Production"_s, u"production"_s}, Case{u"staging"_s, u"development"_s},
                          Case{u""_s, u"development"_s}}) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(ApplicationCrashReportConfiguration(u""_s, c.given).environment(), c.environment);
    }
}

TEST(ApplicationCrashReportConfiguration, IsOnExactlyForANonBlankAddressAndClampsTheSampleRate) {
    EXPECT_FALSE(ApplicationCrashReportConfiguration(u"   "_s, u"test"_s).enabled());
    const ApplicationCrashReportConfiguration on(u" https://reports.test/1 "_s, u"test"_s, 3.5);
    EXPECT_TRUE(on.enabled());
    EXPECT_EQ(on.reportingAddress(), u"https://reports.test/1"_s);
    EXPECT_DOUBLE_EQ(on.tracesSampleRate(), 1.0);
    EXPECT_DOUBLE_EQ(ApplicationCrashReportConfiguration(u""_s, u""_s, -0.5).tracesSampleRate(), 0.0);
    EXPECT_DOUBLE_EQ(
        ApplicationCrashReportConfiguration(u""_s, u""_s, std::numeric_limits<double>::quiet_NaN())
            .tracesSampleRate(),
        0.0);
}

TEST(CrashReportRelease, PutsThePlatformTokenRightAfterTheFirstAtOrAppendsIt) {
    struct Case {
        QString releaseName;
        QString token;
        QString release;
    };
    for (const Case &c :
         {Case{u"vexo@1.4.2.37"_s, u"win"_s, u"vexo@win_1.4.2.37"_s},
          Case{u"vexo@1.4@beta"_s, u"linux"_s, u"vexo@linux_1.4@beta"_s},
          Case{u"vexo"_s, u"mac"_s, u"vexo@mac"_s}, Case{u"@1"_s, u"desktop"_s, u"@desktop_1"_s}}) {
        SCOPED_TRACE(c.releaseName.toStdString());
        EXPECT_EQ(crashReportRelease(c.releaseName, c.token), c.release);
    }
    EXPECT_EQ(crashReportPlatformToken(), u"linux"_s);
}

}  // namespace
}  // namespace vexo
