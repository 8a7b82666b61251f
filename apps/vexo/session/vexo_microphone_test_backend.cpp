#include "apps/vexo/session/vexo_microphone_test_backend.h"

#include <exception>

#include "platform/engine/platform_exception.h"
#include "vexo_webrtc/vexo_webrtc_exceptions.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace vexo {

namespace {

using namespace std::chrono_literals;

// The error a backend operation fails with instead of `error`.
std::exception_ptr mapped(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::MissingPluginException &missing) {
        return std::make_exception_ptr(
            RtcMicrophoneTestException(RtcMicrophoneTestErrorCode::unsupported, missing.message()));
    } catch (const VexoWebRtcNativeException &native) {
        RtcMicrophoneTestErrorCode code = RtcMicrophoneTestErrorCode::failed;
        if (native.code() == QLatin1String("unsupported")) {
            code = RtcMicrophoneTestErrorCode::unsupported;
        } else if (native.code() == QLatin1String("microphone_busy")) {
            code = RtcMicrophoneTestErrorCode::busy;
        } else if (native.code() == QLatin1String("microphone_stale_generation")) {
            code = RtcMicrophoneTestErrorCode::stale;
        }
        return std::make_exception_ptr(RtcMicrophoneTestException(code, native.message()));
    } catch (...) {
        return error;
    }
}

bool isStale(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const RtcMicrophoneTestException &e) {
        return e.code() == RtcMicrophoneTestErrorCode::stale;
    } catch (...) {
        return false;
    }
}

template <class T, class F>
async::Future<T> converted(async::Future<F> reply, T (*convert)(const F &)) {
    std::exception_ptr failure;
    try {
        co_return convert(co_await std::move(reply));
    } catch (...) {
        failure = mapped(std::current_exception());
    }
    std::rethrow_exception(failure);
}

// An ending that finds nothing left to end has done its job.
template <class F>
async::Future<void> ended(async::Future<F> reply) {
    std::exception_ptr failure;
    try {
        co_await std::move(reply);
        co_return;
    } catch (...) {
        failure = mapped(std::current_exception());
    }
    if (!isStale(failure)) std::rethrow_exception(failure);
}

RtcMicrophoneRecordingStatus statusOf(VexoWebRtcMicrophoneRecordingState state) {
    switch (state) {
        case VexoWebRtcMicrophoneRecordingState::starting:
            return RtcMicrophoneRecordingStatus::starting;
        case VexoWebRtcMicrophoneRecordingState::recording:
            return RtcMicrophoneRecordingStatus::recording;
        case VexoWebRtcMicrophoneRecordingState::ready:
            return RtcMicrophoneRecordingStatus::ready;
        case VexoWebRtcMicrophoneRecordingState::failed:
            return RtcMicrophoneRecordingStatus::failed;
        case VexoWebRtcMicrophoneRecordingState::stopped:
            return RtcMicrophoneRecordingStatus::stopped;
    }
    return RtcMicrophoneRecordingStatus::failed;
}

RtcMicrophoneTestStatus statusOf(VexoWebRtcMicrophoneState state) {
    switch (state) {
        case VexoWebRtcMicrophoneState::starting:
            return RtcMicrophoneTestStatus::starting;
        case VexoWebRtcMicrophoneState::running:
            return RtcMicrophoneTestStatus::running;
        case VexoWebRtcMicrophoneState::stopped:
            return RtcMicrophoneTestStatus::stopped;
        case VexoWebRtcMicrophoneState::failed:
            return RtcMicrophoneTestStatus::failed;
    }
    return RtcMicrophoneTestStatus::failed;
}

RtcMicrophoneRecordingSnapshot recordingSnapshotOf(const VexoWebRtcMicrophoneRecordingSnapshot &native) {
    return {native.generation, statusOf(native.state), std::chrono::milliseconds(native.durationMillis),
            native.inputLevel, native.processedLevel,  native.profile};
}

RtcMicrophoneTestSnapshot testSnapshotOf(const VexoWebRtcMicrophoneSnapshot &native) {
    return {native.generation, statusOf(native.state), native.inputLevel, native.processedLevel,
            native.profile};
}

RtcMicrophoneRecording recordingOf(const VexoWebRtcMicrophoneRecording &native) {
    // The plugin's reply proved rate, channels and duration within their bounds.
    return RtcMicrophoneRecording(native.wav, static_cast<int>(native.rateHz),
                                  static_cast<int>(native.channels),
                                  std::chrono::milliseconds(native.durationMillis));
}

class VexoMicrophoneTestBackend final : public RtcMicrophoneBackend {
public:
    explicit VexoMicrophoneTestBackend(engine::BinaryMessenger &messenger) : native_(messenger) {}

    async::Future<RtcMicrophoneRecordingSnapshot> startRecording() override {
        return converted(native_.startMicrophoneRecording(), &recordingSnapshotOf);
    }
    async::Future<RtcMicrophoneRecordingSnapshot> recordingSnapshot(qint64 generation) override {
        return converted(native_.readMicrophoneRecording(generation), &recordingSnapshotOf);
    }
    async::Future<RtcMicrophoneRecording> finishRecording(qint64 generation) override {
        return converted(native_.finishMicrophoneRecording(generation), &recordingOf);
    }
    async::Future<void> discardRecording(qint64 generation) override {
        return ended(native_.discardMicrophoneRecording(generation));
    }

    async::Future<RtcMicrophoneTestSnapshot> startTest() override {
        return converted(native_.startMicrophoneTest(), &testSnapshotOf);
    }
    async::Future<RtcMicrophoneTestSnapshot> testSnapshot(qint64 generation) override {
        return converted(native_.readMicrophoneTest(generation), &testSnapshotOf);
    }
    async::Future<void> stopTest(qint64 generation) override {
        return ended(native_.stopMicrophoneTest(generation));
    }

private:
    VexoWebRtcNative native_;
};

}  // namespace

std::shared_ptr<RtcMicrophoneBackend> createVexoMicrophoneTestBackend(engine::BinaryMessenger &messenger) {
    return std::make_shared<VexoMicrophoneTestBackend>(messenger);
}

}  // namespace vexo
