// The values a filter form holds: what counts as empty, how selections and dates are reduced, and
// the data's typed reads and copies.
#include "vexo_client_contracts/filters/client_filter_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_placement.h"

namespace vexo {
namespace {

// Dates are reduced to local midnight, so these tests name their zone and give the process back
// what it had.
class InBerlin : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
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

ClientTimeOfDayValue at(int hour, int minute = 0) {
    return ClientTimeOfDayValue(hour * 60 + minute);
}

TEST(ClientFilterValue, EachKindIsEmptyOnlyWithoutAnything) {
    struct Case {
        const char *name;
        ClientFilterValue value;
        bool empty;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"text of spaces", ClientTextFilterValue(" \t "), true},
             {"text", ClientTextFilterValue(" a "), false},
             {"single choice of nothing", ClientSingleChoiceFilterValue(""), true},
             {"single choice of spaces", ClientSingleChoiceFilterValue("  "), false},
             {"selection of blanks", ClientMultipleChoiceFilterValue({" ", "", "\t"}), true},
             {"selection", ClientMultipleChoiceFilterValue({" a ", "", "a"}), false},
             {"date range without bounds", ClientDateRangeFilterValue(), true},
             {"date range with only an end",
              ClientDateRangeFilterValue(std::nullopt, DateTime::utc(2024, 3, 5)), false},
             {"time range without bounds", ClientDayTimeRangeFilterValue(), true},
             {"time range with only a start", ClientDayTimeRangeFilterValue(at(9)), false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.isEmpty(), c.empty);
    }
}

TEST(ClientMultipleChoiceFilterValue, TrimsDropsBlanksAndKeepsEachMemberOnce) {
    const ClientMultipleChoiceFilterValue value({" a ", "", "a", "b ", " a"});
    EXPECT_EQ(value.values(), QStringList({"a", "b"}));
    EXPECT_TRUE(value.contains("b"));
    EXPECT_FALSE(value.contains(" a "));
    EXPECT_EQ(value, ClientMultipleChoiceFilterValue({"b", "a"}));
    EXPECT_FALSE(value == ClientMultipleChoiceFilterValue({"a"}));
}

TEST_F(InBerlin, ADateRangeKeepsTheLocalMidnightOfEachBoundsDay) {
    const ClientDateRangeFilterValue range(DateTime::local(2024, 3, 5, 17, 45, 12, 5, 6),
                                           DateTime::local(2024, 3, 31, 23, 59));
    EXPECT_EQ(range.start()->toIso8601String(), "2024-03-05T00:00:00.000");
    EXPECT_EQ(range.end()->toIso8601String(), "2024-03-31T00:00:00.000");
    EXPECT_EQ(range.start()->microsecondsSinceEpoch(), DateTime::local(2024, 3, 5).microsecondsSinceEpoch());
    // A UTC moment gives its UTC day, held as that day's local midnight.
    const ClientDateRangeFilterValue late(DateTime::utc(2024, 3, 5, 23, 30));
    EXPECT_EQ(late.start()->toIso8601String(), "2024-03-05T00:00:00.000");
    EXPECT_FALSE(late.end());
}

TEST(ClientTimeOfDayValue, RunsFromMidnightTo2400) {
    EXPECT_EQ(ClientTimeOfDayValue(0).minutes(), 0);
    const ClientTimeOfDayValue endOfDay(1440);
    EXPECT_TRUE(endOfDay.isEndOfDay());
    EXPECT_EQ(endOfDay.hour(), 24);
    EXPECT_EQ(at(9, 30).minute(), 30);
    EXPECT_LT(at(9), at(9, 1));
    for (const int minutes : {-1, 1441}) {
        SCOPED_TRACE(minutes);
        try {
            ClientTimeOfDayValue value(minutes);
            ADD_FAILURE() << "accepted " << value.minutes();
        } catch (const RangeError &error) {
            EXPECT_EQ(error.toString(),
                      RangeError::range(minutes, 0, 1440, QStringLiteral("minutes")).toString());
        }
    }
}

TEST(ClientFilterData, ReadsAValueOnlyAsItsOwnKind) {
    const ClientFilterData data({{"phone", ClientTextFilterValue("123")},
                                 {"queue", ClientSingleChoiceFilterValue("")},
                                 {"phone", ClientTextFilterValue("456")}});
    EXPECT_EQ(data.fieldIds(), QStringList({"phone", "queue"}));
    EXPECT_EQ(data.valueOf<ClientTextFilterValue>("phone"), ClientTextFilterValue("456"));
    EXPECT_FALSE(data.valueOf<ClientSingleChoiceFilterValue>("phone"));
    EXPECT_FALSE(data.valueOf<ClientTextFilterValue>("missing"));
    EXPECT_TRUE(data.hasValue("phone"));
    EXPECT_FALSE(data.hasValue("queue"));  // held, but empty
    EXPECT_FALSE(data.hasValue("missing"));
}

TEST(ClientFilterData, WithValueCopiesAndLeavesTheOriginalUnchanged) {
    const ClientFilterData original({{"a", ClientTextFilterValue("1")}, {"b", ClientTextFilterValue("2")}});
    const auto replaced = original.withValue("a", ClientSingleChoiceFilterValue("x"));
    const auto added = original.withValue("c", ClientTextFilterValue("3"));
    const auto removed = original.withValue("a", std::nullopt);
    EXPECT_EQ(original.valueOf<ClientTextFilterValue>("a"), ClientTextFilterValue("1"));
    EXPECT_EQ(original.fieldIds(), QStringList({"a", "b"}));
    EXPECT_EQ(replaced.fieldIds(), QStringList({"a", "b"}));
    EXPECT_EQ(replaced.valueOf<ClientSingleChoiceFilterValue>("a"), ClientSingleChoiceFilterValue("x"));
    EXPECT_EQ(added.fieldIds(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(removed.fieldIds(), QStringList({"b"}));
    EXPECT_EQ(original.withValue("missing", std::nullopt), original);
    EXPECT_EQ(removed.withValue("a", ClientTextFilterValue("1")), original);  // equal in any order
}

TEST(ClientFilterEnums, HaveTheirTextForms) {
    EXPECT_EQ(clientEnumText(ClientFilterPlacement::primary), "ClientFilterPlacement.primary");
    EXPECT_EQ(clientEnumText(ClientFilterPlacement::internal), "ClientFilterPlacement.internal");
    EXPECT_EQ(clientEnumText(ClientFilterOptionSource::staticValues),
              "ClientFilterOptionSource.staticValues");
    EXPECT_EQ(clientEnumText(ClientFilterOptionSource::operatorStatuses),
              "ClientFilterOptionSource.operatorStatuses");
}

}  // namespace
}  // namespace vexo
