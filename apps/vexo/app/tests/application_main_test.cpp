#include "apps/vexo/app/application_main.h"

#include <gtest/gtest.h>

#include "apps/vexo/observability/testing/fake_crash_reporting_client.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using async::testing::Completes;
using async::testing::FailsWith;

const ApplicationCrashReportConfiguration reportingOff(u""_s, u"production"_s);
const ApplicationCrashReportConfiguration reportingOn(u"https://reports.test/7"_s, u"test"_s);

// What main did, in order.
struct MainJournal {
    async::FakeScheduler scheduler;
    testing::FakeCrashReportingClient client;
    QStringList steps;
    QStringList errors;
    std::optional<QString> applicationFailure;

    ApplicationMainInputs inputs(const ApplicationCrashReportConfiguration &configuration) {
        return {
            .crashReports = configuration,
            .crashReportingClient = &client,
            .readBuildIdentity =
                [this] {
                    steps << u"identity"_s;
                    return async::Future<ApplicationBuildIdentity>::completed(
                        ApplicationBuildIdentity::of(u"1.4.2"_s, u"37"_s, u""_s, u"vexo"_s));
                },
            .startApplication =
                [this](ApplicationBuildIdentity identity) {
                    steps << u"start "_s + identity.releaseName();
                    if (applicationFailure)
                        return async::Future<void>::failed(StateError(*applicationFailure));
                    return async::Future<void>::completed();
                },
            .writeError = [this](const QString &text) { errors << text; },
        };
    }

    template <class T>
    async::Future<T> run(async::Future<T> future) {
        scheduler.runUntilIdle();
        return future;
    }
};

TEST(ApplicationMain, WithoutAReportingAddressStartsOnTheIdentityAloneAndTouchesNoClient) {
    MainJournal j;
    EXPECT_THAT(j.run(applicationMain(j.inputs(reportingOff))), Completes());
    EXPECT_EQ(j.steps, (QStringList{u"identity"_s, u"start vexo@1.4.2.37"_s}));
    EXPECT_EQ(j.client.initializations, 0);
    EXPECT_TRUE(j.errors.isEmpty());

    // Nothing catches an application failure on this path.
    MainJournal failing;
    failing.applicationFailure = u"no support folder"_s;
    EXPECT_THAT(failing.run(applicationMain(failing.inputs(reportingOff))),
                FailsWith<StateError>("no support folder"));
    EXPECT_EQ(failing.client.initializations, 0);
}

TEST(ApplicationMain, RunsTheApplicationInsideTheClientWithTheReleaseOfThisPlatformAndItsTag) {
    MainJournal j;
    EXPECT_THAT(j.run(applicationMain(j.inputs(reportingOn))), Completes());
    EXPECT_EQ(j.steps, (QStringList{u"identity"_s, u"start vexo@1.4.2.37"_s}));
    ASSERT_TRUE(j.client.options);
    EXPECT_EQ(j.client.options->reportingAddress, u"https://reports.test/7"_s);
    EXPECT_EQ(j.client.options->release, u"vexo@linux_1.4.2.37"_s);
    EXPECT_EQ(j.client.options->environment, u"test"_s);
    EXPECT_DOUBLE_EQ(j.client.options->tracesSampleRate, 0.2);
    EXPECT_EQ(j.client.fakeScope().tags.value(u"app.platform"_s), u"windows"_s);
}

TEST(ApplicationMain, RaisesAFailureFromInsideTheStartedApplicationAgainAndStartsItOnlyOnce) {
    MainJournal j;
    j.applicationFailure = u"settings folder missing"_s;
    EXPECT_THAT(j.run(applicationMain(j.inputs(reportingOn))),
                FailsWith<StateError>("settings folder missing"));
    EXPECT_EQ(j.steps.count(u"start vexo@1.4.2.37"_s), 1);
    EXPECT_TRUE(j.errors.isEmpty());
}

TEST(ApplicationMain, StartsWithoutCrashReportingWhenTheClientCannotStartAndSaysSoOnTheConsole) {
    MainJournal j;
    j.client.startFailure = u"reports.test unreachable"_s;
    EXPECT_THAT(j.run(applicationMain(j.inputs(reportingOn))), Completes());
    EXPECT_EQ(j.steps, (QStringList{u"identity"_s, u"start vexo@1.4.2.37"_s}));
    ASSERT_EQ(j.errors.size(), 1);
    EXPECT_TRUE(j.errors.front().startsWith(u"Crash reporting failed to start"_s))
        << j.errors.front().toStdString();
    EXPECT_TRUE(j.errors.front().contains(u"reports.test unreachable"_s));
}

}  // namespace
}  // namespace vexo
