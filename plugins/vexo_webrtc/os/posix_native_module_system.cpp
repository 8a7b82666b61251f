#include "plugins/vexo_webrtc/os/posix_native_module_system.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vexo_webrtc::os {
namespace {

// A function of the plugin's own code: the module that holds it is the plugin.
void pluginAnchor() {}

// What dlerror says of the last failure, consumed so that a later lookup does not report it again.
std::string dynamicLoaderText() {
    const char *text = dlerror();
    return text != nullptr ? std::string(text) : std::string();
}

ModulePathResult failure(int error) {
    return {false, {}, static_cast<std::uint32_t>(error)};
}

// The kernel's link to the running program; it names the file even when the program was started
// through a relative path or a name looked up in PATH (which is all dladdr knows of the program).
ModulePathResult programPath() {
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return failure(errno);
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return {true, NativePath(buffer.data(), static_cast<std::size_t>(length)), 0};
        }
        if (buffer.size() >= 65536) return failure(ENAMETOOLONG);
        buffer.resize(buffer.size() * 2);
    }
}

// A library opened through a relative path keeps that path as its name; it was relative to the
// working directory of that moment, which is the best guess left.
ModulePathResult absolute(const char *name) {
    if (name[0] == '/') return {true, NativePath(name), 0};
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd) return failure(errno);
    NativePath path(cwd.get());
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return {true, std::move(path), 0};
}

}  // namespace

ModulePathResult PosixNativeModuleSystem::pluginModulePath() {
    Dl_info info{};
    link_map *map = nullptr;
    if (dladdr1(reinterpret_cast<void *>(&pluginAnchor), &info, reinterpret_cast<void **>(&map),
                RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return failure(0);  // dladdr sets no errno
    }
    // The program's own entry has an empty name: the plugin's code is linked into the program.
    if (map->l_name == nullptr || map->l_name[0] == '\0') return programPath();
    return absolute(map->l_name);
}

PathProbe PosixNativeModuleSystem::probe(const NativePath &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {PathKind::missing, static_cast<std::uint32_t>(errno)};
    return {S_ISDIR(status.st_mode) ? PathKind::directory : PathKind::file, 0};
}

LoadResult PosixNativeModuleSystem::load(const NativePath &path) {
    NativeModule module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return {nullptr, 0, dynamicLoaderText()};
    return {module, 0, {}};
}

SymbolResult PosixNativeModuleSystem::findSymbol(NativeModule module, const char *name) {
    (void)dlerror();
    void *address = dlsym(module, name);
    if (address == nullptr) return {nullptr, 0, dynamicLoaderText()};
    return {address, 0, {}};
}

void PosixNativeModuleSystem::release(NativeModule module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace vexo_webrtc::os
