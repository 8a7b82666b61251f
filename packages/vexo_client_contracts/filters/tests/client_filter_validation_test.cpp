// Validating a form's data against its schema: one row per case with the issues it must give, in
// field order and then the unknown ids in the data's order, each with its code's message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"

namespace vexo {
namespace {

using Source = ClientFilterOptionSource;

const std::map<QString, QString> &messages() {
    static const std::map<QString, QString> table{
        {"required", "Value is required."},
        {"value.type", "Value type does not match the field."},
        {"choice.minimum", "Too few selections."},
        {"choice.unknown", "Unknown selection."},
        {"time.start_required", "Start is required."},
        {"time.end_required", "End is required."},
        {"time.end_of_day", "24:00 is not allowed."},
        {"time.order", "End must be after start."},
        {"date_range.start_required", "Start is required."},
        {"date_range.end_required", "End is required."},
        {"date_range.order", "End must not precede start."},
        {"date_range.maximum", "Date is too late."},
        {"text.maximum", "Text is too long."},
        {"text.pattern", "Text format is invalid."},
    };
    return table;
}

// Dates reduce to local midnight; Berlin, with the process's zone put back afterwards.
class Validation : public ::testing::Test {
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

ClientFilterField phoneField(bool required = false) {
    return ClientTextFilterField("f", "Телефон", 14, {.pattern = R"(^\d{1,14}$)", .required = required});
}

ClientFilterField patternField(const char *pattern) {
    return ClientTextFilterField("f", "Поле", 100, {.pattern = QString::fromUtf8(pattern)});
}

ClientFilterField dateField() {
    return ClientDateRangeFilterField("f", "Период", DateTime::local(2024, 3, 5, 15, 30));
}

ClientFilterField windowField(bool allowEndOfDay = false) {
    return ClientDayTimeRangeFilterField("f", "Время", allowEndOfDay);
}

ClientFilterField staticField(bool multiple, bool required = false, std::optional<int> minimum = {}) {
    return ClientFilterChoiceField(
        "f", "Тип", multiple, Source::staticValues,
        {.options = {ClientFilterOption("Входящий", "in"), ClientFilterOption("", "out")},
         .minimumSelections = minimum,
         .required = required});
}

ClientFilterField usersField(int minimum) {
    return ClientFilterChoiceField("f", "Сотрудники", true, Source::users, {.minimumSelections = minimum});
}

TEST_F(Validation, EachCaseGivesItsIssues) {
    struct Case {
        const char *name;
        std::function<ClientFilterField()> field;
        std::function<ClientFilterValue()> value;
        QStringList codes;
    };
    const std::initializer_list<Case> cases{
        {"a required text of spaces",
         [] { return phoneField(true); },
         [] { return ClientTextFilterValue("   "); },
         {"required"}},
        {"an optional text of spaces is not checked",
         [] { return phoneField(); },
         [] { return ClientTextFilterValue(" "); },
         {}},
        {"15 digits break the length and the pattern",
         [] { return phoneField(); },
         [] { return ClientTextFilterValue("123456789012345"); },
         {"text.maximum", "text.pattern"}},
        {"the trimmed text is measured and matched",
         [] { return phoneField(); },
         [] { return ClientTextFilterValue("  12345678901234 "); },
         {}},
        {"the length counts UTF-16 units",
         [] { return ClientTextFilterField("f", "Имя", 3); },
         [] { return ClientTextFilterValue(u"a\U0001F600"_qs); },
         {}},
        {"a surrogate pair counts twice",
         [] { return ClientTextFilterField("f", "Имя", 2); },
         [] { return ClientTextFilterValue(u"a\U0001F600"_qs); },
         {"text.maximum"}},
        {"Arabic-Indic digits are not \\d",
         [] { return phoneField(); },
         [] { return ClientTextFilterValue(u"\u0661\u0662\u0663"_qs); },
         {"text.pattern"}},
        {"an alternation matches the whole text",
         [] { return patternField("a|ab"); },
         [] { return ClientTextFilterValue("ab"); },
         {}},
        {"a pattern matching only a part",
         [] { return patternField("\\d+"); },
         [] { return ClientTextFilterValue("12a"); },
         {"text.pattern"}},
        {"a text on a choice field",
         [] { return staticField(false); },
         [] { return ClientTextFilterValue("in"); },
         {"value.type"}},
        {"both bounds after the latest date",
         dateField,
         [] { return ClientDateRangeFilterValue(DateTime::local(2024, 3, 6), DateTime::local(2024, 3, 7)); },
         {"date_range.maximum", "date_range.maximum"}},
        {"late on the latest day is in time",
         dateField,
         [] {
             return ClientDateRangeFilterValue(DateTime::local(2024, 3, 5, 23, 59),
                                               DateTime::local(2024, 3, 5, 23, 59));
         },
         {}},
        {"an end before the start",
         dateField,
         [] { return ClientDateRangeFilterValue(DateTime::local(2024, 3, 5), DateTime::local(2024, 3, 4)); },
         {"date_range.order"}},
        {"one day given as two moments of it",
         dateField,
         [] {
             return ClientDateRangeFilterValue(DateTime::local(2024, 3, 4, 18),
                                               DateTime::local(2024, 3, 4, 9));
         },
         {}},
        {"a range with only an end",
         dateField,
         [] { return ClientDateRangeFilterValue(std::nullopt, DateTime::local(2024, 3, 6)); },
         {"date_range.start_required", "date_range.maximum"}},
        {"a range with only a start",
         dateField,
         [] { return ClientDateRangeFilterValue(DateTime::local(2024, 3, 1)); },
         {"date_range.end_required"}},
        {"a time range on a date field",
         dateField,
         [] { return ClientDayTimeRangeFilterValue(at(9), at(10)); },
         {"value.type"}},
        {"09:00 to 09:00",
         [] { return windowField(); },
         [] { return ClientDayTimeRangeFilterValue(at(9), at(9)); },
         {"time.order"}},
        {"18:00 to 09:00",
         [] { return windowField(); },
         [] { return ClientDayTimeRangeFilterValue(at(18), at(9)); },
         {"time.order"}},
        {"18:00 to 24:00 where the end of day is not allowed",
         [] { return windowField(false); },
         [] { return ClientDayTimeRangeFilterValue(at(18), at(24)); },
         {"time.end_of_day"}},
        {"18:00 to 24:00 where it is allowed",
         [] { return windowField(true); },
         [] { return ClientDayTimeRangeFilterValue(at(18), at(24)); },
         {}},
        {"a window with only a start",
         [] { return windowField(); },
         [] { return ClientDayTimeRangeFilterValue(at(9)); },
         {"time.end_required"}},
        {"a window ending at 24:00 without a start",
         [] { return windowField(); },
         [] { return ClientDayTimeRangeFilterValue(std::nullopt, at(24)); },
         {"time.start_required", "time.end_of_day"}},
        {"a multiple choice on a single-choice field",
         [] { return staticField(false); },
         [] { return ClientMultipleChoiceFilterValue({"in"}); },
         {"value.type"}},
        {"a single choice on a multiple-choice field",
         [] { return staticField(true); },
         [] { return ClientSingleChoiceFilterValue("in"); },
         {"value.type"}},
        {"an empty selection where one is required",
         [] { return staticField(true, true, 1); },
         [] { return ClientMultipleChoiceFilterValue(); },
         {"required"}},
        {"an empty selection where none is required",
         [] { return staticField(true, false, 1); },
         [] { return ClientMultipleChoiceFilterValue(); },
         {}},
        {"an unknown static selection",
         [] { return staticField(true); },
         [] {
             return ClientMultipleChoiceFilterValue({"in", "sideways", "up"});
         },
         {"choice.unknown"}},
        {"a single choice of spaces is a selection",
         [] { return staticField(false); },
         [] { return ClientSingleChoiceFilterValue("  "); },
         {"choice.unknown"}},
        {"known static selections",
         [] { return staticField(true); },
         [] {
             return ClientMultipleChoiceFilterValue({"out", "in"});
         },
         {}},
        {"too few users",
         [] { return usersField(2); },
         [] { return ClientMultipleChoiceFilterValue({"u1"}); },
         {"choice.minimum"}},
        {"users are not checked against a list",
         [] { return usersField(1); },
         [] { return ClientMultipleChoiceFilterValue({"anyone"}); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClientFilterSchema schema("form", {c.field()});
        const auto issues = schema.validate(ClientFilterData({{"f", c.value()}}));
        QStringList codes;
        for (const auto &issue : issues) {
            codes.append(issue.code);
            EXPECT_EQ(issue.fieldId, "f");
            EXPECT_EQ(issue.message, messages().at(issue.code)) << issue.code.toStdString();
        }
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(Validation, IssuesComeInFieldOrderThenUnknownIdsInDataOrder) {
    const ClientFilterSchema schema("form", {ClientTextFilterField("name", "Имя", 3, {.required = true}),
                                             ClientTextFilterField("phone", "Телефон", 2)});
    const ClientFilterData data({{"zeta", ClientTextFilterValue("")},
                                 {"phone", ClientTextFilterValue("123")},
                                 {"alpha", ClientSingleChoiceFilterValue("x")}});
    const QList<ClientFilterValidationIssue> expected{
        {"required", "Value is required.", "name"},
        {"text.maximum", "Text is too long.", "phone"},
        {"field.unknown", "Unknown filter field zeta.", "zeta"},
        {"field.unknown", "Unknown filter field alpha.", "alpha"},
    };
    EXPECT_EQ(schema.validate(data), expected);
    EXPECT_EQ(schema.validate(data, DateTime::local(2024, 3, 5)), expected);
    EXPECT_TRUE(schema.validate(ClientFilterData({{"name", ClientTextFilterValue("abc")}})).isEmpty());
}

}  // namespace
}  // namespace vexo
