#include "runner/win32/tests/probe_process.h"

#include <algorithm>

namespace vexo::testing {
namespace {

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring widen(const char *text) {
    std::wstring wide;
    for (; *text != '\0'; ++text) wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

void removeTree(const std::wstring &folder) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::wstring builtProbePath() {
    // The build names it by its path on the build machine; under wine a Unix path is on drive Z:.
    std::wstring path = widen(VEXO_HOST_START_PROBE);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (path.starts_with(L"\\")) path = L"Z:" + path;
    return path;
}

ScratchFolder::ScratchFolder() {
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    static int serial = 0;
    path_ = std::wstring(temporary) + L"vexo-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
    removeTree(path_);
}

std::wstring ScratchFolder::copyOfProbe(const std::wstring &name) const {
    const std::wstring copy = path_ + L"\\" + name;
    CopyFileW(builtProbePath().c_str(), copy.c_str(), FALSE);
    return copy;
}

ProbeProcess::ProbeProcess(const std::wstring &program, const std::wstring &mode, std::wstring commandLine,
                           DWORD creationFlags) {
    if (commandLine.empty()) commandLine = L"\"" + program + L"\"";
    // The child inherits this process's environment, with its mode in it.
    SetEnvironmentVariableW(L"VEXO_PROBE_MODE", mode.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                       nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        id_ = process.dwProcessId;
    }
    SetEnvironmentVariableW(L"VEXO_PROBE_MODE", nullptr);
}

ProbeProcess::~ProbeProcess() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

std::optional<DWORD> ProbeProcess::wait(std::chrono::milliseconds timeout) {
    if (process_ == nullptr) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &process_, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) break;
        if (woken != WAIT_OBJECT_0 + 1) return std::nullopt;
        pumpMessages();
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pumpMessages();
    }
    return true;
}

}  // namespace vexo::testing
