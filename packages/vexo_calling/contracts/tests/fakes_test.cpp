#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"

namespace vexo {
namespace {

TEST(FakeRtcMediaEngine, PublishesAScriptedFailureBeforeFailingTheOperation) {
    async::FakeScheduler scheduler;
    FakeRtcMediaEngine engine;
    std::vector<RtcMediaEvent> events;
    auto subscription = engine.events().listen([&](const RtcMediaEvent &event) { events.push_back(event); });
    engine.setSharedAudioCapture(true);
    const CallId id("call-1");
    const CallingFailure failure("media.vexo_native_invalid_sdp", CallingFailureKind::protocol, "bad");

    engine.holdNext("createOffer");
    auto offer = engine.createOffer(id);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(engine.isWaiting("createOffer"));
    engine.release("createOffer");
    scheduler.flushMicrotasks();
    ASSERT_TRUE(offer.hasValue());
    EXPECT_EQ(offer.value().type(), SessionDescriptionType::offer);

    engine.failNext("setMuted", failure);
    auto muted = engine.setMuted(id, true);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(muted.hasError());
    try {
        std::rethrow_exception(muted.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure(), failure);
    }
    ASSERT_EQ(events.size(), 2u);  // preparing, then the failure
    EXPECT_EQ(std::get<RtcMediaFailureEvent>(events[1]).failure, failure);
    EXPECT_FALSE(engine.isMuted(id));
    EXPECT_EQ(engine.calls(),
              (QStringList{"setSharedAudioCapture(true)", "createOffer(call-1)", "setMuted(call-1, true)"}));
}

TEST(FakeRtcMediaEngine, ARefusedOperationFailsWithoutPublishingItsFailure) {
    async::FakeScheduler scheduler;
    FakeRtcMediaEngine engine;
    std::vector<RtcMediaEvent> events;
    auto subscription = engine.events().listen([&](const RtcMediaEvent &event) { events.push_back(event); });
    engine.setSharedAudioCapture(true);
    const CallId id("call-1");
    auto offer = engine.createOffer(id);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(offer.hasValue());
    const CallingFailure failure("media.offer_collision", CallingFailureKind::invalidState, "glare", true);

    engine.refuseNext("answerRemoteOffer", failure);
    auto refused = engine.answerRemoteOffer(id, {SessionDescriptionType::offer, "v=0\r\n"});
    scheduler.flushMicrotasks();
    ASSERT_TRUE(refused.hasError());
    try {
        std::rethrow_exception(refused.error().exception);
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure(), failure);
    }
    // The next one is a native failure again, and one after that succeeds.
    engine.failNext("answerRemoteOffer", failure);
    auto failed = engine.answerRemoteOffer(id, {SessionDescriptionType::offer, "v=0\r\n"});
    auto answered = engine.answerRemoteOffer(id, {SessionDescriptionType::offer, "v=0\r\n"});
    scheduler.flushMicrotasks();
    EXPECT_TRUE(failed.hasError());
    failed.ignore();
    EXPECT_TRUE(answered.hasValue());
    ASSERT_EQ(events.size(), 2u);  // preparing, then only the native failure
    EXPECT_EQ(std::get<RtcMediaFailureEvent>(events[1]).failure, failure);
}

TEST(FakeRtcMediaEngine, ClosesOnceAndRefusesEverythingAfterDisposal) {
    async::FakeScheduler scheduler;
    FakeRtcMediaEngine engine;
    engine.setSharedAudioCapture(true);
    const CallId id("call-1");
    auto offer = engine.createOffer(id);
    scheduler.flushMicrotasks();
    EXPECT_THROW(engine.setSharedAudioCapture(false), CallingException);
    engine.holdNext("close");
    auto first = engine.close(id);
    EXPECT_EQ(engine.close(id), first);
    engine.release("close");
    scheduler.flushMicrotasks();
    EXPECT_TRUE(first.hasValue());
    EXPECT_FALSE(engine.hasMedia(id));
    auto unknown = engine.setMuted(id, true);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(unknown.hasError());
    unknown.ignore();

    auto disposed = engine.dispose();
    EXPECT_EQ(engine.dispose(), disposed);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(disposed.hasValue());
    EXPECT_THROW(engine.ensureNotDisposed(), CallingException);
    EXPECT_THROW(engine.close(id), CallingException);
}

TEST(FakeIncomingCallRinger, AFailedStartLeavesTheCallNotRinging) {
    async::FakeScheduler scheduler;
    FakeIncomingCallRinger ringer;
    ringer.failNextStart(StateError("no sound"));
    auto failed = ringer.startIncomingCallRing({CallId("a")});
    auto started = ringer.startIncomingCallRing({CallId("b")});
    scheduler.flushMicrotasks();
    EXPECT_TRUE(failed.hasError());
    failed.ignore();
    EXPECT_TRUE(started.hasValue());
    EXPECT_FALSE(ringer.isRinging(CallId("a")));
    EXPECT_TRUE(ringer.isSoundPlaying());
    ringer.stopIncomingCallRing(CallId("b")).ignore();
    EXPECT_FALSE(ringer.isSoundPlaying());
    EXPECT_EQ(ringer.commands(), (QStringList{"start a", "start b", "stop b"}));
}

}  // namespace
}  // namespace vexo
