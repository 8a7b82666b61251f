// The recording token: validity with a safety window, a text form without the value, and the
// token put into a recording address.
#include "vexo_client_contracts/operator/call_recording_access_token.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(CallRecordingAccessToken, IsValidWhenItExpiresAfterNowPlusTheWindow) {
    const DateTime now = DateTime::utc(2024, 5, 1, 12);
    const CallRecordingAccessToken token(QStringLiteral("secret-token"), now.add(16s));
    EXPECT_TRUE(token.isValidAt(now));
    EXPECT_TRUE(token.isValidAt(now.toLocal(), 15s));
    EXPECT_FALSE(token.isValidAt(now, 16s));
    EXPECT_FALSE(token.isValidAt(now.add(16s)));
    EXPECT_TRUE(token.expiresAt().isUtc());
    EXPECT_EQ(token.toString(),
              "CallRecordingAccessToken(expiresAt: 2024-05-01T12:00:16.000Z, value: <redacted>)");
}

TEST(WithRecordingAccessToken, SetsTheTokenParameterAndKeepsTheOthers) {
    const CallRecordingAccessToken token(QStringLiteral("new"), DateTime::utc(2030));
    struct Case {
        const char *url;
        const char *expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"https://pbx.example/records/42?a=1&token=old", "https://pbx.example/records/42?a=1&token=new"},
             {"https://pbx.example/records/42", "https://pbx.example/records/42?token=new"},
             {"https://pbx.example/records/42?token=x&b=2&token=y",
              "https://pbx.example/records/42?b=2&token=new"},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(withRecordingAccessToken(QUrl(QString::fromLatin1(c.url)), token).toString(),
                  QString::fromLatin1(c.expected));
    }
    const QUrl odd =
        withRecordingAccessToken(QUrl(QStringLiteral("https://pbx.example/r?a=1")),
                                 CallRecordingAccessToken(QStringLiteral("a+b&c=d"), DateTime::utc(2030)));
    EXPECT_EQ(QUrlQuery(odd).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), "a+b&c=d");
    EXPECT_EQ(QUrlQuery(odd).queryItemValue(QStringLiteral("a")), "1");
}

}  // namespace
}  // namespace vexo
