#pragma once

// The exports of the plugin library, each called on the engine's thread with the host's registrar
// (a vexo::engine::PluginRegistrar *). A registration installs the plugin's channel handlers, and
// the plugin belongs to the registrar from then on; the library exports nothing else.
//
// The plain registration starts the engine (loading its library) on the plugin's worker at once. The
// deferred one leaves it to VexoWebRtcPluginCApiStartEngine, which a host calls once its first frame
// is drawn, or to the first command or listener that needs the engine, whichever comes first; what
// the host sends in between is answered as always, behind the start.
//
//     VexoWebRtcPluginCApiRegisterWithRegistrarDeferred(&engine.registrar());
//     ...  // the window has drawn its first frame
//     VexoWebRtcPluginCApiStartEngine(&engine.registrar());

#if defined(_WIN32)
#if defined(VEXO_WEBRTC_PLUGIN_BUILD)
#define VEXO_WEBRTC_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VEXO_WEBRTC_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define VEXO_WEBRTC_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VEXO_WEBRTC_PLUGIN_EXPORT void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar);
extern "C" VEXO_WEBRTC_PLUGIN_EXPORT void VexoWebRtcPluginCApiRegisterWithRegistrarDeferred(void *registrar);
// Starts the engine of the plugin last registered deferred on the registrar; does nothing when it has
// started already, when its plugin is gone, or for a registrar without such a plugin.
extern "C" VEXO_WEBRTC_PLUGIN_EXPORT void VexoWebRtcPluginCApiStartEngine(void *registrar);
