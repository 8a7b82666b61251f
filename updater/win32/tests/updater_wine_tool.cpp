// The updater's helper in the wine prefix, one job a run; updater/tests/wine/updater_wine_cases.sh
// drives it:
//   trust CA.pem | untrust CA.pem   the test CA in (out of) the machine's trusted root store
//   download URL [SPEEDUP]          the updater's download; prints "ok SIZE" or the failure's text,
//                                   its tick clock SPEEDUP times as fast as the system's
//   associate | dissociate          ".appinstaller" opened by this program's record job (or by none)
//   record PATH                     appends PATH to the file named by VEXO_UPDATER_RECORD
//   close-box                       finds the updater's message box, checks its title and text,
//                                   closes it; prints "box ok" or what differed
// Exit status 0 when the job itself worked.

#include <windows.h>
// The other system headers build on windows.h.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "updater/core/updater_error.h"
#include "updater/win32/win32_manifest_download.h"

namespace {

constexpr wchar_t kProgId[] = L"VexoUpdaterTest.AppInstaller";
// What the user is told when the installer cannot be opened, as the updater's owner wrote it.
constexpr wchar_t kBoxTitle[] = L"Обновление VEXO";
constexpr wchar_t kBoxText[] =
    L"Не удалось открыть установщик Windows. Проверьте доступ к серверу обновлений и наличие App Installer. "
    L"Текущая версия VEXO не изменена.";

std::string utf8(const std::wstring &text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string utf8(const std::u16string &text) {
    return utf8(std::wstring(text.begin(), text.end()));
}

int fail(const char *what) {
    std::fprintf(stderr, "%s failed: %lu\n", what, GetLastError());
    return 1;
}

// The DER bytes of a PEM certificate file.
std::string certificateBytes(const wchar_t *path) {
    std::ifstream file(path, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr)) {
        return {};
    }
    std::string der(size, '\0');
    CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER,
                         reinterpret_cast<BYTE *>(der.data()), &size, nullptr, nullptr);
    der.resize(size);
    return der;
}

int changeTrust(const wchar_t *path, bool trust) {
    const std::string der = certificateBytes(path);
    if (der.empty()) return fail("reading the certificate");
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store) return fail("CertOpenStore");
    PCCERT_CONTEXT certificate = nullptr;
    BOOL done =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.data()),
                                         DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &certificate);
    if (done && !trust) {
        done = CertDeleteCertificateFromStore(certificate);  // frees the context
        certificate = nullptr;
    }
    if (certificate) CertFreeCertificateContext(certificate);
    CertCloseStore(store, 0);
    return done ? 0 : fail(trust ? "adding the certificate" : "removing the certificate");
}

int download(const wchar_t *address, unsigned speedup) {
    try {
        const auto manifest = vexo::updater::downloadUpdateManifest(
            reinterpret_cast<const char16_t *>(address),
            [speedup] { return static_cast<std::uint64_t>(GetTickCount64()) * speedup; });
        std::printf("ok %zu\n", manifest.size());
    } catch (const vexo::updater::UpdaterError &error) {
        std::printf("%s\n", utf8(error.text()).c_str());
    }
    return 0;
}

bool setValue(HKEY root, const std::wstring &key, const std::wstring &value) {
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const LONG set = RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                    DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    return set == ERROR_SUCCESS;
}

int associate() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring command = L"\"" + std::wstring(self) + L"\" record \"%1\"";
    if (!setValue(HKEY_CLASSES_ROOT, L".appinstaller", kProgId) ||
        !setValue(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\command", command)) {
        return fail("registering the association");
    }
    return 0;
}

int dissociate() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".appinstaller");
    return 0;
}

int record(const wchar_t *path) {
    wchar_t target[MAX_PATH];
    if (!GetEnvironmentVariableW(L"VEXO_UPDATER_RECORD", target, MAX_PATH))
        return fail("VEXO_UPDATER_RECORD");
    std::ofstream file(target, std::ios::app | std::ios::binary);
    file << utf8(std::wstring(path)) << "\n";
    return file ? 0 : 1;
}

struct FoundBox {
    HWND window = nullptr;
};

BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (std::wstring(className) == L"#32770" && std::wstring(title) == kBoxTitle) {
        reinterpret_cast<FoundBox *>(parameter)->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectText(HWND child, LPARAM parameter) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (std::wstring(className) == L"Static") {
        wchar_t text[1024] = {};
        GetWindowTextW(child, text, 1024);
        if (text[0] != L'\0') *reinterpret_cast<std::wstring *>(parameter) += text;
    }
    return TRUE;
}

int closeBox() {
    FoundBox found;
    for (int attempt = 0; attempt < 300 && !found.window; ++attempt) {
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&found));
        if (!found.window) Sleep(50);
    }
    if (!found.window) {
        std::printf("no box titled as expected\n");
        return 1;
    }
    std::wstring text;
    EnumChildWindows(found.window, collectText, reinterpret_cast<LPARAM>(&text));
    // The icon is a static control too, without text; the message is the one with text.
    if (text == kBoxText) {
        std::printf("box ok\n");
    } else {
        std::printf("box text: %s\n", utf8(text).c_str());
    }
    PostMessageW(found.window, WM_COMMAND, IDOK, 0);
    return 0;
}

}  // namespace

int wmain(int count, wchar_t **arguments) {
    const std::wstring job = count > 1 ? arguments[1] : L"";
    if (job == L"trust" && count == 3) return changeTrust(arguments[2], true);
    if (job == L"untrust" && count == 3) return changeTrust(arguments[2], false);
    if (job == L"download" && count >= 3)
        return download(arguments[2], count > 3 ? unsigned(_wtoi(arguments[3])) : 1);
    if (job == L"associate") return associate();
    if (job == L"dissociate") return dissociate();
    if (job == L"record" && count == 3) return record(arguments[2]);
    if (job == L"close-box") return closeBox();
    std::fprintf(stderr, "unknown job\n");
    return 2;
}
