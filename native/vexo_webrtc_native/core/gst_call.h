#pragma once

// One call of the GStreamer engine: its pipeline (appsrc ! volume ! valve ! encoder ! valve !
// webrtcbin, and the playout linked when the far end's audio comes), its negotiation state, and
// what it reports.
//
// Threads: a call belongs to the engine thread; its mutators assert it. webrtcbin's streaming
// threads reach a call only through its atomics (the playout link) or by posting to the engine
// loop. The pipeline's element references are owned by CallPipeline and dropped with it.
//
//     std::string error;
//     auto pipeline = CallPipeline::build(opusPt, settings, error);   // null with a reason
//     call->pipeline = std::move(pipeline);

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "native/vexo_webrtc_native/call_negotiation.h"
#include "native/vexo_webrtc_native/core/capture_source.h"
#include "native/vexo_webrtc_native/core/engine_loop.h"
#include "native/vexo_webrtc_native/core/engine_settings.h"
#include "native/vexo_webrtc_native/core/hand_over.h"
#include "native/vexo_webrtc_native/core/sdp_text.h"
#include "native/vexo_webrtc_native/engine_core.h"

namespace vexo_webrtc_native::core {

struct GstObjectUnref {
    void operator()(void *object) const {
        if (object != nullptr) gst_object_unref(object);
    }
};
template <class T>
using GstRef = std::unique_ptr<T, GstObjectUnref>;

// The call's pipeline and the elements the engine drives. Destroying it stops the pipeline, takes
// the bus watch away and drops every reference.
class CallPipeline {
public:
    static std::unique_ptr<CallPipeline> build(int opusPt, const EngineSettings &settings,
                                               std::string &error);
    CallPipeline(const CallPipeline &) = delete;
    CallPipeline &operator=(const CallPipeline &) = delete;
    ~CallPipeline();

    GstElement *pipeline() const { return pipeline_.get(); }
    GstElement *webrtc() const { return webrtc_.get(); }
    GstElement *feed() const { return feed_.get(); }
    GstElement *volume() const { return volume_.get(); }
    GstElement *gate() const { return gate_.get(); }
    GstElement *proven() const { return proven_.get(); }
    // Opens the valve that holds our packets back until the far end is proven, sending first the
    // newest packet it dropped: the far end's first packet is then one the encoder made at most a
    // packet's time ago, not the next one, a packet's time later at worst. On the engine thread.
    void openProven();
    GstBus *bus() const { return bus_.get(); }
    // The watch that takes the bus's messages; removed before the pipeline goes.
    void watchBus(GstBusFunc func, void *data);
    // webrtcbin's DTLS transport with our handler on it; the handler goes with the pipeline.
    void holdTransport(GstObject *transport, gulong handler);

    // What our sender has sent (RTP packets and their payload bytes), read from the RTP session
    // of webrtcbin's bundle by our SSRC; false while that session or source does not exist yet.
    // webrtcbin's own statistics name a structure after every SSRC and transport they report,
    // and GLib keeps each such name for the life of the process; this reads one source's counters
    // under names that are always the same.
    struct SenderCounts {
        std::uint64_t packets = 0;
        std::uint64_t bytes = 0;
    };
    bool senderCounts(SenderCounts &out) const;

private:
    CallPipeline() = default;
    GstRef<GstElement> pipeline_, webrtc_, feed_, volume_, gate_, proven_;
    GstRef<GstElement> rtpbin_;  // webrtcbin's own, for the sender's counters
    // The newest packet the proven valve dropped, and whether it is open. The probe on the valve's
    // streaming thread and the engine thread that opens it share them under `lock`; the opening
    // also holds the sink pad's stream lock, so that no packet passes between the probe and the
    // valve while the held one goes out.
    struct HeldPacket {
        std::mutex lock;
        GstBuffer *buffer = nullptr;
        bool open = false;
    };
    HeldPacket held_;
    bool isFresh(GstBuffer *packet) const;
    unsigned ssrc_ = 0;
    GstRef<GstBus> bus_;
    bool watched_ = false;
    GstRef<GstObject> transport_;
    gulong transportHandler_ = 0;
};

struct GstCall {
    GstCall(const EngineLoop &loop, std::uint64_t handle, std::int64_t generation, bool shared, int opusPt)
        : loop(loop), handle(handle), generation(generation), shared(shared), opusPt(opusPt) {}

    void assertEngineThread() const;

    // The hold/mute switch and the negotiated direction onto the elements: the valve before the
    // encoder is closed while we hold, the negotiation does not let us send, or the far end's
    // description is not in yet; the one after it while the peer is not yet proven, so that the
    // encoder has its first packets ready when the proof comes (it holds back its look-ahead, some
    // 20 ms of the first audio, whenever its input starts). The volume mutes. True when the
    // sender's active state (hold, mute, negotiation) changed.
    bool applyValves();
    // The far end is proven: the sender may send and the playout may play.
    void openToPeer();
    // What a completion of `kind` reports, observed from the call's state.
    CallEvidence evidence(std::uint32_t kind) const;
    // Our local description as webrtcbin holds it, with the first gathering's candidates.
    std::string localText() const;
    // An answer text of ours: our own origin line, a version per answer sent.
    std::string ownAnswer(std::string text);

    const EngineLoop &loop;
    const std::uint64_t handle;
    const std::int64_t generation;
    const bool shared;
    const int opusPt;
    CaptureSource *source = nullptr;
    std::unique_ptr<CaptureSource> ownSource;
    std::unique_ptr<CallPipeline> pipeline;

    CallNegotiation negotiation;
    std::string preparedOffer;  // a re-offer made but not installed in webrtcbin (no rollback there)
    std::string role;           // our DTLS role once the first exchange has fixed it
    std::string candidates;     // the first gathering's a=candidate lines
    MediaLayout layout;         // the far end's sections beside our audio, kept rejected
    std::uint64_t originSession = 0;
    std::uint64_t originVersion = 0;
    bool gathered = false;
    bool dtlsWatched = false;
    bool remoteKnown = false;  // the far end's first description is installed
    std::function<void()> onGathered;
    std::uint32_t peerState = abi::call_completion::kPeerConnectionNew;
    // The command that created the call: should its caller abandon it (answered without our
    // success, even after we had succeeded), the call goes.
    CommandToken creatingToken = 0;
    bool senderActive = false;
    bool fed = false;  // the capture pushes into the call's appsrc
    bool closed = false;
    // Set on a streaming thread when the far end's audio (its Opus at our payload type) is linked
    // to the playout.
    std::atomic<bool> playoutLinked{false};
    // Set on the engine thread once the far end's DTLS certificate matched the remote description's
    // fingerprint; until then nothing is sent to it or played from it.
    std::atomic<bool> peerVerified{false};
    bool playoutCounted = false;  // the engine's count of playing calls includes this one
    std::weak_ptr<GstCall> self;

    // webrtcbin's signals run on its streaming threads, which GStreamer starts and (when the pipeline
    // goes to NULL) stops on orderings of its own. The call is handed to them once it is ready for
    // its handlers (publish, before the pipeline plays; each handler begins with streamingEntered);
    // a handler runs holding `streaming`, which the engine thread takes once the stop has returned
    // (streamingStopped), so that what a handler read or did is over before the engine changes or
    // frees it.
    std::mutex streaming;
    void publish() const { handOverRelease(this); }
    void streamingEntered() const { handOverAcquire(this); }
    void streamingStopped() { std::lock_guard lock(streaming); }
    // On a streaming thread: the call as its handlers may keep it.
    std::weak_ptr<GstCall> streamingSelf() {
        streamingEntered();
        std::lock_guard lock(streaming);
        return self;
    }
};

}  // namespace vexo_webrtc_native::core
