// The client calls watch's values: the selection's list, set and equality, the monitored call's
// refusals and trimming, and the back-off's delays and roundings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/monitoring/client_calls_monitor.h"
#include "vexo_client_contracts/monitoring/monitor_backoff.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(ClientCallsWatchSelection, KeepsTheFirstSpellingSortedByCanonicalFormBesideTheCanonicalSet) {
    const ClientCallsWatchSelection selection({" U2", "", "u1", "u2 ", "  "});
    EXPECT_EQ(selection.userIds(), (QStringList{"u1", "U2"}));
    EXPECT_EQ(selection.canonicalUserIds(), (QSet<QString>{"u1", "u2"}));
    EXPECT_TRUE(selection.contains(" u2 "));
    EXPECT_FALSE(selection.contains("u3"));
    EXPECT_TRUE(ClientCallsWatchSelection({"", " "}).isEmpty());
}

TEST(ClientCallsWatchSelection, EqualityComparesTheCanonicalSets) {
    struct Case {
        QStringList left;
        QStringList right;
        bool equal;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{"Ab"}, {"ab"}, true},
             {{"a", "b"}, {" B ", "A", ""}, true},
             {{"a"}, {"a", "b"}, false},
             {{}, {" "}, true},
         }) {
        SCOPED_TRACE((c.left.join(QChar(0x2c)) + " / " + c.right.join(QChar(0x2c))).toStdString());
        EXPECT_EQ(ClientCallsWatchSelection(c.left) == ClientCallsWatchSelection(c.right), c.equal);
    }
    EXPECT_EQ(ClientCallsWatchSelection(), ClientCallsWatchSelection::empty());
}

TEST(ClientMonitoredCall, BlankRequiredValuesAreRefusedNamedAfterTheirField) {
    struct Case {
        const char *field;
        std::function<void()> make;
    };
    const std::vector<Case> cases{
        {"callId", [] { ClientMonitoredCall({.callId = " \t"}); }},
        {"phone", [] { ClientMonitoredParty::phone(" "); }},
        {"userId", [] { ClientMonitoredParty::user(""); }},
        {"inboundCampaignId", [] { ClientMonitoredCampaign::inbound("  "); }},
        {"outboundCampaignId", [] { ClientMonitoredCampaign::outbound(""); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        try {
            c.make();
            ADD_FAILURE() << "not refused";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QString::fromLatin1(c.field));
            EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
        }
    }
}

TEST(ClientMonitoredCall, ValuesAreTrimmedAndBlankOptionalIdsAbsent) {
    const ClientMonitoredCall call({.callId = " c1 ",
                                    .party = ClientMonitoredParty::user(" U1 "),
                                    .queueId = QStringLiteral("  "),
                                    .campaign = ClientMonitoredCampaign::outbound(" o1 "),
                                    .customerId = QStringLiteral(" k1 ")});
    EXPECT_EQ(call.callId(), QStringLiteral("c1"));
    EXPECT_EQ(call.party(), ClientMonitoredParty::user("U1"));
    EXPECT_NE(call.party(), ClientMonitoredParty::phone("U1"));
    EXPECT_EQ(call.queueId(), std::nullopt);
    EXPECT_EQ(call.campaign()->kind(), ClientMonitoredCampaignKind::outbound);
    EXPECT_EQ(call.campaign()->campaignId(), QStringLiteral("o1"));
    EXPECT_EQ(call.customerId(), QStringLiteral("k1"));
    EXPECT_EQ(clientEnumText(ClientMonitoredPartyKind::user),
              QStringLiteral("ClientMonitoredPartyKind.user"));
}

std::vector<Duration> delays(MonitorBackoff &backoff, int count) {
    std::vector<Duration> out;
    for (int i = 0; i < count; ++i) out.push_back(backoff.next());
    return out;
}

TEST(MonitorBackoff, DoublesUpToTheCapWithoutEndAndStartsOverAfterAReset) {
    MonitorBackoff backoff = VexoClientCallsRecoveryPolicy().backoff();
    EXPECT_EQ(delays(backoff, 8), (std::vector<Duration>{1s, 2s, 4s, 8s, 16s, 20s, 20s, 20s}));
    EXPECT_EQ(backoff.taken(), 8);
    backoff.reset();
    EXPECT_EQ(backoff.pending(), std::nullopt);
    EXPECT_EQ(delays(backoff, 2), (std::vector<Duration>{1s, 2s}));
}

TEST(MonitorBackoff, GrownDelaysAreRoundedUpToTheGranularityAndStayWithinTheCap) {
    struct Case {
        MonitorBackoffFields fields;
        std::vector<Duration> delays;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{.initialDelay = 1us, .maxDelay = 1s, .multiplier = 1.5}, {1us, 2us, 3us, 5us, 8us}},
             {{.initialDelay = 1ms, .maxDelay = 1s, .multiplier = 1.5, .granularity = 1ms},
              {1ms, 2ms, 3ms, 5ms, 8ms}},
             {{.initialDelay = 10ms, .maxDelay = 25ms, .multiplier = 2.0, .granularity = 10ms},
              {10ms, 20ms, 25ms, 25ms, 25ms}},
             {{.initialDelay = 0us, .maxDelay = 1s, .multiplier = 2.0}, {0us, 0us, 0us, 0us, 0us}},
         }) {
        MonitorBackoff backoff(c.fields);
        EXPECT_EQ(delays(backoff, 5), c.delays);
    }
}

TEST(MonitorBackoff, InvalidFieldsAreRefused) {
    for (const MonitorBackoffFields &fields : std::initializer_list<MonitorBackoffFields>{
             {.initialDelay = -1us},
             {.initialDelay = 2s, .maxDelay = 1s},
             {.multiplier = 0.5},
             {.multiplier = std::numeric_limits<double>::quiet_NaN()},
             {.granularity = 0us},
         }) {
        EXPECT_THROW(MonitorBackoff{fields}, ArgumentError);
    }
    EXPECT_THROW(VexoClientCallsRecoveryPolicy({.headersDeadline = 0us}), ArgumentError);
}

TEST(ClientCallsMonitorSnapshot, TheInitialSnapshotIsEmptyQuietAndAtZero) {
    const ClientCallsMonitorSnapshot initial;
    EXPECT_TRUE(initial.selection().isEmpty());
    EXPECT_FALSE(initial.connecting() || initial.live() || initial.interrupted());
    EXPECT_EQ(initial.revision(), 0);
    EXPECT_EQ(initial.streamEpoch(), 0);
    EXPECT_FALSE(initial.failure().has_value());
}

}  // namespace
}  // namespace vexo
