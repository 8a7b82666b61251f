#include "runner/audio_marker/audio_marker_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/engine/platform_exception.h"
#include "runner/audio_marker/capture/testing/scripted_capture_source.h"

namespace vexo {
namespace {

using async::testing::IsPending;
using value::Value;
using value::ValueMap;

// How a call ended: still pending, a success value, or an error (notImplemented: code "").
struct Answer {
    bool pending = true;
    bool notImplemented = false;
    std::optional<Value> value;
    QString code;
    std::optional<QString> message;
    Value details;
};

Answer answerOf(const async::Future<Value> &reply) {
    Answer answer;
    if (!reply.isCompleted()) return answer;
    answer.pending = false;
    if (!reply.hasError()) {
        answer.value = reply.value();
        return answer;
    }
    try {
        std::rethrow_exception(reply.error().exception);
    } catch (const engine::PlatformException &error) {
        answer.code = error.code();
        answer.message = error.errorMessage();
        answer.details = error.details();
    } catch (...) {
        answer.notImplemented = true;
    }
    return answer;
}

Value mapOf(std::vector<ValueMap::Entry> entries) {
    return Value(ValueMap(std::move(entries)));
}

Value request(Value window = 1000, Value ratio = 4.0) {
    return mapOf(
        {{"observation_window_ms", std::move(window)}, {"minimum_confidence_ratio", std::move(ratio)}});
}

// A poster onto the engine's thread that refuses its first `failures` messages, and keeps what it
// queues while held until release().
class FlakyPoster final : public HostMessagePoster {
public:
    FlakyPoster(engine::TaskPoster tasks, std::function<void()> deliver)
        : tasks_(std::move(tasks)), deliver_(std::move(deliver)) {}

    bool post(std::uint32_t message, std::uintptr_t, std::intptr_t) override {
        std::lock_guard lock(mutex_);
        messages.push_back(message);
        if (failures > 0) {
            --failures;
            return false;
        }
        if (held) {
            ++heldMessages;
            return true;
        }
        return tasks_.post([deliver = deliver_] { deliver(); });
    }
    void release() {
        held = false;
        for (; heldMessages > 0; --heldMessages) tasks_.post([deliver = deliver_] { deliver(); });
    }

    std::mutex mutex_;
    int failures = 0;
    bool held = false;
    int heldMessages = 0;
    std::vector<std::uint32_t> messages;

private:
    engine::TaskPoster tasks_;
    std::function<void()> deliver_;
};

// The probe on virtual time: each capture thread's body is kept and run on the test's thread when
// the test says, over a scripted source whose window passes in virtual time.
struct ProbeHost {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    FlakyPoster poster{engine.registrar().taskPoster(), [this] { probe->deliverResult(); }};
    std::vector<std::function<void()>> captures;
    int threadFailures = 0;
    bool supported = true;
    std::unique_ptr<AudioMarkerProbe> probe = std::make_unique<AudioMarkerProbe>(
        engine.registrar().messenger(), poster,
        AudioMarkerCapture{
            .isSupported = [this] { return supported; },
            .makeSession =
                [] {
                    auto source = std::make_shared<testing::ScriptedCaptureSource>();
                    return AudioMarkerCaptureSession{.source = source, .clocks = source->clocks()};
                },
            .startThread =
                [this](std::function<void()> body) {
                    if (threadFailures > 0) {
                        --threadFailures;
                        throw std::system_error(
                            std::make_error_code(std::errc::resource_unavailable_try_again));
                    }
                    captures.push_back(std::move(body));
                    return std::thread();
                },
            .postRetryInterval = std::chrono::milliseconds(0),
        });

    async::Future<Value> call(const QString &method, Value arguments = {}) {
        auto reply = engine::MethodChannel(engine.messenger(), AudioMarkerProbe::channelName)
                         .invokeMethod(method, std::move(arguments));
        scheduler.runUntilIdle();
        return reply;
    }
    // Runs the capture threads started so far, and delivers what they announced.
    void runCaptures() {
        auto bodies = std::move(captures);
        captures.clear();
        for (auto &body : bodies) body();
        scheduler.runUntilIdle();
    }
};

void expectError(const Answer &answer, const char *code, const char *message) {
    EXPECT_FALSE(answer.pending);
    EXPECT_EQ(answer.code, code);
    EXPECT_EQ(answer.message, QString::fromUtf8(message));
}

TEST(AudioMarkerProbe, RefusesBadArgumentsAtOnceAndAcceptsTheRangesEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    constexpr const char *required = "Audio marker capture parameters are required.";
    constexpr const char *invalid = "Audio marker capture parameters are invalid.";
    struct Case {
        const char *name;
        Value arguments;
        const char *refusal;  // nullptr: accepted
    };
    const auto withMarker = [](Value marker) {
        return mapOf({{"expected_marker_id", std::move(marker)},
                      {"observation_window_ms", 1000},
                      {"minimum_confidence_ratio", 4.0}});
    };
    const std::vector<Case> cases = {
        {"no arguments", Value(), required},
        {"a list", Value::list({Value(1000), Value(4.0)}), required},
        {"window 99", request(99), invalid},
        {"window 60001", request(60001), invalid},
        {"window as a double", request(1000.0), invalid},
        {"window as text", request("1000"), invalid},
        {"no window", mapOf({{"minimum_confidence_ratio", 4.0}}), invalid},
        {"window 100", request(100), nullptr},
        {"window 60000", request(60000), nullptr},
        {"window from 64 bits", request(qint64{5000}), nullptr},
        {"ratio 0.5", request(1000, 0.5), invalid},
        {"ratio 100000.5", request(1000, 100000.5), invalid},
        {"ratio NaN", request(1000, nan), invalid},
        {"ratio infinite", request(1000, infinity), invalid},
        {"ratio as text", request(1000, "4"), invalid},
        {"no ratio", mapOf({{"observation_window_ms", 1000}}), invalid},
        {"ratio 1 as an integer", request(1000, 1), nullptr},
        {"ratio 100000.0", request(1000, 100000.0), nullptr},
        {"marker in other case", withMarker("Marker_A"), invalid},
        {"unknown marker", withMarker("marker_d"), invalid},
        {"marker_b", withMarker("marker_b"), nullptr},
        {"tone_c", withMarker("tone_c"), nullptr},
        {"marker as a number", withMarker(42), nullptr},
        {"marker null", withMarker(Value()), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProbeHost h;
        const Answer answer = answerOf(h.call("startCapture", c.arguments));
        if (c.refusal == nullptr) {
            EXPECT_TRUE(answer.pending);
            EXPECT_EQ(h.captures.size(), 1u);
        } else {
            expectError(answer, "invalid_audio_probe_params", c.refusal);
            EXPECT_TRUE(answer.details.isNull());
            EXPECT_TRUE(h.captures.empty());
        }
    }
}

TEST(AudioMarkerProbe, TurnsTheArgumentsIntoTheCaptureRequest) {
    const auto parsed =
        AudioMarkerProbe::parseCaptureArguments(mapOf({{"expected_marker_id", "tone_a"},
                                                       {"observation_window_ms", qint64{5000}},
                                                       {"minimum_confidence_ratio", 2}}));
    ASSERT_TRUE(parsed.request);
    EXPECT_EQ(*parsed.request, (audio_marker::AudioMarkerCaptureRequest{"tone_a", 5000, 2.0}));
    const auto unexpected = AudioMarkerProbe::parseCaptureArguments(request(100, 3.5));
    ASSERT_TRUE(unexpected.request);
    EXPECT_EQ(*unexpected.request, (audio_marker::AudioMarkerCaptureRequest{std::nullopt, 100, 3.5}));
}

TEST(AudioMarkerProbe, AnswersSupportAndLeavesOtherMethodsUnimplemented) {
    for (const bool supported : {true, false}) {
        ProbeHost h;
        h.supported = supported;
        const Answer answer = answerOf(h.call("isSupported", mapOf({{"ignored", 1}})));
        ASSERT_TRUE(answer.value);
        EXPECT_EQ(*answer.value, Value(supported));
    }
    ProbeHost h;
    for (const char *method : {"IsSupported", "startcapture", "pauseCapture"}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(answerOf(h.call(method, request())).notImplemented);
    }
    EXPECT_TRUE(h.captures.empty());
}

TEST(AudioMarkerProbe, RefusesASecondCaptureWhileTheFirstIsActiveAndStillAnswersTheFirst) {
    ProbeHost h;
    const auto first = h.call("startCapture", request(1000));
    const Answer second = answerOf(h.call("startCapture", request(2000)));
    expectError(second, "audio_probe_busy", "Another audio marker capture is already active.");
    EXPECT_TRUE(second.details.isNull());
    EXPECT_THAT(first, IsPending());
    ASSERT_EQ(h.captures.size(), 1u);

    // Stored but not yet delivered: still busy.
    h.poster.held = true;
    h.runCaptures();
    expectError(answerOf(h.call("startCapture", request())), "audio_probe_busy",
                "Another audio marker capture is already active.");
    EXPECT_THAT(first, IsPending());

    h.poster.release();
    h.scheduler.runUntilIdle();
    const Answer answer = answerOf(first);
    ASSERT_TRUE(answer.value) << answer.code.toStdString();
    EXPECT_EQ(answer.value->asMap().find("diagnostic_full_window_completed")->asBool(), true);
    EXPECT_EQ(answer.value->asMap().find("diagnostic_sample_rate")->asInt(), 44100);
    // Idle again.
    EXPECT_THAT(h.call("startCapture", request()), IsPending());
}

TEST(AudioMarkerProbe, AStopWhileIdleLeavesTheNextCaptureItsFullWindow) {
    ProbeHost h;
    const Answer stop = answerOf(h.call("stopCapture"));
    ASSERT_TRUE(stop.value);
    EXPECT_TRUE(stop.value->isNull());

    const auto capture = h.call("startCapture", request(3000));
    h.runCaptures();
    const Answer answer = answerOf(capture);
    ASSERT_TRUE(answer.value) << answer.code.toStdString();
    const ValueMap &result = answer.value->asMap();
    EXPECT_TRUE(result.find("diagnostic_full_window_completed")->asBool());
    EXPECT_GE(result.find("diagnostic_capture_duration_ms")->asInt(), 3000);
}

TEST(AudioMarkerProbe, AStopDuringACaptureAnswersItAsCancelledWithItsDiagnostics) {
    ProbeHost h;
    const auto capture = h.call("startCapture", request(3000));
    const Answer stop = answerOf(h.call("stopCapture"));
    ASSERT_TRUE(stop.value);
    EXPECT_THAT(capture, IsPending());

    h.runCaptures();
    const Answer answer = answerOf(capture);
    expectError(answer, "audio_probe_cancelled", "Audio marker capture was stopped.");
    ASSERT_TRUE(answer.details.isMap());
    EXPECT_EQ(answer.details.asMap().size(), 25);
    EXPECT_FALSE(answer.details.asMap().find("diagnostic_full_window_completed")->asBool());

    // The next capture clears the stop.
    const auto next = h.call("startCapture", request(100));
    h.runCaptures();
    EXPECT_TRUE(answerOf(next).value);
}

TEST(AudioMarkerProbe, AThreadThatCannotBeMadeAnswersAtOnceAndLeavesTheProbeIdle) {
    ProbeHost h;
    h.threadFailures = 1;
    const Answer refused = answerOf(h.call("startCapture", request()));
    expectError(refused, "audio_probe_thread_failed", "Unable to start the audio marker capture thread.");
    EXPECT_TRUE(refused.details.isNull());

    const auto capture = h.call("startCapture", request());
    EXPECT_THAT(capture, IsPending());
    h.runCaptures();
    EXPECT_TRUE(answerOf(capture).value);
}

TEST(AudioMarkerProbe, ARefusedAnnouncementIsRetriedUntilItIsQueuedAndAnsweredOnce) {
    ProbeHost h;
    h.poster.failures = 2;
    const auto capture = h.call("startCapture", request());
    h.runCaptures();
    EXPECT_EQ(h.poster.messages, (std::vector<std::uint32_t>(3, kAudioProbeResultMessage)));
    EXPECT_TRUE(answerOf(capture).value);
    // A second message finds nothing to deliver.
    h.probe->deliverResult();
    EXPECT_THAT(h.call("startCapture", request()), IsPending());
}

// Closing, on real threads: a capture held in its activation or its decode does not keep the
// probe's destruction waiting.
class HeldCapture {
public:
    // The activation waits for a completion that never comes, giving up only when asked to close.
    bool activate(audio_marker::AudioMarkerProbeResult &result) {
        std::unique_lock lock(mutex_);
        enter("activation");
        changed_.wait(lock, [&] { return closeRequested_; });
        audio_marker::recordCaptureFailure(audio_marker::hresultFail, "audio_activation_failed", "Closing.",
                                           result);
        return false;
    }
    // The decode runs until the test lets it go, which it never does, or until it is aborted.
    audio_marker::AudioMarkerDecodeResult decode(audio_marker::DecoderAbort abort) {
        std::unique_lock lock(mutex_);
        enter("decode");
        while (!audio_marker::abortRequested(abort)) changed_.wait_for(lock, std::chrono::milliseconds(1));
        return {};
    }
    void requestClose() {
        std::lock_guard lock(mutex_);
        closeRequested_ = true;
        changed_.notify_all();
    }
    void waitUntilIn(const char *phase) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return phase_ == phase; });
    }

private:
    void enter(const char *phase) {
        phase_ = phase;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string phase_;
    bool closeRequested_ = false;
};

TEST(AudioMarkerProbeClosing, WaitsNeitherOnAHeldActivationNorOnAHeldDecode) {
    for (const char *phase : {"activation", "decode"}) {
        SCOPED_TRACE(phase);
        async::FakeScheduler scheduler;
        engine::Engine engine{scheduler};
        FlakyPoster poster{engine.registrar().taskPoster(), [] {}};
        HeldCapture held;
        const bool holdActivation = std::string_view(phase) == "activation";
        auto probe = std::make_unique<AudioMarkerProbe>(
            engine.registrar().messenger(), poster,
            AudioMarkerCapture{
                .isSupported = [] { return true; },
                .makeSession =
                    [&] {
                        auto source = std::make_shared<testing::ScriptedCaptureSource>();
                        if (holdActivation) {
                            source->onActivate = [&](audio_marker::AudioMarkerProbeResult &result) {
                                return held.activate(result);
                            };
                        }
                        return AudioMarkerCaptureSession{.source = source,
                                                         .clocks = source->clocks(),
                                                         .requestClose = [&] { held.requestClose(); }};
                    },
                .decode = [&](const auto &, int32_t, const auto &, double,
                              audio_marker::DecoderAbort abort) { return held.decode(abort); },
            });
        const auto capture = engine::MethodChannel(engine.messenger(), AudioMarkerProbe::channelName)
                                 .invokeMethod("startCapture", request(100));
        scheduler.runUntilIdle();
        held.waitUntilIn(phase);

        probe.reset();
        scheduler.runUntilIdle();
        EXPECT_TRUE(poster.messages.empty());
        EXPECT_FALSE(answerOf(capture).value);
    }
}

}  // namespace
}  // namespace vexo
