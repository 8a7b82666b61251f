#include "vexo_calling/media/rtc_audio_media_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/media/sdp/sdp_direction.h"

namespace vexo {
namespace {

using async::testing::FailsWith;

// An audio description as the engine writes it, in `direction`.
QString audioSdp(const QString &direction) {
    return QStringLiteral(
               "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
               "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=rtpmap:111 opus/48000/2\r\na=") +
           direction + QStringLiteral("\r\na=rtcp-mux\r\n");
}

// The four steps of a flow over SessionDescription, counting what ran.
struct Steps {
    std::function<async::Future<SessionDescription>()> native;
    std::function<async::Future<void>()> undo = [] { return async::Future<void>::completed(); };
    int nativeRuns = 0;
    int copies = 0;
    int rollbacks = 0;

    auto nativeStep() {
        return [this] {
            ++nativeRuns;
            return native();
        };
    }
    auto sdpOf() const {
        return [](const SessionDescription &description) { return description.sdp(); };
    }
    auto withSdp() {
        return [this](const SessionDescription &description, const QString &sdp) {
            ++copies;
            return SessionDescription(description.type(), sdp);
        };
    }
    auto rollback() {
        return [this] {
            ++rollbacks;
            return undo();
        };
    }
    void nativeYields(SessionDescriptionType type, const QString &sdp) {
        native = [type, sdp] {
            return async::Future<SessionDescription>::completed(SessionDescription(type, sdp));
        };
    }
};

async::Future<SessionDescription> holdOffer(Steps &steps, bool held) {
    return RtcAudioMediaPolicy().prepareHoldOffer(steps.nativeStep(), steps.sdpOf(), steps.withSdp(),
                                                  steps.rollback(), held);
}

async::Future<SessionDescription> remoteOfferAnswer(Steps &steps, const QString &remoteOffer, bool held) {
    return RtcAudioMediaPolicy().prepareRemoteOfferAnswer(steps.nativeStep(), steps.sdpOf(), steps.withSdp(),
                                                          steps.rollback(), remoteOffer, held);
}

// The error a failed flow ended with, as its future carries it.
template <class T>
std::exception_ptr errorOf(const async::Future<T> &future) {
    EXPECT_TRUE(future.hasError());
    return future.hasError() ? future.error().exception : nullptr;
}

TEST(RtcAudioMediaPolicy, AnswersEachRemoteDirection) {
    struct Case {
        const char *remote;
        const char *notHeld;
        const char *held;
    };
    const RtcAudioMediaPolicy policy;
    for (const Case &c : std::initializer_list<Case>{{"sendrecv", "sendrecv", "sendonly"},
                                                     {"sendonly", "recvonly", "inactive"},
                                                     {"recvonly", "sendonly", "sendonly"},
                                                     {"inactive", "inactive", "inactive"}}) {
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(policy.answerDirectionFor(false, c.remote), c.notHeld);
        EXPECT_EQ(policy.answerDirectionFor(true, c.remote), c.held);
    }
}

TEST(RtcAudioMediaPolicy, RefusesToAnswerADirectionOutsideTheFour) {
    const RtcAudioMediaPolicy policy;
    for (const char *remote : {"sendrecv ", "SendOnly", ""}) {
        for (bool held : {false, true}) {
            try {
                policy.answerDirectionFor(held, remote);
                ADD_FAILURE() << "answered " << remote;
            } catch (const StateError &error) {
                EXPECT_EQ(error.message(),
                          QStringLiteral("Unsupported remote audio direction: ") + remote + ".");
            }
        }
    }
}

TEST(RtcAudioMediaPolicy, VerifiesThatTheEngineAnsweredAsIfNotHeld) {
    const RtcAudioMediaPolicy policy;
    EXPECT_NO_THROW(policy.verifyInstalledAnswerDirection(audioSdp("recvonly"), audioSdp("sendonly")));
    // A session-level direction counts where the audio section has none.
    EXPECT_NO_THROW(policy.verifyInstalledAnswerDirection(
        audioSdp("sendonly"), QStringLiteral("v=0\r\na=recvonly\r\nm=audio 9 RTP/AVP 0\r\n")));
    try {
        policy.verifyInstalledAnswerDirection(audioSdp("inactive"), audioSdp("sendrecv"));
        ADD_FAILURE() << "accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), "WebRTC installed inactive instead of sendrecv for remote sendrecv.");
    }
}

TEST(PrepareHoldOffer, SendsTheEnginesSendrecvReofferAsSendonly) {
    async::FakeScheduler scheduler;
    Steps steps;
    steps.nativeYields(SessionDescriptionType::offer, audioSdp("sendrecv"));
    auto offer = holdOffer(steps, true);
    scheduler.runUntilIdle();
    ASSERT_TRUE(offer.hasValue());
    EXPECT_EQ(offer.value().sdp(), audioSdp("sendonly"));
    EXPECT_EQ(offer.value().type(), SessionDescriptionType::offer);
    EXPECT_EQ(steps.nativeRuns, 1);
    EXPECT_EQ(steps.copies, 1);
    EXPECT_EQ(steps.rollbacks, 0);
}

TEST(PrepareHoldOffer, SendsAResumeReofferAsTheEngineMadeIt) {
    async::FakeScheduler scheduler;
    const auto native =
        std::make_shared<const SessionDescription>(SessionDescriptionType::offer, audioSdp("sendrecv"));
    int copies = 0;
    int rollbacks = 0;
    auto offer = RtcAudioMediaPolicy().prepareHoldOffer(
        [native] { return async::Future<std::shared_ptr<const SessionDescription>>::completed(native); },
        [](const std::shared_ptr<const SessionDescription> &description) { return description->sdp(); },
        [&copies](const std::shared_ptr<const SessionDescription> &description, const QString &sdp) {
            ++copies;
            return std::make_shared<const SessionDescription>(description->type(), sdp);
        },
        [&rollbacks] {
            ++rollbacks;
            return async::Future<void>::completed();
        },
        false);
    scheduler.runUntilIdle();
    ASSERT_TRUE(offer.hasValue());
    EXPECT_EQ(offer.value(), native);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(rollbacks, 0);
}

TEST(PrepareHoldOffer, RefusesAnEngineReofferThatIsNotSendrecvAndRollsBack) {
    struct Case {
        const char *installed;
        bool held;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"sendonly", true, "WebRTC installed sendonly instead of sendrecv for hold."},
             {"inactive", false, "WebRTC installed inactive instead of sendrecv for resume."}}) {
        SCOPED_TRACE(c.message);
        async::FakeScheduler scheduler;
        Steps steps;
        steps.nativeYields(SessionDescriptionType::offer, audioSdp(c.installed));
        auto offer = holdOffer(steps, c.held);
        scheduler.runUntilIdle();
        EXPECT_THAT(offer, FailsWith<StateError>(c.message));
        EXPECT_EQ(steps.rollbacks, 1);
        EXPECT_EQ(steps.copies, 0);
    }
}

TEST(PrepareHoldOffer, RefusesAReofferWithoutAudioToRewrite) {
    async::FakeScheduler scheduler;
    Steps steps;
    steps.nativeYields(SessionDescriptionType::offer,
                       QStringLiteral("v=0\r\ns=-\r\nt=0 0\r\nm=video 9 RTP/AVP 96\r\na=sendrecv\r\n"));
    auto offer = holdOffer(steps, true);
    scheduler.runUntilIdle();
    EXPECT_THAT(offer, FailsWith<StateError>("SIP offer direction was not rewritten to sendonly."));
    EXPECT_EQ(steps.rollbacks, 1);
}

TEST(PrepareHoldOffer, AFailedNativeStepIsRolledBackAndPassedOnWithItsOwnStack) {
    async::FakeScheduler scheduler;
    const auto failure = std::make_exception_ptr(StateError("engine refused"));
    Steps steps;
    steps.native = [failure] {
        return async::Future<SessionDescription>::failed(
            async::AsyncError{failure, QStringLiteral("#0 engine")});
    };
    auto offer = holdOffer(steps, true);
    scheduler.runUntilIdle();
    ASSERT_TRUE(offer.hasError());
    EXPECT_EQ(offer.error().exception, failure);
    EXPECT_EQ(offer.error().stackTrace, "#0 engine");
    EXPECT_EQ(steps.rollbacks, 1);
    // Only the flow's own result carries the error; nothing inside it is left to be reported.
    offer = {};
    scheduler.runUntilIdle();
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

TEST(PrepareHoldOffer, ANativeStepThatThrowsIsRolledBackToo) {
    async::FakeScheduler scheduler;
    Steps steps;
    steps.native = []() -> async::Future<SessionDescription> {
        throw ArgumentError("No such call.", "callRef");
    };
    auto offer = holdOffer(steps, false);
    scheduler.runUntilIdle();
    EXPECT_THAT(offer, FailsWith<ArgumentError>("No such call."));
    EXPECT_EQ(steps.rollbacks, 1);
}

TEST(PrepareHoldOffer, WaitsForTheRollbackBeforeFailing) {
    async::FakeScheduler scheduler;
    async::Completer<void> restored;
    Steps steps;
    steps.nativeYields(SessionDescriptionType::offer, audioSdp("sendonly"));
    steps.undo = [&restored] { return restored.future(); };
    auto offer = holdOffer(steps, true);
    scheduler.runUntilIdle();
    EXPECT_EQ(steps.rollbacks, 1);
    EXPECT_THAT(offer, async::testing::IsPending());
    restored.complete();
    scheduler.runUntilIdle();
    EXPECT_THAT(offer, FailsWith<StateError>("WebRTC installed sendonly instead of sendrecv for hold."));
}

TEST(PrepareHoldOffer, AFailedRollbackGivesBothErrorsWithTheStackOfTheFirst) {
    async::FakeScheduler scheduler;
    Steps steps;
    steps.nativeYields(SessionDescriptionType::offer, audioSdp("sendonly"));
    const auto rollbackFailure = std::make_exception_ptr(StateError("Call media is gone."));
    steps.undo = [rollbackFailure] { return async::Future<void>::failed(rollbackFailure); };
    auto offer = holdOffer(steps, true);
    scheduler.runUntilIdle();
    const QString text = QStringLiteral(
        "RtcAudioMediaPolicyRollbackException(cause: Bad state: WebRTC installed sendonly instead of "
        "sendrecv "
        "for hold., rollbackError: Bad state: Call media is gone.)");
    EXPECT_THAT(offer, FailsWith<RtcAudioMediaPolicyRollbackException>(text));
    try {
        std::rethrow_exception(errorOf(offer));
    } catch (const RtcAudioMediaPolicyRollbackException &error) {
        EXPECT_EQ(error.toString(), text);
        EXPECT_EQ(error.rollbackError(), rollbackFailure);
        try {
            std::rethrow_exception(error.cause());
        } catch (const StateError &cause) {
            EXPECT_EQ(cause.message(), "WebRTC installed sendonly instead of sendrecv for hold.");
            EXPECT_EQ(error.stackTrace(), cause.stackTrace());
            EXPECT_EQ(offer.error().stackTrace, cause.stackTrace());
        }
    }
    EXPECT_EQ(steps.rollbacks, 1);
    offer = {};
    scheduler.runUntilIdle();
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

TEST(PrepareHoldOffer, ARollbackThatThrowsCountsAsAFailedRollback) {
    async::FakeScheduler scheduler;
    const auto failure = std::make_exception_ptr(StateError("engine refused"));
    Steps steps;
    steps.native = [failure] { return async::Future<SessionDescription>::failed(failure); };
    steps.undo = []() -> async::Future<void> { throw StateError("restore refused"); };
    auto offer = holdOffer(steps, true);
    scheduler.runUntilIdle();
    EXPECT_THAT(offer,
                FailsWith<RtcAudioMediaPolicyRollbackException>(
                    "RtcAudioMediaPolicyRollbackException(cause: Bad state: engine refused, rollbackError: "
                    "Bad state: restore refused)"));
}

TEST(PrepareRemoteOfferAnswer, AnswersInTheDirectionOfTheHoldState) {
    struct Case {
        const char *remote;
        const char *native;
        bool held;
        const char *sent;
    };
    for (const Case &c : std::initializer_list<Case>{{"sendonly", "recvonly", false, "recvonly"},
                                                     {"sendonly", "recvonly", true, "inactive"},
                                                     {"sendrecv", "sendrecv", true, "sendonly"},
                                                     {"recvonly", "sendonly", true, "sendonly"},
                                                     {"inactive", "inactive", true, "inactive"}}) {
        SCOPED_TRACE(std::string(c.remote) + (c.held ? " held" : " not held"));
        async::FakeScheduler scheduler;
        Steps steps;
        steps.nativeYields(SessionDescriptionType::answer, audioSdp(c.native));
        auto answer = remoteOfferAnswer(steps, audioSdp(c.remote), c.held);
        scheduler.runUntilIdle();
        ASSERT_TRUE(answer.hasValue());
        EXPECT_EQ(answer.value().sdp(), audioSdp(c.sent));
        EXPECT_EQ(answer.value().type(), SessionDescriptionType::answer);
        EXPECT_EQ(steps.copies, c.native == std::string(c.sent) ? 0 : 1);
        EXPECT_EQ(steps.rollbacks, 0);
    }
}

TEST(PrepareRemoteOfferAnswer, RefusesAnEngineAnswerThatDoesNotFitTheRemoteOffer) {
    async::FakeScheduler scheduler;
    Steps steps;
    steps.nativeYields(SessionDescriptionType::answer, audioSdp("sendrecv"));
    auto answer = remoteOfferAnswer(steps, audioSdp("sendonly"), true);
    scheduler.runUntilIdle();
    EXPECT_THAT(answer,
                FailsWith<StateError>("WebRTC installed sendrecv instead of recvonly for remote sendonly."));
    EXPECT_EQ(steps.rollbacks, 1);
}

TEST(PrepareRemoteOfferAnswer, RefusesAnAnswerWhoseDirectionCannotBeRewritten) {
    async::FakeScheduler scheduler;
    Steps steps;
    // The direction comes from the session level; there is no audio section to carry the hold.
    steps.nativeYields(SessionDescriptionType::answer,
                       QStringLiteral("v=0\r\na=recvonly\r\nm=video 9 RTP/AVP 96\r\n"));
    auto answer = remoteOfferAnswer(steps, audioSdp("sendonly"), true);
    scheduler.runUntilIdle();
    EXPECT_THAT(answer, FailsWith<StateError>("SIP answer direction was not rewritten to inactive."));
    EXPECT_EQ(steps.rollbacks, 1);
}

TEST(PrepareRemoteOfferAnswer, ACopyThatCannotBeMadeIsRolledBack) {
    async::FakeScheduler scheduler;
    Steps steps;
    steps.nativeYields(SessionDescriptionType::answer, audioSdp("recvonly"));
    auto answer = RtcAudioMediaPolicy().prepareRemoteOfferAnswer(
        steps.nativeStep(), steps.sdpOf(),
        [](const SessionDescription &, const QString &) -> SessionDescription {
            return SessionDescription(SessionDescriptionType::answer, QStringLiteral(" "));
        },
        steps.rollback(), audioSdp("sendonly"), true);
    scheduler.runUntilIdle();
    EXPECT_THAT(answer, FailsWith<ArgumentError>("SDP must not be empty."));
    EXPECT_EQ(steps.rollbacks, 1);
}

}  // namespace
}  // namespace vexo
