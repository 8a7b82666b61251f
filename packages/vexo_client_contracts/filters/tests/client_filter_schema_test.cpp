// Building schemas, fields and options: every refusal with its text, the first refusal when two
// rules break at once, and the trimming and fallbacks of options.
#include "vexo_client_contracts/filters/client_filter_schema.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Source = ClientFilterOptionSource;

QString refusalOf(const std::function<void()> &make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

QString argumentError(const char *message, std::optional<QString> name = {}) {
    return ArgumentError(QString::fromUtf8(message), std::move(name)).toString();
}

ClientTextFilterField text(const char *id) {
    return ClientTextFilterField(QString::fromUtf8(id), QStringLiteral("Поле"), 20);
}

const ClientFilterOption option{"Один", "1"};

TEST(ClientFilterSchema, RefusesWhatCannotBeAForm) {
    struct Case {
        const char *name;
        std::function<void()> make;
        QString refusal;
    };
    const std::initializer_list<Case> cases{
        {"blank schema id", [] { ClientFilterSchema(" ", {text("phone")}); },
         argumentError("Schema id must not be empty.")},
        {"two fields of one id",
         [] {
             ClientFilterSchema("calls", {text("phone"), text("phone")});
         },
         argumentError("Schema calls contains duplicate field ids.")},
        {"blank field id",
         [] {
             ClientFilterSchema("calls", {text("phone"), text(" \t")});
         },
         argumentError("Schema calls contains an empty field id.")},
        {"a blank schema id comes before duplicates",
         [] {
             ClientFilterSchema("", {text("a"), text("a")});
         },
         argumentError("Schema id must not be empty.")},
        {"duplicates come before a blank field id",
         [] {
             ClientFilterSchema("calls", {text(" "), text(" ")});
         },
         argumentError("Schema calls contains duplicate field ids.")},
        {"static choice without options",
         [] { ClientFilterChoiceField("kind", "Тип", false, Source::staticValues); },
         argumentError("Static choice field kind requires options.")},
        {"negative minimum",
         [] {
             ClientFilterChoiceField("users", "Сотрудники", true, Source::users, {.minimumSelections = -1});
         },
         argumentError("Invalid selection cardinality for field users.")},
        {"single choice with a minimum of 2",
         [] { ClientFilterChoiceField("queue", "Очередь", false, Source::queues, {.minimumSelections = 2}); },
         argumentError("Single choice field queue accepts at most one value.")},
        {"missing options come before a bad minimum",
         [] {
             ClientFilterChoiceField("kind", "Тип", false, Source::staticValues, {.minimumSelections = -1});
         },
         argumentError("Static choice field kind requires options.")},
        {"a negative minimum comes before the single-choice limit",
         [] { ClientFilterChoiceField("kind", "Тип", false, Source::queues, {.minimumSelections = -3}); },
         argumentError("Invalid selection cardinality for field kind.")},
        {"option with a blank value", [] { ClientFilterOption("Метка", "  "); },
         argumentError("Must not be empty.", QStringLiteral("value"))},
        {"group with a blank id", [] { ClientFilterOptionGroup("\n", "Отдел"); },
         argumentError("Must not be empty.", QStringLiteral("id"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.make), c.refusal);
    }
}

TEST(ClientFilterSchema, AcceptsWhatTheRulesAllow) {
    EXPECT_EQ(
        refusalOf([] {
            ClientFilterChoiceField("queue", "Очередь", false, Source::queues, {.minimumSelections = 1});
            ClientFilterChoiceField("users", "Сотрудники", true, Source::users, {.minimumSelections = 5});
            ClientFilterChoiceField("kind", "Тип", false, Source::staticValues, {.options = {option}});
            // Ids are compared exactly: these two differ.
            ClientFilterSchema("calls", {text("phone"), text("phone ")});
        }),
        "<nothing thrown>");
}

TEST(ClientFilterSchema, KeepsTheFieldsInOrderAndFindsThemById) {
    const ClientFilterSchema schema(
        "calls",
        {text("phone"), ClientDayTimeRangeFilterField("window", "Время", true),
         ClientFilterChoiceField("kind", "Тип", false, Source::staticValues,
                                 {.options = {option}, .placement = ClientFilterPlacement::primary})});
    ASSERT_EQ(schema.fields().size(), 3);
    EXPECT_EQ(schema.fields()[1].id(), "window");
    EXPECT_EQ(schema.fieldsById().size(), 3);
    ASSERT_NE(schema.field("kind"), nullptr);
    EXPECT_EQ(schema.field("kind")->placement(), ClientFilterPlacement::primary);
    EXPECT_FALSE(schema.field("kind")->required());
    ASSERT_NE(schema.field("kind")->as<ClientFilterChoiceField>(), nullptr);
    EXPECT_EQ(schema.field("kind")->as<ClientTextFilterField>(), nullptr);
    EXPECT_EQ(schema.field("missing"), nullptr);
    EXPECT_TRUE(schema.groupRules().isEmpty());
}

TEST(ClientFilterOption, TrimsItsTextsAndFallsBackToTheValue) {
    const ClientFilterOption plain(" ", " q1 ");
    EXPECT_EQ(plain.value(), "q1");
    EXPECT_EQ(plain.label(), "q1");
    EXPECT_FALSE(plain.groupLabel());
    EXPECT_FALSE(plain.searchText());
    const ClientFilterOption grouped(
        " Анна ", "u1",
        {.groupLabel = " Продажи ",
         .groupPath = {ClientFilterOptionGroup(" d1 ", " "), ClientFilterOptionGroup("d2", " Юг ")},
         .searchText = "  "});
    EXPECT_EQ(grouped.label(), "Анна");
    EXPECT_EQ(grouped.groupLabel(), QStringLiteral("Продажи"));
    EXPECT_FALSE(grouped.searchText());
    ASSERT_EQ(grouped.groupPath().size(), 2);
    EXPECT_EQ(grouped.groupPath()[0].id(), "d1");
    EXPECT_EQ(grouped.groupPath()[0].label(), "d1");
    EXPECT_EQ(grouped.groupPath()[1].label(), "Юг");
}

TEST(ClientTextFilterField, RefusesAPatternThatDoesNotCompile) {
    EXPECT_TRUE(refusalOf([] {
                    ClientTextFilterField("phone", "Телефон", 14, {.pattern = "(\\d"});
                }).startsWith("Invalid argument(s) (pattern): Invalid regular expression: "));
}

}  // namespace
}  // namespace vexo
