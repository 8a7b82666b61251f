#include "platform/os/testing/fake_desktop_toast_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"

namespace vexo::os {
namespace {

using async::testing::Completes;
using async::testing::CompletesWith;
using async::testing::FailsWith;
using async::testing::IsPending;

const DesktopToastIdentity identity{"Kordel Call Center", "com.example.app", "{0000}"};

DesktopToast toast(quint32 id, const QString &title) {
    DesktopToast shown;
    shown.id = id;
    shown.title = title;
    return shown;
}

TEST(FakeDesktopToastService, RecordsCallsAndKeepsTheToastsOnScreen) {
    async::FakeScheduler scheduler;
    FakeDesktopToastService toasts;
    auto started = toasts.initialize(identity, [](const DesktopToastResponse &) {});
    toasts.show(toast(1, "One")).ignore();
    toasts.show(toast(2, "Two")).ignore();
    toasts.withdraw(1).ignore();
    scheduler.runUntilIdle();
    EXPECT_THAT(started, CompletesWith(true));
    EXPECT_THAT(toasts.calls(), ::testing::ElementsAre("initialize Kordel Call Center|com.example.app|{0000}",
                                                       "show 1 One", "show 2 Two", "withdraw 1"));
    ASSERT_EQ(toasts.shown().size(), 1u);
    EXPECT_EQ(toasts.shown().begin()->second.title, "Two");
}

TEST(FakeDesktopToastService, FailsTheNextCallOfAnOperationOnlyAndChangesNothing) {
    async::FakeScheduler scheduler;
    FakeDesktopToastService toasts;
    toasts.failNext("show", DesktopToastException("org.freedesktop.DBus.Error.Failed", "refused"));
    auto failed = toasts.show(toast(1, "One"));
    auto shown = toasts.show(toast(2, "Two"));
    scheduler.runUntilIdle();
    EXPECT_THAT(failed, FailsWith<DesktopToastException>("refused"));
    EXPECT_THAT(shown, Completes());
    EXPECT_EQ(toasts.shown().count(1), 0u);
    EXPECT_EQ(toasts.shown().count(2), 1u);
}

TEST(FakeDesktopToastService, HoldsInitializeOpenUntilReleased) {
    async::FakeScheduler scheduler;
    FakeDesktopToastService toasts;
    toasts.setInitializeResult(false);
    toasts.holdInitialize();
    auto started = toasts.initialize(identity, [](const DesktopToastResponse &) {});
    scheduler.runUntilIdle();
    EXPECT_THAT(started, IsPending());
    toasts.releaseInitialize();
    scheduler.runUntilIdle();
    EXPECT_THAT(started, CompletesWith(false));
}

TEST(FakeDesktopToastService, DeliversResponsesLaterAndNoneAfterRelease) {
    async::FakeScheduler scheduler;
    FakeDesktopToastService toasts;
    std::vector<QString> responses;
    toasts.initialize(identity, [&](const DesktopToastResponse &r) { responses.push_back(r.toString()); })
        .ignore();
    scheduler.runUntilIdle();
    toasts.respond({DesktopToastResponseKind::button, "b1", "p"});
    EXPECT_TRUE(responses.empty());  // never inside the call that told it
    scheduler.runUntilIdle();
    toasts.respond({DesktopToastResponseKind::dismissed, "", "q"});
    toasts.release().ignore();
    scheduler.runUntilIdle();
    EXPECT_THAT(responses, ::testing::ElementsAre("button b1 {p}"));
}

}  // namespace
}  // namespace vexo::os
