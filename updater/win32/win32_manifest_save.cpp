#include "updater/win32/win32_manifest_save.h"

#include <windows.h>
// The other system headers build on windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

#include "updater/core/updater_error.h"
#include "updater/win32/wide_text.h"

namespace vexo::updater {
namespace {

// The package identity calls exist from Windows 8 on and are missing from some SDK headers, so they
// are looked up at run time with their documented signatures.
using CurrentPackageNameFunction = LONG(WINAPI *)(UINT32 *length, PWSTR name);

CurrentPackageNameFunction packageFunction(const char *name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<CurrentPackageNameFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

std::u16string localAppDataFolder() {
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    std::u16string path;
    if (SUCCEEDED(result) && folder) path = fromWide(folder);
    CoTaskMemFree(folder);
    if (FAILED(result)) throw systemCallError(u"SHGetKnownFolderPath", static_cast<unsigned long>(result));
    return path;
}

std::u16string joinPath(std::u16string base, std::u16string_view component) {
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    base += component;
    return base;
}

// The package's local folder, as the application data of the current package names it:
// <local application data>\Packages\<package family name>\LocalState.
std::u16string packageLocalFolder() {
    const auto familyName = packageFunction("GetCurrentPackageFamilyName");
    if (!familyName) throw UpdaterError(u"Cannot determine package identity.");
    UINT32 length = 0;
    if (familyName(&length, nullptr) != ERROR_INSUFFICIENT_BUFFER || length == 0) {
        throw UpdaterError(u"Cannot determine package identity.");
    }
    std::vector<wchar_t> name(length);
    if (familyName(&length, name.data()) != ERROR_SUCCESS)
        throw UpdaterError(u"Cannot determine package identity.");
    return joinPath(joinPath(joinPath(localAppDataFolder(), u"Packages"), fromWide(name.data())),
                    u"LocalState");
}

std::u16string baseFolder() {
    const auto fullName = packageFunction("GetCurrentPackageFullName");
    // A system without the call has no packages, so the process has no identity either.
    if (!fullName) return localAppDataFolder();
    UINT32 length = 0;
    const LONG result = fullName(&length, nullptr);
    if (result == ERROR_INSUFFICIENT_BUFFER) return packageLocalFolder();
    if (result == APPMODEL_ERROR_NO_PACKAGE) return localAppDataFolder();
    throw UpdaterError(u"Cannot determine package identity.");
}

std::u16string newOperationId() {
    GUID guid{};
    const HRESULT created = CoCreateGuid(&guid);
    if (FAILED(created)) throw systemCallError(u"CoCreateGuid", static_cast<unsigned long>(created));
    wchar_t text[39] = {};
    if (StringFromGUID2(guid, text, 39) != 39) throw UpdaterError(u"Cannot create update operation ID.");
    return fromWide(text);
}

// Creates the folder and every missing parent; one that exists already is no error.
void createFolders(const std::u16string &path) {
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != u'\\' && path[i] != u'/') continue;
        const std::u16string prefix = path.substr(0, i);
        // The drive ("C:"), a UNC server or share, and the empty root before a leading separator
        // are not folders to create.
        if (prefix.empty() || prefix.back() == u':' ||
            prefix.find_first_not_of(u"\\/") == std::u16string::npos) {
            continue;
        }
        if (prefix.size() >= 2 && prefix[0] == u'\\' && prefix[1] == u'\\' &&
            prefix.find_first_of(u"\\/", prefix.find_first_of(u"\\/", 2) + 1) == std::u16string::npos) {
            continue;
        }
        // A folder that exists is passed over before any attempt to create it: creating a protected
        // one (a profile's parent) may fail with "access denied" rather than "already exists".
        const DWORD attributes = GetFileAttributesW(wide(prefix));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!CreateDirectoryW(wide(prefix), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS) throw systemCallError(u"CreateDirectoryW", error);
        }
    }
}

}  // namespace

std::u16string saveUpdateManifest(const std::string &manifestBytes) {
    const auto base = baseFolder();
    const auto folder =
        joinPath(joinPath(joinPath(joinPath(base, u"Kordel"), u"VEXO"), u"Installer"), newOperationId());
    createFolders(folder);
    const auto path = joinPath(folder, u"vexo.appinstaller");
    FILE *file = _wfopen(wide(path), L"wb");
    if (!file) throw UpdaterError(u"Cannot save update manifest.");
    const bool written =
        std::fwrite(manifestBytes.data(), 1, manifestBytes.size(), file) == manifestBytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw UpdaterError(u"Cannot save update manifest.");
    return path;
}

void openSavedManifest(const std::u16string &path) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide(path), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) throw UpdaterError(u"Windows App Installer is unavailable.");
}

}  // namespace vexo::updater
