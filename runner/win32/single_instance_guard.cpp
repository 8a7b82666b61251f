#include "runner/win32/single_instance_guard.h"

#include <vector>

#include "runner/win32/host_message_window.h"
#include "runner/win32/single_instance_name.h"

namespace vexo {
namespace {

std::wstring modulePath() {
    // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::wstring withoutLongPathPrefix(const std::wstring &path) {
    static constexpr std::wstring_view uncPrefix = L"\\\\?\\UNC\\";
    static constexpr std::wstring_view longPrefix = L"\\\\?\\";
    if (path.starts_with(uncPrefix)) return L"\\\\" + path.substr(uncPrefix.size());
    if (path.starts_with(longPrefix)) return path.substr(longPrefix.size());
    return path;
}

std::wstring runningExecutablePath() {
    return normalisedPathOf(modulePath());
}

std::wstring normalisedPathOf(const std::wstring &path) {
    if (path.empty()) return path;
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring finalPath;
    const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (needed > 0) {
        std::vector<wchar_t> buffer(needed + 1);
        const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length > 0 && length < buffer.size()) finalPath.assign(buffer.data(), length);
    }
    CloseHandle(file);
    return finalPath.empty() ? path : withoutLongPathPrefix(finalPath);
}

HWND findAdvertisedMainWindow(const std::wstring &mutexName) {
    const HWND messageWindow = FindWindowW(HostMessageWindow::hostWindowClassName, mutexName.c_str());
    if (messageWindow == nullptr) return nullptr;
    const auto mainWindow = static_cast<HWND>(GetPropW(messageWindow, HostMessageWindow::mainWindowProperty));
    return mainWindow != nullptr && IsWindow(mainWindow) ? mainWindow : nullptr;
}

void bringWindowToFront(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    BringWindowToTop(window);
    // Topmost and at once not: the window comes above every other even where the system refuses to
    // hand the foreground to this process.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

SingleInstanceGuard::SingleInstanceGuard(const std::wstring &executablePath)
    : mutexName_(buildSingleInstanceMutexName(executablePath)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool SingleInstanceGuard::handOver() {
    if (mutex_ != nullptr) return false;
    mutex_ = CreateMutexW(nullptr, FALSE, mutexName_.c_str());
    if (mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const HWND mainWindow = findAdvertisedMainWindow(mutexName_);
    if (mainWindow == nullptr) return false;
    bringWindowToFront(mainWindow);
    CloseHandle(mutex_);
    mutex_ = nullptr;
    return true;
}

}  // namespace vexo
