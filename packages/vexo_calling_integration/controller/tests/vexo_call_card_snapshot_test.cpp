#include "vexo_calling_integration/controller/vexo_call_card_snapshot.h"

#include <gtest/gtest.h>

#include "calling_fixtures.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using testing::at;

VexoCallCardSnapshot card(CallDirection direction, CallState state) {
    return {.callId = CallId("c"), .direction = direction, .state = state, .createdAt = at(10, 0, 0)};
}

TEST(VexoCallCardSnapshotTest, TheSecondaryLineSkipsWhatRepeatsTheTitle) {
    auto shown = card(CallDirection::incoming, CallState::active);
    shown.title = QStringLiteral("Anna Petrova");
    shown.statusLabel = QStringLiteral("активен");
    shown.displayInfo.phone = QStringLiteral(" anna petrova ");
    EXPECT_EQ(shown.secondaryLine(), QStringLiteral("активен"));
    shown.subtitle = QStringLiteral("Sales");
    EXPECT_EQ(shown.secondaryLine(), "Sales");
    shown.subtitle = QStringLiteral("ANNA PETROVA");
    EXPECT_EQ(shown.secondaryLine(), QStringLiteral("активен"));
    shown.displayInfo.phone = QStringLiteral(" 2001 ");
    EXPECT_EQ(shown.secondaryLine(), "2001");
    EXPECT_EQ(shown.displayNumber(), "2001");
    shown.displayInfo.phone = QStringLiteral("  ");
    EXPECT_EQ(shown.displayNumber(), std::nullopt);
    EXPECT_EQ(shown.copyText(), QStringLiteral("Anna Petrova\nANNA PETROVA\nактивен"));
}

TEST(VexoCallCardSnapshotTest, MissedIncomingCalls) {
    struct Case {
        std::optional<CallEndReason> reason;
        VexoCallPurpose purpose;
        bool connected;
        bool missed;
    };
    for (const Case &c :
         std::initializer_list<Case>{{CallEndReason::canceled, VexoCallPurpose::standard, false, true},
                                     {CallEndReason::remoteHangup, VexoCallPurpose::queue, false, true},
                                     {CallEndReason::timeout, VexoCallPurpose::standard, false, true},
                                     {CallEndReason::canceled, VexoCallPurpose::crm, false, false},
                                     {CallEndReason::remoteHangup, VexoCallPurpose::standard, true, false},
                                     {CallEndReason::rejected, VexoCallPurpose::standard, false, false},
                                     {std::nullopt, VexoCallPurpose::standard, false, false}}) {
        SCOPED_TRACE((c.reason ? wireName(*c.reason) : QStringLiteral("none")).toStdString());
        auto ended = card(CallDirection::incoming, CallState::terminated);
        ended.endReason = c.reason;
        ended.purpose = c.purpose;
        if (c.connected) ended.connectedAt = at(10, 0, 1);
        EXPECT_EQ(ended.isMissedIncoming(), c.missed);
        ended.direction = CallDirection::outgoing;
        EXPECT_FALSE(ended.isMissedIncoming());
    }
}

TEST(VexoCallCardSnapshotTest, AMissedQueueCallIsAnEndedUnansweredQueueCall) {
    auto ended = card(CallDirection::incoming, CallState::failed);
    EXPECT_FALSE(ended.isMissedIncomingCall());
    ended.displayInfo.queueId = QStringLiteral("q1");
    EXPECT_TRUE(ended.isMissedIncomingCall());
    ended.connectedAt = at(10, 0, 1);
    EXPECT_FALSE(ended.isMissedIncomingCall());
    auto ringing = card(CallDirection::incoming, CallState::incoming);
    ringing.purpose = VexoCallPurpose::queue;
    EXPECT_FALSE(ringing.isMissedIncomingCall());
    ringing.state = CallState::terminated;
    EXPECT_TRUE(ringing.isMissedIncomingCall());
}

TEST(VexoCallCardSnapshotTest, OutgoingAttempts) {
    struct Case {
        CallState state;
        std::optional<CallEndReason> reason;
        bool connected;
        bool failedAttempt;
        bool inProgress;
    };
    for (const Case &c :
         std::initializer_list<Case>{{CallState::failed, std::nullopt, false, true, false},
                                     {CallState::terminated, CallEndReason::busy, false, true, false},
                                     {CallState::terminated, CallEndReason::localHangup, false, false, false},
                                     {CallState::terminated, CallEndReason::canceled, false, false, false},
                                     {CallState::terminated, CallEndReason::remoteHangup, true, false, false},
                                     {CallState::ringing, std::nullopt, false, false, true},
                                     {CallState::preparing, std::nullopt, false, false, true},
                                     {CallState::active, std::nullopt, true, false, false}}) {
        SCOPED_TRACE((wireName(c.state)).toStdString());
        auto outgoing = card(CallDirection::outgoing, c.state);
        outgoing.endReason = c.reason;
        if (c.connected) outgoing.connectedAt = at(10, 0, 1);
        EXPECT_EQ(outgoing.isFailedOutgoingAttempt(), c.failedAttempt);
        EXPECT_EQ(outgoing.isOutgoingInProgress(), c.inProgress);
        auto incoming = outgoing;
        incoming.direction = CallDirection::incoming;
        EXPECT_FALSE(incoming.isFailedOutgoingAttempt());
        EXPECT_FALSE(incoming.isOutgoingInProgress());
    }
    auto awaiting = card(CallDirection::outgoing, CallState::active);
    awaiting.awaitingRemoteParty = true;
    EXPECT_TRUE(awaiting.isOutgoingInProgress());
}

}  // namespace
}  // namespace vexo
