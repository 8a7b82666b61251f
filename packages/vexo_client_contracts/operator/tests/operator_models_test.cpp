// The operator models: work status tables, status snapshots, the post-processing policy, queues and
// the SOS chat values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/operator/operator_post_processing.h"
#include "vexo_client_contracts/operator/operator_queues.h"
#include "vexo_client_contracts/operator/operator_sos.h"
#include "vexo_client_contracts/operator/operator_status_snapshot.h"
#include "vexo_client_contracts/operator/operator_work_status.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Policy = OperatorQueuePostProcessingPolicy;

template <class F>
QString argumentErrorOf(F make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

TEST(OperatorWorkStatus, WireNumbersReadInTheirOwnOrderAndEveryOtherNumberIsUnknown) {
    struct Case {
        int wire;
        OperatorWorkStatus status;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0, OperatorWorkStatus::unknown, "OperatorWorkStatus.unknown"},
             {1, OperatorWorkStatus::available, "OperatorWorkStatus.available"},
             {2, OperatorWorkStatus::postProcessing, "OperatorWorkStatus.postProcessing"},
             {3, OperatorWorkStatus::onBreak, "OperatorWorkStatus.onBreak"},
             {4, OperatorWorkStatus::notDisturb, "OperatorWorkStatus.notDisturb"},
             {5, OperatorWorkStatus::blocked, "OperatorWorkStatus.blocked"},
             {6, OperatorWorkStatus::offline, "OperatorWorkStatus.offline"},
             {7, OperatorWorkStatus::onCall, "OperatorWorkStatus.onCall"},
             {8, OperatorWorkStatus::unknown, "OperatorWorkStatus.unknown"},
             {-1, OperatorWorkStatus::unknown, "OperatorWorkStatus.unknown"},
         }) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(operatorWorkStatusFromWire(c.wire), c.status);
        EXPECT_EQ(clientEnumText(c.status), c.text);
    }
    EXPECT_EQ(operatorWorkStatusWire(OperatorWorkStatus::onCall), 7);
}

TEST(OperatorManualStatus, EachIsSentAsItsWorkStatusNumber) {
    EXPECT_EQ(operatorManualStatusWire(OperatorManualStatus::available), 1);
    EXPECT_EQ(operatorManualStatusWire(OperatorManualStatus::onBreak), 3);
    EXPECT_EQ(operatorManualStatusWire(OperatorManualStatus::notDisturb), 4);
    EXPECT_EQ(operatorWorkStatusOf(OperatorManualStatus::notDisturb), OperatorWorkStatus::notDisturb);
    EXPECT_EQ(clientEnumText(OperatorManualStatus::onBreak), "OperatorManualStatus.onBreak");
}

TEST(OperatorStatusSnapshot, EqualWhenStatusInstantAndCommentAgree) {
    const DateTime at = DateTime::utc(2024, 5, 1, 9);
    const OperatorStatusSnapshot base(
        {.status = OperatorWorkStatus::onBreak, .since = at, .comment = "Lunch"});
    EXPECT_EQ(base, OperatorStatusSnapshot(
                        {.status = OperatorWorkStatus::onBreak, .since = at.toLocal(), .comment = "Lunch"}));
    EXPECT_NE(base, OperatorStatusSnapshot(
                        {.status = OperatorWorkStatus::available, .since = at, .comment = "Lunch"}));
    EXPECT_NE(base, OperatorStatusSnapshot({.status = OperatorWorkStatus::onBreak, .comment = "Lunch"}));
    EXPECT_NE(base, OperatorStatusSnapshot({.status = OperatorWorkStatus::onBreak, .since = at}));
    EXPECT_EQ(OperatorStatusSnapshot({}), OperatorStatusSnapshot({}));
}

TEST(OperatorQueuePostProcessingPolicy, IsBuiltFromTrimmedPositiveEntriesWithTheLaterOfEqualKeys) {
    struct Case {
        const char *name;
        QList<Policy::Entry> entries;
        QList<Policy::Entry> durations;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"the Part's example", {{" q1 ", 30s}, {"q2", 0s}, {"", 10s}, {"q1", 45s}}, {{"q1", 45s}}},
             {"negative and sub-microsecond skipped", {{"a", -5s}, {"b", 1us}, {"c", 0us}}, {{"b", 1us}}},
             {"replacing keeps the first place", {{"a", 1s}, {"b", 2s}, {" a", 3s}}, {{"a", 3s}, {"b", 2s}}},
             {"letter case makes another key", {{"q1", 1s}, {"Q1", 2s}}, {{"q1", 1s}, {"Q1", 2s}}},
             {"blank keys only", {{"  ", 1s}}, {}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy(c.entries).durations(), c.durations);
    }
    EXPECT_TRUE(Policy::empty().durations().isEmpty());
}

TEST(OperatorQueuePostProcessingPolicy, DurationForKeepsTheLongestExactMatchOrTheFallback) {
    const Policy policy({{"q1", 30s}, {"q2", 90s}, {"q3", 90s}});
    struct Case {
        const char *name;
        QStringList ids;
        Duration expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Q1 is not q1; the trimmed q2 is longest", {"q1", "Q1", " q2 "}, 90s},
             {"no known id", {"Q1", "x"}, 60s},
             {"empty list", {}, 60s},
             {"a shorter later one does not replace", {"q2", "q1"}, 90s},
             {"one known id", {"x", "q1"}, 30s},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(policy.durationFor(c.ids, 60s), c.expected);
    }
    EXPECT_EQ(Policy::empty().durationFor({"q1"}, 60s), 60s);
}

TEST(OperatorQueuePostProcessingPolicy, EqualDurationsKeepTheFirstId) {
    // Seen through durationOf: the kept one is the first id's, which a later equal one leaves.
    const Policy policy({{"q2", 90s}, {"q3", 90s}});
    EXPECT_EQ(policy.durationFor({"q2", "q3"}, 0s), 90s);
    EXPECT_EQ(policy.durationOf("q3"), std::optional<Duration>(90s));
    EXPECT_EQ(policy.durationOf("Q3"), std::nullopt);
}

TEST(OperatorQueuesSnapshot, ListsByLowerCasedIdAndTheLaterCaseTwinIsFound) {
    const OperatorQueuesSnapshot snapshot({
        OperatorQueueAssignment({.queueId = " b "}),
        OperatorQueueAssignment({.queueId = "Q1", .managed = true}),
        OperatorQueueAssignment({.queueId = "A"}),
        OperatorQueueAssignment({.queueId = "q1", .active = true}),
    });
    QStringList listed;
    for (const auto &assignment : snapshot.assignments()) listed.append(assignment.queueId());
    EXPECT_EQ(listed, (QStringList{"A", "b", "Q1", "q1"}));
    ASSERT_TRUE(snapshot.byId("q1"));
    EXPECT_TRUE(snapshot.byId("q1")->active());  // the later of the two in the list
    EXPECT_TRUE(snapshot.byId("a"));
    EXPECT_FALSE(snapshot.byId("A"));
    EXPECT_TRUE(OperatorQueuesSnapshot().assignments().isEmpty());
    EXPECT_FALSE(snapshot.sameAs(OperatorQueuesSnapshot(snapshot.assignments())));
}

TEST(OperatorQueueAssignment, WithActiveChangesOnlyTheFlagAndABlankIdIsRefused) {
    const OperatorQueueAssignment assignment({.queueId = "q1",
                                              .managed = true,
                                              .planCompleted = true,
                                              .postProcessing = 20s,
                                              .inboundIds = {"in"},
                                              .outboundIds = {"out"}});
    const OperatorQueueAssignment active = assignment.withActive(true);
    EXPECT_TRUE(active.active());
    EXPECT_EQ(active.queueId(), "q1");
    EXPECT_TRUE(active.managed());
    EXPECT_TRUE(active.planCompleted());
    EXPECT_EQ(active.postProcessing(), std::optional<Duration>(20s));
    EXPECT_EQ(active.inboundIds(), QStringList{"in"});
    EXPECT_EQ(active.outboundIds(), QStringList{"out"});
    EXPECT_FALSE(assignment.active());
    EXPECT_EQ(argumentErrorOf([] { OperatorQueueAssignment({.queueId = " \t"}); }),
              "Invalid argument(s) (queueId): Must not be empty.");
}

OperatorSosMessage message(const char *id, bool incoming, bool read) {
    return OperatorSosMessage(
        {.messageId = id,
         .body = " Help ",
         .incoming = incoming,
         .deliveryState = incoming ? OperatorSosDeliveryState::received : OperatorSosDeliveryState::pending,
         .read = read});
}

TEST(OperatorSosMessage, ABlankIdOrDraftIsRefusedAndTextsAreTrimmed) {
    EXPECT_EQ(argumentErrorOf([] { OperatorSosMessage({.messageId = "   "}); }),
              "Invalid argument(s) (messageId): Must not be empty.");
    EXPECT_EQ(argumentErrorOf([] { OperatorSosDraft(" \n "); }),
              "Invalid argument(s) (body): Must not be empty.");
    EXPECT_EQ(OperatorSosDraft("  Need help  ").body(), "Need help");
    const OperatorSosMessage trimmed = message(" m1 ", false, true);
    EXPECT_EQ(trimmed.messageId(), "m1");
    EXPECT_EQ(trimmed.body(), "Help");
    EXPECT_EQ(OperatorSosMessage({.messageId = "m2", .body = "  "}).body(), "");
}

TEST(OperatorSosMessage, CopiesChangeTheirFieldAndWithDeliveryStateDropsAnEarlierFailureCode) {
    const OperatorSosMessage failed =
        message("m1", false, true).withDeliveryState(OperatorSosDeliveryState::failed, "sos.timeout");
    EXPECT_EQ(failed.deliveryState(), OperatorSosDeliveryState::failed);
    EXPECT_EQ(failed.failureCode(), std::optional<QString>("sos.timeout"));

    const OperatorSosMessage sent = failed.withDeliveryState(OperatorSosDeliveryState::sent);
    EXPECT_EQ(sent.deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_EQ(sent.failureCode(), std::nullopt);
    EXPECT_EQ(sent.messageId(), "m1");
    EXPECT_EQ(sent.body(), "Help");

    const OperatorSosMessage unread = message("m2", true, false);
    EXPECT_TRUE(unread.asRead().read());
    EXPECT_EQ(unread.asRead().deliveryState(), OperatorSosDeliveryState::received);
    EXPECT_TRUE(unread.asRead().incoming());
    EXPECT_EQ(clientEnumText(OperatorSosDeliveryState::received), "OperatorSosDeliveryState.received");
}

TEST(OperatorSosChatSnapshot, UnreadCountsIncomingMessagesNotYetRead) {
    const OperatorSosChatSnapshot chat(
        {message("out", false, true), message("in1", true, false), message("in2", true, true)});
    EXPECT_EQ(chat.unreadCount(), 1);
    // An outgoing message counts never, read or not.
    EXPECT_EQ(OperatorSosChatSnapshot({message("out", false, false)}).unreadCount(), 0);
    EXPECT_EQ(OperatorSosChatSnapshot().unreadCount(), 0);
}

}  // namespace
}  // namespace vexo
