#include "native/vexo_webrtc_native/core/microphone_session.h"

#include <algorithm>

#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "native/vexo_webrtc_native/core/hand_over.h"
#include "native/vexo_webrtc_native/core/os_support.h"

namespace vexo_webrtc_native::core {
namespace {

namespace test_record = abi::microphone_test_record;
namespace recording_record = abi::microphone_recording_record;

constexpr std::uint32_t kRecordingCaptureFailed = 7;  // the recording record's error: capture failed

// Hands the samples of a probed buffer to `use`; a buffer that cannot be read is skipped.
template <class Use>
void withSamples(GstPadProbeInfo *info, Use use) {
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    use(reinterpret_cast<const std::int16_t *>(map.data), map.size / 2);
    gst_buffer_unmap(buffer, &map);
}

}  // namespace

MicrophoneSession::MicrophoneSession(const EngineSettings &settings, bool recording, std::uint64_t generation)
    : recording_(recording), generation_(generation), testAudio_(settings.testAudio()) {}

std::unique_ptr<MicrophoneSession> MicrophoneSession::start(const EngineSettings &settings, bool recording,
                                                            std::uint64_t generation, std::string &error,
                                                            std::function<void()> onFull) {
    std::unique_ptr<MicrophoneSession> session(new MicrophoneSession(settings, recording, generation));
    session->onFull_ = std::move(onFull);
    std::string source;
    if (settings.testToneHz) {
        source = "audiotestsrc is-live=true wave=sine volume=0.5 samplesperbuffer=960 freq=" +
                 std::to_string(*settings.testToneHz);
    } else {
        source = std::string(captureDeviceElement()) + " name=device";
    }
    // A recording keeps the raw input (taken before the processing) and meters the processed
    // signal as the level test does, so the panel's meter moves while it records.
    const std::string line =
        source +
        " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,"
        "channels=1 ! identity name=input ! webrtcdsp name=dsp echo-cancel=false ! identity name=processed ! "
        "fakesink sync=false";
    GError *parseError = nullptr;
    GstElement *pipeline = gst_parse_launch(line.c_str(), &parseError);
    if (pipeline == nullptr || parseError != nullptr) {
        error = parseError != nullptr ? parseError->message : "The microphone pipeline could not be made.";
        if (parseError != nullptr) g_error_free(parseError);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return nullptr;
    }
    session->pipeline_ = pipeline;
    if (!settings.testAudio() && !settings.captureDevice.empty()) {
        GstElement *device = gst_bin_get_by_name(GST_BIN(pipeline), "device");
        g_object_set(device, "device", settings.captureDevice.c_str(), nullptr);
        gst_object_unref(device);
    }
    const auto probe = [&](const char *name, GstPadProbeCallback callback) {
        GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), name);
        GstPad *pad = gst_element_get_static_pad(element, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, session.get(), nullptr);
        gst_object_unref(pad);
        gst_object_unref(element);
    };
    probe(
        "input", +[](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            withSamples(info, [data](const std::int16_t *samples, std::size_t count) {
                static_cast<MicrophoneSession *>(data)->onInput(samples, count);
            });
            return GST_PAD_PROBE_OK;
        });
    probe(
        "processed", +[](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            withSamples(info, [data](const std::int16_t *samples, std::size_t count) {
                static_cast<MicrophoneSession *>(data)->onProcessed(rmsLevel(samples, count));
            });
            return GST_PAD_PROBE_OK;
        });
    session->bus_ = gst_element_get_bus(pipeline);
    gst_bus_add_watch(
        session->bus_,
        [](GstBus *, GstMessage *message, gpointer data) -> gboolean {
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            static_cast<MicrophoneSession *>(data)->onError(error != nullptr ? error->message
                                                                             : "capture failed");
            if (error != nullptr) g_error_free(error);
            return G_SOURCE_CONTINUE;
        },
        session.get());
    // The probes run on the streaming thread GStreamer starts.
    handOverRelease(session.get());
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = "The capture device could not be started.";
        return nullptr;
    }
    return session;
}

MicrophoneSession::~MicrophoneSession() {
    release();
}

void MicrophoneSession::release() {
    if (pipeline_ == nullptr) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    {
        // The probes run under the lock: the last of them is over before the session goes.
        std::lock_guard lock(mutex_);
    }
    if (bus_ != nullptr) {
        gst_bus_remove_watch(bus_);
        gst_object_unref(bus_);
        bus_ = nullptr;
    }
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
}

void MicrophoneSession::onInput(const std::int16_t *samples, std::size_t count) {
    handOverAcquire(this);
    const double level = rmsLevel(samples, count);
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        inputLevel_ = level;
        sawInput_ = true;
        if (recording_ && samples_.size() < kRecordedFrames) {
            const std::size_t room = kRecordedFrames - samples_.size();
            samples_.insert(samples_.end(), samples, samples + std::min(room, count));
            full = samples_.size() >= kRecordedFrames;
        }
        if (full && onFull_) onFull_();
    }
}

void MicrophoneSession::onProcessed(double level) {
    handOverAcquire(this);
    std::lock_guard lock(mutex_);
    processedLevel_ = level;
    sawProcessed_ = true;
}

void MicrophoneSession::onError(std::string text) {
    std::lock_guard lock(mutex_);
    failed_ = true;
    error_ = std::move(text);
}

std::string MicrophoneSession::profile() const {
    return testAudio_ ? "tone webrtcdsp" : "device webrtcdsp";
}

void MicrophoneSession::fillTest(MicrophoneTestReading &reading, std::uint32_t state) const {
    std::lock_guard lock(mutex_);
    reading.generation = generation_;
    reading.state = failed_                                                 ? kMicrophoneStateFailed
                    : state == test_record::kStateRunning && !sawProcessed_ ? test_record::kStateStarting
                                                                            : state;
    reading.presentFlags =
        (sawInput_ ? test_record::kPresentInput : 0u) | (sawProcessed_ ? test_record::kPresentProcessed : 0u);
    reading.inputLevel = inputLevel_;
    reading.processedLevel = processedLevel_;
    reading.inputRateHz = kCaptureRateHz;
    reading.processedRateHz = kCaptureRateHz;
    reading.inputChannels = kCaptureChannels;
    reading.processedChannels = kCaptureChannels;
    reading.profile = profile();
    reading.error = error_;
}

void MicrophoneSession::fillRecording(RecordingReading &reading) const {
    std::lock_guard lock(mutex_);
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(samples_.size(), kRecordedFrames));
    reading.generation = generation_;
    reading.durationMillis = frames / (kCaptureRateHz / 1000);
    // Recording once both levels flow, as the level test runs once the processed one does.
    reading.state = failed_                      ? kMicrophoneStateFailed
                    : frames >= kRecordedFrames  ? recording_record::kStateReady
                    : sawInput_ && sawProcessed_ ? recording_record::kStateRecording
                                                 : recording_record::kStateStarting;
    reading.error = failed_ ? kRecordingCaptureFailed : recording_record::kErrorNone;
    reading.rateHz = kCaptureRateHz;
    reading.channels = kCaptureChannels;
    reading.presentFlags = (sawInput_ ? recording_record::kPresentInput : 0u) |
                           (sawProcessed_ ? recording_record::kPresentProcessed : 0u);
    reading.inputLevel = inputLevel_;
    reading.processedLevel = processedLevel_;
    reading.inputRateHz = kCaptureRateHz;
    reading.inputChannels = kCaptureChannels;
    reading.profile = profile();
}

std::vector<std::int16_t> MicrophoneSession::recorded() const {
    std::lock_guard lock(mutex_);
    const std::size_t frames = std::min<std::size_t>(samples_.size(), kRecordedFrames);
    return {samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(frames)};
}

}  // namespace vexo_webrtc_native::core
