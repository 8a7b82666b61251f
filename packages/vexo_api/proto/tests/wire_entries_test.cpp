#include "vexo_api/proto/wire_entries.h"

#include <gtest/gtest.h>

#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo_api/proto/tests/hex_fixture.h"
#include "vexo_api/proto/wire_codec.h"

namespace vexo::api {
namespace {

using testing::fixture;

template <typename Value, typename Project>
std::vector<std::pair<std::string, std::string>> project(const OrderedEntries<Value> &entries,
                                                         Project field) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &[key, value] : entries) out.emplace_back(key, field(value));
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(OrderedEntries, ARepeatedKeyKeepsItsFirstPlaceAndTheLaterValue) {
    v1alpha6::DirectoryServiceListUsersResponse response;
    decodeMessage(response, fixture("repeated_key.hex"));
    ASSERT_EQ(response.users_size(), 3);
    const auto name = [](const v1alpha6::DirectoryUser &u) { return u.name(); };
    EXPECT_EQ(project(readEntries(response.users()), name), (Pairs{{"b", "B2"}, {"a", "A"}}));
    EXPECT_EQ(project(takeEntries(response.mutable_users()), name), (Pairs{{"b", "B2"}, {"a", "A"}}));
}

TEST(OrderedEntries, AnEntryWithoutAValueReadsAsTheValueAtZero) {
    v1alpha6::GroupServiceListGroupsResponse response;
    decodeMessage(response, fixture("entry_without_value.hex"));
    const auto entries = readEntries(response.queues());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "q1");
    EXPECT_EQ(entries[0].second.SerializeAsString(), "");
    EXPECT_EQ(entries[1].first, "q2");
    EXPECT_EQ(entries[1].second.extension(), "200");
}

TEST(OrderedEntries, KeysThatDifferOnlyBySpacesOrCaseStayApart) {
    // Trimming and case folding belong to the repositories that own the identifiers.
    v1alpha6::DirectoryServiceListUsersResponse response;
    for (const char *key : {"a", " a", "A", "a"}) {
        auto *entry = response.add_users();
        entry->set_key(key);
        entry->mutable_value()->set_name(std::string("n") + key);
    }
    EXPECT_EQ(project(takeEntries(response.mutable_users()), [](const auto &u) { return u.name(); }),
              (Pairs{{"a", "na"}, {" a", "n a"}, {"A", "nA"}}));
}

TEST(OrderedEntries, ManyEntriesKeepWireOrderAndTheirValues) {
    v1alpha6::DirectoryServiceListUsersResponse response;
    for (int i = 999; i >= 0; --i) {
        auto *entry = response.add_users();
        entry->set_key("user-with-a-long-identifier-" + std::to_string(i));
        entry->mutable_value()->set_name(std::to_string(i));
    }
    const auto entries = takeEntries(response.mutable_users());
    ASSERT_EQ(entries.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(entries[i].first, "user-with-a-long-identifier-" + std::to_string(999 - i));
        EXPECT_EQ(entries[i].second.name(), std::to_string(999 - i));
    }
}

}  // namespace
}  // namespace vexo::api
