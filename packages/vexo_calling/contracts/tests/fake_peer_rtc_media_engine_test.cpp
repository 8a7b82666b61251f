#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

QString sdpWith(const QString &direction) {
    return "v=0\r\no=- 7 7 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio 6000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=" +
           direction + "\r\n";
}

struct Recorder {
    explicit Recorder(FakePeerRtcMediaEngine &engine)
        : subscription(engine.events().listen([this](const RtcMediaEvent &event) {
              if (auto *state = std::get_if<RtcMediaStateChangedEvent>(&event))
                  states << state->callId.value() + ":" + wireName(state->state);
          })) {}
    QStringList states;
    async::StreamSubscription subscription;
};

TEST(FakePeerRtcMediaEngine, WritesPlainRtpSdpWhoseVersionGrowsAndWhosePortIsDistinctPerCall) {
    async::FakeScheduler scheduler;
    FakePeerRtcMediaEngine engine;
    engine.setSharedAudioCapture(true);
    const CallId first("call-1"), second("call-2");

    auto offer = engine.createOffer(first);
    auto other = engine.createOffer(second);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(offer.hasValue());
    const quint16 port = engine.portOf(first);
    EXPECT_EQ(port % 2, 0);
    EXPECT_EQ(engine.portOf(second) % 2, 0);
    EXPECT_NE(engine.portOf(second), port);
    const QString expected = QStringLiteral(
                                 "v=0\r\no=- %1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                 "m=audio %2 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
                                 "a=rtpmap:101 telephone-event/8000\r\na=sendrecv\r\n")
                                 .arg(1000 + port)
                                 .arg(port);
    EXPECT_EQ(offer.value().sdp(), expected);
    EXPECT_EQ(offer.value().type(), SessionDescriptionType::offer);

    auto applied = engine.applyRemoteDescription(
        first, SessionDescription(SessionDescriptionType::answer, sdpWith("sendrecv")));
    auto hold = engine.createReoffer(first, true);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(hold.hasValue());
    EXPECT_TRUE(hold.value().sdp().contains(QStringLiteral("o=- %1 2 IN IP4").arg(1000 + port)));
    EXPECT_EQ(FakePeerRtcMediaEngine::directionOf(hold.value().sdp()), "sendonly");
    auto resume = engine.createReoffer(first, false);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(resume.value().sdp().contains(QStringLiteral("o=- %1 3 IN IP4").arg(1000 + port)));
    EXPECT_EQ(FakePeerRtcMediaEngine::directionOf(resume.value().sdp()), "sendrecv");
    EXPECT_EQ(engine.localDescriptions(first).size(), 3);
}

TEST(FakePeerRtcMediaEngine, AnAnswerMirrorsItsOffersDirection) {
    const std::vector<std::pair<QString, QString>> table{{"sendrecv", "sendrecv"},
                                                         {"sendonly", "recvonly"},
                                                         {"recvonly", "sendonly"},
                                                         {"inactive", "inactive"},
                                                         {"", "sendrecv"}};
    for (const auto &[offered, answered] : table) {
        SCOPED_TRACE(offered.toStdString());
        async::FakeScheduler scheduler;
        FakePeerRtcMediaEngine engine;
        const QString offer = offered.isEmpty() ? QString(sdpWith("x")).remove("a=x\r\n") : sdpWith(offered);
        auto answer =
            engine.createAnswer(CallId("in"), SessionDescription(SessionDescriptionType::offer, offer));
        auto reoffer =
            engine.answerRemoteOffer(CallId("in"), SessionDescription(SessionDescriptionType::offer, offer));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(answer.hasValue());
        EXPECT_EQ(answer.value().type(), SessionDescriptionType::answer);
        EXPECT_EQ(FakePeerRtcMediaEngine::directionOf(answer.value().sdp()), answered);
        ASSERT_TRUE(reoffer.hasValue());
        EXPECT_EQ(FakePeerRtcMediaEngine::directionOf(reoffer.value().sdp()), answered);
        EXPECT_EQ(engine.remoteDescriptions(CallId("in")), (QStringList{offer, offer}));
    }
}

TEST(FakePeerRtcMediaEngine, MediaIsActiveOnceBothDescriptionsAreThereAndClosedOnClose) {
    async::FakeScheduler scheduler;
    FakePeerRtcMediaEngine engine;
    Recorder recorder(engine);
    const CallId out("out"), in("in");

    auto offer = engine.createOffer(out);
    scheduler.flushMicrotasks();
    EXPECT_EQ(recorder.states, (QStringList{"out:preparing"}));
    auto applied = engine.applyRemoteDescription(
        out, SessionDescription(SessionDescriptionType::answer, sdpWith("sendrecv")));
    auto answer =
        engine.createAnswer(in, SessionDescription(SessionDescriptionType::offer, sdpWith("sendrecv")));
    auto reanswer = engine.applyReofferAnswer(
        out, [] {}, true, offer.value(),
        SessionDescription(SessionDescriptionType::answer, sdpWith("recvonly")));
    scheduler.flushMicrotasks();
    EXPECT_TRUE(engine.isHeld(out));
    EXPECT_EQ(engine.remoteDescriptions(out), (QStringList{sdpWith("sendrecv"), sdpWith("recvonly")}));
    EXPECT_EQ(recorder.states, (QStringList{"out:preparing", "out:active", "in:preparing", "in:active"}));

    EXPECT_TRUE(engine.close(out).hasValue());
    EXPECT_TRUE(engine.close(out).hasValue());
    scheduler.flushMicrotasks();
    EXPECT_EQ(recorder.states.last(), "out:closed");
    EXPECT_EQ(recorder.states.count("out:closed"), 1);
    EXPECT_FALSE(engine.hasMedia(out));
    EXPECT_EQ(engine.remoteDescriptions(out).size(), 2);  // kept for the test after the close
    auto muted = engine.setMuted(out, true);
    scheduler.flushMicrotasks();
    EXPECT_TRUE(muted.hasError());
    muted.ignore();

    auto disposed = engine.dispose();
    scheduler.flushMicrotasks();
    EXPECT_TRUE(disposed.hasValue());
    EXPECT_THROW(engine.ensureNotDisposed(), CallingException);
    EXPECT_THROW(engine.close(in), CallingException);
}

}  // namespace
}  // namespace vexo
