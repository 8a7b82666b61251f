#include "client_operator/spy/ui/client_operator_spy_format.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

TEST(ClientOperatorSpyFormat, DurationsShowHoursMinutesAndSecondsWithoutADayBound) {
    struct Case {
        Duration duration;
        const char *text;
    };
    for (const Case &c : {Case{0s, "00:00:00"}, Case{59s + 999ms, "00:00:59"}, Case{61s, "00:01:01"},
                          Case{-61s, "00:01:01"}, Case{23h + 59min + 59s, "23:59:59"},
                          Case{100h, "100:00:00"}, Case{1234h + 5min + 6s, "1234:05:06"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatSpyDuration(c.duration), QString::fromLatin1(c.text));
    }
}

TEST(ClientOperatorSpyFormat, ClockAndDateTimeReadTheLocalFields) {
    const DateTime local = DateTime::local(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(formatSpyClock(local), QStringLiteral("05:06:07"));
    EXPECT_EQ(formatSpyDateTime(local), QStringLiteral("04.03.2026 05:06:07"));
    // The same instant in UTC still reads as local time.
    EXPECT_EQ(formatSpyDateTime(local.toUtc()), QStringLiteral("04.03.2026 05:06:07"));
}

}  // namespace
}  // namespace vexo
