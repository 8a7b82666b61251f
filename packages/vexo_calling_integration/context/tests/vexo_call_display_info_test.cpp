#include "vexo_calling_integration/context/vexo_call_display_info.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(VexoCallDisplayInfoTest, MergeTakesTheUpdatesTrimmedTextsAndAlwaysItsSource) {
    VexoCallDisplayInfo base;
    base.displayName = "Anna";
    base.queueName = "Sales";
    base.campaignDirection = VexoCampaignDirection::outbound;
    base.source = VexoCallDisplaySource::signaling;
    VexoCallDisplayInfo update;
    update.displayName = " Anna Petrova ";
    update.queueName = "  ";
    update.phone = "2001";
    update.source = VexoCallDisplaySource::directory;

    const auto merged = VexoCallDisplayInfo::merge(base, update);
    EXPECT_EQ(merged.displayName, "Anna Petrova");
    EXPECT_EQ(merged.queueName, "Sales");
    EXPECT_EQ(merged.phone, "2001");
    EXPECT_EQ(merged.campaignDirection, VexoCampaignDirection::outbound);
    EXPECT_EQ(merged.source, "directory");

    update.campaignDirection = VexoCampaignDirection::inbound;
    EXPECT_EQ(VexoCallDisplayInfo::merge(base, update).campaignDirection, VexoCampaignDirection::inbound);
}

TEST(VexoCallDisplayInfoTest, FromPartyNamesTheUserAndTheQueue) {
    const VexoPartyReference user{
        .kind = VexoPartyKind::user, .id = "u1", .displayName = "Anna", .campaignId = "c1"};
    const auto userInfo = VexoCallDisplayInfo::fromParty(user, VexoCallDisplaySource::directory);
    EXPECT_EQ(userInfo.userId, "u1");
    EXPECT_EQ(userInfo.queueId, std::nullopt);
    EXPECT_EQ(userInfo.campaignId, "c1");
    EXPECT_EQ(userInfo.source, "directory");

    const VexoPartyReference queue{.kind = VexoPartyKind::queue, .id = "q1"};
    const auto queueInfo = VexoCallDisplayInfo::fromParty(queue, VexoCallDisplaySource::signaling);
    EXPECT_EQ(queueInfo.userId, std::nullopt);
    EXPECT_EQ(queueInfo.queueId, "q1");
    EXPECT_EQ(VexoCallDisplayInfo::fromParty({.kind = VexoPartyKind::queue, .id = "q1", .queueId = "q2"}, "x")
                  .queueId,
              "q2");
}

TEST(VexoCallDisplayInfoTest, IsEmptyIgnoresBlanksAndTheSource) {
    VexoCallDisplayInfo info;
    info.source = VexoCallDisplaySource::directory;
    info.displayName = "  ";
    EXPECT_TRUE(info.isEmpty());
    info.transferredByName = "Boris";
    EXPECT_FALSE(info.isEmpty());
    EXPECT_EQ(VexoCallDisplayInfo().source, "manual");
}

TEST(VexoPartyReferenceTest, HeadersPresentOnlyTheValuesThatAreNotBlank) {
    EXPECT_TRUE(VexoPartyReference{.displayName = "   "}.toSignalingHeaders().isEmpty());
    const auto headers =
        VexoPartyReference{.displayName = " Anna ", .phone = "2001", .sipId = "  "}.toSignalingHeaders();
    EXPECT_EQ(headers, SignalingHeaders(
                           {{"x-current-contact-phone", {"2001"}}, {"x-current-contact-name", {"Anna"}}}));
}

TEST(VexoPartyReferenceTest, ALineBreakInANameBecomesOneBlank) {
    const VexoPartyReference party{.displayName = QStringLiteral("Анна\r\nПетрова\n"),
                                   .phone = "2001\r\n\r\n2"};
    const auto headers = party.toSignalingHeaders();
    EXPECT_EQ(headers.valueOf("x-current-contact-name"), QStringLiteral("Анна Петрова"));
    EXPECT_EQ(headers.valueOf("x-current-contact-phone"), "2001 2");
}

}  // namespace
}  // namespace vexo
