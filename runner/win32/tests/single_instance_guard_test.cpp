#include "runner/win32/single_instance_guard.h"

#include <gtest/gtest.h>

#include <cwctype>

#include "runner/win32/host_message_window.h"
#include "runner/win32/single_instance_name.h"
#include "runner/win32/tests/probe_codes.h"
#include "runner/win32/tests/probe_process.h"

namespace vexo {
namespace {

using testing::ProbeProcess;
using testing::pumpUntil;
using testing::ScratchFolder;

std::wstring upperCase(std::wstring text) {
    for (wchar_t &c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// An installation of the probe, named as the program is, and the name its instances use.
struct Installation {
    ScratchFolder folder;
    std::wstring program = folder.copyOfProbe(L"vexo.exe");
    std::wstring mutexName = buildSingleInstanceMutexName(normalisedPathOf(program));
};

// The main window that the first instance advertises once it showed it.
HWND advertisedWindow(const Installation &installation) {
    HWND mainWindow = nullptr;
    pumpUntil([&] { return (mainWindow = findAdvertisedMainWindow(installation.mutexName)) != nullptr; });
    return mainWindow;
}

TEST(SingleInstanceGuard, ASecondStartRestoresTheMinimisedFirstWindowAndEndsWithoutWindows) {
    Installation installation;
    ProbeProcess first(installation.program, L"minimized");
    const HWND mainWindow = advertisedWindow(installation);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(IsIconic(mainWindow));

    ProbeProcess second(installation.program, L"start");
    EXPECT_EQ(second.wait(), 0u);  // a normal start would end with kHostStarted
    EXPECT_TRUE(pumpUntil([&] { return !IsIconic(mainWindow); }));
    EXPECT_FALSE(first.wait(std::chrono::milliseconds(0)).has_value()) << "the first instance ended";
}

TEST(SingleInstanceGuard, AMaximisedFirstWindowStaysMaximised) {
    Installation installation;
    ProbeProcess first(installation.program, L"maximized");
    const HWND mainWindow = advertisedWindow(installation);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(IsZoomed(mainWindow));

    ProbeProcess second(installation.program, L"start");
    EXPECT_EQ(second.wait(), 0u);
    EXPECT_TRUE(IsZoomed(mainWindow));
    EXPECT_FALSE(IsIconic(mainWindow));
}

TEST(SingleInstanceGuard, AStartThroughAnotherLetterCaseOfThePathHandsOverToo) {
    Installation installation;
    ProbeProcess first(installation.program, L"minimized");
    const HWND mainWindow = advertisedWindow(installation);
    ASSERT_NE(mainWindow, nullptr);

    const std::wstring otherCase = upperCase(installation.program);
    ASSERT_NE(otherCase, installation.program);
    ProbeProcess second(otherCase, L"start");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 0u);
    EXPECT_TRUE(pumpUntil([&] { return !IsIconic(mainWindow); }));
}

TEST(SingleInstanceGuard, AStartWhileTheFirstAdvertisesNoWindowRunsNormally) {
    Installation installation;
    ProbeProcess first(installation.program, L"unadvertised");
    ASSERT_TRUE(pumpUntil([&] {
        return FindWindowW(HostMessageWindow::hostWindowClassName, installation.mutexName.c_str()) != nullptr;
    }));

    ProbeProcess second(installation.program, L"start");
    EXPECT_EQ(second.wait(), static_cast<DWORD>(kHostStarted));
}

TEST(SingleInstanceGuard, AWindowOfAnotherInstallationIsNeverRaised) {
    Installation installation;
    // This installation's instance is still starting: its mutex exists, its window does not. Another
    // installation's instance advertises a minimised window.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, installation.mutexName.c_str());
    ASSERT_NE(mutex, nullptr);
    HostMessageWindow otherInstallation;
    ASSERT_TRUE(otherInstallation.create(buildSingleInstanceMutexName(L"C:\\Other\\vexo.exe")));
    const HWND otherWindow = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(otherWindow, nullptr);
    ShowWindow(otherWindow, SW_SHOWMINIMIZED);
    otherInstallation.advertiseMainWindow(otherWindow);

    ProbeProcess second(installation.program, L"start");
    EXPECT_EQ(second.wait(), static_cast<DWORD>(kHostStarted));
    EXPECT_TRUE(IsIconic(otherWindow));
    DestroyWindow(otherWindow);
    CloseHandle(mutex);
}

TEST(SingleInstanceGuard, TheMutexLivesInTheGlobalNamespace) {
    Installation installation;
    SingleInstanceGuard first(normalisedPathOf(installation.program));
    EXPECT_FALSE(first.handOver());
    EXPECT_TRUE(first.holdsMutex());
    // A second guard of the same path finds the mutex but no window to hand over to: it runs.
    SingleInstanceGuard second(normalisedPathOf(installation.program));
    const HANDLE probe = CreateMutexW(nullptr, FALSE, first.mutexName().c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(probe);
    EXPECT_FALSE(second.handOver());
    EXPECT_TRUE(second.holdsMutex());
    EXPECT_TRUE(first.mutexName().starts_with(L"Global\\"));
}

TEST(SingleInstanceGuard, PathsLoseTheirLongForm) {
    struct Case {
        const wchar_t *path;
        const wchar_t *normalised;
    };
    for (const Case &c : std::initializer_list<Case>{
             {L"\\\\?\\C:\\Apps\\vexo\\vexo.exe", L"C:\\Apps\\vexo\\vexo.exe"},
             {L"\\\\?\\UNC\\server\\share\\vexo.exe", L"\\\\server\\share\\vexo.exe"},
             {L"C:\\Apps\\vexo\\vexo.exe", L"C:\\Apps\\vexo\\vexo.exe"},
         }) {
        EXPECT_EQ(withoutLongPathPrefix(c.path), c.normalised);
    }
}

TEST(SingleInstanceGuard, TheRunningPathIsTheFileSystemsName) {
    Installation installation;
    EXPECT_EQ(normalisedPathOf(upperCase(installation.program)), normalisedPathOf(installation.program));
    // A file that does not exist keeps the path it was asked for.
    EXPECT_EQ(normalisedPathOf(L"C:\\nowhere\\vexo.exe"), L"C:\\nowhere\\vexo.exe");
}

}  // namespace
}  // namespace vexo
