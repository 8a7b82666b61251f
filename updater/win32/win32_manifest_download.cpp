#include "updater/win32/win32_manifest_download.h"

#include <windows.h>
// The other system headers build on windows.h.
#include <winhttp.h>

#include <utility>

#include "updater/core/address_rule.h"
#include "updater/core/manifest_body.h"
#include "updater/core/updater_error.h"
#include "updater/win32/wide_text.h"

namespace vexo::updater {
namespace {

// One WinHTTP handle, closed when it goes out of scope; declared in the order of opening, the
// handles of a download close in reverse.
class WinHttpHandle {
public:
    explicit WinHttpHandle(HINTERNET handle) : handle_(handle) {}
    WinHttpHandle(const WinHttpHandle &) = delete;
    WinHttpHandle &operator=(const WinHttpHandle &) = delete;
    ~WinHttpHandle() {
        if (handle_) WinHttpCloseHandle(handle_);
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HINTERNET handle_;
};

void require(bool condition, std::u16string_view failure) {
    if (!condition) throw UpdaterError(std::u16string(failure));
}

}  // namespace

std::string downloadUpdateManifest(const std::u16string &address) {
    return downloadUpdateManifest(address, [] { return static_cast<std::uint64_t>(GetTickCount64()); });
}

std::string downloadUpdateManifest(const std::u16string &address, const ManifestTickClock &ticks) {
    checkCredentialFreeHttpsUrl(address);

    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A null pointer with a non-zero length asks for a pointer into the address itself.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    require(
        WinHttpCrackUrl(wide(address), static_cast<DWORD>(address.size()), 0, &parts) && parts.lpszHostName,
        u"Invalid update URL.");
    const std::u16string host = fromWide(parts.lpszHostName, parts.dwHostNameLength);
    std::u16string path;
    if (parts.lpszUrlPath) path += fromWide(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) path += fromWide(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The cracked port is the one the address names, or the scheme's own (443) when it names none.
    const INTERNET_PORT port = parts.nPort;

    WinHttpHandle session(WinHttpOpen(L"Kordel-VEXO-Updater/1", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    require(static_cast<bool>(session), u"Cannot initialize HTTPS.");
    require(WinHttpSetTimeouts(session.get(), 15000, 15000, 15000, 30000),
            u"Cannot configure HTTPS timeout.");
    WinHttpHandle connection(WinHttpConnect(session.get(), wide(host), port, 0));
    require(static_cast<bool>(connection), u"Cannot connect to update host.");
    WinHttpHandle request(WinHttpOpenRequest(connection.get(), L"GET", wide(path), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             WINHTTP_FLAG_SECURE));
    require(static_cast<bool>(request), u"Cannot create update request.");
    DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    require(WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirectPolicy,
                             sizeof redirectPolicy),
            u"Cannot configure redirect policy.");
    require(
        WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0),
        u"Cannot request update manifest.");
    require(WinHttpReceiveResponse(request.get(), nullptr), u"Cannot receive update manifest.");
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    require(
        WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) &&
            status == 200,
        u"Update server did not return HTTP 200.");

    return readManifestBody(
        [&request](std::span<char> buffer) -> std::optional<std::size_t> {
            DWORD read = 0;
            if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
                return std::nullopt;
            }
            return read;
        },
        ticks);
}

}  // namespace vexo::updater
