#pragma once

// The one export of the plugin library: the host calls it once at start-up with its registrar (a
// vexo::engine::PluginRegistrar *, on the engine's thread); the plugin installs its channel handlers
// and belongs to the registrar from then on. The library exports nothing else.
//
//     VexoWebRtcPluginCApiRegisterWithRegistrar(&engine.registrar());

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
