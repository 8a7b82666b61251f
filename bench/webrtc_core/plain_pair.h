#pragma once

// The reference beside our engines: a plain webrtcbin pair, nothing of ours. Each peer sends what
// its source line makes through Opus into webrtcbin and plays what it receives into its playout
// line; a probe on the playout's sink pad marks the first 20 ms block carrying the far side's tone.

#include <agent.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "native/vexo_webrtc_native/core/tests/playout_probe.h"

namespace plain_pair {

using Clock = std::chrono::steady_clock;

// The jitter buffer's latency as our engine sets it (webrtcbin's default is 200 ms).
inline constexpr int kEngineLatencyMillis = 60;

struct Peer {
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    std::atomic<int> received{0};
    double hears = 0;  // the far side's tone
    // What the far side's audio plays into once decoded; the element named "decoded" is probed.
    std::string playout = "fakesink name=decoded";
    // When the first decoded 20 ms block carrying the far side's tone reached the playout, in
    // steady-clock nanoseconds (0: none yet): what our engines' measuring sink sees first.
    std::atomic<std::int64_t> firstDecodedAt{0};
};

inline GstPadProbeReturn countBuffer(GstPad *, GstPadProbeInfo *, gpointer data) {
    ++static_cast<Peer *>(data)->received;
    return GST_PAD_PROBE_OK;
}

inline GstPadProbeReturn markDecoded(GstPad *, GstPadProbeInfo *info, gpointer data) {
    using playout_probe::kBlockSamples;
    auto *peer = static_cast<Peer *>(data);
    if (peer->firstDecodedAt != 0) return GST_PAD_PROBE_OK;
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    const auto *samples = reinterpret_cast<const std::int16_t *>(map.data);
    bool tone = false;
    for (std::size_t at = 0; !tone && (at + kBlockSamples) * 2 <= map.size; at += kBlockSamples)
        tone = playout_probe::carriesTone(samples + at, kBlockSamples, peer->hears);
    gst_buffer_unmap(buffer, &map);
    std::int64_t none = 0;
    if (tone) peer->firstDecodedAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    return GST_PAD_PROBE_OK;
}

inline void padAdded(GstElement *, GstPad *pad, gpointer data) {
    auto *peer = static_cast<Peer *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    const std::string line =
        "queue ! rtpopusdepay ! opusdec ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! " + peer->playout;
    GstElement *bin = gst_parse_bin_from_description(line.c_str(), TRUE, nullptr);
    gst_bin_add(GST_BIN(peer->pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, countBuffer, peer, nullptr);
    gst_object_unref(sink);
    GstElement *decoded = gst_bin_get_by_name(GST_BIN(bin), "decoded");
    GstPad *out = gst_element_get_static_pad(decoded, "sink");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, markDecoded, peer, nullptr);
    gst_object_unref(out);
    gst_object_unref(decoded);
}

// A peer sending `source` (a live source line) as Opus made by `encoder`.
inline void make(Peer &peer, const std::string &source, const std::string &encoder = "opusenc") {
    const std::string line = source + " ! audioconvert ! audioresample ! " + encoder +
                             " ! rtpopuspay pt=111 ! queue ! "
                             "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! "
                             "webrtcbin name=w bundle-policy=max-bundle latency=" +
                             std::to_string(kEngineLatencyMillis);
    peer.pipeline = gst_parse_launch(line.c_str(), nullptr);
    peer.webrtc = gst_bin_get_by_name(GST_BIN(peer.pipeline), "w");
    GObject *ice = nullptr;
    g_object_get(peer.webrtc, "ice-agent", &ice, nullptr);
    GObject *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    g_object_set(agent, "upnp", FALSE, nullptr);
    NiceAddress address;
    nice_address_init(&address);
    nice_address_set_from_string(&address, "127.0.0.1");
    nice_agent_add_local_address(NICE_AGENT(agent), &address);
    g_object_unref(agent);
    g_object_unref(ice);
    g_signal_connect(peer.webrtc, "pad-added", G_CALLBACK(padAdded), &peer);
    gst_element_set_state(peer.pipeline, GST_STATE_PLAYING);
}

// A peer sending a test tone of `hz`.
inline void makeTone(Peer &peer, double hz, const std::string &encoder = "opusenc") {
    make(peer, "audiotestsrc is-live=true freq=" + std::to_string(hz), encoder);
}

inline void drop(Peer &peer) {
    gst_element_set_state(peer.pipeline, GST_STATE_NULL);
    gst_object_unref(peer.webrtc);
    gst_object_unref(peer.pipeline);
}

// Emits `action` with `description` (may be null) and waits for its reply; returns the reply's
// description under `field`, when asked for one.
inline GstWebRTCSessionDescription *step(GstElement *webrtc, const char *action,
                                         GstWebRTCSessionDescription *description, const char *field) {
    GstPromise *promise = gst_promise_new();
    if (description != nullptr) {
        g_signal_emit_by_name(webrtc, action, description, promise);
    } else {
        g_signal_emit_by_name(webrtc, action, nullptr, promise);
    }
    gst_promise_wait(promise);
    GstWebRTCSessionDescription *out = nullptr;
    if (field != nullptr) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &out, nullptr);
    }
    gst_promise_unref(promise);
    return out;
}

// The local description once gathering is complete, as a new description of `type`.
inline GstWebRTCSessionDescription *gatheredDescription(GstElement *webrtc, GstWebRTCSDPType type) {
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    for (int i = 0; i < 1000 && state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    }
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(webrtc, "local-description", &local, nullptr);
    gchar *text = gst_sdp_message_as_text(local->sdp);
    gst_webrtc_session_description_free(local);
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(text, &message);
    g_free(text);
    return gst_webrtc_session_description_new(type, message);
}

// Offer and answer between A and B up to B's answer, gathered, ready for A to apply; `offerTaken`,
// when given, is set to when B began to take the offer.
inline GstWebRTCSessionDescription *answerOf(Peer &a, Peer &b, Clock::time_point *offerTaken = nullptr) {
    GstWebRTCSessionDescription *offer = step(a.webrtc, "create-offer", nullptr, "offer");
    step(a.webrtc, "set-local-description", offer, nullptr);
    gst_webrtc_session_description_free(offer);
    GstWebRTCSessionDescription *sent = gatheredDescription(a.webrtc, GST_WEBRTC_SDP_TYPE_OFFER);
    if (offerTaken != nullptr) *offerTaken = Clock::now();
    step(b.webrtc, "set-remote-description", sent, nullptr);
    gst_webrtc_session_description_free(sent);
    GstWebRTCSessionDescription *answer = step(b.webrtc, "create-answer", nullptr, "answer");
    step(b.webrtc, "set-local-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
    return gatheredDescription(b.webrtc, GST_WEBRTC_SDP_TYPE_ANSWER);
}

// A applies B's answer; returns when it was applied.
inline Clock::time_point apply(Peer &a, GstWebRTCSessionDescription *answer) {
    const auto applied = Clock::now();
    step(a.webrtc, "set-remote-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
    return applied;
}

// Milliseconds from `start` to a peer's first decoded block with its far side's tone; -1: none.
inline double firstToneSince(const Peer &peer, Clock::time_point start) {
    const std::int64_t ns = peer.firstDecodedAt.load();
    return ns == 0 ? -1.0
                   : std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(ns)) - start)
                         .count();
}

// A call from A to B until both have received a few packets (at most five seconds).
inline void call(Peer &a, Peer &b) {
    apply(a, answerOf(a, b));
    const auto until = Clock::now() + std::chrono::seconds(5);
    while ((a.received < 5 || b.received < 5) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace plain_pair
