#include "vexo_client_contracts/canonical_id.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(CanonicalId, TrimsThenLowerCases) {
    struct Case {
        const char *id;
        const char *canonical;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" Q1 ", "q1"},
             {"ОПЕРАТОР", "оператор"},
             {"\u00A0User-7\u00A0", "user-7"},  // no-break spaces
             {"\u3000Queue\u3000", "queue"},    // ideographic spaces
             {"\uFEFF\t Ёлка\n", "ёлка"},       // byte-order mark, tab, line feed
             {"a b", "a b"},                    // inner space stays
             {"   ", ""},
         }) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(canonicalId(QString::fromUtf8(c.id)), QString::fromUtf8(c.canonical));
    }
    EXPECT_TRUE(canonicalIdsEqual(" Q1", "q1 "));
    EXPECT_FALSE(canonicalIdsEqual("q1", "q2"));
}

struct User {
    QString userId;
};

TEST(CanonicalId, AListWithTwoIdsEqualInCanonicalFormIsRefusedWithTheModelsText) {
    const auto idOf = [](const User &user) { return user.userId; };
    const std::vector<User> duplicated{{"alice"}, {"bob"}, {" ALICE "}};
    try {
        requireUniqueCanonicalIds(duplicated, idOf, "users", "Duplicate user id.");
        ADD_FAILURE() << "expected ArgumentError";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), "users");
        EXPECT_EQ(error.message(), "Duplicate user id.");
        EXPECT_EQ(error.toString(), "Invalid argument(s) (users): Duplicate user id.");
    }

    requireUniqueCanonicalIds(std::vector<User>{{"alice"}, {"alicia"}, {"Bob"}}, idOf, "users",
                              "Duplicate user id.");
    requireUniqueCanonicalIds(std::vector<User>{}, idOf, "users", "Duplicate user id.");
}

TEST(CanonicalId, AnIdListIsTrimmedDeduplicatedOnTheFirstSpellingAndSortedByCanonicalForm) {
    struct Case {
        const char *name;
        QStringList ids;
        QStringList list;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"first spelling kept", {" B ", "a", "b", ""}, {"a", "B"}},
             {"code-unit order of the lower case", {"b", "_", "A"}, {"_", "A", "b"}},
             {"blanks only", {" ", "\t", ""}, {}},
             {"Cyrillic folds too", {"Ёж", "ёж", "Ад"}, {"Ад", "Ёж"}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicalIdList(c.ids), c.list);
    }
}

}  // namespace
}  // namespace vexo
