#include "vexo_notifications/center/vexo_notification_redactor.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(VexoNotificationRedactor, TakesTheSecretAndTheRestOfItsLineFromAText) {
    struct Case {
        const char *text;
        const char *redacted;
    };
    for (const Case &c : std::initializer_list<Case>{
             {R"(Proxy-Authorization: Digest username="a", response="x")", "Proxy-Authorization=<redacted>"},
             {"GET /x?access_token=abc&y=1", "GET /x?access_token=<redacted>"},
             {"password=one\nkeep this line\nToken: two",
              "password=<redacted>\nkeep this line\nToken=<redacted>"},
             {"Authorization: Bearer abc\r\nX: y", "Authorization=<redacted>\r\nX: y"},
             {R"({"password":"x","a":1})", R"({"password=<redacted>)"},
             {"{'secret': 'x'}", "{'secret=<redacted>"},
             {"passwd=hunter2", "passwd=<redacted>"},
             {"password\u00a0=x", "password=<redacted>"},
             {"token\ufeff:abc", "token=<redacted>"},
             {"Set-Cookie: sid=1", "Set-Cookie=<redacted>"},
             {R"(token""=x)", R"(token""=x)"},
             {"nothing to hide here: a=b", "nothing to hide here: a=b"},
             // The shapes the server client and the calling log meet as well.
             {"GET /v1?api_key=k-1&x=1", "GET /v1?api_key=<redacted>"},
             {"refused Bearer eyJhbGciOi.e30.sig for 7001", "refused <redacted-auth> for 7001"},
             {"cannot reach wss://7001:pw@pbx.example:8443",
              "cannot reach wss://7001:<redacted>@pbx.example:8443"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VexoNotificationRedactor::redactText(s(c.text)), s(c.redacted));
    }
}

TEST(VexoNotificationRedactor, CleansEveryTextOfADraftAndKeepsTheRest) {
    const DateTime at = DateTime::utc(2024, 1, 2, 3, 4, 5);
    const VexoNotificationDraft draft(
        s(" call.invalid_dtmf "), s(" message token=1 "), s("\tcall.dtmf\n"),
        VexoNotificationSeverity::warning, VexoNotificationSource::sipMedia,
        {.fallbackTitle = s(" Title "),
         .correlationId = s(" call-1 "),
         .aggregationKey = s(" key secret: 2 "),
         .stackTrace = s("  #0 main password=3\n"),
         .occurredAt = at,
         .messageAccent = VexoNotificationMessageAccent{s(" cookie=4 "), 0x80FF0000},
         .details = {{s("status"), s("503")},
                     {s("X-Access-Token"), s("abc")},
                     {s("body"), s("user=a password=5\nnext")},
                     {s("Passwd"), s("6")}}});

    const VexoNotificationDraft clean = VexoNotificationRedactor::redactDraft(draft);

    const VexoNotificationDraft expected(
        s("call.invalid_dtmf"), s("message token=<redacted>"), s("call.dtmf"),
        VexoNotificationSeverity::warning, VexoNotificationSource::sipMedia,
        {.fallbackTitle = s("Title"),
         .correlationId = s("call-1"),
         .aggregationKey = s("key secret=<redacted>"),
         .stackTrace = s("  #0 main password=<redacted>\n"),
         .occurredAt = at,
         .messageAccent = VexoNotificationMessageAccent{s(" cookie=<redacted>"), 0x80FF0000},
         .details = {{s("status"), s("503")},
                     {s("X-Access-Token"), s("<redacted>")},
                     {s("body"), s("user=a password=<redacted>\nnext")},
                     {s("Passwd"), s("<redacted>")}}});
    EXPECT_EQ(clean, expected);
    EXPECT_EQ(draft.code(), s(" call.invalid_dtmf "));
}

TEST(VexoNotificationRedactor, LeavesAbsentFieldsAbsent) {
    const auto draft =
        VexoNotificationDraft::error(s("a.b"), QString(), QString(), VexoNotificationSource::other);
    EXPECT_EQ(VexoNotificationRedactor::redactDraft(draft), draft);
}

}  // namespace
}  // namespace vexo
