#include "runner/audio_marker/pulse/pulse_monitor_capture_source.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "runner/audio_marker/capture/playout_capture.h"

namespace vexo::audio_marker {
namespace {

const PlayoutCaptureTexts pulseTexts{
    .threadInitializeFailed = "Unable to initialize PulseAudio capture.",
    .formatUnsupported = "PulseAudio playout format is unsupported.",
    .waitFailed = "PulseAudio playout capture wait failed.",
    .packetFailed = "PulseAudio playout packet query failed.",
    .bufferFailed = "PulseAudio playout capture buffer failed.",
    .bufferFormatFailed = "PulseAudio playout buffer format is invalid.",
    .bufferReleaseFailed = "PulseAudio playout buffer release failed.",
};

constexpr uint32_t bytesPerFrame = 4;

}  // namespace

bool isPulseMonitorCaptureSupported() {
    return true;
}

PulseMonitorCaptureSource::PulseMonitorCaptureSource(std::optional<std::string> server)
    : server_(std::move(server)), fragment_(size_t(fragmentFrames) * bytesPerFrame) {}

PulseMonitorCaptureSource::~PulseMonitorCaptureSource() {
    teardown();
}

const PlayoutCaptureTexts &PulseMonitorCaptureSource::texts() const {
    return pulseTexts;
}

Hresult PulseMonitorCaptureSource::initializeThread(bool &pairedUninitialize) {
    pairedUninitialize = false;
    return hresultOk;
}

bool PulseMonitorCaptureSource::activate(AudioMarkerProbeResult &result) {
    const pa_sample_spec spec{.format = PA_SAMPLE_S16LE, .rate = 44100, .channels = 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(fragment_.size());
    int error = 0;
    stream_ = pa_simple_new(server_ ? server_->c_str() : nullptr, "vexo", PA_STREAM_RECORD,
                            "@DEFAULT_MONITOR@", "audio marker probe", &spec, nullptr, &attributes, &error);
    if (stream_ == nullptr) {
        recordCaptureFailure(hresultFail, "audio_probe_activation_failed",
                             "Unable to activate PulseAudio monitor capture.", result);
        return false;
    }
    return true;
}

CaptureWaitResult PulseMonitorCaptureSource::waitForData(std::chrono::milliseconds) {
    int error = 0;
    if (stream_ == nullptr || pa_simple_read(stream_, fragment_.data(), fragment_.size(), &error) < 0) {
        return {.outcome = CaptureWaitOutcome::failed, .hresult = hresultFail};
    }
    fragmentQueued_ = true;
    return {.outcome = CaptureWaitOutcome::signalled};
}

Hresult PulseMonitorCaptureSource::nextPacketSize(uint32_t &frames) {
    frames = fragmentQueued_ ? fragmentFrames : 0;
    return hresultOk;
}

Hresult PulseMonitorCaptureSource::getBuffer(CapturePacket &packet) {
    if (!fragmentQueued_) return hresultFail;
    packet = {.data = fragment_.data(), .frameCount = fragmentFrames, .silent = false};
    return hresultOk;
}

Hresult PulseMonitorCaptureSource::releaseBuffer(uint32_t) {
    fragmentQueued_ = false;
    return hresultOk;
}

void PulseMonitorCaptureSource::teardown() {
    fragmentQueued_ = false;
    if (stream_ != nullptr) {
        pa_simple_free(stream_);
        stream_ = nullptr;
    }
}

}  // namespace vexo::audio_marker
