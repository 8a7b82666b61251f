// Calls end to end between the calling client (alice) and SIPp far ends through Kamailio: what the
// client shows (states, end reasons, failures, messages) and what SIPp saw (its exit code, the
// messages it received and its <log> lines).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>

#include "platform/async/testing/future_matchers.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"

namespace vexo::e2e {
namespace {

using async::testing::outcomeText;
using vexo::testing::SippProcess;

// The code of the CallingException a future failed with; empty when it did not fail with one.
template <class T>
QString failureCodeOf(async::Future<T> &future) {
    if (!future.hasError()) return {};
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const CallingException &e) {
        return e.failure().code();
    } catch (...) {
    }
    return {};
}

// The first request of `method` SIPp received, or an empty text.
QString receivedRequest(const SippProcess &sipp, const QString &method) {
    for (const QString &message : sipp.receivedMessages()) {
        if (message.startsWith(method + u' ')) return message;
    }
    return {};
}

QStringList receivedStartLines(const SippProcess &sipp) {
    QStringList lines;
    for (const QString &message : sipp.receivedMessages()) lines << message.section(u'\n', 0, 0).trimmed();
    return lines;
}

class CallsWithSipp : public EndToEndTest {
protected:
    // SIPp registered as the Kamailio user "sipp", running `scenario` as the far end alice calls.
    void startCallee(const QString &scenario, std::chrono::milliseconds pause = 200ms) {
        sipp_.registerAt(kamailio());
        sipp_.start({.scenario = scenario, .pause = pause});
    }
    // SIPp calling or sending to alice through Kamailio; alice registers first, or Kamailio finds
    // nobody to route to.
    void startCaller(const QString &scenario, std::chrono::milliseconds pause = 300ms,
                     QMap<QString, QString> keys = {}) {
        sipp_.registerAt(kamailio());
        sipp_.start({.scenario = scenario,
                     .remote = SippProcess::addressOf(kamailio()),
                     .service = "alice",
                     .keys = std::move(keys),
                     .pause = pause});
    }
    std::optional<int> sippExit(std::chrono::milliseconds bound = 40s) { return sipp_.waitForExit(bound); }
    // Until SIPp has the ACK of its 200: a request alice sends next may otherwise overtake it in the
    // proxy, and SIPp takes a request before the ACK as unexpected.
    bool waitForSippsAck() {
        return runUntil([&] { return !receivedRequest(sipp_, "ACK").isEmpty(); });
    }

    // alice calls SIPp; the call's id once the operation completed.
    std::optional<CallId> callSipp(Party &alice) {
        auto started = alice.client().startOutgoingCall(CallTarget(addressOf("sipp")), OutgoingCallOptions());
        if (!alice.waitFor(started) || !started.hasValue()) {
            ADD_FAILURE() << "startOutgoingCall: " << outcome(started) << "\n" << alice.report();
            return std::nullopt;
        }
        return started.value();
    }

    SippProcess sipp_;
};

class CallsWithSippOverBothTransports : public CallsWithSipp {};

// Case 1.
TEST_P(CallsWithSippOverBothTransports, AliceCallsSippWhichAnswersAndAliceHangsUp) {
    startCallee("uas.xml", 500ms);
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::active)) << alice.report();
    ASSERT_TRUE(waitForSippsAck()) << sipp_.report().toStdString();
    auto hungUp = alice.client().hangup(*id);
    ASSERT_TRUE(alice.waitFor(hungUp)) << alice.report();
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();

    EXPECT_EQ(alice.states(*id), (QStringList{"preparing", "inviting", "progressing", "ringing", "connecting",
                                              "active", "terminating", "terminated"}))
        << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::localHangup);
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    EXPECT_FALSE(alice.engine().hasMedia(*id));

    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_EQ(receivedStartLines(sipp_).filter(QRegularExpression("^(INVITE|ACK|BYE) ")).size(), 3)
        << receivedStartLines(sipp_).join('\n').toStdString();
    const QString invite = receivedRequest(sipp_, "INVITE");
    EXPECT_TRUE(invite.contains(QStringLiteral("m=audio %1 RTP/AVP 0 101").arg(alice.engine().portOf(*id))))
        << invite.toStdString();
    EXPECT_TRUE(invite.contains("c=IN IP4 127.0.0.1")) << invite.toStdString();
    EXPECT_FALSE(receivedRequest(sipp_, "ACK").isEmpty());
    EXPECT_FALSE(receivedRequest(sipp_, "BYE").isEmpty());
    // What SIPp answered is what alice's engine was given.
    ASSERT_EQ(alice.engine().remoteDescriptions(*id).size(), 1);
    EXPECT_TRUE(alice.engine().remoteDescriptions(*id)[0].contains("a=rtpmap:0 PCMU/8000"));
}

// Case 5.
TEST_P(CallsWithSippOverBothTransports, SippCallsAliceWhoAnswersAndSippHangsUp) {
    Party &alice = party("alice");
    startCaller("uac.xml", 500ms);
    const auto id = alice.waitForCall();
    ASSERT_TRUE(id) << alice.report();
    ASSERT_TRUE(alice.waitForState(*id, CallState::incoming)) << alice.report();
    const CallSnapshot incoming = alice.call(*id);
    EXPECT_EQ(incoming.direction(), CallDirection::incoming);
    EXPECT_TRUE(incoming.target().address().startsWith(addressOf("sipp")))
        << incoming.target().address().toStdString();
    ASSERT_TRUE(runUntil([&] { return alice.ringer().isRinging(*id); }))
        << alice.ringer().commands().join(',').toStdString();

    auto answered = alice.client().answer(*id);
    ASSERT_TRUE(alice.waitFor(answered)) << alice.report();
    EXPECT_EQ(outcomeText(answered), "<value>") << alice.report();
    EXPECT_FALSE(alice.ringer().isRinging(*id));
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();

    EXPECT_EQ(alice.states(*id), (QStringList{"incoming", "connecting", "active", "terminated"}))
        << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::remoteHangup);
    EXPECT_TRUE(alice.ringer().commands().contains("start " + id->value()));
    EXPECT_TRUE(alice.ringer().commands().filter("stop " + id->value()).size() >= 1)
        << alice.ringer().commands().join(',').toStdString();
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();

    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    const QStringList received = receivedStartLines(sipp_);
    EXPECT_TRUE(received.contains("SIP/2.0 180 Ringing")) << received.join('\n').toStdString();
    QString ok;
    for (const QString &message : sipp_.receivedMessages()) {
        if (message.startsWith("SIP/2.0 200") && message.contains("INVITE")) ok = message;
    }
    EXPECT_TRUE(ok.contains("m=audio " + QString::number(alice.engine().portOf(*id)))) << ok.toStdString();
    EXPECT_TRUE(ok.contains("a=sendrecv")) << ok.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transports, CallsWithSippOverBothTransports, ::testing::Values("ws", "wss"));

// Case 2.
TEST_P(CallsWithSipp, AliceCallsSippWhichHangsUp) {
    startCallee("uas_sends_bye.xml", 300ms);
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    EXPECT_EQ(alice.call(*id).state(), CallState::terminated);
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::remoteHangup) << alice.report();
    EXPECT_TRUE(alice.states(*id).contains("active")) << alice.report();
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    // Its BYE answered 200: the scenario waits for that 200.
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
}

// Case 3.
TEST_P(CallsWithSipp, AliceHangsUpWhileSippRings) {
    startCallee("uas_cancel.xml");
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::ringing)) << alice.report();
    auto hungUp = alice.client().hangup(*id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    ASSERT_TRUE(alice.waitFor(hungUp));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_EQ(alice.call(*id).state(), CallState::terminated) << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::canceled);
    EXPECT_EQ(alice.call(*id).responseCode(), 487);

    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    const QStringList received = receivedStartLines(sipp_);
    const qsizetype cancel = received.indexOf(QRegularExpression("CANCEL .*"));
    const qsizetype ack = received.indexOf(QRegularExpression("ACK .*"));
    EXPECT_GE(cancel, 0) << received.join('\n').toStdString();
    EXPECT_GT(ack, cancel) << received.join('\n').toStdString();
}

// Case 4.
TEST_P(CallsWithSipp, SippAnswersBusy) {
    startCallee("uas_busy.xml");
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    EXPECT_EQ(alice.call(*id).state(), CallState::failed) << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::busy);
    EXPECT_EQ(alice.call(*id).responseCode(), 486);
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_FALSE(receivedRequest(sipp_, "ACK").isEmpty());
}

// Case 6.
TEST_P(CallsWithSipp, SippCancelsWhileAliceRings) {
    Party &alice = party("alice");
    startCaller("uac_cancel.xml", 500ms);
    const auto id = alice.waitForCall();
    ASSERT_TRUE(id) << alice.report();
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    EXPECT_EQ(alice.call(*id).state(), CallState::terminated) << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::canceled);
    EXPECT_FALSE(alice.ringer().isRinging(*id));
    // The scenario waits for the 487 to its INVITE.
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(receivedStartLines(sipp_).contains("SIP/2.0 487 Request Terminated"))
        << receivedStartLines(sipp_).join('\n').toStdString();
}

// Case 7.
TEST_P(CallsWithSipp, AliceRejectsSippsCall) {
    Party &alice = party("alice");
    startCaller("uac_declined.xml");
    const auto id = alice.waitForCall();
    ASSERT_TRUE(id) << alice.report();
    ASSERT_TRUE(alice.waitForState(*id, CallState::incoming)) << alice.report();
    auto rejected = alice.client().reject(*id);
    ASSERT_TRUE(alice.waitFor(rejected)) << alice.report();
    EXPECT_EQ(outcomeText(rejected), "<value>");
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    EXPECT_EQ(alice.states(*id), (QStringList{"incoming", "terminating", "terminated"})) << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::rejected);
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(receivedStartLines(sipp_).contains("SIP/2.0 603 Decline"))
        << receivedStartLines(sipp_).join('\n').toStdString();
}

// Case 10.
TEST_P(CallsWithSipp, AliceSendsDtmfToSipp) {
    startCallee("uas_info.xml");
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::active)) << alice.report();
    ASSERT_TRUE(waitForSippsAck()) << sipp_.report().toStdString();
    auto sent = alice.client().sendDtmf(*id, "12#A");
    ASSERT_TRUE(alice.waitFor(sent)) << alice.report();
    EXPECT_EQ(outcomeText(sent), "<value>") << alice.report();
    auto hungUp = alice.client().hangup(*id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    ASSERT_TRUE(alice.waitFor(hungUp));

    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    QStringList infos;
    for (const QString &line : sipp_.traceLog().split('\n')) {
        if (line.contains("INFO Signal=")) infos << line.section("INFO ", 1).section(" (", 0, 0).trimmed();
    }
    EXPECT_EQ(infos, (QStringList{"Signal=1 Duration=160 Content-Type: application/dtmf-relay",
                                  "Signal=2 Duration=160 Content-Type: application/dtmf-relay",
                                  "Signal=# Duration=160 Content-Type: application/dtmf-relay",
                                  "Signal=A Duration=160 Content-Type: application/dtmf-relay"}))
        << sipp_.traceLog().toStdString();
    EXPECT_TRUE(receivedRequest(sipp_, "INFO").contains("Signal=1\r\nDuration=160\r\n"))
        << receivedRequest(sipp_, "INFO").toStdString();
}

// Case 11.
TEST_P(CallsWithSipp, SippSendsAliceAnInfoInTheirCall) {
    Party &alice = party("alice");
    startCaller("uac_info.xml", 500ms);
    const auto id = alice.waitForCall();
    ASSERT_TRUE(id) << alice.report();
    ASSERT_TRUE(alice.waitForState(*id, CallState::incoming)) << alice.report();
    auto answered = alice.client().answer(*id);
    ASSERT_TRUE(alice.waitFor(answered));
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    // The INFO changed nothing: the call went from active straight to its end by SIPp's BYE.
    EXPECT_EQ(alice.states(*id), (QStringList{"incoming", "connecting", "active", "terminated"}))
        << alice.report();
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::remoteHangup);
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    const QStringList received = receivedStartLines(sipp_);
    // 200 to the INVITE, to the INFO and to the BYE.
    EXPECT_EQ(received.filter(QRegularExpression("^SIP/2.0 200")).size(), 3)
        << received.join('\n').toStdString();
}

// Case 13, alice to SIPp.
TEST_P(CallsWithSipp, AliceSendsSippAMessage) {
    startCallee("message_receiver.xml");
    Party &alice = party("alice");
    auto sent = alice.client().messages().send(CallingMessageRequest(
        CallingMessageAddress(addressOf("sipp")), "hello sipp", "text/plain;charset=UTF-8"));
    ASSERT_TRUE(alice.waitFor(sent)) << alice.report();
    ASSERT_TRUE(sent.hasValue()) << outcome(sent);
    EXPECT_EQ(sent.value().statusCode, 200);
    EXPECT_EQ(sent.value().request.body(), "hello sipp");
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(sipp_.traceLog().contains("Content-Type: text/plain;charset=UTF-8 body:hello sipp"))
        << sipp_.traceLog().toStdString();
}

// Case 13, SIPp to alice.
TEST_P(CallsWithSipp, SippSendsAliceAMessage) {
    Party &alice = party("alice");
    startCaller("message_sender.xml", 0ms,
                {{"body", "hello alice"}, {"content_type", "text/plain;charset=UTF-8"}});
    ASSERT_TRUE(runUntil([&] { return !alice.messages().empty(); })) << sipp_.report().toStdString();
    const IncomingCallingMessage &message = alice.messages().front();
    EXPECT_TRUE(message.sender().value().startsWith(addressOf("sipp")))
        << message.sender().value().toStdString();
    EXPECT_EQ(message.body().trimmed(), "hello alice");
    EXPECT_EQ(message.contentType(), "text/plain;charset=UTF-8");
    // The scenario waits for the 200 to its own MESSAGE.
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
}

// Case 21.
TEST_P(CallsWithSipp, KamailioRestartedDuringACallRestrictsItsControlsUntilItEnds) {
    startCallee("uas.xml");
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::active)) << alice.report();
    // Kamailio must not go down with the ACK still in it.
    ASSERT_TRUE(waitForSippsAck()) << sipp_.report().toStdString();

    kamailio().stop();
    ASSERT_TRUE(runUntil([&] { return alice.connectionStates().contains("reconnecting"); }, 30s))
        << alice.report();
    EXPECT_TRUE(alice.connectionStates().contains("disconnected")) << alice.report();
    ASSERT_TRUE(runUntil([&] { return alice.client().snapshot().controlRestriction().has_value(); }))
        << alice.report();
    kamailio().start();

    auto hold = alice.client().setCallHeld(*id, true);
    ASSERT_TRUE(alice.waitFor(hold));
    EXPECT_EQ(failureCodeOf(hold), "calling.controls_restricted_after_signaling_loss") << outcome(hold);
    ASSERT_TRUE(runUntil([&] { return alice.isRegistered(); }, 40s)) << alice.report();
    EXPECT_EQ(alice.state(*id), CallState::active);
    EXPECT_TRUE(alice.client().snapshot().controlRestriction().has_value());

    auto hungUp = alice.client().hangup(*id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    ASSERT_TRUE(alice.waitFor(hungUp));
    EXPECT_EQ(outcomeText(hungUp), "<value>");
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::localHangup);
    EXPECT_FALSE(alice.client().snapshot().controlRestriction().has_value());
    EXPECT_EQ(alice.restrictionChanges(), (QStringList{"set", "cleared"}));
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_FALSE(receivedRequest(sipp_, "BYE").isEmpty());
}

// Case 8.
TEST_P(CallsWithSipp, AliceHoldsAndResumesHerCallWithSipp) {
    startCallee("uas_hold_resume.xml");
    Party &alice = party("alice");
    const auto id = callSipp(alice);
    ASSERT_TRUE(id);
    ASSERT_TRUE(alice.waitForState(*id, CallState::active)) << alice.report();
    ASSERT_TRUE(waitForSippsAck()) << sipp_.report().toStdString();

    auto held = alice.client().setCallHeld(*id, true);
    ASSERT_TRUE(alice.waitFor(held)) << alice.report();
    EXPECT_EQ(outcomeText(held), "<value>") << alice.report();
    EXPECT_EQ(alice.state(*id), CallState::held);
    auto resumed = alice.client().setCallHeld(*id, false);
    ASSERT_TRUE(alice.waitFor(resumed)) << alice.report();
    EXPECT_EQ(outcomeText(resumed), "<value>") << alice.report();
    EXPECT_EQ(alice.state(*id), CallState::active);
    EXPECT_EQ(alice.states(*id).mid(alice.states(*id).indexOf("active")),
              (QStringList{"active", "holding", "held", "resuming", "active"}))
        << alice.report();
    // The answers SIPp gave to the re-INVITEs, as alice's media took them.
    const QStringList answers = alice.engine().remoteDescriptions(*id);
    ASSERT_EQ(answers.size(), 3) << answers.join("\n").toStdString();
    EXPECT_EQ(FakePeerRtcMediaEngine::directionOf(answers[1]), "recvonly");
    EXPECT_EQ(FakePeerRtcMediaEngine::directionOf(answers[2]), "sendrecv");

    auto hungUp = alice.client().hangup(*id);
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    ASSERT_TRUE(alice.waitFor(hungUp));
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::localHangup);
    EXPECT_TRUE(alice.failures().empty()) << alice.failureCodes().toStdString();
    // The scenario checks a=sendonly in the first re-INVITE and a=sendrecv in the second.
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(sipp_.traceLog().contains("re-INVITE offer: a=sendonly")) << sipp_.traceLog().toStdString();
    EXPECT_TRUE(sipp_.traceLog().contains("re-INVITE offer: a=sendrecv")) << sipp_.traceLog().toStdString();
}

// Case 9.
TEST_P(CallsWithSipp, SippHoldsAndResumesAlice) {
    Party &alice = party("alice");
    startCaller("uac_hold_resume.xml", 1500ms);
    const auto id = alice.waitForCall();
    ASSERT_TRUE(id) << alice.report();
    ASSERT_TRUE(alice.waitForState(*id, CallState::incoming)) << alice.report();
    auto answered = alice.client().answer(*id);
    ASSERT_TRUE(alice.waitFor(answered));
    ASSERT_EQ(outcomeText(answered), "<value>") << alice.report();

    ASSERT_TRUE(runUntil([&] { return alice.call(*id).remotelyHeld(); })) << alice.report();
    EXPECT_EQ(alice.state(*id), CallState::active);
    auto resumed = alice.client().setCallHeld(*id, false);
    ASSERT_TRUE(alice.waitFor(resumed));
    EXPECT_EQ(failureCodeOf(resumed), "call.remote_hold_controlled_by_remote") << outcome(resumed);
    ASSERT_TRUE(runUntil([&] { return !alice.call(*id).remotelyHeld(); })) << alice.report();
    ASSERT_TRUE(alice.waitForEnd(*id)) << alice.report();
    EXPECT_EQ(alice.remotelyHeld(*id), (QList<bool>{false, true, false}));
    EXPECT_EQ(alice.call(*id).endReason(), CallEndReason::remoteHangup);
    // The scenario checks a=recvonly in the answer to its hold and a=sendrecv in the one to its resume.
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(sipp_.traceLog().contains("re-INVITE answer: a=recvonly")) << sipp_.traceLog().toStdString();
    EXPECT_TRUE(sipp_.traceLog().contains("re-INVITE answer: a=sendrecv")) << sipp_.traceLog().toStdString();
}

// Case 12. alice's calls: bob's (held, the primary) and SIPp's (active, the consultation); the REFER
// goes to SIPp, naming bob with the alice-bob dialog to replace.
TEST_P(CallsWithSipp, AliceTransfersBobToSippAfterConsultingIt) {
    sipp_.registerAt(kamailio());
    sipp_.start({.scenario = "uas_transferee.xml", .timeout = 60s, .pause = 200ms});
    Party &alice = party("alice");
    Party &bob = party("bob");
    auto toBob = alice.client().startOutgoingCall(CallTarget(addressOf("bob")), OutgoingCallOptions());
    ASSERT_TRUE(alice.waitFor(toBob) && toBob.hasValue()) << outcome(toBob);
    const auto atBob = bob.waitForCall();
    ASSERT_TRUE(atBob && bob.waitForState(*atBob, CallState::incoming)) << bob.report();
    auto answered = bob.client().answer(*atBob);
    ASSERT_TRUE(bob.waitFor(answered) && answered.hasValue()) << outcome(answered);
    ASSERT_TRUE(alice.waitForState(toBob.value(), CallState::active)) << alice.report();
    auto held = alice.client().setCallHeld(toBob.value(), true);
    ASSERT_TRUE(alice.waitFor(held));
    ASSERT_EQ(outcomeText(held), "<value>") << alice.report();
    const SignalingDialogId dialog = *alice.call(toBob.value()).signalingMetadata()->dialog();

    const auto toSipp = callSipp(alice);
    ASSERT_TRUE(toSipp);
    ASSERT_TRUE(alice.waitForState(*toSipp, CallState::active)) << alice.report();
    ASSERT_TRUE(waitForSippsAck()) << sipp_.report().toStdString();
    auto transferred = alice.client().attendedTransfer(*toSipp, toBob.value());
    ASSERT_TRUE(alice.waitFor(transferred, 30s)) << alice.report();
    EXPECT_EQ(outcomeText(transferred), "<value>") << alice.report();
    ASSERT_TRUE(alice.waitForEnd(toBob.value()) && alice.waitForEnd(*toSipp)) << alice.report();
    for (const CallId &id : {toBob.value(), *toSipp}) {
        EXPECT_EQ(alice.call(id).state(), CallState::terminated) << alice.report();
        EXPECT_EQ(alice.call(id).endReason(), CallEndReason::transferred) << alice.report();
    }
    const auto transferredAt = std::chrono::steady_clock::now();

    // alice's BYE to SIPp comes within its 40 s, her BYE to bob only after the 32 s of retirement.
    ASSERT_EQ(sippExit(60s), 0) << sipp_.report().toStdString();
    ASSERT_TRUE(bob.waitForEnd(*atBob, 50s)) << bob.report();
    EXPECT_GE(std::chrono::steady_clock::now() - transferredAt, 31s);
    EXPECT_EQ(bob.call(*atBob).endReason(), CallEndReason::remoteHangup) << bob.report();
    const QString referTo = QUrl::fromPercentEncoding(sipp_.traceLog().section("Refer-To:", 1).toUtf8());
    EXPECT_TRUE(referTo.contains(addressOf("bob"))) << referTo.toStdString();
    EXPECT_TRUE(referTo.contains("Replaces=" + dialog.callId(), Qt::CaseInsensitive))
        << referTo.toStdString();
    EXPECT_TRUE(referTo.contains("to-tag=" + dialog.remoteTag().value_or("?"), Qt::CaseInsensitive))
        << referTo.toStdString();
    EXPECT_TRUE(referTo.contains("from-tag=" + dialog.localTag().value_or("?"), Qt::CaseInsensitive))
        << referTo.toStdString();
    // Both NOTIFYs answered 200 (the scenario waits for each).
    EXPECT_EQ(receivedStartLines(sipp_).filter(QRegularExpression("^SIP/2.0 200")).size(), 2)
        << receivedStartLines(sipp_).join('\n').toStdString();
}

// Case 20. The REFER goes to bob's engine, which refuses it 403: the transfer fails and both calls stay.
TEST_P(CallsWithSipp, ATransferBobsEngineRefusesLeavesBothCallsUp) {
    startCallee("uas_hold_resume.xml");
    Party &alice = party("alice");
    Party &bob = party("bob");
    const auto toSipp = callSipp(alice);
    ASSERT_TRUE(toSipp);
    ASSERT_TRUE(alice.waitForState(*toSipp, CallState::active)) << alice.report();
    ASSERT_TRUE(waitForSippsAck()) << sipp_.report().toStdString();
    auto held = alice.client().setCallHeld(*toSipp, true);
    ASSERT_TRUE(alice.waitFor(held));
    ASSERT_EQ(outcomeText(held), "<value>") << alice.report();

    auto toBob = alice.client().startOutgoingCall(CallTarget(addressOf("bob")), OutgoingCallOptions());
    ASSERT_TRUE(alice.waitFor(toBob) && toBob.hasValue()) << outcome(toBob);
    const auto atBob = bob.waitForCall();
    ASSERT_TRUE(atBob && bob.waitForState(*atBob, CallState::incoming)) << bob.report();
    auto answered = bob.client().answer(*atBob);
    ASSERT_TRUE(bob.waitFor(answered) && answered.hasValue()) << outcome(answered);
    ASSERT_TRUE(alice.waitForState(toBob.value(), CallState::active)) << alice.report();

    auto transferred = alice.client().attendedTransfer(toBob.value(), *toSipp);
    ASSERT_TRUE(alice.waitFor(transferred, 30s)) << alice.report();
    EXPECT_EQ(failureCodeOf(transferred), "call.rejected") << outcome(transferred);
    EXPECT_NE(outcome(transferred).find("403"), std::string::npos) << outcome(transferred);
    ASSERT_TRUE(runUntil([&] {
        return alice.state(*toSipp) == CallState::held && alice.state(toBob.value()) == CallState::active;
    })) << alice.report();
    EXPECT_EQ(bob.state(*atBob), CallState::active) << bob.report();

    // Then the calls end as usual: bob's hung up, SIPp's resumed and hung up.
    auto bobHungUp = alice.client().hangup(toBob.value());
    ASSERT_TRUE(alice.waitForEnd(toBob.value()) && bob.waitForEnd(*atBob)) << alice.report() << bob.report();
    auto resumed = alice.client().setCallHeld(*toSipp, false);
    ASSERT_TRUE(alice.waitFor(resumed));
    EXPECT_EQ(outcomeText(resumed), "<value>") << alice.report();
    auto hungUp = alice.client().hangup(*toSipp);
    ASSERT_TRUE(alice.waitForEnd(*toSipp)) << alice.report();
    EXPECT_EQ(alice.call(*toSipp).endReason(), CallEndReason::localHangup);
    ASSERT_EQ(sippExit(), 0) << sipp_.report().toStdString();
    EXPECT_FALSE(receivedRequest(sipp_, "BYE").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ws, CallsWithSipp, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
