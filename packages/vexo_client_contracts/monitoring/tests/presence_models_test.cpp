// The presence watch's values: the selection's canonical lists and equality, the snapshot's
// look-ups and shared index, and the recovery policy's refusals and delays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_contracts/monitoring/presence_recovery.h"
#include "vexo_client_contracts/monitoring/presence_snapshot.h"
#include "vexo_client_contracts/monitoring/presence_watch_selection.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(PresenceWatchSelection, ListsAreTrimmedDedupedInFirstSpellingAndSortedByCanonicalForm) {
    const PresenceWatchSelection selection(
        {.userIds = {" U2", "", "u1", "u2 ", "  "}, .queueIds = {"Q-B", "q-a"}});
    EXPECT_EQ(selection.userIds(), (QStringList{"u1", "U2"}));
    EXPECT_EQ(selection.canonicalUserIds(), (QStringList{"u1", "u2"}));
    EXPECT_EQ(selection.queueIds(), (QStringList{"q-a", "Q-B"}));
    EXPECT_EQ(selection.userIndexOf(" u2 "), 1);
    EXPECT_EQ(selection.queueIndexOf("q-b"), 1);
    EXPECT_EQ(selection.userIndexOf("q-a"), std::nullopt);
}

TEST(PresenceWatchSelection, EqualityComparesTheListsInCanonicalForm) {
    struct Case {
        PresenceWatchSelectionFields left;
        PresenceWatchSelectionFields right;
        bool equal;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{.userIds = {"Ab"}}, {.userIds = {"ab"}}, true},
             {{.userIds = {"a", "b"}}, {.userIds = {" B ", "A", ""}}, true},
             {{.userIds = {"a"}}, {.queueIds = {"a"}}, false},
             {{.userIds = {"a"}}, {.userIds = {"a", "b"}}, false},
             {{.userIds = {"  ", ""}}, {}, true},
         }) {
        SCOPED_TRACE((c.left.userIds.join(',') + " | " + c.right.userIds.join(',')).toStdString());
        EXPECT_EQ(PresenceWatchSelection(c.left) == PresenceWatchSelection(c.right), c.equal);
    }
    EXPECT_TRUE(PresenceWatchSelection({.userIds = {" ", ""}}).isEmpty());
    EXPECT_EQ(PresenceWatchSelection(), PresenceWatchSelection::empty());
}

TEST(PresenceSnapshot, TheInitialSnapshotIsEmptyNotLiveAndAtRevisionZero) {
    const PresenceSnapshot snapshot;
    EXPECT_TRUE(snapshot.selection().isEmpty());
    EXPECT_TRUE(snapshot.users().isEmpty());
    EXPECT_TRUE(snapshot.queues().isEmpty());
    EXPECT_FALSE(snapshot.live());
    EXPECT_EQ(snapshot.revision(), 0);
    EXPECT_FALSE(snapshot.failure().has_value());
    EXPECT_EQ(snapshot.userPresence("anyone"), VexoPresenceValue::unspecified);
}

TEST(PresenceSnapshot, LookUpsCanonicaliseAndAnswerUnspecifiedForAnIdNotSelected) {
    const PresenceWatchSelection selection({.userIds = {"U1", "u2"}, .queueIds = {"Q"}});
    QByteArray users(2, 0);
    users[0] = static_cast<char>(VexoPresenceValue::busy);
    users[1] = static_cast<char>(VexoPresenceValue::away);
    const PresenceSnapshot snapshot(
        {.selection = selection, .userValues = users, .live = true, .revision = 3, .changedUserId = "u1"});
    EXPECT_EQ(snapshot.userPresence(" u1 "), VexoPresenceValue::busy);
    EXPECT_EQ(snapshot.userPresence("U2"), VexoPresenceValue::away);
    EXPECT_EQ(snapshot.userPresence("q"), VexoPresenceValue::unspecified);
    EXPECT_EQ(snapshot.queuePresence("q"), VexoPresenceValue::unspecified);
    EXPECT_TRUE(snapshot.queues().contains(" Q"));
    EXPECT_EQ(snapshot.users().keys(), (QStringList{"u1", "u2"}));
    EXPECT_EQ(snapshot.users().valueAt(1), VexoPresenceValue::away);
    EXPECT_THROW(PresenceSnapshot({.selection = selection, .userValues = QByteArray(3, 0)}), ArgumentError);
}

TEST(PresenceSnapshot, SnapshotsOfOneSelectionShareItsIndexAndTheValuesUntilTheyDiffer) {
    const PresenceWatchSelection selection({.userIds = {"a", "b", "c"}});
    QByteArray values(3, 0);
    const PresenceSnapshot first({.selection = selection, .userValues = values, .revision = 1});
    values[2] = static_cast<char>(VexoPresenceValue::offline);
    const PresenceSnapshot second({.selection = selection, .userValues = values, .revision = 2});
    EXPECT_TRUE(first.selection().sharesIndexWith(second.selection()));
    EXPECT_EQ(first.userPresence("c"), VexoPresenceValue::unspecified);
    EXPECT_EQ(second.userPresence("c"), VexoPresenceValue::offline);
    const PresenceSnapshot copy = second;
    EXPECT_EQ(copy.users().values().constData(), second.users().values().constData());
}

TEST(PresenceRecoveryPolicy, RefusesEveryInvalidSetting) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        PresenceRecoveryPolicyFields fields;
        bool valid;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"defaults", {}, true},
             {"one attempt, no delay, no jitter",
              {.maxAttempts = 1,
              .initialDelay = 0ms,
              .maxDelay = 0ms,
              .backoffMultiplier = 1.0,
              .jitterRatio = 0.0},
              true},
             {"full jitter", {.jitterRatio = 1.0}, true},
             {"no attempts", {.maxAttempts = 0}, false},
             {"negative initial delay", {.initialDelay = -1ms, .maxDelay = 20s}, false},
             {"max below initial", {.initialDelay = 2s, .maxDelay = 1s}, false},
             {"multiplier below 1", {.backoffMultiplier = 0.99}, false},
             {"infinite multiplier", {.backoffMultiplier = infinity}, false},
             {"NaN multiplier", {.backoffMultiplier = nan}, false},
             {"negative ratio", {.jitterRatio = -0.01}, false},
             {"ratio above 1", {.jitterRatio = 1.01}, false},
             {"NaN ratio", {.jitterRatio = nan}, false},
         }) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            EXPECT_NO_THROW(PresenceRecoveryPolicy{c.fields});
            continue;
        }
        try {
            PresenceRecoveryPolicy{c.fields};
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), "Presence recovery policy is invalid.");
        }
    }
}

TEST(PresenceRecoveryPolicy, DelaysDoubleUpToTheCapAndJitterSpreadsThemWithinIt) {
    const PresenceRecoveryPolicy policy;
    struct Case {
        int attempt;
        double r;
        Duration delay;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, 0.5, 1s},
             {1, 0.5, 1s},
             {2, 0.5, 2s},
             {5, 0.5, 16s},
             {6, 0.5, 20s},
             {1, 0.0, 800ms},
             {1, std::nextafter(1.0, 0.0), 1200ms},
             {5, std::nextafter(1.0, 0.0), 19200ms},
             {6, std::nextafter(1.0, 0.0), 20s},
         }) {
        SCOPED_TRACE(testing::Message() << c.attempt << " r=" << c.r);
        EXPECT_EQ(policy.retryDelay(c.attempt, c.r), c.delay);
    }
    EXPECT_EQ(PresenceRecoveryPolicy({.jitterRatio = 0.0}).retryDelay(3, 0.0), 4s);
}

TEST(PresenceRecoveryEvent, TheStartTimeIsTheEventTimeWhenNoneIsRecorded) {
    const DateTime at = DateTime::utc(2026, 12, 28, 9);
    const PresenceRecoveryEvent event({.type = PresenceRecoveryEventType::recovered, .episode = 2, .at = at});
    EXPECT_EQ(event.recoveryStartedAt(), at);
    EXPECT_EQ(clientEnumText(event.type()), "PresenceRecoveryEventType.recovered");
    EXPECT_EQ(clientEnumText(VexoPresenceValue::unavailable), "VexoPresenceValue.unavailable");
}

}  // namespace
}  // namespace vexo
