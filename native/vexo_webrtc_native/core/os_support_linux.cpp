#include <dlfcn.h>

#include "native/vexo_webrtc_native/core/os_support.h"

namespace vexo_webrtc_native::core {

const char *captureDeviceElement() {
    return "pulsesrc";
}

const char *playoutDeviceElement() {
    return "pulsesink";
}

void pinEngineModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&pinEngineModule), &info) == 0 || info.dli_fname == nullptr) return;
    // A second reference with RTLD_NODELETE: the module stays, whatever the loader's owner closes.
    if (void *self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) (void)self;
}

}  // namespace vexo_webrtc_native::core
