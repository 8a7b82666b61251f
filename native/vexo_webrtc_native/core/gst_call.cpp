#include "native/vexo_webrtc_native/core/gst_call.h"

#include <agent.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <cassert>
#include <cstdio>
#include <utility>

#include "native/vexo_webrtc_native/core/sdp_text.h"

namespace vexo_webrtc_native::core {
namespace {

using namespace abi::call_completion;

std::string descriptionText(const GstWebRTCSessionDescription *description) {
    if (description == nullptr || description->sdp == nullptr) return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// ICE before any gathering: host candidates on the allowed addresses only, no UPnP (it sends SSDP
// to the network and waits in every gathering), no TCP candidates.
void restrictIce(GstElement *webrtc, const EngineSettings &settings) {
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice == nullptr) return;
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    GObject *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (agent != nullptr) {
        g_object_set(agent, "upnp", FALSE, nullptr);
        for (const std::string &text : settings.iceAddresses) {
            NiceAddress address;
            nice_address_init(&address);
            if (nice_address_set_from_string(&address, text.c_str())) {
                nice_agent_add_local_address(NICE_AGENT(agent), &address);
            }
        }
        g_object_unref(agent);
    }
    g_object_unref(ice);
}

// The codec as a browser expects it: the payload type in use, two channels in the rtpmap.
void preferOpus(GstElement *webrtc, int opusPt, unsigned ssrc) {
    GstPad *sink = gst_element_get_static_pad(webrtc, "sink_0");
    if (sink == nullptr) return;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (transceiver != nullptr) {
        gchar *text = g_strdup_printf(
            "application/x-rtp,media=audio,encoding-name=OPUS,payload=%d,clock-rate=48000,"
            "encoding-params=(string)2,minptime=(string)10,useinbandfec=(string)1,ssrc=(uint)%u",
            opusPt, ssrc);
        GstCaps *caps = gst_caps_from_string(text);
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                     "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
        g_free(text);
        gst_object_unref(transceiver);
    }
    gst_object_unref(sink);
}

}  // namespace

std::unique_ptr<CallPipeline> CallPipeline::build(int opusPt, const EngineSettings &settings,
                                                  std::string &error) {
    // The sender's SSRC is fixed before the first description, so every description names it: the
    // far end then maps our stream by SSRC, whether or not audio had flowed when it was made.
    // Both valves pass the stream's caps and segment while they drop its buffers, so the encoder
    // and webrtcbin are set up for the stream before the first packet is let through.
    const auto ssrc = static_cast<unsigned>(g_random_int_range(1, G_MAXINT32));
    char line[1024];
    std::snprintf(
        line, sizeof line,
        "appsrc name=feed is-live=true do-timestamp=true format=time max-bytes=19200 "
        "leaky-type=downstream "
        "caps=\"audio/x-raw,format=S16LE,layout=interleaved,rate=%u,channels=%u\" ! "
        "volume name=mute ! valve name=gate drop-mode=forward-sticky-events ! audioconvert ! "
        "audioresample ! "
        "opusenc audio-type=voice bitrate=32000 ! rtpopuspay pt=%d ssrc=%u ! valve name=proven drop=true "
        "drop-mode=forward-sticky-events ! "
        "queue ! "
        "webrtcbin name=peer bundle-policy=max-bundle latency=60",
        kCaptureRateHz, kCaptureChannels, opusPt, ssrc);
    GError *parseError = nullptr;
    GstElement *made = gst_parse_launch(line, &parseError);
    if (made == nullptr || parseError != nullptr) {
        error = parseError != nullptr ? parseError->message : "The call pipeline could not be made.";
        if (parseError != nullptr) g_error_free(parseError);
        if (made != nullptr) gst_object_unref(made);
        return nullptr;
    }
    std::unique_ptr<CallPipeline> out(new CallPipeline);
    out->pipeline_.reset(made);
    out->webrtc_.reset(gst_bin_get_by_name(GST_BIN(made), "peer"));
    out->feed_.reset(gst_bin_get_by_name(GST_BIN(made), "feed"));
    out->volume_.reset(gst_bin_get_by_name(GST_BIN(made), "mute"));
    out->gate_.reset(gst_bin_get_by_name(GST_BIN(made), "gate"));
    out->proven_.reset(gst_bin_get_by_name(GST_BIN(made), "proven"));
    out->bus_.reset(gst_element_get_bus(made));
    out->rtpbin_.reset(gst_bin_get_by_name(GST_BIN(out->webrtc()), "rtpbin"));
    out->ssrc_ = ssrc;
    restrictIce(out->webrtc(), settings);
    preferOpus(out->webrtc(), opusPt, ssrc);
    GstPad *provenSink = gst_element_get_static_pad(out->proven(), "sink");
    gst_pad_add_probe(
        provenSink, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            auto *held = static_cast<HeldPacket *>(data);
            handOverAcquire(held);
            const std::lock_guard guard(held->lock);
            if (!held->open) gst_buffer_replace(&held->buffer, GST_PAD_PROBE_INFO_BUFFER(info));
            return GST_PAD_PROBE_OK;
        },
        &out->held_, nullptr);
    // The streaming threads that run the probe come from GStreamer's pool, started once the
    // pipeline plays.
    handOverRelease(&out->held_);
    gst_object_unref(provenSink);
    return out;
}

// Whether `packet` (its time the running time of the audio it carries, as the feed stamped it) was
// made within the last few packets' time.
bool CallPipeline::isFresh(GstBuffer *packet) const {
    constexpr GstClockTime kFreshness = 60 * GST_MSECOND;
    if (!GST_BUFFER_PTS_IS_VALID(packet)) return false;
    GstClock *clock = gst_element_get_clock(pipeline());
    if (clock == nullptr) return false;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(pipeline());
    if (now < base) return false;
    const GstClockTime running = now - base;
    return GST_BUFFER_PTS(packet) <= running && running - GST_BUFFER_PTS(packet) <= kFreshness;
}

void CallPipeline::openProven() {
    // Only this (the engine's) thread writes `open`: reading it here needs no lock.
    if (held_.open) return;
    GstPad *sink = gst_element_get_static_pad(proven(), "sink");
    GstPad *src = gst_element_get_static_pad(proven(), "src");
    // Under the sink pad's stream lock no packet is between the probe and the valve: the held one
    // goes out before any packet the opened valve lets through.
    GST_PAD_STREAM_LOCK(sink);
    GstBuffer *buffer = nullptr;
    {
        const std::lock_guard guard(held_.lock);
        held_.open = true;
        buffer = std::exchange(held_.buffer, nullptr);
    }
    g_object_set(proven(), "drop", FALSE, nullptr);
    if (buffer) {
        // Only a packet of the audio just before: not one from before a hold, or a stalled feed.
        if (isFresh(buffer)) {
            (void)gst_pad_push(src, buffer);
        } else {
            gst_buffer_unref(buffer);
        }
    }
    GST_PAD_STREAM_UNLOCK(sink);
    gst_object_unref(src);
    gst_object_unref(sink);
}

void CallPipeline::watchBus(GstBusFunc func, void *data) {
    gst_bus_add_watch(bus_.get(), func, data);
    watched_ = true;
}

void CallPipeline::holdTransport(GstObject *transport, gulong handler) {
    transport_.reset(transport);
    transportHandler_ = handler;
}

bool CallPipeline::senderCounts(SenderCounts &out) const {
    if (!rtpbin_) return false;
    // max-bundle: every section rides on the session of the first, number 0.
    GObject *session = nullptr;
    g_signal_emit_by_name(rtpbin_.get(), "get-internal-session", 0u, &session);
    if (session == nullptr) return false;
    GObject *source = nullptr;
    g_signal_emit_by_name(session, "get-source-by-ssrc", ssrc_, &source);
    g_object_unref(session);
    if (source == nullptr) return false;
    GstStructure *stats = nullptr;
    g_object_get(source, "stats", &stats, nullptr);
    g_object_unref(source);
    if (stats == nullptr) return false;
    guint64 packets = 0, bytes = 0;
    const bool read = gst_structure_get_uint64(stats, "packets-sent", &packets) &&
                      gst_structure_get_uint64(stats, "octets-sent", &bytes);
    gst_structure_free(stats);
    if (!read) return false;
    out.packets = packets;
    out.bytes = bytes;
    return true;
}

CallPipeline::~CallPipeline() {
    // NULL first: the streaming threads are joined before the references (and what the playout's
    // callbacks point at) go.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    if (watched_) gst_bus_remove_watch(bus_.get());
    {
        // Taken after the probe's last packet, which orders that packet before the call goes.
        const std::lock_guard guard(held_.lock);
        gst_buffer_replace(&held_.buffer, nullptr);
    }
    if (transport_ && transportHandler_ != 0)
        g_signal_handler_disconnect(transport_.get(), transportHandler_);
}

void GstCall::assertEngineThread() const {
    assert(loop.onLoopThread() && "a call is changed on the engine thread only");
}

bool GstCall::applyValves() {
    assertEngineThread();
    if (closed || !pipeline) return false;
    const bool encode = negotiation.gateOpen() && (remoteKnown || peerVerified);
    g_object_set(pipeline->gate(), "drop", encode ? FALSE : TRUE, nullptr);
    if (peerVerified) pipeline->openProven();
    g_object_set(pipeline->volume(), "mute", negotiation.muted() ? TRUE : FALSE, nullptr);
    const bool active = negotiation.gateOpen() && !negotiation.muted();
    if (active == senderActive) return false;
    senderActive = active;
    return true;
}

void GstCall::openToPeer() {
    assertEngineThread();
    peerVerified = true;
    applyValves();
    // The playout's own valve, when the far end's audio came before the proof; when it comes
    // later, the pad's handler reads peerVerified after adding it (one of the two opens it).
    if (GstElement *listen = gst_bin_get_by_name(GST_BIN(pipeline->pipeline()), "listen")) {
        g_object_set(listen, "drop", FALSE, nullptr);
        gst_object_unref(listen);
    }
}

// From the call's own state (negotiation, capture, playout), not from webrtcbin, whose transceiver
// is always sendrecv.
CallEvidence GstCall::evidence(std::uint32_t kind) const {
    CallEvidence e;
    e.callHandle = handle;
    e.callGeneration = generation;
    e.mutePreference = negotiation.muted();
    if (closed) {
        e.closed = true;
        e.signalingState = kSignalingClosed;
        e.peerConnectionState = kPeerConnectionClosed;
        e.remainingObjects = 0;
        return e;
    }
    negotiation.fillEvidence(e, kind, shared);
    e.sourceRef = source->ref();
    e.senderRef = handle;
    // The pipeline, its webrtcbin, and the capture feed; the playout once the far end's audio came.
    e.remainingObjects = 3 + (playoutLinked.load() ? 1 : 0);
    e.iceGatheringState = gathered ? kIceGatheringComplete : kIceGatheringGathering;
    e.peerConnectionState = peerState;
    e.sharedCaptureMode = shared ? kSharedCaptureShared : kSharedCapturePerCall;
    e.sharedCaptureLeases = shared ? source->leases.load() : 0;
    e.sourceGeneration = source->counters().generation;
    return e;
}

std::string GstCall::localText() const {
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(pipeline->webrtc(), "local-description", &description, nullptr);
    std::string text = descriptionText(description);
    if (description != nullptr) gst_webrtc_session_description_free(description);
    return withoutTrickle(withCandidates(text, candidates));
}

std::string GstCall::ownAnswer(std::string text) {
    assertEngineThread();
    if (originSession == 0)
        originSession = static_cast<std::uint64_t>(g_random_int_range(1, G_MAXINT32)) << 20;
    return withOrigin(text, originSession, ++originVersion);
}

}  // namespace vexo_webrtc_native::core
