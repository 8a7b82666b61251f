#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexo {
namespace {

struct RedactionRow {
    const char *name;
    QString text;
    QString expected;
    friend void PrintTo(const RedactionRow &row, std::ostream *os) { *os << row.name; }
};

// The shapes the calling log meets most; the redactor's own table lies beside it in platform/text.
class Redaction : public ::testing::TestWithParam<RedactionRow> {};

TEST_P(Redaction, HidesCredentials) {
    EXPECT_EQ(redactCallingDiagnosticText(GetParam().text).toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Redaction,
    ::testing::Values(
        RedactionRow{"authorizationHeader",
                     "Authorization: Digest username=\"7001\", response=\"abc\"\r\nVia: x\r\n",
                     "Authorization=<redacted>\r\nVia: x\r\n"},
        RedactionRow{"otherHeaders",
                     "REGISTER sip:pbx SIP/2.0\r\nproxy-authorization: Digest response=\"1\"\r\nCookie: a=b; "
                     "c=d\r\nSet-Cookie: s=1\r\n",
                     "REGISTER sip:pbx SIP/2.0\r\nproxy-authorization=<redacted>\r\nCookie=<redacted>\r\n"
                     "Set-Cookie=<redacted>\r\n"},
        // The rest of the line goes with the value, as in every other text the program redacts.
        RedactionRow{"jsonPair", "{\"password\": \"secret1\", \"user\": \"anna\"}", "{\"password=<redacted>"},
        RedactionRow{"bareBearerInAFrameBody", "MESSAGE sip:x SIP/2.0\r\n\r\nBearer eyJhbGciOi.e30.sig\r\n",
                     "MESSAGE sip:x SIP/2.0\r\n\r\n<redacted-auth>\r\n"},
        RedactionRow{"apiKey", "GET /v1?api_key=k-1 HTTP/1.1", "GET /v1?api_key=<redacted>"},
        RedactionRow{"natsAddress", "connect nats://user:pa55@nats.local:4222 now",
                     "connect nats://user:<redacted>@nats.local:4222 now"},
        RedactionRow{"signallingAddress", "open wss://7001:pw@pbx.example:8443/ws",
                     "open wss://7001:<redacted>@pbx.example:8443/ws"},
        RedactionRow{"nothing", "no secrets here", "no secrets here"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CallingDiagnosticFileRecord, HasTheEightKeysInOrderWithNullsForWhatIsAbsent) {
    const CallingDiagnostic diagnostic{.occurredAt = DateTime::utc(2026, 1, 2, 3, 4, 5, 120),
                                       .severity = CallingDiagnosticSeverity::trace,
                                       .category = CallingDiagnosticCategory::sip,
                                       .message = "OUTGOING REGISTER sip:pbx SIP/2.0\nСообщение\r\n"};
    EXPECT_EQ(toFileRecord(diagnostic).dump(),
              "{\"timestamp\":\"2026-01-02T03:04:05.120Z\",\"severity\":\"trace\",\"category\":\"sip\","
              "\"message\":\"OUTGOING REGISTER sip:pbx SIP/2.0\\nСообщение\\r\\n\",\"runtime_state\":null,"
              "\"ping\":null,\"error\":null,\"stack_trace\":null}");
}

TEST(CallingDiagnosticFileRecord, CarriesStatePingAndRedactedTexts) {
    CallingRuntimePing ping;
    ping.sequence = 9;
    ping.sentAt = DateTime::fromMicrosecondsSinceEpoch(1'000'000, true);
    ping.receivedAt = ping.sentAt.add(Duration(200));
    ping.respondedAt = ping.sentAt.add(Duration(250));
    ping.completedAt = ping.sentAt.add(Duration(900));
    const CallingDiagnostic diagnostic{.occurredAt = DateTime::utc(2026, 1, 2, 3, 4, 5, 120, 7),
                                       .severity = CallingDiagnosticSeverity::error,
                                       .category = CallingDiagnosticCategory::heartbeat,
                                       .message = "Runtime heartbeat 9 completed.",
                                       .runtimeState = CallingRuntimeState::running,
                                       .ping = ping,
                                       .error = "password=hunter2",
                                       .stackTrace = "#0 Bearer abc"};
    EXPECT_EQ(
        toFileRecord(diagnostic).dump(),
        "{\"timestamp\":\"2026-01-02T03:04:05.120007Z\",\"severity\":\"error\",\"category\":\"heartbeat\","
        "\"message\":\"Runtime heartbeat 9 completed.\",\"runtime_state\":\"running\","
        "\"ping\":{\"sequence\":9,\"worker_processing_micros\":50,\"round_trip_micros\":900},"
        "\"error\":\"password=<redacted>\",\"stack_trace\":\"#0 <redacted-auth>\"}");
}

}  // namespace
}  // namespace vexo
