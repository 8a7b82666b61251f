#include "apps/vexo/session/vexo_microphone_test_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "testing/support/qt_printers.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::Completes;
using value::MethodCall;
using value::Value;

template <class T>
async::Future<void> settled(async::Future<T> future) {
    co_await future;
}

struct Fixture {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    ScriptedWebRtcPlugin plugin{engine};
    std::shared_ptr<RtcMicrophoneBackend> backend = createVexoMicrophoneTestBackend(engine.messenger());

    template <class T>
    T value(async::Future<T> future) {
        scheduler.runUntilIdle();
        if (future.hasError()) {
            ADD_FAILURE() << async::errorText(future.error().exception).toStdString();
            throw std::runtime_error("no value");
        }
        return future.value();
    }
    // The text form of the future's error, "<none>" when it succeeded.
    template <class T>
    QString failure(async::Future<T> future) {
        scheduler.runUntilIdle();
        if (!future.hasError()) return QStringLiteral("<none>");
        return async::errorText(future.error().exception);
    }
};

// Every operation of the backend, for tables.
struct Operation {
    const char *method;
    std::function<async::Future<void>(RtcMicrophoneBackend &)> run;
};
const std::vector<Operation> operations{
    {"microphoneRecording.v1.start", [](RtcMicrophoneBackend &b) { return settled(b.startRecording()); }},
    {"microphoneRecording.v1.snapshot",
     [](RtcMicrophoneBackend &b) { return settled(b.recordingSnapshot(3)); }},
    {"microphoneRecording.v1.finish", [](RtcMicrophoneBackend &b) { return settled(b.finishRecording(3)); }},
    {"microphoneRecording.v1.discard", [](RtcMicrophoneBackend &b) { return b.discardRecording(3); }},
    {"microphone.v1.start", [](RtcMicrophoneBackend &b) { return settled(b.startTest()); }},
    {"microphone.v1.snapshot", [](RtcMicrophoneBackend &b) { return settled(b.testSnapshot(3)); }},
    {"microphone.v1.stop", [](RtcMicrophoneBackend &b) { return b.stopTest(3); }},
};

TEST(VexoMicrophoneTestBackend, RepliesBecomeContractValuesWithoutListeningToTransitions) {
    Fixture f;
    const RtcMicrophoneRecordingSnapshot recording = f.value(f.backend->recordingSnapshot(3));
    EXPECT_EQ(recording, (RtcMicrophoneRecordingSnapshot{3, RtcMicrophoneRecordingStatus::ready, 5000ms, 0.3,
                                                         0.4, QStringLiteral("voiceCommunication")}));
    EXPECT_EQ(f.value(f.backend->startRecording()).status, RtcMicrophoneRecordingStatus::recording);

    const RtcMicrophoneRecording finished = f.value(f.backend->finishRecording(3));
    EXPECT_EQ(finished.wav(), ScriptedWebRtcPlugin::fiveSecondWav(8000, 1));
    EXPECT_EQ(finished.sampleRate(), 8000);
    EXPECT_EQ(finished.channelCount(), 1);
    EXPECT_EQ(finished.duration(), 5000ms);

    EXPECT_EQ(f.value(f.backend->testSnapshot(3)),
              (RtcMicrophoneTestSnapshot{3, RtcMicrophoneTestStatus::running, 0.25, 0.5,
                                         QStringLiteral("voiceCommunication")}));
    EXPECT_EQ(f.failure(f.backend->stopTest(3)), "<none>");

    std::vector<QString> methods;
    for (const Operation &operation : operations) {
        f.scheduler.runUntilIdle();
        const auto done = operation.run(*f.backend);
        f.scheduler.runUntilIdle();
        EXPECT_THAT(done, Completes()) << operation.method;
        methods.push_back(f.plugin.requests().back().method);
    }
    EXPECT_THAT(methods, ::testing::ElementsAre(
                             "microphoneRecording.v1.start", "microphoneRecording.v1.snapshot",
                             "microphoneRecording.v1.finish", "microphoneRecording.v1.discard",
                             "microphone.v1.start", "microphone.v1.snapshot", "microphone.v1.stop"));
    EXPECT_FALSE(f.plugin.hasTransitionListener());
}

TEST(VexoMicrophoneTestBackend, NativeCodesBecomeTheFeaturesCauses) {
    struct Case {
        const char *code;
        const char *failure;  // of the operations that do not ignore a stale generation
        const char *endingFailure;
    };
    const std::vector<Case> cases{
        {"unsupported", "RtcMicrophoneTestException(unsupported): Nope.",
         "RtcMicrophoneTestException(unsupported): Nope."},
        {"microphone_busy", "RtcMicrophoneTestException(busy): Nope.",
         "RtcMicrophoneTestException(busy): Nope."},
        {"microphone_stale_generation", "RtcMicrophoneTestException(stale): Nope.", "<none>"},
        {"invalid_argument", "RtcMicrophoneTestException(failed): Nope.",
         "RtcMicrophoneTestException(failed): Nope."},
        {"microphone_unavailable", "RtcMicrophoneTestException(failed): Nope.",
         "RtcMicrophoneTestException(failed): Nope."},
    };
    for (const Case &c : cases) {
        for (const Operation &operation : operations) {
            SCOPED_TRACE(std::string(c.code) + " " + operation.method);
            Fixture f;
            f.plugin.answerError(operation.method, c.code, QStringLiteral("Nope."));
            const bool ending =
                QString(operation.method).endsWith(".discard") || QString(operation.method).endsWith(".stop");
            EXPECT_EQ(f.failure(operation.run(*f.backend)), ending ? c.endingFailure : c.failure);
        }
    }
}

TEST(VexoMicrophoneTestBackend, NoPluginOnTheChannelIsUnsupported) {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    auto backend = createVexoMicrophoneTestBackend(engine.messenger());
    for (const Operation &operation : operations) {
        SCOPED_TRACE(operation.method);
        auto done = operation.run(*backend);
        scheduler.runUntilIdle();
        ASSERT_TRUE(done.hasError());
        EXPECT_TRUE(
            async::errorText(done.error().exception)
                .startsWith("RtcMicrophoneTestException(unsupported): No implementation found for method "));
    }
}

TEST(VexoMicrophoneTestBackend, RepliesThatProveNothingPassUnchanged) {
    Fixture f;
    f.plugin.edit("microphoneRecording.v1.snapshot",
                  [](Value reply, const MethodCall &) { return withEntry(reply, "generation", 4); });
    f.plugin.edit("microphoneRecording.v1.discard",
                  [](Value reply, const MethodCall &) { return withEntry(reply, "state", "recording"); });
    EXPECT_TRUE(f.failure(f.backend->recordingSnapshot(3)).startsWith("VexoWebRtcProtocolException: "));
    EXPECT_TRUE(f.failure(f.backend->discardRecording(3)).startsWith("VexoWebRtcProtocolException: "));
    EXPECT_EQ(f.failure(f.backend->finishRecording(0)),
              "Invalid argument (generation): Must be positive.: 0");
}

}  // namespace
}  // namespace vexo
