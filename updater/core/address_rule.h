#pragma once

// The address rule that every address the updater meets must pass: the command line's manifest
// address and both addresses inside the manifest.
//
// parseUri reads an absolute URI by the generic syntax (scheme ":" ["//" authority] path ["?" query]
// ["#" fragment]) and fails with "Invalid URI." for any text that is not one: a character outside
// the syntax's set, a malformed percent escape, a bad scheme, host or port. The scheme comes back
// lower-cased; every other part as written.
//
// checkCredentialFreeHttpsUrl passes only an https address with a host, with no "@" in its authority
// (so neither a user name nor a password, not even an empty one) and no "#" (no fragment, not even an
// empty one); a query is allowed and the path is not looked at. Otherwise it fails with "Expected a
// credential-free HTTPS URL.".
//
//     checkCredentialFreeHttpsUrl(u"HTTPS://updates.example.com/vexo.appinstaller?channel=stable");  //
//     passes checkCredentialFreeHttpsUrl(u"https://user@updates.example.com/");   // Expected a
//     credential-free HTTPS URL. checkCredentialFreeHttpsUrl(u"https://updates example.com/");        //
//     Invalid URI.

#include <optional>
#include <string>
#include <string_view>

namespace vexo::updater {

struct UriComponents {
    std::u16string scheme;  // lower-cased
    bool hasAuthority = false;
    std::optional<std::u16string> userInfo;  // present when the authority holds an "@"
    std::u16string host;                     // an IP literal keeps its brackets
    std::optional<std::u16string> port;      // present when the host is followed by ":"; digits only
    std::u16string path;
    std::optional<std::u16string> query;
    std::optional<std::u16string> fragment;
};

UriComponents parseUri(std::u16string_view text);
void checkCredentialFreeHttpsUrl(std::u16string_view address);

}  // namespace vexo::updater
