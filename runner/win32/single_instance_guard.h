#pragma once

// One running instance per installation: a named mutex whose name comes from the executable's path
// (buildSingleInstanceMutexName), created unowned and without security attributes, and held for
// the whole run as a marker between processes (never waited on).
//
// The path is the running executable's as the file system names it (GetFinalPathNameByHandleW,
// normalised, without "\\?\"): the same folder reached through another letter case or a short 8.3
// name gives the same mutex, so that two instances never run one installation.
//
// A start that finds the mutex already there hands over when the running instance advertises its
// main window (HostMessageWindow, looked up by class and by this mutex's name, so never another
// installation's window): that window is restored when minimised, made the foreground window,
// brought to the top and made topmost and at once not topmost again; the start then ends with exit
// code 0 before anything else of it ran. No advertised window yet, or a mutex that cannot be made:
// the start goes on as a normal start. Main thread only.
//
//     SingleInstanceGuard guard;
//     if (guard.handOver()) return 0;
//     HostMessageWindow messageWindow;
//     messageWindow.create(guard.mutexName());

#include <windows.h>

#include <string>

namespace vexo {

// The running executable's path, normalised as above; the module path when the file cannot be
// opened or named.
std::wstring runningExecutablePath();
// The path of the file at `path` as the file system names it; `path` itself when the file cannot be
// opened or named.
std::wstring normalisedPathOf(const std::wstring &path);
// `path` without the "\\?\" (or "\\?\UNC\") of the long form.
std::wstring withoutLongPathPrefix(const std::wstring &path);

// The main window that the instance holding `mutexName` advertises, or null.
HWND findAdvertisedMainWindow(const std::wstring &mutexName);
// Restored only when minimised (a maximised window stays maximised), then raised and activated.
void bringWindowToFront(HWND window);

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const std::wstring &executablePath = runningExecutablePath());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // Creates the mutex; true when a running instance of this installation was brought to the front
    // instead, and the mutex closed again.
    bool handOver();
    const std::wstring &mutexName() const { return mutexName_; }
    bool holdsMutex() const { return mutex_ != nullptr; }

private:
    std::wstring mutexName_;
    HANDLE mutex_ = nullptr;
};

}  // namespace vexo
