#pragma once

// The three places a desktop settings file may be: beside the executable (portable), in a folder
// of its own for this installation under the user's application-support folder, and the older
// shared folder it migrates from. The installation folder is named by a key hashed from the
// executable's path, so that two copies of the program keep two settings files.
//
//     auto paths = DesktopClientSettingsPaths::compute(u"C:\\Users\\u\\AppData\\Roaming"_s,
//                                                      u"C:\\Apps\\Client\\client.exe"_s,
//                                                      u"client_settings.json"_s, DesktopPathStyle::windows);
//     paths.installationPath;   //
//     …\com.kordel.rivezeziza.next\installations\-41a41417b4e0c7bd\client_settings.json

#include <QString>
#include <QStringList>

namespace vexo {

// Windows joins with backslashes and keeps a network path's "\\"; elsewhere the system's "/" is
// the separator, since a backslash there is an ordinary character of one file name.
enum class DesktopPathStyle { windows, posix };

// The style of the system this program was built for.
DesktopPathStyle nativeDesktopPathStyle();

// "com.kordel.rivezeziza.next" with everything but ASCII letters, digits, ".", "_" and "-" made "_".
QString desktopSettingsApplicationId();

// 64-bit FNV-1a over the UTF-16 code units of the executable path with "/" separators, lower-cased;
// the signed value in lower-case hex ("-" before a negative magnitude), padded with "0" to 16.
QString desktopSettingsInstallationKey(const QString &executablePath);

// The parts joined in the given style; blank parts are dropped.
QString joinDesktopSettingsPath(const QStringList &parts, DesktopPathStyle style);
// The folder that holds the file.
QString desktopSettingsParentFolder(const QString &path, DesktopPathStyle style);

struct DesktopClientSettingsPaths {
    QString portablePath;
    QString installationPath;
    QString legacyPath;

    static DesktopClientSettingsPaths compute(const QString &supportFolder, const QString &executablePath,
                                              const QString &fileName,
                                              DesktopPathStyle style = nativeDesktopPathStyle());

    friend bool operator==(const DesktopClientSettingsPaths &, const DesktopClientSettingsPaths &) = default;
};

}  // namespace vexo
