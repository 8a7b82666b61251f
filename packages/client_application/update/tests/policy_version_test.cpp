#include "client_application/update/policy_version.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

PolicyVersion read(const char *text) {
    const auto version = parsePolicyVersion(s(text));
    EXPECT_TRUE(version) << text;
    return version.value_or(PolicyVersion{});
}

TEST(PolicyVersion, ReadsFourNumbersAsABuildAndFoldsSemanticBuildsAway) {
    struct Case {
        std::optional<QString> text;
        std::optional<PolicyVersion> version;
    };
    for (const Case &c : std::initializer_list<Case>{
             {s("2.4.1.17"), PolicyVersion{2, 4, 1, {}, 17}},
             {s("2.4.1+17"), PolicyVersion{2, 4, 1, {}, 17}},
             {s("  2.4.1+17 "), PolicyVersion{2, 4, 1, {}, 17}},
             {s("2.4.1"), PolicyVersion{2, 4, 1, {}, std::nullopt}},
             {s("2.4.1-beta+17"), PolicyVersion{2, 4, 1, {s("beta"), s("17")}, std::nullopt}},
             {s("2.4.1-rc.1+build.5"),
              PolicyVersion{2, 4, 1, {s("rc"), s("1"), s("build"), s("5")}, std::nullopt}},
             {s("2.4.1+abc"), PolicyVersion{2, 4, 1, {}, std::nullopt}},
             {s("2.4.1+017"), PolicyVersion{2, 4, 1, {}, std::nullopt}},
             {s("0.0.0.0"), PolicyVersion{0, 0, 0, {}, 0}},
             {s("2.4.1.9223372036854775807"), PolicyVersion{2, 4, 1, {}, 9223372036854775807ULL}},
             {s("2.4.1.9223372036854775808"), std::nullopt},
             {s("2.4.1.017"), std::nullopt},
             {s("02.4.1"), std::nullopt},
             {s("2.4"), std::nullopt},
             {s("2.4.1-"), std::nullopt},
             {s("2.4.1-01"), std::nullopt},
             {s("2.4.1+"), std::nullopt},
             {s("2.4.1-be_ta"), std::nullopt},
             {s("v2.4.1"), std::nullopt},
             {s("dev"), std::nullopt},
             {s("   "), std::nullopt},
             {std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.text.value_or(s("<none>")).toStdString());
        EXPECT_EQ(parsePolicyVersion(c.text), c.version);
    }
}

TEST(PolicyVersion, OrdersBySemanticVersionPrecedence) {
    const std::vector<const char *> ascending{
        "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
        "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
        "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0",
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(std::string(ascending[i]) + " vs " + ascending[j]);
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            const int result = comparePolicyVersions(read(ascending[i]), read(ascending[j]));
            EXPECT_EQ(result < 0 ? -1 : (result > 0 ? 1 : 0), expected);
        }
    }
}

TEST(PolicyVersion, ComparesBuildsOnlyWhenTheRightHandSideHasOne) {
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"2.4.1+17", "2.4.1", 0},
             {"2.4.1", "2.4.1+17", -1},
             {"2.4.1.17", "2.4.1.16", 1},
             {"2.4.1.16", "2.4.1.17", -1},
             {"2.4.1.17", "2.4.1+17", 0},
             {"2.4.1.0", "2.4.1", 0},
             {"2.4.1", "2.4.1.0", 0},
             {"2.4.0.99", "2.4.1", -1},
             {"2.4.1-beta+17", "2.4.1-beta", 1},
         }) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = comparePolicyVersions(read(c.a), read(c.b));
        EXPECT_EQ(result < 0 ? -1 : (result > 0 ? 1 : 0), c.sign);
    }
}

}  // namespace
}  // namespace vexo
