#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling_integration/testing/scripted_calling_controller_events.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"

namespace vexo {
namespace {

using testing::call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
constexpr auto incoming = CallDirection::incoming;
constexpr auto outgoing = CallDirection::outgoing;

// One sound file per signal, so that what the signal player was given names the signal.
const VexoCallingAudioSignalsConfiguration sounds{.conversationStartedPath = "/talk.wav",
                                                  .successfulCallEndedPath = "/ok.wav",
                                                  .unsuccessfulCallEndedPath = "/failed.wav",
                                                  .userMessageReceivedPath = "/sos.wav"};

VexoSosMessageEvent sos() {
    return {.occurredAt = testing::at(10, 0, 2),
            .message = {},
            .received = IncomingCallingMessage({.id = QStringLiteral("m1"),
                                                .sender = CallingMessageAddress(QStringLiteral("sip:op@pbx")),
                                                .body = QStringLiteral("{}"),
                                                .contentType = QStringLiteral("application/json"),
                                                .receivedAt = testing::at(10, 0, 2)})};
}

class VexoCallingAudioSignalsControllerTest : public ::testing::Test {
protected:
    void attach() { sounds_.attach(controller_.integrationEvents(), controller_); }
    void show(const std::vector<CallSnapshot> &calls) {
        controller_.show(calls);
        scheduler_.runUntilIdle();
    }
    // The sound files the signal player started, in order.
    QStringList played() {
        scheduler_.runUntilIdle();
        QStringList files;
        for (const QString &call : players_.player(1).calls()) {
            if (call.startsWith("setSource file ")) files.append(call.mid(15));
        }
        return files;
    }

    async::FakeScheduler scheduler_;
    audio::FakeAudioPlayers players_;
    VexoCallingAudioSignals sounds_{players_.factory(), sounds};
    testing::ScriptedCallingControllerEvents controller_;
};

TEST_F(VexoCallingAudioSignalsControllerTest, EachEndedCallSoundsOnceByWhetherItWasAnswered) {
    attach();
    show({call("out", outgoing, CallState::inviting),
          call("answered", incoming, CallState::active, {}, true)});
    EXPECT_THAT(played(), IsEmpty());

    show({call("out", outgoing, CallState::failed, CallEndReason::busy),
          call("answered", incoming, CallState::active, {}, true)});
    EXPECT_THAT(played(), ElementsAre("/failed.wav"));

    show({call("out", outgoing, CallState::failed, CallEndReason::busy),
          call("answered", incoming, CallState::terminated, CallEndReason::remoteHangup, true)});
    EXPECT_THAT(played(), ElementsAre("/failed.wav", "/ok.wav"));

    // Still in the view state: heard already.
    show({call("out", outgoing, CallState::failed, CallEndReason::busy),
          call("answered", incoming, CallState::terminated, CallEndReason::remoteHangup, true)});
    EXPECT_THAT(played(), ElementsAre("/failed.wav", "/ok.wav"));
}

TEST_F(VexoCallingAudioSignalsControllerTest, AMissedCallSoundsOnlyWhenItRangHere) {
    attach();
    show({call("rang", incoming, CallState::incoming), call("silent", incoming, CallState::incoming)});
    sounds_.startIncomingCallRing({CallId("rang")}).ignore();
    scheduler_.runUntilIdle();
    sounds_.stopIncomingCallRing(CallId("rang")).ignore();
    show({call("rang", incoming, CallState::terminated, CallEndReason::canceled),
          call("silent", incoming, CallState::terminated, CallEndReason::canceled)});
    EXPECT_THAT(played(), ElementsAre("/failed.wav"));
}

TEST_F(VexoCallingAudioSignalsControllerTest, CallsEndedBeforeAttachAreSilentUntilTheyLeaveAndComeBack) {
    controller_.set({call("old", outgoing, CallState::terminated, CallEndReason::localHangup, true)});
    attach();
    show({call("old", outgoing, CallState::terminated, CallEndReason::localHangup, true)});
    EXPECT_THAT(played(), IsEmpty());

    show({});
    show({call("old", outgoing, CallState::terminated, CallEndReason::localHangup, true)});
    EXPECT_THAT(played(), ElementsAre("/ok.wav"));
}

TEST_F(VexoCallingAudioSignalsControllerTest, ARingForgottenWithItsCallDoesNotSoundForTheSameIdLater) {
    attach();
    show({call("c", incoming, CallState::incoming)});
    sounds_.startIncomingCallRing({CallId("c")}).ignore();
    sounds_.stopIncomingCallRing(CallId("c")).ignore();
    show({});
    show({call("c", incoming, CallState::terminated, CallEndReason::canceled)});
    EXPECT_THAT(played(), IsEmpty());
}

TEST_F(VexoCallingAudioSignalsControllerTest, TalkAndSosMessagesPlayTheirSignalsAndOtherEventsNothing) {
    attach();
    controller_.publish(VexoTalkMessageEvent{.occurredAt = testing::at(10, 0, 0)});
    controller_.publish(VexoCallContextChangedEvent{.occurredAt = testing::at(10, 0, 1)});
    controller_.publish(sos());
    EXPECT_THAT(played(), ElementsAre("/talk.wav", "/sos.wav"));
}

TEST_F(VexoCallingAudioSignalsControllerTest, AttachesOnceAndNeverOnceDisposedAndThenHearsNothing) {
    attach();
    EXPECT_EQ(testing::messageThrownBy<StateError>([&] { attach(); }),
              "Calling audio signals are already attached.");
    sounds_.dispose().ignore();
    scheduler_.runUntilIdle();
    controller_.publish(sos());
    show({call("out", outgoing, CallState::failed, CallEndReason::busy)});
    EXPECT_THAT(played(), IsEmpty());

    VexoCallingAudioSignals other{players_.factory()};
    other.dispose().ignore();
    EXPECT_EQ(testing::messageThrownBy<StateError>(
                  [&] { other.attach(controller_.integrationEvents(), controller_); }),
              "Calling audio signals are disposed.");
    scheduler_.runUntilIdle();
}

}  // namespace
}  // namespace vexo
