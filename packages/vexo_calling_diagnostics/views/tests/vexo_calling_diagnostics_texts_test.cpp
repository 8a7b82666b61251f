#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_texts.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(CallingDiagnosticsTextsTest, TheLogCopyKeepsEveryPartOfEachRecordWithoutTrailingSpace) {
    const std::vector<CallingDiagnostic> records{
        {.occurredAt = DateTime::local(2026, 3, 4, 5, 6, 7, 89),
         .severity = CallingDiagnosticSeverity::warning,
         .category = CallingDiagnosticCategory::registration,
         .message = s("Registration refused.  \n")},
        {.occurredAt = DateTime::local(2026, 3, 4, 5, 6, 8, 0, 5),
         .severity = CallingDiagnosticSeverity::error,
         .category = CallingDiagnosticCategory::runtime,
         .message = s("Calling runtime ping failed."),
         .error = s("TimeoutError: no pong"),
         .stackTrace = s("#0 ping\n#1 main\n\n")},
    };
    EXPECT_EQ(formatCallingDiagnostics(records), s("[2026-03-04T05:06:07.089] [WARNING] [REGISTRATION]\n"
                                                   "Registration refused.\n"
                                                   "\n"
                                                   "[2026-03-04T05:06:08.000005] [ERROR] [RUNTIME]\n"
                                                   "Calling runtime ping failed.\n"
                                                   "Error: TimeoutError: no pong\n"
                                                   "#0 ping\n#1 main"));
    EXPECT_EQ(detailText(records[1]),
              s("Calling runtime ping failed.\n\nError: TimeoutError: no pong\n\n#0 ping\n#1 main\n\n"));
    EXPECT_EQ(detailText(records[0]), s("Registration refused."));
    EXPECT_EQ(shortDiagnosticTime(records[0].occurredAt), s("05:06:07.089"));
    EXPECT_EQ(formatCallingDiagnostics({}), QString());
}

TEST(CallingDiagnosticsTextsTest, TheSipCopyNamesEachDirectionAboveItsFrame) {
    const std::vector<VexoSipFlowEvent> events{
        {.occurredAt = DateTime::local(2026, 3, 4, 5, 6, 7, 1),
         .direction = VexoSipDirection::outgoing,
         .startLine = s("REGISTER sip:pbx SIP/2.0"),
         .rawText = s("REGISTER sip:pbx SIP/2.0\r\nCSeq: 1 REGISTER\r\n\r\n"),
         .sdp = std::nullopt},
        {.occurredAt = DateTime::local(2026, 3, 4, 5, 6, 7, 20),
         .direction = VexoSipDirection::incoming,
         .startLine = s("SIP/2.0 200 OK"),
         .rawText = s("SIP/2.0 200 OK\r\nCSeq: 1 REGISTER\r\n\r\n"),
         .sdp = std::nullopt},
    };
    EXPECT_EQ(formatSipFlow(events), s("[2026-03-04T05:06:07.001] OUTGOING\n"
                                       "REGISTER sip:pbx SIP/2.0\r\nCSeq: 1 REGISTER\n"
                                       "\n"
                                       "[2026-03-04T05:06:07.020] INCOMING\n"
                                       "SIP/2.0 200 OK\r\nCSeq: 1 REGISTER"));
}

struct DurationCase {
    std::optional<Duration> duration;
    const char *expected;
};

class DiagnosticDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DiagnosticDurationTest, ReadsInMicrosecondsBelowAMillisecondAndWholeMillisecondsAbove) {
    EXPECT_EQ(formatDiagnosticDuration(GetParam().duration), s(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Durations, DiagnosticDurationTest,
                         ::testing::Values(DurationCase{std::nullopt, "-"}, DurationCase{0us, "0 us"},
                                           DurationCase{999us, "999 us"}, DurationCase{1000us, "1 ms"},
                                           DurationCase{1999us, "1 ms"}, DurationCase{2500000us, "2500 ms"}));

}  // namespace
}  // namespace vexo
