#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using value::Value;

QString audioSdp(const char *direction) {
    return QStringLiteral(
               "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
               "c=IN IP4 0.0.0.0\r\na=%1\r\n")
        .arg(QString::fromUtf8(direction));
}

// What the scripted plugin's receipts tell the engine about every call: its generation, its shared
// source and the completion time of its last command, on the plugin's monotonic clock.
constexpr qint64 kGeneration = 7;
constexpr qint64 kCompletedAt = 5'000'000;
const char *const kSource = "source-3";

struct Level {
    double level;
    MicrophoneLevelQuality quality;
    friend bool operator==(const Level &, const Level &) = default;
};

void PrintTo(const Level &level, std::ostream *out) {
    *out << level.level << "/" << wireName(level.quality).toStdString();
}

struct Fixture {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    ScriptedWebRtcPlugin plugin{engine};
    VexoRtcMediaEngine media{engine.messenger()};
    std::vector<RtcMediaEvent> events;
    std::vector<RtcNativeAudioTransition> transitions;
    std::vector<QString> transitionErrors;
    bool transitionsDone = false;
    // Both streams in the order their listeners were called.
    std::vector<QString> log;
    async::StreamSubscription eventSubscription = media.events().listen([this](const RtcMediaEvent &event) {
        events.push_back(event);
        if (const auto *state = std::get_if<RtcMediaStateChangedEvent>(&event))
            log.push_back("state " + wireName(state->state));
        if (const auto *failure = std::get_if<RtcMediaFailureEvent>(&event))
            log.push_back("failure " + failure->failure.code());
    });
    async::StreamSubscription transitionSubscription = media.audioTransitions().listen(
        [this](const RtcNativeAudioTransition &transition) {
            transitions.push_back(transition);
            log.push_back("transition " + transition.detail);
        },
        [this](const async::AsyncError &error) {
            transitionErrors.push_back(async::errorText(error.exception));
        },
        [this] { transitionsDone = true; });

    Fixture() {
        media.setSharedAudioCapture(true);
        plugin.edit("call.v1.createReoffer", [](Value reply, const value::MethodCall &) {
            return withEntry(reply, "description",
                             Value::map({{"type", "offer"}, {"sdp", audioSdp("sendrecv")}}));
        });
    }

    void settle() { scheduler.advance(0us); }

    template <class T>
    void succeed(async::Future<T> future) {
        settle();
        if (!future.hasValue())
            throw std::runtime_error(
                future.hasError() ? async::errorText(future.error().exception).toStdString() : "pending");
    }

    // A call with media; the first is named "1" towards the plugin, the second "2".
    CallId live(const char *id) {
        const CallId callId(id);
        succeed(media.createOffer(callId));
        events.clear();
        log.clear();
        return callId;
    }

    void send(Value event) {
        plugin.sendTransition(std::move(event));
        settle();
    }

    qint64 nowMicros() const { return scheduler.now().microsecondsSinceEpoch(); }

    std::vector<Level> levels(const CallId &callId) const {
        std::vector<Level> result;
        for (const auto &event : events) {
            if (const auto *changed = std::get_if<RtcMicrophoneLevelChangedEvent>(&event);
                changed && changed->callId == callId) {
                EXPECT_EQ(changed->source, changed->quality == MicrophoneLevelQuality::measured
                                               ? MicrophoneLevelSource::mediaSource
                                               : MicrophoneLevelSource::suppressed);
                result.push_back({changed->level, changed->quality});
            }
        }
        return result;
    }

    std::vector<std::vector<TextMap::Entry>> summaries(const CallId &callId) const {
        std::vector<std::vector<TextMap::Entry>> result;
        for (const auto &event : events) {
            if (const auto *diagnostic = std::get_if<RtcMediaDiagnosticEvent>(&event);
                diagnostic && diagnostic->callId == callId) {
                EXPECT_EQ(diagnostic->code, "media.vexo_capture_meter.summary");
                EXPECT_EQ(diagnostic->severity, RtcMediaDiagnosticSeverity::info);
                result.push_back(diagnostic->details.entries());
            }
        }
        return result;
    }
};

const Level measured{0.5, MicrophoneLevelQuality::measured};
const Level unavailable{0, MicrophoneLevelQuality::unavailable};
const Level suppressed{0, MicrophoneLevelQuality::suppressed};

// A capture-level event of call "1", valid and fresh unless edited: delivered `deliveredIn` from
// the engine's now (negative: in the past), its samples taken after the call's last command.
struct LevelEvent {
    qint64 sequence = 1;
    qint64 sampleSequence = 1;
    qint64 deliveredInMicros = 0;
    qint64 sampleAgeMicros = 1500;
    const char *callRef = "1";

    Value at(qint64 nowMicros) const {
        Value event = ScriptedWebRtcPlugin::transitionEvent("captureLevel", sequence);
        for (auto &[key, entry] : std::vector<std::pair<const char *, Value>>{
                 {"state", "measured"},
                 {"callRef", callRef},
                 {"callGeneration", kGeneration},
                 {"sourceRef", kSource},
                 {"sourceGeneration", 1},
                 {"sampleStartMicros", kCompletedAt},
                 {"sampleTimeMicros", kCompletedAt + 20'000},
                 {"sampleSequence", sampleSequence},
                 {"sampleAgeMicros", sampleAgeMicros},
                 {"deliveryTimeUnixMicros", nowMicros + deliveredInMicros}})
            event = withEntry(event, key, entry);
        return event;
    }
};

Value peerEvent(const char *state, qint64 sequence = 1, const char *callRef = "1") {
    return withEntry(withEntry(withEntry(ScriptedWebRtcPlugin::transitionEvent("peerConnection", sequence),
                                         "state", state),
                               "callRef", callRef),
                     "callGeneration", kGeneration);
}

TEST(VexoRtcMediaEngineLevels, ALevelIsShownOnlyWhileFreshCountingDeliveryDelayClockUncertaintyAndSampleAge) {
    struct Row {
        const char *name;
        qint64 deliveredInMicros;
        qint64 sampleAgeMicros;
        const char *outcome;
        std::vector<Level> shown;
        // How long an accepted level stays before it falls to 0 unavailable.
        std::optional<qint64> shownForMicros;
    };
    const std::vector<Row> rows{
        // The reset is published although nothing was shown: the identity check already counts
        // the call's levels as shown.
        {"25 ms in the future", 25'000, 1500, "clockJump", {unavailable}, std::nullopt},
        {"15 ms in the future", 15'000, 1500, "accepted", {measured}, 500'000 - 5'000 - 1500},
        {"300 ms ago, 180 ms old", -300'000, 180'000, "expired", {unavailable}, std::nullopt},
        {"300 ms ago, 179.999 ms old", -300'000, 179'999, "accepted", {measured}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        const CallId a = f.live("a");
        f.send(
            LevelEvent{.deliveredInMicros = row.deliveredInMicros, .sampleAgeMicros = row.sampleAgeMicros}.at(
                f.nowMicros()));
        EXPECT_EQ(f.levels(a), row.shown);
        if (row.shownForMicros) {
            f.scheduler.advance(async::Duration(*row.shownForMicros - 1));
            EXPECT_EQ(f.levels(a), row.shown);
            f.scheduler.advance(1us);
            EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable}));
        }
        f.scheduler.advance(5s);
        const auto summaries = f.summaries(a);
        ASSERT_EQ(summaries.size(), 1U);
        EXPECT_EQ(summaries[0].front(), (TextMap::Entry{row.outcome, "1"}));
    }
}

TEST(VexoRtcMediaEngineLevels, OnlyANewSampleInOrderFromTheCallsConfirmedSourceMovesTheLevel) {
    Fixture f;
    const CallId a = f.live("a");
    f.send(LevelEvent{.sequence = 1, .sampleSequence = 1}.at(f.nowMicros()));
    f.scheduler.advance(100ms);
    // The same samples again: shown already, and they must not stay longer for being repeated.
    f.send(LevelEvent{.sequence = 2, .sampleSequence = 1}.at(f.nowMicros()));
    // New samples, but behind the last event.
    f.send(LevelEvent{.sequence = 2, .sampleSequence = 2}.at(f.nowMicros()));
    f.send(
        withEntry(LevelEvent{.sequence = 3, .sampleSequence = 3}.at(f.nowMicros()), "sourceRef", "source-9"));
    f.send(
        withEntry(LevelEvent{.sequence = 4, .sampleSequence = 4}.at(f.nowMicros()), "sourceGeneration", 2));
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured}));
    f.scheduler.advance(500ms - 20ms - 1500us - 100ms);
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable}));
    f.scheduler.advance(5s);
    const auto summaries = f.summaries(a);
    ASSERT_EQ(summaries.size(), 1U);
    const std::vector<TextMap::Entry> counts(summaries[0].begin(), summaries[0].begin() + 3);
    EXPECT_EQ(counts, (std::vector<TextMap::Entry>{
                          {"accepted", "1"}, {"repeatedSample", "1"}, {"identityOrOrder", "3"}}));
}

TEST(VexoRtcMediaEngineLevels, ASampleThatCannotBeJudgedIsInvalidAndTakesTheLevelBack) {
    const std::vector<std::pair<const char *, std::pair<const char *, Value>>> rows{
        {"started before the call's last command completed", {"sampleStartMicros", kCompletedAt - 1}},
        {"stamped after the plugin's now, so without an age", {"sampleAgeMicros", Value()}},
        {"not measured", {"state", "unavailable"}},
    };
    for (const auto &[name, edit] : rows) {
        SCOPED_TRACE(name);
        Fixture f;
        const CallId a = f.live("a");
        f.send(LevelEvent{.sequence = 1, .sampleSequence = 1}.at(f.nowMicros()));
        f.send(withEntry(LevelEvent{.sequence = 2, .sampleSequence = 2}.at(f.nowMicros()), edit.first,
                         edit.second));
        EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable}));
        f.scheduler.advance(5s);
        const auto summaries = f.summaries(a);
        ASSERT_EQ(summaries.size(), 1U);
        EXPECT_EQ(summaries[0][1], (TextMap::Entry{"invalidSample", "1"}));
    }
}

TEST(VexoRtcMediaEngineLevels, AMutedHeldOrHoldingCallShowsEveryLevelAsSuppressed) {
    struct Row {
        const char *name;
        std::function<void(Fixture &, const CallId &)> enter;
        const char *state = "measured";
    };
    const std::vector<Row> rows{
        {"muted", [](Fixture &f, const CallId &a) { f.succeed(f.media.setMuted(a, true)); }},
        {"hold pending", [](Fixture &f, const CallId &a) { f.succeed(f.media.createReoffer(a, true)); }},
        {"held",
         [](Fixture &f, const CallId &a) {
             f.succeed(f.media.createReoffer(a, true));
             f.succeed(f.media.applyReofferAnswer(a, {}, true,
                                                  {SessionDescriptionType::offer, audioSdp("sendonly")},
                                                  {SessionDescriptionType::answer, audioSdp("recvonly")}));
         }},
        {"suppressed by the plugin", [](Fixture &, const CallId &) {}, "suppressed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        const CallId a = f.live("a");
        row.enter(f, a);
        for (qint64 sequence : {1, 2})
            f.send(withEntry(LevelEvent{.sequence = sequence, .sampleSequence = sequence}.at(f.nowMicros()),
                             "state", row.state));
        EXPECT_EQ(f.levels(a), (std::vector<Level>{suppressed, suppressed}));
        f.scheduler.advance(5s);
        ASSERT_EQ(f.summaries(a).size(), 1U);
        EXPECT_EQ(f.summaries(a)[0].front(), (TextMap::Entry{"suppressed", "2"}));
    }
}

TEST(VexoRtcMediaEngineLevels, ACompletedCommandTakesAShownLevelBackAsTheCallNowIs) {
    Fixture f;
    const CallId a = f.live("a");
    f.send(LevelEvent{.sequence = 1, .sampleSequence = 1}.at(f.nowMicros()));
    f.succeed(f.media.setMuted(a, false));
    f.succeed(f.media.setMuted(a, true));
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable, suppressed}));
    // The level timer went with the first reset.
    f.scheduler.advance(1s);
    EXPECT_EQ(f.levels(a).size(), 3U);
}

TEST(VexoRtcMediaEngineLevels, ACallWithoutCheckedLevelsNeverGetsALevelEvent) {
    Fixture f;
    const CallId a = f.live("a");
    f.send(withEntry(LevelEvent{}.at(f.nowMicros()), "sourceRef", "source-9"));  // fails the identity check
    f.send(peerEvent("disconnected"));
    f.succeed(f.media.setMuted(a, true));
    f.send(withEntry(LevelEvent{}.at(f.nowMicros()), "sampleTimeMicros", 0));  // does not decode
    f.plugin.endTransitions();
    f.settle();
    f.succeed(f.media.close(a));
    EXPECT_EQ(f.transitionErrors.size(), 1U);
    EXPECT_TRUE(f.levels(a).empty());
}

TEST(VexoRtcMediaEngineLevels,
     TheSummaryCountsOutcomesInFirstSeenOrderWithTheDeliveryDeltaExtremesEveryFiveSeconds) {
    Fixture f;
    const CallId a = f.live("a");
    // delta = our now - the delivery time; the expired sample is 12 ms late and 468 ms old.
    f.send(LevelEvent{.sequence = 1, .sampleSequence = 1, .deliveredInMicros = 4000}.at(f.nowMicros()));
    f.send(LevelEvent{.sequence = 2, .sampleSequence = 2, .deliveredInMicros = -1000}.at(f.nowMicros()));
    f.send(LevelEvent{.sequence = 3, .sampleSequence = 3, .deliveredInMicros = -5000}.at(f.nowMicros()));
    f.send(LevelEvent{
        .sequence = 4, .sampleSequence = 4, .deliveredInMicros = -12'000, .sampleAgeMicros = 468'000}
               .at(f.nowMicros()));
    f.scheduler.advance(5s - 1us);
    EXPECT_TRUE(f.summaries(a).empty());
    f.scheduler.advance(1us);
    ASSERT_EQ(f.summaries(a).size(), 1U);
    EXPECT_EQ(f.summaries(a)[0], (std::vector<TextMap::Entry>{{"accepted", "3"},
                                                              {"expired", "1"},
                                                              {"negativeDeliveryDeltas", "1"},
                                                              {"minDeliveryDeltaMicros", "-4000"},
                                                              {"maxDeliveryDeltaMicros", "12000"},
                                                              {"clockUncertaintyMicros", "20000"}}));
    f.scheduler.advance(20s);
    EXPECT_EQ(f.summaries(a).size(), 1U);
    f.send(LevelEvent{.sequence = 5, .sampleSequence = 5}.at(f.nowMicros()));
    f.scheduler.advance(5s);
    ASSERT_EQ(f.summaries(a).size(), 2U);
    EXPECT_EQ(f.summaries(a)[1], (std::vector<TextMap::Entry>{{"accepted", "1"},
                                                              {"negativeDeliveryDeltas", "0"},
                                                              {"minDeliveryDeltaMicros", "0"},
                                                              {"maxDeliveryDeltaMicros", "0"},
                                                              {"clockUncertaintyMicros", "20000"}}));
}

TEST(VexoRtcMediaEngineLevels, ClosingACallAndDisposingTheEnginePublishTheSummaryAtOnce) {
    Fixture f;
    const CallId a = f.live("a");
    const CallId b = f.live("b");
    f.send(LevelEvent{.sequence = 1, .sampleSequence = 1}.at(f.nowMicros()));
    f.send(LevelEvent{.sequence = 2, .sampleSequence = 1, .callRef = "2"}.at(f.nowMicros()));
    f.succeed(f.media.close(a));
    ASSERT_EQ(f.summaries(a).size(), 1U);
    EXPECT_EQ(f.summaries(a)[0].front(), (TextMap::Entry{"accepted", "1"}));
    // Suppressed as the close starts; the close's own receipt then takes it back like any other.
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, suppressed, unavailable}));
    // The closed call is no longer the plugin's "1".
    f.send(LevelEvent{.sequence = 3, .sampleSequence = 2}.at(f.nowMicros()));
    f.succeed(f.media.dispose());
    EXPECT_EQ(f.summaries(a).size(), 1U);
    ASSERT_EQ(f.summaries(b).size(), 1U);
    EXPECT_EQ(f.summaries(b)[0].front(), (TextMap::Entry{"accepted", "1"}));
    f.scheduler.advance(10s);
    EXPECT_EQ(f.levels(b), (std::vector<Level>{measured}));
    EXPECT_EQ(f.summaries(b).size(), 1U);
}

TEST(VexoRtcMediaEngineTransitions, ThePeerConnectionOfACallMakesItActiveOrFailsIt) {
    Fixture f;
    const CallId a = f.live("a");
    f.send(peerEvent("connected", 1));
    f.send(peerEvent("disconnected", 2));
    f.send(peerEvent("failed", 3));
    f.send(peerEvent("connected", 4, "9"));  // no such call
    EXPECT_EQ(f.log, (std::vector<QString>{
                         "state active", "transition peerConnection:connected",
                         "transition peerConnection:disconnected", "failure media.vexo_peer_failed",
                         "transition peerConnection:failed", "transition peerConnection:connected"}));
    const auto *failed = std::get_if<RtcMediaFailureEvent>(&f.events.back());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->callId, a);
    EXPECT_EQ(failed->failure.kind(), CallingFailureKind::media);
    EXPECT_EQ(failed->failure.message(), "Native WebRTC peer connection failed.");
    EXPECT_FALSE(failed->failure.recoverable());
    EXPECT_TRUE(failed->failure.details().isEmpty());
    ASSERT_EQ(f.transitions.size(), 4U);
    EXPECT_EQ(f.transitions[2].callId, a);
    EXPECT_EQ(f.transitions[3].callId, std::nullopt);
    EXPECT_TRUE(f.scheduler.uncaughtErrors().empty());

    // A closing call is no longer found.
    f.plugin.answerError("call.v1.close", "native_failure");
    f.media.close(a).ignore();
    f.settle();
    f.log.clear();
    f.send(peerEvent("connected", 5));
    EXPECT_EQ(f.log, (std::vector<QString>{"transition peerConnection:connected"}));
    EXPECT_EQ(f.transitions.back().callId, std::nullopt);
}

TEST(VexoRtcMediaEngineTransitions, AMicrophoneThatDiesFailsTheCallsItFeedsWithTheEnginesReason) {
    Fixture f;
    const CallId a = f.live("a");
    const CallId b = f.live("b");
    const auto captureEvent = [](qint64 sequence, const char *state) {
        return withEntry(
            withEntry(withEntry(ScriptedWebRtcPlugin::transitionEvent("capture", sequence), "state", state),
                      "unavailableReason", "nativeFailure"),
            "sourceGeneration", 1);
    };
    // One call's own capture: that call alone.
    f.send(withEntry(withEntry(captureEvent(1, "failed"), "callRef", "2"), "callGeneration", kGeneration));
    EXPECT_EQ(f.log, (std::vector<QString>{"failure media.vexo_capture_failed",
                                           "transition capture:failed:nativeFailure"}));
    const auto *failed = std::get_if<RtcMediaFailureEvent>(&f.events.front());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->callId, b);
    EXPECT_EQ(failed->failure.kind(), CallingFailureKind::media);
    EXPECT_EQ(failed->failure.message(), "Native microphone capture failed.");
    EXPECT_FALSE(failed->failure.recoverable());
    EXPECT_EQ(failed->failure.details(),
              (TextMap{{"unavailableReason", "nativeFailure"}, {"sourceGeneration", "1"}}));

    // The shared source names no call: every call it feeds, in order.
    f.events.clear();
    f.transitions.clear();
    f.send(captureEvent(2, "failed"));
    ASSERT_EQ(f.events.size(), 2U);
    EXPECT_EQ(std::get<RtcMediaFailureEvent>(f.events[0]).callId, a);
    EXPECT_EQ(std::get<RtcMediaFailureEvent>(f.events[1]).callId, b);
    EXPECT_EQ(std::get<RtcMediaFailureEvent>(f.events[1]).failure.code(), "media.vexo_capture_failed");
    ASSERT_EQ(f.transitions.size(), 1U);
    EXPECT_EQ(f.transitions[0].detail, "capture:failed:nativeFailure");
    EXPECT_EQ(f.transitions[0].callId, std::nullopt);

    // Another source's failure, and a capture that merely stops, fail nothing.
    f.log.clear();
    f.send(withEntry(captureEvent(3, "failed"), "sourceGeneration", 2));
    f.send(captureEvent(4, "stopped"));
    EXPECT_EQ(f.log, (std::vector<QString>{"transition capture:failed:nativeFailure",
                                           "transition capture:stopped:nativeFailure"}));
}

TEST(VexoRtcMediaEngineTransitions, EveryOtherTransitionIsSummarisedByKindGenerationAndDetail) {
    struct Row {
        const char *kind;
        const char *state;
        std::vector<std::pair<const char *, Value>> fields;
        RtcNativeAudioTransitionKind expected;
        std::optional<qint64> generation;
        const char *detail;
    };
    using K = RtcNativeAudioTransitionKind;
    const std::vector<Row> rows{
        {"adm", "playoutStarted", {}, K::playout, std::nullopt, "adm:playoutStarted"},
        {"adm", "recordingStopped", {}, K::recording, std::nullopt, "adm:recordingStopped"},
        {"adm", "unknown", {}, K::failure, std::nullopt, "adm:unknown"},
        {"peerConnection", "closed", {}, K::closed, kGeneration, "peerConnection:closed"},
        {"peerConnection", "failed", {}, K::failure, kGeneration, "peerConnection:failed"},
        {"peerConnection", "connecting", {}, K::operation, kGeneration, "peerConnection:connecting"},
        {"operation",
         "completed",
         {{"sourceGeneration", 3}, {"senderGeneration", 3}, {"operationId", "42"}},
         K::operation,
         3,
         "operation:completed:42"},
        {"operation",
         "completed",
         {{"sourceGeneration", 3}, {"routeGeneration", 4}},
         K::operation,
         std::nullopt,
         "operation:completed"},
        {"operation", "completed", {}, K::operation, std::nullopt, "operation:completed"},
        {"capture", "running", {{"sourceGeneration", 2}}, K::capture, 2, "capture:running"},
        {"route", "changed", {{"routeGeneration", 5}, {"sourceGeneration", 2}}, K::route, 5, "route:changed"},
        {"sender", "bound", {{"senderGeneration", 6}}, K::binding, 6, "sender:bound"},
        {"backend",
         "unavailable",
         {{"unavailableReason", "nativeEngineNotLinked"}, {"operationId", "8"}},
         K::backend,
         std::nullopt,
         "backend:unavailable:nativeEngineNotLinked:8"},
        {"gap", "overflow", {{"sourceGeneration", 2}}, K::gap, std::nullopt, "gap:overflow"},
        {"reverb", "running", {}, K::failure, std::nullopt, "unknown:running"},
    };
    Fixture f;
    const CallId a = f.live("a");
    qint64 sequence = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.detail);
        Value event = withEntry(peerEvent(row.state, ++sequence), "kind", row.kind);
        for (const auto &[key, entry] : row.fields) event = withEntry(event, key, entry);
        f.transitions.clear();
        f.send(event);
        ASSERT_EQ(f.transitions.size(), 1U);
        const RtcNativeAudioTransition &t = f.transitions[0];
        EXPECT_EQ(t.kind, row.expected);
        EXPECT_EQ(t.generation, row.generation);
        EXPECT_EQ(t.detail, row.detail);
        EXPECT_EQ(t.callId, a);
        EXPECT_EQ(t.observedAt, f.scheduler.now());
    }
}

TEST(VexoRtcMediaEngineTransitions, AnEventThatDoesNotDecodeTakesEveryShownLevelBackAndTheNextIsHandled) {
    Fixture f;
    const CallId a = f.live("a");
    const CallId b = f.live("b");
    const CallId c = f.live("c");
    f.send(LevelEvent{.sequence = 1, .sampleSequence = 1}.at(f.nowMicros()));
    f.send(LevelEvent{.sequence = 2, .sampleSequence = 1, .deliveredInMicros = 25'000, .callRef = "2"}.at(
        f.nowMicros()));
    f.send(withEntry(LevelEvent{.sequence = 3}.at(f.nowMicros()), "sampleTimeMicros", 0));
    ASSERT_EQ(f.transitionErrors.size(), 1U);
    EXPECT_TRUE(f.transitionErrors[0].contains("Invalid capture level identity/window"))
        << f.transitionErrors[0].toStdString();
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable}));
    EXPECT_EQ(f.levels(b), (std::vector<Level>{unavailable, unavailable}));
    EXPECT_TRUE(f.levels(c).empty());
    f.send(LevelEvent{.sequence = 4, .sampleSequence = 2}.at(f.nowMicros()));
    f.send(peerEvent("connected", 5));
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable, measured}));
    EXPECT_EQ(f.transitions.size(), 1U);
    EXPECT_FALSE(f.transitionsDone);
}

TEST(VexoRtcMediaEngineTransitions, ThePluginEndingItsStreamEndsTheEnginesAndDisposeSharesThatEnd) {
    Fixture f;
    const CallId a = f.live("a");
    f.send(LevelEvent{}.at(f.nowMicros()));
    f.plugin.endTransitions();
    f.settle();
    EXPECT_TRUE(f.transitionsDone);
    EXPECT_EQ(f.levels(a), (std::vector<Level>{measured, unavailable}));
    bool lateDone = false;
    auto late = f.media.audioTransitions().listen([](const RtcNativeAudioTransition &) {}, nullptr,
                                                  [&lateDone] { lateDone = true; });
    f.succeed(f.media.dispose());
    EXPECT_TRUE(lateDone);
    EXPECT_TRUE(f.scheduler.uncaughtErrors().empty());
}

}  // namespace
}  // namespace vexo
