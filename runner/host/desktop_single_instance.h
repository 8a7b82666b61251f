#pragma once

// One running instance per installation, for the Qt host. A start that finds its installation's
// instance running asks that instance to bring its main window to the front and ends (exit code 0);
// it runs as a normal start when no instance of its installation runs, or when the running one has
// not shown its main window yet (it is still starting, or its window never appeared), or when it
// does not answer.
//   - Linux: a QLockFile "vexo-<hex SHA-256 of the canonical executable path>.lock" in the user's
//     runtime folder marks the running instance; once its main window was first shown it listens on
//     a local socket of the same name there (only this user may connect). A second start that finds
//     the lock held connects (at most 1 s), sends "activate" and waits for "ok" (at most 1 s). The
//     lock of an instance that died (its process is gone) is taken over. Call handOver() once the
//     QApplication exists: the socket needs it.
//   - Windows: the mutex and the message window of runner/win32 (SingleInstanceGuard,
//     HostMessageWindow); the second start raises the window itself. Call handOver() first of all,
//     before the console, COM and the QApplication.
// Activation restores a minimised window (a maximised one stays maximised), raises and activates it.
// Main thread only.
//
//     DesktopSingleInstance instance(QCoreApplication::applicationFilePath());
//     if (instance.handOver()) return 0;
//     instance.advertiseOnceShown(&window);
//     window.show();

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace vexo {

class DesktopSingleInstance {
public:
#if defined(_WIN32)
    // Named by the running executable's normalised path.
    DesktopSingleInstance();
#else
    // `runtimeDirectory` empty: QStandardPaths::RuntimeLocation.
    explicit DesktopSingleInstance(const QString &executablePath, const QString &runtimeDirectory = {});
#endif
    ~DesktopSingleInstance();
    DesktopSingleInstance(const DesktopSingleInstance &) = delete;
    DesktopSingleInstance &operator=(const DesktopSingleInstance &) = delete;

    // True when a running instance of this installation was brought to the front: end the start.
    bool handOver();
    // Whether this start marks the installation as running (and so advertises its window).
    bool guarded() const;
    // Once `window` was first shown, a later start brings it to the front; `activated` runs after
    // each time that happened here (Linux; on Windows the later start raises the window itself).
    void advertiseOnceShown(QWidget *window, std::function<void()> activated = {});

    // Restored when minimised (keeping it maximised if it was), raised and activated.
    static void bringToFront(QWidget *window);
    // "vexo-" and the hexadecimal SHA-256 of the path's UTF-8 (Windows: the mutex name).
    static QString keyOf(const QString &canonicalExecutablePath);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vexo
