#pragma once

// What the run needs of the operating system, behind one small seam: the Windows layer implements it
// over COM, WinHTTP, the shell and a message box; the Linux layer validates manifests only; tests
// script it. Every failure is an UpdaterError (or another exception) that the run turns into its
// exit code; showFailure alone must not throw.
//
//     class Win32UpdaterPlatform final : public UpdaterPlatform { ... };
//     return runUpdater(arguments, platform);

#include <cstdint>
#include <string>

namespace vexo::updater {

class UpdaterPlatform {
public:
    virtual ~UpdaterPlatform() = default;

    // Prepares the thread for the system's component calls (COM, multithreaded).
    virtual void initializeCom() = 0;
    // The size of a file on disk in bytes; fails when it cannot be read.
    virtual std::uint64_t fileSize(const std::u16string &path) = 0;
    // The whole file as bytes; a file that cannot be opened reads as empty.
    virtual std::string readFile(const std::u16string &path) = 0;
    // The manifest at an address, under the download's rules.
    virtual std::string downloadManifest(const std::u16string &address) = 0;
    // Saves the bytes unchanged as a new file of their own and returns its full path.
    virtual std::u16string saveManifest(const std::string &bytes) = 0;
    // Hands the saved file to the program the system opens it with, without waiting for it.
    virtual void openWithShell(const std::u16string &path) = 0;
    // Tells the user, in one fixed message, that the update could not start.
    virtual void showFailure() noexcept = 0;
};

}  // namespace vexo::updater
