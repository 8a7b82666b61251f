// Starts as the host does, with a plain Win32 window in place of the Qt one, so that the tests can
// start it twice and look at both. VEXO_PROBE_MODE says what it does; its exit code says how the
// start went:
//   "start"            the host's start: 0 after handing over, else kHostStarted once its windows
//                      exist (a normal start, ended at once);
//   "normal", "minimized", "maximized"
//                      the host's start, then a main window shown so and advertised, until closed;
//   "unadvertised"     the same, a normal window that is never advertised;
//   "console"          attachParentConsole(): kConsoleParent, kConsoleCreated or kConsoleNone;
//   "spawn-console"    starts itself in "console" mode and ends with its child's code;
//   "arguments"        writes commandLineArgumentsUtf8() to the file VEXO_PROBE_OUT, one argument
//                      a line in hexadecimal, and ends with 0.

#include <windows.h>

#include <cstdio>
#include <string>

#include "runner/win32/com_apartment.h"
#include "runner/win32/command_line.h"
#include "runner/win32/host_console.h"
#include "runner/win32/host_message_window.h"
#include "runner/win32/single_instance_guard.h"
#include "runner/win32/tests/probe_codes.h"

namespace {

using namespace vexo;

std::wstring environment(const wchar_t *name) {
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createMainWindow(int show) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = mainWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VexoProbeMainWindow";
    RegisterClassExW(&windowClass);
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"Kordel Call Center", WS_OVERLAPPEDWINDOW, 10, 10, 640,
                        360, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window != nullptr) ShowWindow(window, show);
    return window;
}

int writeArguments() {
    const std::wstring path = environment(L"VEXO_PROBE_OUT");
    FILE *out = _wfopen(path.c_str(), L"wb");
    if (out == nullptr) return kProbeFailed;
    for (const std::string &argument : commandLineArgumentsUtf8()) {
        for (const unsigned char c : argument) std::fprintf(out, "%02x", c);
        std::fputc('\n', out);
    }
    std::fclose(out);
    return 0;
}

int spawnConsoleChild() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"VEXO_PROBE_MODE", L"console");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
    if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return kProbeFailed;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = kProbeFailed;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int hostStart(const std::wstring &mode) {
    SingleInstanceGuard guard;
    if (guard.handOver()) return 0;
    attachParentConsole();
    ComApartment com;
    const auto arguments = commandLineArgumentsUtf8();
    HostMessageWindow messageWindow;
    if (!messageWindow.create(guard.mutexName())) return kProbeFailed;
    const int show = mode == L"minimized"   ? SW_SHOWMINIMIZED
                     : mode == L"maximized" ? SW_SHOWMAXIMIZED
                                            : SW_SHOWNORMAL;
    const HWND mainWindow = createMainWindow(show);
    if (mainWindow == nullptr) return kProbeFailed;
    if (mode == L"start") {
        DestroyWindow(mainWindow);
        return kHostStarted;
    }
    if (mode != L"unadvertised") messageWindow.advertiseMainWindow(mainWindow);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int main() {
    const std::wstring mode = environment(L"VEXO_PROBE_MODE");
    if (mode == L"console") {
        switch (attachParentConsole()) {
            case HostConsole::parent:
                return kConsoleParent;
            case HostConsole::created:
                return kConsoleCreated;
            case HostConsole::none:
                return kConsoleNone;
        }
    }
    if (mode == L"spawn-console") return spawnConsoleChild();
    if (mode == L"arguments") return writeArguments();
    if (mode == L"start" || mode == L"normal" || mode == L"minimized" || mode == L"maximized" ||
        mode == L"unadvertised") {
        return hostStart(mode);
    }
    return kProbeFailed;
}
