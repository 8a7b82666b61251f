// Calls from alice to SIPp far ends through Kamailio that a stateful proxy alone does not settle: a
// callee that rings and never sends a final response, and a call that Kamailio forks to two SIPp
// callees registered as one user, both of which answer.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <chrono>

#include "platform/async/testing/future_matchers.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"

namespace vexo::e2e {
namespace {

using async::testing::outcomeText;
using vexo::testing::SippProcess;

QStringList startLinesOf(const QStringList &messages) {
    QStringList lines;
    for (const QString &message : messages) lines << message.section(u'\n', 0, 0).trimmed();
    return lines;
}

// The messages whose start line matches `pattern`.
QStringList messagesStartingWith(const QStringList &messages, const QString &pattern) {
    const QRegularExpression start(QStringLiteral("^") + pattern);
    QStringList found;
    for (const QString &message : messages) {
        if (start.match(message).hasMatch()) found << message;
    }
    return found;
}

// The tag parameter of the message's To header; empty without one.
QString toTagOf(const QString &message) {
    static const QRegularExpression to(
        QStringLiteral("^(?:To|t)\\s*:[^\\r\\n]*;\\s*tag=([^;>\\s]+)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return to.match(message).captured(1);
}

// The To tag SIPp gave its 200 to the INVITE; empty when it sent none.
QString answeredTagOf(const SippProcess &sipp) {
    for (const QString &message : sipp.sentMessages()) {
        if (message.startsWith(QStringLiteral("SIP/2.0 200")) && message.contains(QStringLiteral("INVITE")))
            return toTagOf(message);
    }
    return {};
}

class CallsWithSippFarEnds : public EndToEndTest {
protected:
    std::optional<CallId> callSipp(Party &alice) {
        auto started = alice.client().startOutgoingCall(CallTarget(addressOf(QStringLiteral("sipp"))),
                                                        OutgoingCallOptions());
        if (!alice.waitFor(started) || !started.hasValue()) {
            ADD_FAILURE() << "startOutgoingCall: " << outcome(started) << "\n" << alice.report();
            return std::nullopt;
        }
        return started.value();
    }
};

// The CANCEL reaches SIPp and is answered, but the INVITE never gets its 487: the call still ends,
// canceled, 64*T1 after the CANCEL, and the client takes the next call. Kamailio's own INVITE timer
// (two minutes by default) would end it far later. About 33 s of real time.
TEST_P(CallsWithSippFarEnds, ACancelledCallWhoseInviteNeverGetsAFinalResponseEndsCanceledAfter64T1) {
    SippProcess sipp;
    sipp.registerAt(kamailio());
    sipp.start({.scenario = QStringLiteral("uas_no_final.xml")});
    Party &alice = party(QStringLiteral("alice"));
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::ringing)) << alice.report();

    auto hungUp = alice.client().hangup(*id);
    const auto cancelledAt = std::chrono::steady_clock::now();
    // SIPp's run ends once it has answered the CANCEL.
    ASSERT_EQ(sipp.waitForExit(20s), 0) << sipp.report().toStdString();
    EXPECT_EQ(startLinesOf(sipp.receivedMessages()).filter(QRegularExpression("^[A-Z]+ ")),
              (QStringList{QStringLiteral("INVITE sip:sipp@127.0.0.1:%1 SIP/2.0").arg(sipp.port()),
                           QStringLiteral("CANCEL sip:sipp@127.0.0.1:%1 SIP/2.0").arg(sipp.port())}))
        << sipp.report().toStdString();
    EXPECT_TRUE(alice.call(*id).isLive()) << alice.report();

    ASSERT_TRUE(alice.waitForEnd(*id, 45s)) << alice.report();
    const auto waited = std::chrono::steady_clock::now() - cancelledAt;
    EXPECT_GE(waited, 31s);
    EXPECT_LE(waited, 40s);
    EXPECT_EQ(alice.call(*id).state(), CallState::terminated) << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::canceled) << alice.report();
    ASSERT_TRUE(alice.waitFor(hungUp));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();

    // Nothing of the ended call holds the client: the next call is placed and ends as its far end says.
    sipp.start({.scenario = QStringLiteral("uas_busy.xml")});
    const auto next = callSipp(alice);
    ASSERT_TRUE(next);
    ASSERT_TRUE(alice.waitForEnd(*next)) << alice.report();
    EXPECT_EQ(alice.call(*next).endReason(), CallEndReason::busy) << alice.report();
    EXPECT_EQ(sipp.waitForExit(20s), 0) << sipp.report().toStdString();
}

// Kamailio forks alice's INVITE to both SIPp callees registered as "sipp". One answers; Kamailio
// cancels the other, whose 200 crosses that CANCEL and reaches alice too. alice keeps the first
// answer's dialog; the late fork's 200 gets its ACK and a BYE at once, each addressed to that fork's
// own Contact and carrying its own To tag, while the kept fork hears its BYE only at alice's hangup.
TEST_P(CallsWithSippFarEnds, BothForksAnswerAndTheOneNotKeptIsAcknowledgedAndEndedAlongItsOwnRoute) {
    SippProcess kept;
    SippProcess late;
    kept.registerAt(kamailio());
    late.registerAt(kamailio());
    kept.start({.scenario = QStringLiteral("uas.xml"), .pause = 300ms});
    late.start({.scenario = QStringLiteral("uas_late_fork.xml")});
    Party &alice = party(QStringLiteral("alice"));
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::active)) << alice.report();

    // The late fork's run ends without alice hanging up: its dialog was ended by alice's BYE.
    ASSERT_EQ(late.waitForExit(20s), 0) << late.report().toStdString();
    EXPECT_TRUE(kept.isRunning()) << kept.report().toStdString();
    EXPECT_EQ(alice.state(*id), CallState::active) << alice.report();

    const QString keptTag = answeredTagOf(kept);
    const QString lateTag = answeredTagOf(late);
    ASSERT_FALSE(keptTag.isEmpty()) << kept.report().toStdString();
    ASSERT_FALSE(lateTag.isEmpty()) << late.report().toStdString();
    ASSERT_NE(keptTag, lateTag);
    const std::optional<SignalingDialogId> dialog = alice.call(*id).signalingMetadata()->dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->remoteTag(), keptTag) << alice.report();

    const QString lateContact = QStringLiteral("sip:sipp@127.0.0.1:%1").arg(late.port());
    for (const QString &method : {QStringLiteral("ACK"), QStringLiteral("BYE")}) {
        const QStringList requests = messagesStartingWith(late.receivedMessages(), method + u' ');
        ASSERT_EQ(requests.size(), 1) << method.toStdString() << "\n" << late.report().toStdString();
        EXPECT_EQ(requests[0].section(u'\n', 0, 0).trimmed(), method + u' ' + lateContact + " SIP/2.0");
        EXPECT_EQ(toTagOf(requests[0]), lateTag) << requests[0].toStdString();
        EXPECT_TRUE(
            late.traceLog().contains(QRegularExpression("fork " + method + " tag=" + lateTag + "\\b")))
            << late.traceLog().toStdString();
    }

    auto hungUp = alice.client().hangup(*id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    ASSERT_TRUE(alice.waitFor(hungUp));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::localHangup);
    EXPECT_EQ(alice.callIds().size(), 1u);
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    EXPECT_TRUE(alice.errors().empty()) << alice.errors().join('\n').toStdString();

    ASSERT_EQ(kept.waitForExit(20s), 0) << kept.report().toStdString();
    const QString keptContact = QStringLiteral("sip:sipp@127.0.0.1:%1").arg(kept.port());
    const QStringList keptByes = messagesStartingWith(kept.receivedMessages(), QStringLiteral("BYE "));
    ASSERT_EQ(keptByes.size(), 1) << kept.report().toStdString();
    EXPECT_EQ(keptByes[0].section(u'\n', 0, 0).trimmed(), "BYE " + keptContact + " SIP/2.0");
    EXPECT_EQ(toTagOf(keptByes[0]), keptTag) << keptByes[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ws, CallsWithSippFarEnds, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
