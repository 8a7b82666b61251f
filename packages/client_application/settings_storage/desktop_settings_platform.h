#pragma once

// What the desktop settings storage asks of the system: the user's application-support folder,
// the running executable's full path, and whether the file beside the executable is written
// before anything else exists. Tests give their own answers.
//   - Windows: the roaming application-data folder; the portable file is read and written first.
//   - Elsewhere: $XDG_DATA_HOME (default ~/.local/share); a program's folder is not the user's to
//     write, so the portable file is used only when it already exists.
//
//     auto storage = co_await openDesktopClientSettingsStorage(u"client_hotkeys.json"_s);

#include <QString>

#include "client_application/settings_storage/desktop_client_settings_paths.h"

namespace vexo {

class DesktopSettingsPlatform {
public:
    virtual ~DesktopSettingsPlatform() = default;

    virtual QString applicationSupportFolder() const = 0;
    virtual QString executablePath() const = 0;
    // True: with no settings file anywhere, the first write goes beside the executable.
    virtual bool writesPortableFirst() const = 0;
    virtual DesktopPathStyle pathStyle() const = 0;
};

// The running system's answers; shared, stateless.
DesktopSettingsPlatform &systemDesktopSettingsPlatform();

}  // namespace vexo
