#include "runner/win32/host_console.h"

#include <windows.h>
// After windows.h.
#include <io.h>

#include <cstdio>
#include <iostream>

namespace vexo {
namespace {

bool isConnected(FILE *stream) {
    const int descriptor = _fileno(stream);
    return descriptor >= 0 && _get_osfhandle(descriptor) != -1 && _get_osfhandle(descriptor) != -2;
}

// The C streams of a GUI program start on no file: once a console exists they must be reopened on
// it, or what the program prints goes nowhere. A stream the parent redirected (to a file, a pipe)
// stays where it points unless `always`.
void reopenOnConsole(bool always) {
    FILE *ignored = nullptr;
    if (always || !isConnected(stdout)) freopen_s(&ignored, "CONOUT$", "w", stdout);
    if ((always || !isConnected(stderr)) && freopen_s(&ignored, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), _fileno(stderr));
    }
    // The buffered C++ streams cached the old state of the C streams.
    std::ios::sync_with_stdio();
    std::cout.clear();
    std::cerr.clear();
}

}  // namespace

bool createConsole() {
    if (!AllocConsole()) return false;
    reopenOnConsole(true);
    return true;
}

HostConsole attachParentConsole() {
    // ERROR_ACCESS_DENIED: the process is on a console already (wine hands a console parent's
    // console to a GUI child by itself), which is what attaching would have given.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
        reopenOnConsole(false);
        return HostConsole::parent;
    }
    if (IsDebuggerPresent() && createConsole()) return HostConsole::created;
    return HostConsole::none;
}

}  // namespace vexo
