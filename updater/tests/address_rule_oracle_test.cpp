// The address rule's parser against Qt's URL parser: on every text that both accept as a URI, they
// must read the same scheme, host, user information and fragment, and so reach the same verdict,
// except where ours is stricter on purpose (an "@" or a "#" with nothing around it).

#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "updater/core/address_rule.h"
#include "updater/core/updater_error.h"

namespace vexo::updater {
namespace {

std::optional<UriComponents> ours(const std::u16string &text) {
    try {
        return parseUri(text);
    } catch (const UpdaterError &) {
        return std::nullopt;
    }
}

QString decoded(const std::u16string &text) {
    return QUrl::fromPercentEncoding(QString::fromStdU16String(text).toUtf8());
}

// Compares one text; returns whether both accepted it.
bool compare(const std::u16string &text) {
    const auto mine = ours(text);
    const QUrl theirs(QString::fromStdU16String(text), QUrl::StrictMode);
    if (!mine || !theirs.isValid() || theirs.scheme().isEmpty()) return false;
    SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
    EXPECT_EQ(QString::fromStdU16String(mine->scheme), theirs.scheme().toLower());
    const QString host = decoded(mine->host);
    // Qt reads an all-numeric host as an IPv4 address and writes it out in full ("0" as "0.0.0.0").
    const bool numeric = !host.isEmpty() && std::all_of(host.begin(), host.end(),
                                                        [](QChar c) { return c.isDigit() || c == u'.'; });
    if (host.startsWith(u'[') || numeric) {
        EXPECT_FALSE(theirs.host().isEmpty());
    } else {
        EXPECT_EQ(host.toLower(), theirs.host(QUrl::FullyDecoded).toLower());
    }
    EXPECT_EQ(decoded(mine->userInfo.value_or(u"")),
              QUrl::fromPercentEncoding(theirs.userInfo(QUrl::FullyEncoded).toUtf8()));
    EXPECT_EQ(mine->fragment.has_value(), theirs.hasFragment());
    EXPECT_EQ(decoded(mine->fragment.value_or(u"")), theirs.fragment(QUrl::FullyDecoded));

    const bool emptyCredentialsOrFragment =
        (mine->userInfo && mine->userInfo->empty()) || (mine->fragment && mine->fragment->empty());
    if (!emptyCredentialsOrFragment) {
        const bool qtPasses = theirs.scheme().toLower() == u"https" && !theirs.host().isEmpty() &&
                              theirs.userInfo().isEmpty() && !theirs.hasFragment();
        bool passes = true;
        try {
            checkCredentialFreeHttpsUrl(text);
        } catch (const UpdaterError &) {
            passes = false;
        }
        EXPECT_EQ(passes, qtPasses);
    }
    return true;
}

TEST(AddressRuleOracle, AgreesWithQtOnATable) {
    for (const std::u16string text : {
             u"https://updates.example.com/vexo/vexo.appinstaller",
             u"HTTPS://Updates.Example.COM/x",
             u"https://h/x?channel=stable#top",
             u"https://user:password@h:8443/x",
             u"https://:password@h/x",
             u"http://h/x",
             u"https:///x",
             u"https://[::1]:8443/x",
             u"https://[2001:db8::7]/x",
             u"https://127.0.0.1/x",
             u"https://h/%7Ea%20b",
             u"https://h:/x",
             u"mailto:support@example.com",
             u"urn:isbn:0451450523",
             u"https://h/a:b@c",
             u"https://h?x#y",
         }) {
        EXPECT_TRUE(compare(text)) << QString::fromStdU16String(text).toStdString();
    }
}

TEST(AddressRuleOracle, AgreesWithQtOnMutatedAddresses) {
    const std::vector<std::u16string> seeds{
        u"https://deploy:secret@updates.example.com:8443/vexo/vexo.appinstaller?channel=stable#top",
        u"https://[::1]:443/a/b?c=d",
        u"https://h/x",
    };
    const std::u16string alphabet = u":/?#[]@!$&'()*+,;=%-._~aZ09fF ";
    std::mt19937 random(0x5eed);
    int bothAccepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text = seeds[random() % seeds.size()];
        const int edits = 1 + random() % 4;
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0:
                    text.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
                case 1:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                case 2:
                    if (at < text.size()) text[at] = alphabet[random() % alphabet.size()];
                    break;
            }
        }
        if (compare(text)) ++bothAccepted;
        if (::testing::Test::HasFailure()) break;
    }
    // The mutations must leave enough texts that both read for the comparison to mean something.
    EXPECT_GT(bothAccepted, 2000);
}

}  // namespace
}  // namespace vexo::updater
