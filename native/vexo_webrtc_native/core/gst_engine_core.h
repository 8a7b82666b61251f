#pragma once

// The engine core on GStreamer webrtcbin: calls that carry sound (ICE with host candidates,
// DTLS-SRTP, Opus), as a browser peer would, behind the ABI layer.
//
// Threads: every command and every table call runs on the engine's own thread (EngineLoop);
// submit() only posts. webrtcbin answers on threads of its own and the core hops back before it
// touches a call, so call state is the engine thread's alone. Completions and transitions go to
// the host from the engine thread. The state snapshot is read from counters under a mutex, so it
// never waits for the engine thread. Settings come from the environment, read once at creation
// (engine_settings.h).
//
// webrtcbin's limits are kept inside: its transceiver is always sendrecv (the negotiated
// direction lives here and the sender gate, a valve, enforces it); the DTLS role of the first
// exchange is written into every later description; a re-offer is prepared and installed only
// together with its answer, since there is no rollback; an answering call takes the offer's Opus
// payload type; and the first gathering's candidates go into every later description.
//
//     auto core = createGstEngineCore(host);   // throws when GStreamer or an element is missing
//     core->submit(token, command);            // host->complete(token, evidence) follows

#include <memory>

#include "native/vexo_webrtc_native/engine_core.h"

namespace vexo_webrtc_native::core {

inline constexpr char kImplementation[] = "gstreamer-webrtcbin";

std::unique_ptr<EngineCore> createGstEngineCore(std::shared_ptr<EngineCoreHost> host);

}  // namespace vexo_webrtc_native::core
