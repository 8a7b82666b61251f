#include "vexo_calling_integration/notifications/vexo_calling_issue_notification_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/notifications/vexo_calling_issue_notification_source.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::call;
using Kind = CallingFailureKind;
using Source = VexoCallingIssueSource;

VexoCallingIssue issue(Source source, CallingFailure failure, std::optional<QString> callId = std::nullopt) {
    return {.occurredAt = at(10, 0, 0),
            .source = source,
            .failure = std::move(failure),
            .callId = callId ? std::optional(CallId(*callId)) : std::nullopt};
}

const CallingFailure lost("sip.transport_lost", Kind::transport, "Connection lost");

// What reaches the notification list through the bridge, on the controller's issue stream.
class VexoCallingIssueNotificationBridgeTest : public ::testing::Test {
protected:
    // How many notifications the list holds, and how often the newest occurred.
    std::vector<int> counts() {
        scheduler_.runUntilIdle();
        std::vector<int> all;
        for (const auto &notification : center_.snapshot().notifications()) {
            all.push_back(notification.occurrenceCount());
        }
        return all;
    }
    void reportAt(async::Duration time, const VexoCallingIssue &reported) {
        scheduler_.advance(time - scheduler_.elapsed());
        controller_.report(reported);
        scheduler_.runUntilIdle();
    }

    async::FakeScheduler scheduler_;
    VexoNotificationCenter center_{scheduler_};
    testing::ScriptedCallingControllerEvents controller_;
    VexoCallingIssueNotificationBridge bridge_{center_, controller_, scheduler_};
};

TEST_F(VexoCallingIssueNotificationBridgeTest, RepeatsWithin300MsAreDroppedWithoutExtendingTheWindow) {
    // On other calls, so that the centre does not merge what the bridge lets through.
    reportAt(0ms, issue(Source::signaling, lost, "a"));
    reportAt(300ms, issue(Source::signaling, lost, "b"));
    EXPECT_EQ(counts().size(), 1u);
    reportAt(301ms, issue(Source::signaling, lost, "c"));
    EXPECT_EQ(counts().size(), 2u);
    // Another kind is another failure.
    reportAt(302ms,
             issue(Source::signaling, CallingFailure(lost.code(), Kind::timeout, lost.message()), "d"));
    EXPECT_EQ(counts().size(), 3u);
}

TEST_F(VexoCallingIssueNotificationBridgeTest, IssuesLeftOutByWhatTheyAre) {
    struct Case {
        const char *name;
        VexoCallingIssue issue;
        bool notified;
    };
    const Case cases[] = {
        {"hold canceled", issue(Source::calling, CallingFailure("call.hold_canceled", Kind::canceled, "x")),
         false},
        {"hold failed otherwise",
         issue(Source::calling, CallingFailure("call.hold_canceled", Kind::timeout, "x")), true},
        {"transfer follow-up",
         issue(Source::integration,
               CallingFailure("integration.transfer_follow_up_failed", Kind::internal, "x")),
         false},
        {"recoverable registration",
         issue(Source::registration, CallingFailure("r", Kind::registration, "x", true)), false},
        {"recoverable signalling", issue(Source::signaling, CallingFailure("s", Kind::transport, "x", true)),
         false},
        {"lasting registration", issue(Source::registration, CallingFailure("r", Kind::registration, "x")),
         true},
        {"recoverable calling", issue(Source::calling, CallingFailure("c", Kind::media, "x", true)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        center_.clear();
        bridge_.report(c.issue);
        EXPECT_EQ(counts().size(), c.notified ? 1u : 0u);
        scheduler_.advance(1s);
    }
}

TEST_F(VexoCallingIssueNotificationBridgeTest,
       ACallingFailureOfAnOutgoingCallThatNeverConnectedIsLeftToItsCard) {
    controller_.set(
        {call("failed", CallDirection::outgoing, CallState::failed, CallEndReason::busy),
         call("talked", CallDirection::outgoing, CallState::terminated, CallEndReason::remoteHangup, true),
         call("dialling", CallDirection::outgoing, CallState::inviting),
         call("missed", CallDirection::incoming, CallState::terminated, CallEndReason::canceled)});
    const CallingFailure failure("call.failed", Kind::rejected, "Busy");
    for (const QString id : {"failed", "talked", "dialling", "missed"}) {
        bridge_.report(issue(Source::calling, failure, id));
        // The same failure as an integration issue is never the card's.
        bridge_.report(issue(Source::integration, CallingFailure("i." + id, Kind::rejected, "Busy"), id));
        scheduler_.advance(1s);
    }
    QStringList shown;
    for (const auto &notification : center_.snapshot().notifications()) {
        shown.append(notification.code() + " " + notification.correlationId().value_or(""));
    }
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre(
                           "call.failed talked", "call.failed dialling", "call.failed missed",
                           "i.failed failed", "i.talked talked", "i.dialling dialling", "i.missed missed"));
}

TEST_F(VexoCallingIssueNotificationBridgeTest, TwoIssuesWithoutACallHalfASecondApartAreOneNotificationOfTwo) {
    reportAt(0ms, issue(Source::registration,
                        CallingFailure("registration.failed", Kind::registration, "Denied")));
    reportAt(500ms, issue(Source::registration,
                          CallingFailure("registration.failed", Kind::registration, "Denied")));
    EXPECT_EQ(counts(), std::vector<int>{2});
}

TEST_F(VexoCallingIssueNotificationBridgeTest, AfterDisposeNothingMoreIsNotified) {
    bridge_.dispose().ignore();
    controller_.report(issue(Source::signaling, lost));
    bridge_.report(issue(Source::registration, lost));
    EXPECT_TRUE(counts().empty());
}

TEST(VexoCallingIssueDraftTest, ARemoteHoldIsInformationFromTheApplicationAboutItsCall) {
    const auto draft = VexoCallingIssueNotificationBridge::draftFor(
        issue(Source::integration,
              CallingFailure("call.remote_hold_controlled_by_remote", Kind::invalidState,
                             "Held by the remote side", true),
              "c1"));
    EXPECT_EQ(draft.code(), "call.remote_hold_controlled_by_remote");
    EXPECT_EQ(draft.message(), "Held by the remote side");
    EXPECT_EQ(draft.severity(), VexoNotificationSeverity::information);
    EXPECT_EQ(draft.source(), VexoNotificationSource::other);
    EXPECT_EQ(draft.operation(), "integration");
    EXPECT_EQ(draft.correlationId(), QStringLiteral("c1"));
    EXPECT_EQ(draft.occurredAt(), at(10, 0, 0));
    EXPECT_EQ(draft.details(), (VexoNotificationDetails{{"kind", "invalidState"}, {"recoverable", "true"}}));
}

TEST(VexoCallingIssueDraftTest, TheSourceFollowsTheKindBeforeTheSide) {
    struct Case {
        Source source;
        Kind kind;
        VexoNotificationSource expected;
    };
    for (const Case &c :
         std::initializer_list<Case>{{Source::registration, Kind::media, VexoNotificationSource::sipMedia},
                                     {Source::integration, Kind::media, VexoNotificationSource::sipMedia},
                                     {Source::calling, Kind::rejected, VexoNotificationSource::sip},
                                     {Source::registration, Kind::timeout, VexoNotificationSource::sip},
                                     {Source::signaling, Kind::transport, VexoNotificationSource::sip},
                                     {Source::integration, Kind::internal, VexoNotificationSource::other}}) {
        const auto reported = issue(c.source, CallingFailure("x", c.kind, "y"));
        SCOPED_TRACE(wireName(c.source).toStdString() + " " + wireName(c.kind).toStdString());
        EXPECT_EQ(notificationSource(reported), c.expected);
        const auto draft = VexoCallingIssueNotificationBridge::draftFor(reported);
        EXPECT_EQ(draft.source(), c.expected);
        EXPECT_EQ(draft.operation(), wireName(c.source));
        EXPECT_EQ(draft.severity(), VexoNotificationSeverity::error);
        EXPECT_EQ(draft.correlationId(), std::nullopt);
    }
}

TEST(VexoCallingIssueDraftTest, TheFailuresOwnDetailsFollowAndCorrectTheKindAndFlagInPlace) {
    const auto draft = VexoCallingIssueNotificationBridge::draftFor(
        issue(Source::integration,
              CallingFailure("integration.directory_resolution_failed", Kind::internal, "Lookup failed",
                             false, TextMap{{"error", "timeout"}, {"recoverable", "maybe"}})));
    EXPECT_EQ(draft.details(), (VexoNotificationDetails{
                                   {"kind", "internal"}, {"recoverable", "maybe"}, {"error", "timeout"}}));
    EXPECT_EQ(draft.details().entries()[1].first, "recoverable");
}

}  // namespace
}  // namespace vexo
