#include "platform/os/process_launcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace vexo::os {

bool SystemProcessLauncher::startDetached(const QString &program, const QStringList &arguments) {
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

QString executablePath() {
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace vexo::os
