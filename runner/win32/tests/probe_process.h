#pragma once

// Starting the start probe (host_start_probe.cpp) from the tests: copies of it in folders of their
// own, started with a mode and a command line, waited for while this thread's windows keep answering
// (a hand-over raises them across processes).

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vexo::testing {

// The probe that the build made, as a Windows path.
std::wstring builtProbePath();

// A folder of its own under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::wstring &path() const { return path_; }
    // A copy of the probe in this folder, named `name`.
    std::wstring copyOfProbe(const std::wstring &name) const;

private:
    std::wstring path_;
};

class ProbeProcess {
public:
    // `commandLine` empty: the program path in quotes. `creationFlags` as for CreateProcessW.
    ProbeProcess(const std::wstring &program, const std::wstring &mode, std::wstring commandLine = {},
                 DWORD creationFlags = 0);
    ~ProbeProcess();  // ends it when it still runs
    ProbeProcess(const ProbeProcess &) = delete;
    ProbeProcess &operator=(const ProbeProcess &) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    // The exit code, or nothing when it still runs after `timeout`.
    std::optional<DWORD> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Runs this thread's messages until `done` holds or `timeout` passed; whether it held.
bool pumpUntil(const std::function<bool()> &done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace vexo::testing
