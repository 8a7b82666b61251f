#include "client_application/settings_storage/desktop_client_settings_paths.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;

TEST(DesktopClientSettingsPaths, InstallationKeys) {
    struct Case {
        QString executable;
        QString key;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"C:\\Apps\\Client\\client.exe"_s, u"-41a41417b4e0c7bd"_s},
             {u"C:/APPS/CLIENT/CLIENT.EXE"_s, u"-41a41417b4e0c7bd"_s},
             {u"c:/apps/client/client.exe"_s, u"-41a41417b4e0c7bd"_s},
             // The published 64-bit FNV-1a vector: "a" is 0xaf63dc4c8601ec8c, negative as signed.
             {u"a"_s, u"-509c23b379fe1374"_s},
             {u"A"_s, u"-509c23b379fe1374"_s},
             // The offset basis itself, for no text at all.
             {u""_s, u"-340d631b7bdddcdb"_s}}) {
        SCOPED_TRACE(c.executable.toStdString());
        EXPECT_EQ(desktopSettingsInstallationKey(c.executable), c.key);
    }
}

TEST(DesktopClientSettingsPaths, WindowsPaths) {
    struct Case {
        QString support;
        QString executable;
        DesktopClientSettingsPaths paths;
    };
    const QString base = u"com.kordel.rivezeziza.next"_s;
    for (const Case &c : std::initializer_list<Case>{
             {u"C:\\Users\\u\\AppData\\Roaming\\"_s,
              u"C:\\Apps\\Client\\client.exe"_s,
              {u"C:\\Apps\\Client\\client_settings.json"_s,
               u"C:\\Users\\u\\AppData\\Roaming\\"_s + base +
                   u"\\installations\\-41a41417b4e0c7bd\\client_settings.json"_s,
               u"C:\\Users\\u\\AppData\\Roaming\\"_s + base + u"\\client_settings.json"_s}},
             // A network path keeps its two backslashes, a leading "/" becomes one.
             {u"//server/share/"_s,
              u"\\\\server\\apps\\client.exe"_s,
              {u"\\\\server\\apps\\client_settings.json"_s,
               u"\\\\server\\share\\"_s + base + u"\\installations\\"_s +
                   desktopSettingsInstallationKey(u"\\\\server\\apps\\client.exe"_s) +
                   u"\\client_settings.json"_s,
               u"\\\\server\\share\\"_s + base + u"\\client_settings.json"_s}},
             {u"/roaming"_s,
              u"client.exe"_s,
              {u"client.exe\\client_settings.json"_s,
               u"\\roaming\\"_s + base + u"\\installations\\"_s +
                   desktopSettingsInstallationKey(u"client.exe"_s) + u"\\client_settings.json"_s,
               u"\\roaming\\"_s + base + u"\\client_settings.json"_s}}}) {
        SCOPED_TRACE(c.executable.toStdString());
        const auto paths = DesktopClientSettingsPaths::compute(
            c.support, c.executable, u"client_settings.json"_s, DesktopPathStyle::windows);
        EXPECT_EQ(paths.portablePath, c.paths.portablePath);
        EXPECT_EQ(paths.installationPath, c.paths.installationPath);
        EXPECT_EQ(paths.legacyPath, c.paths.legacyPath);
    }
}

TEST(DesktopClientSettingsPaths, PosixPathsUseTheSystemSeparator) {
    const auto paths =
        DesktopClientSettingsPaths::compute(u"/home/u/.local/share/"_s, u"/opt/vexo/bin/vexo"_s,
                                            u"client_hotkeys.json"_s, DesktopPathStyle::posix);
    const QString folder = u"/home/u/.local/share/com.kordel.rivezeziza.next"_s;
    EXPECT_EQ(paths, (DesktopClientSettingsPaths{u"/opt/vexo/bin/client_hotkeys.json"_s,
                                                 folder + u"/installations/"_s +
                                                     desktopSettingsInstallationKey(u"/opt/vexo/bin/vexo"_s) +
                                                     u"/client_hotkeys.json"_s,
                                                 folder + u"/client_hotkeys.json"_s}));
}

}  // namespace
}  // namespace vexo
