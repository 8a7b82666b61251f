// Dialled destinations on the wire: the calling client calls through Kamailio, which hands listen-in
// calls and feature codes to SIPp (busy), and SIPp shows the Request-URI that reached it.
#include <gtest/gtest.h>

#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"
#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"

namespace vexo::e2e {
namespace {

using vexo::testing::SippProcess;

class DialledTargetsOnTheWire : public EndToEndTest {};

TEST_P(DialledTargetsOnTheWire, ListenInCallsAndFeatureCodesArriveEscapedWhileTheirTargetsKeepTheText) {
    struct Row {
        VexoOutgoingCallIntent intent;
        QString address;     // the call's target as the client keeps it
        QString inviteLine;  // how the INVITE's start line begins at SIPp
    };
    const Row rows[] = {
        {VexoSupervisorSpyPlanner::plan({.displayName = QStringLiteral("Anna"), .userId = "42"}).intent,
         "user_spy#42", "INVITE sip:user_spy%2342@"},
        {VexoOutgoingCallIntent::manual("*12#"), "*12#", "INVITE sip:*12%23@"},
    };
    Party &alice = party("alice");
    SippProcess sipp;
    sipp.registerAt(kamailio());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address.toStdString());
        sipp.start({.scenario = "uas_busy.xml"});
        auto started = alice.client().startOutgoingCall(row.intent.callTarget(), row.intent.callOptions());
        ASSERT_TRUE(alice.waitFor(started) && started.hasValue()) << outcome(started) << alice.report();
        const CallId id = started.value();
        ASSERT_TRUE(alice.waitForEnd(id)) << alice.report();
        EXPECT_EQ(alice.call(id).responseCode(), 486) << alice.report();
        EXPECT_EQ(alice.call(id).target().address(), row.address);
        ASSERT_EQ(sipp.waitForExit(), 0) << sipp.report().toStdString();
        QString invite;
        for (const QString &message : sipp.receivedMessages()) {
            if (message.startsWith(u"INVITE ")) invite = message.section(u'\n', 0, 0).trimmed();
        }
        EXPECT_TRUE(invite.startsWith(row.inviteLine)) << invite.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ws, DialledTargetsOnTheWire, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
