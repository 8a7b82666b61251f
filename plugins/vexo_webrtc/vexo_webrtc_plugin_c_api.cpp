#include "plugins/vexo_webrtc/vexo_webrtc_plugin_c_api.h"

#include <map>
#include <memory>

#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

namespace {

// The plugins registered deferred and not yet started, by registrar (engine's thread only).
std::map<void *, std::weak_ptr<vexo_webrtc::PluginLink>> &deferredPlugins() {
    static std::map<void *, std::weak_ptr<vexo_webrtc::PluginLink>> plugins;
    return plugins;
}

}  // namespace

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrar(void *registrar) {
    if (registrar == nullptr) return;
    vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(
        *static_cast<vexo::engine::PluginRegistrar *>(registrar));
}

extern "C" void VexoWebRtcPluginCApiRegisterWithRegistrarDeferred(void *registrar) {
    if (registrar == nullptr) return;
    auto &host = *static_cast<vexo::engine::PluginRegistrar *>(registrar);
    vexo_webrtc::VexoWebRtcPlugin::Host options = vexo_webrtc::VexoWebRtcPlugin::Host::forRegistrar(host);
    options.deferEngineStart = true;
    vexo_webrtc::VexoWebRtcPlugin &plugin =
        vexo_webrtc::VexoWebRtcPlugin::RegisterWithRegistrar(host, std::move(options));
    deferredPlugins()[registrar] = plugin.link();
}

extern "C" void VexoWebRtcPluginCApiStartEngine(void *registrar) {
    const auto found = deferredPlugins().find(registrar);
    if (found == deferredPlugins().end()) return;
    const std::shared_ptr<vexo_webrtc::PluginLink> link = found->second.lock();
    deferredPlugins().erase(found);
    if (!link) return;
    if (vexo_webrtc::VexoWebRtcPlugin *plugin = link->get()) plugin->StartEngine();
}
