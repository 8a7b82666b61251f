#include "platform/text/secret_redaction.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo::text {
namespace {

struct Shape {
    const char *name;
    const char *text;
    const char *redacted;
};

TEST(SecretRedaction, HidesEveryShapeOfCredential) {
    for (const Shape &c : std::initializer_list<Shape>{
             // Header lines, the line break kept.
             {"authorization header", "REGISTER sip:pbx SIP/2.0\r\nAuthorization: Bearer eyJa.b.c\r\nVia: x",
              "REGISTER sip:pbx SIP/2.0\r\nAuthorization=<redacted>\r\nVia: x"},
             {"proxy authorization with digest",
              R"(Proxy-Authorization: Digest username="7001", response="ab")",
              "Proxy-Authorization=<redacted>"},
             {"cookie header", "cookie: sid=1; theme=dark", "cookie=<redacted>"},
             {"set-cookie header", "Set-Cookie: sid=1", "Set-Cookie=<redacted>"},
             // Key-value pairs: the rest of the line goes with the value.
             {"password pair", "login failed: password=hunter2 for anna",
              "login failed: password=<redacted>"},
             {"passwd", "passwd=hunter2;next", "passwd=<redacted>"},
             {"nats password", "nats_password: p4ss", "nats_password=<redacted>"},
             {"json token", R"({"token":"abc","user":"anna"})", R"({"token=<redacted>)"},
             {"quoted value with a blank", R"({"password": "two words"})", R"({"password=<redacted>)"},
             {"apostrophes", "{'secret': 'x'}", "{'secret=<redacted>"},
             {"access token in a query", "GET /x?access_token=abc&y=1", "GET /x?access_token=<redacted>"},
             {"token in a query", "wss://pbx/ws?token=abc", "wss://pbx/ws?token=<redacted>"},
             {"key ending in token", "dynamicToken=abc123", "dynamicToken=<redacted>"},
             {"header ending in token", "X-Auth-Token: abc", "X-Auth-Token=<redacted>"},
             {"api_key", "GET /v1?api_key=k-123&x=1", "GET /v1?api_key=<redacted>"},
             {"api-key header", "x-api-key: k-123", "x-api-key=<redacted>"},
             {"apiKey in json", R"({"apiKey": "k-123"})", R"({"apiKey=<redacted>)"},
             {"api key in words", "API key: k-123", "API key=<redacted>"},
             {"no-break space before the separator", "password\u00a0=x", "password=<redacted>"},
             {"byte-order mark before the separator", "token\ufeff:abc", "token=<redacted>"},
             {"two lines with text between", "password=a\nkeep this line\nToken: b",
              "password=<redacted>\nkeep this line\nToken=<redacted>"},
             {"a key word at the end of a line takes the next", "token:\nabc", "token=<redacted>"},
             // A scheme's credential with no key word before it.
             {"bare bearer", "refused Bearer eyJhbGciOiJIUzI1NiJ9.e30.sig for agent 7",
              "refused <redacted-auth> for agent 7"},
             {"bare basic", "sent Basic Zm9vOmJhcg==, refused", "sent <redacted-auth>, refused"},
             {"ordinary word after a scheme word", "Digest challenge", "<redacted-auth>"},
             // User information in addresses.
             {"user and password", "connect wss://agent:pw@pbx.example:8443/ws now",
              "connect wss://agent:<redacted>@pbx.example:8443/ws now"},
             {"nats address", "nats://user:s3cr3t@nats.local:4222", "nats://user:<redacted>@nats.local:4222"},
             {"a user without a password", "sip://alice@pbx.example", "sip://alice@pbx.example"},
             {"a port and an @ in the path", "https://host:8443/files/a@b", "https://host:8443/files/a@b"},
             // Nothing to hide.
             {"ordinary text", "Registration failed: 503 Service Unavailable",
              "Registration failed: 503 Service Unavailable"},
             {"a key word without a separator", "tokens: 3, secretary: Anna", "tokens: 3, secretary: Anna"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redactSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.redacted));
    }
}

TEST(SecretRedaction, ARedactedTextStaysAsItIs) {
    const QString once = redactSecrets(QStringLiteral("Authorization: Bearer x\nwss://a:b@h token=y"));
    EXPECT_EQ(redactSecrets(once), once);
}

}  // namespace
}  // namespace vexo::text
