// The directory's values: resource names and lifetimes, customer keys, snapshots keyed by trimmed
// ids, look-ups and load requests with their keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSet>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/directory/directory_load_request.h"
#include "vexo_client_contracts/directory/directory_lookup.h"
#include "vexo_client_contracts/directory/directory_resource.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using R = DirectoryResource;

template <class F>
QString argumentErrorOf(F make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

QString expectedError(const char *message, const char *name) {
    return ArgumentError(QString::fromUtf8(message), QString::fromUtf8(name)).toString();
}

QStringList idsOf(const auto &entries) {
    QStringList ids;
    for (const auto &entity : entries.values()) ids.append(entity.id);
    return ids;
}

TEST(DirectoryResource, NamesAndLifetimesFollowTheResourceOrder) {
    struct Case {
        R resource;
        const char *text;
        Duration lifetime;
    };
    const DirectoryCachePolicy policy;
    for (const Case &c : std::initializer_list<Case>{
             {R::users, "DirectoryResource.users", 300s},
             {R::departments, "DirectoryResource.departments", 900s},
             {R::queues, "DirectoryResource.queues", 300s},
             {R::inboundCampaigns, "DirectoryResource.inboundCampaigns", 900s},
             {R::outboundCampaigns, "DirectoryResource.outboundCampaigns", 900s},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clientEnumText(c.resource), c.text);
        EXPECT_EQ(policy.lifetime(c.resource), c.lifetime);
        EXPECT_EQ(DirectoryCachePolicy::uniform(60s).lifetime(c.resource), Duration(60s));
    }
}

TEST(DirectoryCustomerKey, TrimsBothIdsComparesByValueAndRefusesABlankOne) {
    const auto key = DirectoryCustomerKey::of(" c1 ", "\to1");
    EXPECT_EQ(key.customerId(), "c1");
    EXPECT_EQ(key.outboundCampaignId(), "o1");
    EXPECT_EQ(key, DirectoryCustomerKey::of("c1", "o1"));
    EXPECT_FALSE(key == DirectoryCustomerKey::of("o1", "c1"));
    EXPECT_FALSE(key == DirectoryCustomerKey::of("c1", "o2"));
    QSet<DirectoryCustomerKey> keys{key, DirectoryCustomerKey::of("c1", "o1"),
                                    DirectoryCustomerKey::of("c2", "o1")};
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(argumentErrorOf([] { DirectoryCustomerKey::of(" ", "o1"); }),
              expectedError("Must not be empty.", "customerId"));
    EXPECT_EQ(argumentErrorOf([] { DirectoryCustomerKey::of("c1", ""); }),
              expectedError("Must not be empty.", "outboundCampaignId"));
}

TEST(DirectorySnapshot, KeysEveryCollectionByTheTrimmedIdInListOrder) {
    const auto snapshot = DirectorySnapshot::build(
        {.users = {DirectoryUser{.id = " u2", .name = "Борис"}, DirectoryUser{.id = "u1 ", .name = "Анна"}},
         .queues = {DirectoryQueue{.id = "q1", .title = "Sales"}}},
        4);
    EXPECT_EQ(snapshot.revision(), 4);
    EXPECT_EQ(idsOf(snapshot.users()), (QStringList{" u2", "u1 "}));
    ASSERT_NE(snapshot.users().find("u1"), nullptr);
    EXPECT_EQ(snapshot.users().find("u1")->name, "Анна");
    EXPECT_EQ(snapshot.users().find("u1 "), nullptr);
    EXPECT_EQ(snapshot.queues().find("q1")->title, "Sales");
    EXPECT_TRUE(snapshot.departments().isEmpty());
    EXPECT_TRUE(snapshot.customers().isEmpty());

    const DirectorySnapshot empty;
    EXPECT_EQ(empty.revision(), 0);
    EXPECT_TRUE(empty.users().isEmpty() && empty.outboundCampaigns().isEmpty());
}

TEST(DirectorySnapshot, RefusesABlankOrRepeatedIdNamingTheCollection) {
    EXPECT_EQ(argumentErrorOf([] { DirectorySnapshot::build({.users = {DirectoryUser{.id = "  "}}}, 1); }),
              expectedError("Entity id must not be empty.", "users"));
    EXPECT_EQ(argumentErrorOf([] {
                  DirectorySnapshot::build({.outboundCampaigns = {DirectoryOutboundCampaign{.id = "o1"},
                                                                  DirectoryOutboundCampaign{.id = " o1"}}},
                                           1);
              }),
              expectedError("Duplicate entity id.", "outboundCampaigns"));
}

TEST(DirectorySnapshot, ASnapshotReplacingOneCollectionSharesTheOthers) {
    const auto first = DirectorySnapshot::build(
        {.users = {DirectoryUser{.id = "u1"}}, .queues = {DirectoryQueue{.id = "q1"}}}, 1);
    DirectorySnapshotParts parts = first.parts();
    parts.queues = std::make_shared<const DirectoryEntries<DirectoryQueue>>(
        DirectoryEntries<DirectoryQueue>::fromList({DirectoryQueue{.id = "q2"}}, QStringLiteral("queues")));
    const DirectorySnapshot second(parts, 2);
    EXPECT_EQ(&second.users(), &first.users());
    EXPECT_EQ(&second.departments(), &first.departments());
    EXPECT_NE(&second.queues(), &first.queues());
    EXPECT_EQ(idsOf(first.queues()), QStringList{"q1"});
}

TEST(DirectoryLookup, ByIdTriesTheExactKeyBeforeTheCanonicalFormAndByPhoneTheTrimmedExtension) {
    const auto snapshot = DirectorySnapshot::build(
        {.users = {DirectoryUser{.id = "ab", .name = "lower"}, DirectoryUser{.id = "AB", .name = "upper"},
                   DirectoryUser{.id = "cd", .name = "no extension"},
                   DirectoryUser{.id = "ef", .name = "first 101", .extension = " 101 "},
                   DirectoryUser{.id = "gh", .name = "second 101", .extension = "101"}},
         .queues = {DirectoryQueue{.id = "Q1", .title = "only"}}},
        1);
    struct Case {
        DirectoryLookup lookup;
        std::optional<QString> name;
    };
    for (const Case &c : std::initializer_list<Case>{
             {DirectoryLookup::id("  AB "), "upper"},
             {DirectoryLookup::id("ab"), "lower"},
             {DirectoryLookup::id("Ab"), "lower"},
             {DirectoryLookup::id("zz"), std::nullopt},
             {DirectoryLookup::phone(" 101"), "first 101"},
             {DirectoryLookup::phone("10"), std::nullopt},
         }) {
        SCOPED_TRACE(c.lookup.value().toStdString());
        const auto found = findDirectoryEntity(snapshot.users(), c.lookup);
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, c.name);
    }
    EXPECT_EQ(findDirectoryEntity(snapshot.queues(), DirectoryLookup::id("  q1"))->title, "only");
    EXPECT_EQ(argumentErrorOf([] { DirectoryLookup::phone(" \n"); }),
              expectedError("Must not be empty.", "value"));
}

TEST(DirectoryLoadRequest, KeysSortResourcesAndIdsAndLeaveThePolicyOut) {
    struct Case {
        DirectoryLoadRequestFields fields;
        const char *key;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{.resources = QList{R::queues, R::users}, .ids = {{R::queues, {"q2", " q1 ", ""}}}},
              "users:|queues:q1,q2"},
             {{}, "users:|departments:|queues:|inboundCampaigns:|outboundCampaigns:"},
             {{.resources = QList{R::outboundCampaigns, R::outboundCampaigns},
             .ids = {{R::outboundCampaigns, {" ", ""}}},
             .refreshPolicy = VexoClientRefreshPolicy::forceRefresh},
              "outboundCampaigns:"},
             {{.resources = QList{R::users}, .ids = {{R::users, {"b", "a", " a"}}}}, "users:a,b"},
         }) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(DirectoryLoadRequest(c.fields).key(), c.key);
    }
    const DirectoryLoadRequest request({.resources = QList{R::queues, R::users}});
    EXPECT_EQ(request.resources(), (QList{R::queues, R::users}));
    EXPECT_EQ(request.refreshPolicy(), VexoClientRefreshPolicy::cacheFirst);
    EXPECT_TRUE(
        DirectoryLoadRequest({.resources = QList{R::users}, .ids = {{R::users, {" "}}}}).ids().empty());
}

TEST(DirectoryLoadRequest, RefusesNoResourcesAndAnIdGroupOutsideThem) {
    EXPECT_EQ(argumentErrorOf([] { DirectoryLoadRequest({.resources = QList<R>{}}); }),
              expectedError("Must not be empty.", "resources"));
    EXPECT_EQ(argumentErrorOf([] {
                  DirectoryLoadRequest({.resources = QList{R::users}, .ids = {{R::queues, {"q1"}}}});
              }),
              expectedError("Every identifier group must belong to a requested resource.", "ids"));
}

}  // namespace
}  // namespace vexo
