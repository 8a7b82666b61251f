// A call's pipeline holds its packets back until the far end is proven, and then sends first the
// newest one it held, when that one carries the audio just before: driven at the valve, with what
// leaves it seen (and stopped) before webrtcbin, which has no peer here.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "native/vexo_webrtc_native/core/gst_call.h"

namespace {

using namespace vexo_webrtc_native::core;

class ProvenValve : public ::testing::Test {
protected:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        std::string error;
        pipeline = CallPipeline::build(111, EngineSettings{}, error);
        ASSERT_NE(pipeline, nullptr) << error;
        // Playing for a second already, so that packets of older audio have running times.
        GstClock *clock = gst_system_clock_obtain();
        gst_pipeline_use_clock(GST_PIPELINE(pipeline->pipeline()), clock);
        gst_element_set_start_time(pipeline->pipeline(), GST_CLOCK_TIME_NONE);
        gst_element_set_base_time(pipeline->pipeline(), gst_clock_get_time(clock) - GST_SECOND);
        gst_object_unref(clock);
        ASSERT_NE(gst_element_set_state(pipeline->pipeline(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
        valveSink = gst_element_get_static_pad(pipeline->proven(), "sink");
        // What passed the valve is noted and goes no further.
        GstPad *out = gst_element_get_static_pad(pipeline->proven(), "src");
        gst_pad_add_probe(
            out, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
                auto *self = static_cast<ProvenValve *>(data);
                std::lock_guard lock(self->mutex);
                self->passed.push_back(GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
                return GST_PAD_PROBE_DROP;
            },
            this, nullptr);
        gst_object_unref(out);
        gst_pad_send_event(valveSink, gst_event_new_stream_start("call"));
        GstCaps *caps = gst_caps_from_string("application/x-rtp,media=audio,encoding-name=OPUS,payload=111");
        gst_pad_send_event(valveSink, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_send_event(valveSink, gst_event_new_segment(&segment));
    }
    void TearDown() override {
        if (valveSink != nullptr) gst_object_unref(valveSink);
        pipeline.reset();
    }

    // The pipeline's running time now, less `ago`.
    GstClockTime runningTime(GstClockTime ago = 0) const {
        GstClock *clock = gst_element_get_clock(pipeline->pipeline());
        const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(pipeline->pipeline());
        gst_object_unref(clock);
        return now - ago;
    }
    // A packet into the valve, stamped with `pts`, on this thread as the encoder's would come.
    void packet(GstClockTime pts) {
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 40, nullptr);
        GST_BUFFER_PTS(buffer) = pts;
        ASSERT_EQ(gst_pad_chain(valveSink, buffer), GST_FLOW_OK);
    }
    std::vector<GstClockTime> seen() {
        std::lock_guard lock(mutex);
        return passed;
    }

    std::unique_ptr<CallPipeline> pipeline;
    GstPad *valveSink = nullptr;
    std::mutex mutex;
    std::vector<GstClockTime> passed;
};

TEST_F(ProvenValve, NothingPassesUntilOpenedThenTheNewestHeldPacketGoesFirstOnce) {
    const GstClockTime older = runningTime(40 * GST_MSECOND), newest = runningTime(20 * GST_MSECOND);
    packet(older);
    packet(newest);
    EXPECT_TRUE(seen().empty());
    pipeline->openProven();
    pipeline->openProven();  // opened once: nothing is sent twice
    const GstClockTime live = runningTime();
    packet(live);
    EXPECT_EQ(seen(), (std::vector<GstClockTime>{newest, live}));
}

TEST_F(ProvenValve, AHeldPacketOfOlderAudioOrWithoutATimeIsNotSent) {
    struct Case {
        const char *name;
        GstClockTime held;
    };
    for (const Case &c : {Case{"from before a hold", runningTime(500 * GST_MSECOND)},
                          Case{"without a time", GST_CLOCK_TIME_NONE}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        passed.clear();
        SetUp();
        packet(c.held);
        pipeline->openProven();
        const GstClockTime live = runningTime();
        packet(live);
        EXPECT_EQ(seen(), (std::vector<GstClockTime>{live}));
    }
}

TEST_F(ProvenValve, OpenedWithNothingHeldItPassesWhatComes) {
    pipeline->openProven();
    const GstClockTime live = runningTime();
    packet(live);
    EXPECT_EQ(seen(), (std::vector<GstClockTime>{live}));
}

}  // namespace
