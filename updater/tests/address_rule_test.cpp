#include "updater/core/address_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"

namespace vexo::updater {
namespace {

// The failure's text, or "" when the address passes.
std::u16string verdict(std::u16string_view address) {
    try {
        checkCredentialFreeHttpsUrl(address);
        return {};
    } catch (const UpdaterError &error) {
        return error.text();
    }
}

TEST(AddressRule, PassesOnlyCredentialFreeHttpsAddresses) {
    constexpr std::u16string_view refused = u"Expected a credential-free HTTPS URL.";
    constexpr std::u16string_view invalid = u"Invalid URI.";
    struct Case {
        std::u16string_view address;
        std::u16string_view failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"https://updates.example.com/vexo/vexo.appinstaller", u""},
             {u"HTTPS://h/x", u""},
             {u"https://h/x?channel=stable&arch=x64", u""},
             {u"https://h:8443/x", u""},
             {u"https://h", u""},
             {u"https://[::1]:8443/x", u""},
             {u"https://127.0.0.1/x", u""},
             {u"https://h/%7Evexo/a%20b", u""},
             {u"https://user@h/x", refused},
             {u"https://user:password@h/x", refused},
             {u"https://:password@h/x", refused},
             {u"https://@h/x", refused},
             {u"https://h/x#top", refused},
             {u"https://h/x#", refused},
             {u"http://h/x", refused},
             {u"ftp://h/x", refused},
             {u"file:///C:/vexo.appinstaller", refused},
             {u"https:///x", refused},
             {u"https:h/x", refused},
             {u"", invalid},
             {u"updates.example.com/vexo.appinstaller", invalid},
             {u"https://h/a b", invalid},
             {u"https://h/\u0444", invalid},
             {u"https://h/%zz", invalid},
             {u"https://h/%4", invalid},
             {u"https://h:65536/x", invalid},
             {u"https://h:44a/x", invalid},
             {u"https://[::1/x", invalid},
             {u"https://[1:2:3]/x", invalid},
             {u"https://a@b@h/x", invalid},
             {u"https://h/x#a#b", invalid},
             {u"1https://h/x", invalid},
             {u"https://h/x\\y", invalid},
         }) {
        SCOPED_TRACE(utf16ToUtf8(c.address));
        EXPECT_EQ(verdict(c.address), c.failure);
    }
}

TEST(AddressRule, ReadsTheComponentsOfAnAbsoluteUri) {
    const auto uri = parseUri(u"HtTpS://deploy:secret@Updates.Example.com:8443/a/b.appinstaller?x=1#frag");
    EXPECT_EQ(uri.scheme, u"https");
    EXPECT_EQ(uri.userInfo, u"deploy:secret");
    EXPECT_EQ(uri.host, u"Updates.Example.com");
    EXPECT_EQ(uri.port, u"8443");
    EXPECT_EQ(uri.path, u"/a/b.appinstaller");
    EXPECT_EQ(uri.query, u"x=1");
    EXPECT_EQ(uri.fragment, u"frag");

    const auto bare = parseUri(u"https://h");
    EXPECT_TRUE(bare.hasAuthority);
    EXPECT_FALSE(bare.userInfo || bare.port || bare.query || bare.fragment);
    EXPECT_EQ(bare.path, u"");
}

}  // namespace
}  // namespace vexo::updater
