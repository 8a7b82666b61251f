#include "native/vexo_webrtc_native/core/capture_source.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "native/vexo_webrtc_native/core/hand_over.h"
#include "native/vexo_webrtc_native/core/os_support.h"

namespace vexo_webrtc_native::core {

double rmsLevel(const std::int16_t *samples, std::size_t count) {
    if (count == 0) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = samples[i] / 32768.0;
        sum += x * x;
    }
    return std::min(1.0, std::sqrt(sum / static_cast<double>(count)));
}

CaptureSource::CaptureSource(std::uint64_t ref, const EngineSettings &settings,
                             std::function<void(const CaptureBlock &)> onBlock)
    : ref_(ref), settings_(settings), onBlock_(std::move(onBlock)) {}

CaptureSource::~CaptureSource() {
    stop();
    std::lock_guard lock(mutex_);
    for (GstElement *feed : feeds_) gst_object_unref(feed);
    feeds_.clear();
}

std::string CaptureSource::description() const {
    char source[160];
    if (settings_.testToneHz) {
        std::snprintf(
            source, sizeof source,
            "audiotestsrc name=source is-live=true wave=sine volume=0.5 freq=%.3f samplesperbuffer=%u",
            *settings_.testToneHz, kBlockFrames);
    } else {
        std::snprintf(source, sizeof source, "%s name=source", captureDeviceElement());
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s ! audioconvert ! audioresample ! "
                  "audio/x-raw,format=S16LE,layout=interleaved,rate=%u,channels=%u ! "
                  "appsink name=blocks sync=false max-buffers=8 drop=true",
                  source, kCaptureRateHz, kCaptureChannels);
    return line;
}

bool CaptureSource::start(std::uint64_t generation, std::string &error) {
    if (pipeline_ != nullptr) return true;
    GError *parseError = nullptr;
    GstElement *pipeline = gst_parse_launch(description().c_str(), &parseError);
    if (pipeline == nullptr || parseError != nullptr) {
        error = parseError != nullptr ? parseError->message : "capture pipeline";
        if (parseError != nullptr) g_error_free(parseError);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return false;
    }
    if (!settings_.testAudio() && !settings_.captureDevice.empty()) {
        GstElement *device = gst_bin_get_by_name(GST_BIN(pipeline), "source");
        g_object_set(device, "device", settings_.captureDevice.c_str(), nullptr);
        gst_object_unref(device);
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "blocks");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *appsink, gpointer self) -> GstFlowReturn {
        static_cast<CaptureSource *>(self)->onSamples(GST_ELEMENT(appsink));
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);

    // A device that fails later (unplugged, server gone) is reported on the bus, in the engine's
    // context, which is the thread default where this runs.
    bus_ = gst_element_get_bus(pipeline);
    gst_bus_add_watch(
        bus_,
        [](GstBus *, GstMessage *message, gpointer self) -> gboolean {
            if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
            auto *source = static_cast<CaptureSource *>(self);
            const bool first = !source->counters().failed;
            source->markFailed();
            if (first && source->onFailure_) {
                GError *error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                const std::string text = error != nullptr && error->message != nullptr ? error->message : "";
                if (error != nullptr) g_error_free(error);
                source->onFailure_(text.empty() ? "The capture device failed." : text);
            }
            return G_SOURCE_CONTINUE;
        },
        this);
    {
        std::lock_guard lock(mutex_);
        counters_ = CaptureCounters{};
        counters_.generation = generation;
        counters_.running = true;
        sequence_ = 0;
    }
    pipeline_ = pipeline;
    // The source is the streaming thread's from its first block (onSamples), once GStreamer has
    // started that thread.
    handOverRelease(this);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error = "The capture device could not be started.";
        stop();
        return false;
    }
    return true;
}

void CaptureSource::stop() {
    if (pipeline_ == nullptr) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (bus_ != nullptr) {
        gst_bus_remove_watch(bus_);
        gst_object_unref(bus_);
        bus_ = nullptr;
    }
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    std::lock_guard lock(mutex_);
    counters_.running = false;
}

void CaptureSource::markFailed() {
    std::lock_guard lock(mutex_);
    counters_.failed = true;
}

void CaptureSource::addFeed(GstElement *appsrc) {
    std::lock_guard lock(mutex_);
    feeds_.push_back(GST_ELEMENT(gst_object_ref(appsrc)));
}

void CaptureSource::removeFeed(GstElement *appsrc) {
    std::lock_guard lock(mutex_);
    const auto it = std::find(feeds_.begin(), feeds_.end(), appsrc);
    if (it == feeds_.end()) return;
    gst_object_unref(*it);
    feeds_.erase(it);
}

CaptureCounters CaptureSource::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

// On the streaming thread, under the lock from first to last: stop() takes it once the pipeline is
// NULL, so everything a block did (the feeds it pushed to, the handler it called) is over before the
// source is restarted or destroyed.
void CaptureSource::onSamples(GstElement *sink) {
    handOverAcquire(this);
    std::lock_guard lock(mutex_);
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (sample == nullptr) return;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    CaptureBlock block;
    std::uint64_t frames = 0;
    GstMapInfo map;
    if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        frames = map.size / sizeof(std::int16_t);
        block.level = rmsLevel(reinterpret_cast<const std::int16_t *>(map.data), frames);
        gst_buffer_unmap(buffer, &map);
    }
    block.sampleMicros = g_get_monotonic_time();
    block.sequence = ++sequence_;
    // The level is of this block alone, so its samples began one block's length earlier: a
    // listener that refuses levels measured before a command completed can tell them apart.
    block.startMicros = block.sampleMicros -
                        static_cast<std::int64_t>(frames * 1'000'000 / (kCaptureRateHz * kCaptureChannels));
    block.generation = counters_.generation;
    block.levelDue = crossesLevelMark(counters_.frames, frames);
    counters_.frames += frames;
    counters_.lastProgressMicros = block.sampleMicros;
    // Each call's pipeline has its own base time: the buffer loses its timestamps and the
    // call's appsrc stamps it on arrival.
    for (GstElement *feed : feeds_) {
        GstBuffer *copy = gst_buffer_copy(buffer);
        GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        gst_app_src_push_buffer(GST_APP_SRC(feed), copy);
    }
    gst_sample_unref(sample);
    if (onBlock_) onBlock_(block);
}

}  // namespace vexo_webrtc_native::core
