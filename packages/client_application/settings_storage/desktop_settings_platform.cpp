#include "client_application/settings_storage/desktop_settings_platform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

class SystemDesktopSettingsPlatform : public DesktopSettingsPlatform {
public:
    QString applicationSupportFolder() const override {
#ifdef Q_OS_WIN
        const QString roaming = qEnvironmentVariable("APPDATA");
        if (!roaming.isEmpty()) return roaming;
#endif
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    }

    QString executablePath() const override {
        if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
        return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    }

    bool writesPortableFirst() const override {
        return nativeDesktopPathStyle() == DesktopPathStyle::windows;
    }

    DesktopPathStyle pathStyle() const override {
        return nativeDesktopPathStyle();
    }
};

}  // namespace

DesktopSettingsPlatform &systemDesktopSettingsPlatform() {
    static SystemDesktopSettingsPlatform platform;
    return platform;
}

}  // namespace vexo
