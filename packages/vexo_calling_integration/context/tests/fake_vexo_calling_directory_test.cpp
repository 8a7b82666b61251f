#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using async::testing::FailsWith;
using async::testing::IsPending;

TEST(FakeVexoCallingDirectoryTest, HeldAnswersArriveOnRelease) {
    async::FakeScheduler scheduler;
    testing::FakeVexoCallingDirectory directory;
    directory.users.push_back({.userId = "u1", .displayName = QStringLiteral("Anna"), .phone = "2001"});
    directory.hold();
    auto user = directory.resolveUser({.phone = " 2001 "});
    auto unknown = directory.resolveQueue({.id = "q9"});
    scheduler.runUntilIdle();
    EXPECT_THAT(user, IsPending());
    EXPECT_EQ(directory.heldCount(), 2u);
    directory.release();
    scheduler.runUntilIdle();
    ASSERT_TRUE(user.hasValue());
    EXPECT_EQ(user.value()->displayName, "Anna");
    ASSERT_TRUE(unknown.hasValue());
    EXPECT_EQ(unknown.value(), std::nullopt);
}

TEST(FakeVexoCallingDirectoryTest, FailsOnRequestAndBuildsIntents) {
    async::FakeScheduler scheduler;
    testing::FakeVexoCallingDirectory directory;
    auto intent = directory.buildOutgoingIntent("+7 912");
    directory.failWith(std::make_exception_ptr(StateError("directory down")));
    auto failed = directory.resolveCampaign({.campaignId = "c1"});
    scheduler.runUntilIdle();
    ASSERT_TRUE(intent.hasValue());
    EXPECT_EQ(intent.value().destination(), "+7912");
    EXPECT_THAT(failed, FailsWith<StateError>("directory down"));
    EXPECT_EQ(directory.campaignLookups.size(), 1u);
}

}  // namespace
}  // namespace vexo
