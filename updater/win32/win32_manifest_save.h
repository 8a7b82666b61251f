#pragma once

// Where an install run keeps the manifest it hands to App Installer: a new folder per run,
// <base>\Kordel\VEXO\Installer\{GUID}\vexo.appinstaller, the base being the package's local folder
// when the process runs with package identity and the user's local application data folder when it
// runs without. The bytes are written unchanged; nothing is ever deleted.
//
//     const std::u16string path = saveUpdateManifest(bytes);
//     openSavedManifest(path);   // "Windows App Installer is unavailable." when the shell finds no handler

#include <string>

namespace vexo::updater {

std::u16string saveUpdateManifest(const std::string &manifestBytes);
void openSavedManifest(const std::u16string &path);

}  // namespace vexo::updater
