#pragma once

// Starting another program detached from this one: it keeps running after this program exits and
// nothing of its output comes back. The program and its arguments are handed over as they are,
// one list entry per argument, with no shell between: no text of an argument is ever interpreted.
//
//     SystemProcessLauncher launcher;
//     if (!launcher.startDetached("xdg-open", {url.toString()})) warn();
//
// Also executablePath(): the full path of the running program, for what ships beside it.

#include <QString>
#include <QStringList>

namespace vexo::os {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // True when the process was started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

class SystemProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

// The absolute path of the running executable; empty when the system does not tell.
QString executablePath();

}  // namespace vexo::os
