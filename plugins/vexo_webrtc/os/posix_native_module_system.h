#pragma once

// PosixNativeModuleSystem: the loader's operating system on Linux. The plugin's own path comes from
// the dynamic loader (dladdr on a function of the plugin; /proc/self/exe when the plugin's code is
// linked into the program itself, as in tests). Libraries are opened with RTLD_NOW | RTLD_LOCAL: a
// missing dependency fails the load at once instead of at the first call, and the engine's symbols
// never bind over the host's. The engine library finds its own dependencies through its RUNPATH
// ($ORIGIN), so it loads its companions from its own folder and not from the host's search path.
// dlopen and dlsym set no errno, so their failures carry the code 0 and dlerror's text, which names
// the file and what was wrong with it (a missing dependency, a foreign architecture, a bad header).

#include "plugins/vexo_webrtc/os/native_module_system.h"

namespace vexo_webrtc::os {

class PosixNativeModuleSystem final : public NativeModuleSystem {
public:
    ModulePathResult pluginModulePath() override;
    PathProbe probe(const NativePath &path) override;
    LoadResult load(const NativePath &path) override;
    SymbolResult findSymbol(NativeModule module, const char *name) override;
    void release(NativeModule module) override;
    NativePath engineLibraryFileName() const override { return "libvexo_webrtc_native.so"; }
    bool isSeparator(NativeChar c) const override { return c == '/'; }
};

}  // namespace vexo_webrtc::os
