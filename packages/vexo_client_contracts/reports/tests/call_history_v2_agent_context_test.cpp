// The agent call-history context: the calendar day of the moment it was made, in that moment's
// zone, held in UTC, with the page's values kept as given.
#include "vexo_client_contracts/reports/call_history_v2_agent_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <type_traits>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// Local times are read in the zone named by TZ; each test names its zone and the process gets
// back what it had.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone) {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;
    ~ZoneScope() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

CallHistoryV2AgentContext contextAt(const DateTime &now) {
    return {now, CallHistoryV2Origin::groupNumber, "q1", "Поддержка", "u1", "Анна"};
}

TEST(CallHistoryV2AgentContext, KeepsThePagesValuesInOrder) {
    const CallHistoryV2AgentContext context(DateTime::utc(2024, 5, 6, 7),
                                            CallHistoryV2Origin::outboundCampaign, " c1 ", "Обзвон", "U1",
                                            "Анна Петрова");
    EXPECT_EQ(context.origin(), CallHistoryV2Origin::outboundCampaign);
    EXPECT_EQ(context.sourceId(), " c1 ");
    EXPECT_EQ(context.sourceTitle(), "Обзвон");
    EXPECT_EQ(context.agentUserId(), "U1");
    EXPECT_EQ(context.agentName(), "Анна Петрова");
    static_assert(!std::is_copy_constructible_v<CallHistoryV2AgentContext>, "a context compares by identity");
}

TEST(CallHistoryV2AgentContext, OriginsHaveTheirTextForms) {
    EXPECT_EQ(clientEnumText(CallHistoryV2Origin::groupNumber), "CallHistoryV2Origin.groupNumber");
    EXPECT_EQ(clientEnumText(CallHistoryV2Origin::inboundCampaign), "CallHistoryV2Origin.inboundCampaign");
    EXPECT_EQ(clientEnumText(CallHistoryV2Origin::outboundCampaign), "CallHistoryV2Origin.outboundCampaign");
    EXPECT_EQ(clientEnumText(CallHistoryV2Origin::task), "CallHistoryV2Origin.task");
}

TEST(CallHistoryV2AgentContext, BoundsTheLocalCalendarDayOfTheMomentInUtc) {
    const ZoneScope zone("Europe/Berlin");
    struct Case {
        const char *name;
        DateTime now;
        const char *dayStart;
        const char *dayEnd;
        Duration span;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"a minute before midnight covers the day that is ending", DateTime::local(2024, 5, 6, 23, 59),
              "2024-05-05T22:00:00.000Z", "2024-05-06T22:00:00.000Z", 24h},
             {"midnight itself begins the new day", DateTime::local(2024, 5, 7), "2024-05-06T22:00:00.000Z",
              "2024-05-07T22:00:00.000Z", 24h},
             {"31 December ends on 1 January of the next year", DateTime::local(2024, 12, 31, 12),
              "2024-12-30T23:00:00.000Z", "2024-12-31T23:00:00.000Z", 24h},
             {"the day the clock moves forward lasts 23 hours", DateTime::local(2024, 3, 31, 12),
              "2024-03-30T23:00:00.000Z", "2024-03-31T22:00:00.000Z", 23h},
             {"the day the clock moves back lasts 25 hours", DateTime::local(2024, 10, 27, 12),
              "2024-10-26T22:00:00.000Z", "2024-10-27T23:00:00.000Z", 25h},
             {"a UTC moment bounds its UTC day", DateTime::utc(2024, 5, 6, 23, 30),
              "2024-05-06T00:00:00.000Z", "2024-05-07T00:00:00.000Z", 24h},
         }) {
        SCOPED_TRACE(c.name);
        const auto context = contextAt(c.now);
        EXPECT_TRUE(context.dayStart().isUtc());
        EXPECT_TRUE(context.dayEnd().isUtc());
        EXPECT_EQ(context.dayStart().toIso8601String(), c.dayStart);
        EXPECT_EQ(context.dayEnd().toIso8601String(), c.dayEnd);
        EXPECT_EQ(context.dayEnd().difference(context.dayStart()), c.span);
    }
}

// Santiago's clock moved from 00:00 to 01:00 on 8 September 2024: that midnight is read with the
// offset before the change (-04), which is the first instant of the day, 01:00 local.
TEST(CallHistoryV2AgentContext, AMidnightTheClockSkipsIsReadWithTheOffsetBeforeTheChange) {
    const ZoneScope zone("America/Santiago");
    const auto ending = contextAt(DateTime::local(2024, 9, 7, 20));
    EXPECT_EQ(ending.dayStart().toIso8601String(), "2024-09-07T04:00:00.000Z");
    EXPECT_EQ(ending.dayEnd().toIso8601String(), "2024-09-08T04:00:00.000Z");
    const auto skipped = contextAt(DateTime::local(2024, 9, 8, 12));
    EXPECT_EQ(skipped.dayStart().toIso8601String(), "2024-09-08T04:00:00.000Z");
    EXPECT_EQ(skipped.dayStart().toLocal().hour(), 1);
    EXPECT_EQ(skipped.dayEnd().toIso8601String(), "2024-09-09T03:00:00.000Z");
    EXPECT_EQ(skipped.dayEnd().difference(skipped.dayStart()), Duration(23h));
}

}  // namespace
}  // namespace vexo
