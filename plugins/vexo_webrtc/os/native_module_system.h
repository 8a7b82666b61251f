#pragma once

// NativeModuleSystem: what the engine loader needs of the operating system, so that the loader's
// rules run the same over Linux, Windows, and test doubles that give paths no real system would.
// Every failure carries the system's own error code (errno on Linux, GetLastError on Windows), or
// 0 when the system gives none, and the system's own text of it where there is one (dlerror on
// Linux); the loader keeps both for diagnostics and never shows them.
// Implementations are called on one thread at a time (the plugin's worker thread).
//
//     os::PosixNativeModuleSystem system;
//     const os::ModulePathResult own = system.pluginModulePath();    // "/opt/vexo/libvexo_webrtc_plugin.so"
//     const os::LoadResult loaded = system.load(directory + system.engineLibraryFileName());

#include <cstdint>
#include <string>

namespace vexo_webrtc::os {

// Paths in the system's own encoding: bytes on Linux, UTF-16 on Windows.
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativePath = std::basic_string<NativeChar>;

// Opaque handle of a loaded module; null = none.
using NativeModule = void *;

struct ModulePathResult {
    bool ok = false;
    NativePath path;  // when ok: the full path of the module that holds the plugin's code
    std::uint32_t error = 0;
};

enum class PathKind { missing, directory, file };

struct PathProbe {
    PathKind kind = PathKind::missing;
    std::uint32_t error = 0;  // when missing: why the system could not find it
};

struct LoadResult {
    NativeModule module = nullptr;
    std::uint32_t error = 0;  // when module is null
    std::string message;      // when module is null: the system's text, empty when it gives none
};

struct SymbolResult {
    void *address = nullptr;
    std::uint32_t error = 0;  // when address is null
    std::string message;      // when address is null: the system's text, empty when it gives none
};

class NativeModuleSystem {
public:
    virtual ~NativeModuleSystem() = default;

    // The full path of the file the plugin's code was loaded from.
    virtual ModulePathResult pluginModulePath() = 0;
    // Whether path names nothing, a directory or something else (a file); it follows links.
    virtual PathProbe probe(const NativePath &path) = 0;
    // Loads the library at path with its own dependencies resolved now and its symbols kept out of
    // the global scope, so that they cannot bind over the host's.
    virtual LoadResult load(const NativePath &path) = 0;
    virtual SymbolResult findSymbol(NativeModule module, const char *name) = 0;
    virtual void release(NativeModule module) = 0;
    // The engine library's file name in this system's convention.
    virtual NativePath engineLibraryFileName() const = 0;
    // Whether c ends a directory name in a path of this system.
    virtual bool isSeparator(NativeChar c) const = 0;
};

}  // namespace vexo_webrtc::os
