#include "plugins/vexo_webrtc/vexo_webrtc_plugin_c_api.h"

#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar) {
    if (registrar == nullptr) return;
    vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(
        *static_cast<vexo::engine::PluginRegistrar *>(registrar));
}
