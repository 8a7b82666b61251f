#pragma once

// What differs between operating systems, in one place: the audio device elements and keeping
// the engine's own module loaded. Everything else of the engine is portable GStreamer.

namespace vexo_webrtc_native::core {

// GStreamer element names of the system's default capture and playout devices.
const char *captureDeviceElement();
const char *playoutDeviceElement();

// Keeps the module holding this code loaded for the life of the process: GLib and GStreamer types
// registered from it cannot be unregistered, so unloading it would leave them pointing nowhere.
void pinEngineModule();

}  // namespace vexo_webrtc_native::core
