#include "vexo_calling_integration/presentation/vexo_call_business_context_presentation.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

const QString kNoFallback;

struct LabelCase {
    const char *name;
    CallDirection direction;
    VexoCallDisplayInfo info;
    bool allowIds;
    std::optional<QString> expected;
};

class CallBusinessLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(CallBusinessLabelTest, ReadsTheCampaignAndQueue) {
    const auto &c = GetParam();
    EXPECT_EQ(callBusinessLabel(c.direction, c.info, c.allowIds), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallBusinessLabelTest,
                         ::testing::Values(LabelCase{"InboundCampaignWithQueue",
                                                     CallDirection::outgoing,
                                                     {.queueName = " Queue ",
                                                      .campaignName = "Camp",
                                                      .campaignDirection = VexoCampaignDirection::inbound},
                                                     false,
                                                     QStringLiteral("↓ Camp * Queue")},
                                           LabelCase{"UnknownDirectionFollowsAnOutgoingCall",
                                                     CallDirection::outgoing,
                                                     {.campaignName = "Camp"},
                                                     false,
                                                     QStringLiteral("↑ Camp")},
                                           LabelCase{"UnknownDirectionFollowsAnIncomingCall",
                                                     CallDirection::incoming,
                                                     {.campaignName = "Camp"},
                                                     false,
                                                     QStringLiteral("↓ Camp")},
                                           LabelCase{"QueueAloneWithoutCampaign",
                                                     CallDirection::incoming,
                                                     {.queueName = "Support"},
                                                     false,
                                                     QStringLiteral("Support")},
                                           LabelCase{"IdsOnlyWhenAllowed",
                                                     CallDirection::incoming,
                                                     {.queueId = "q7", .campaignId = " c9 "},
                                                     true,
                                                     QStringLiteral("↓ c9 * q7")},
                                           LabelCase{"IdsIgnoredOtherwise",
                                                     CallDirection::incoming,
                                                     {.queueId = "q7", .campaignId = "c9"},
                                                     false,
                                                     std::nullopt},
                                           LabelCase{"BlankNamesAreAbsent",
                                                     CallDirection::incoming,
                                                     {.queueName = "  ", .campaignName = " "},
                                                     false,
                                                     std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PartyCase {
    const char *name;
    VexoCallDisplayInfo info;
    QString numberFallback;
    QString nameFallback;
    QStringList expected;
};

class PartyPresentationTest : public ::testing::TestWithParam<PartyCase> {};

TEST_P(PartyPresentationTest, ListsTheLabels) {
    const auto &c = GetParam();
    EXPECT_EQ(buildCallBusinessContextPresentation(CallDirection::incoming, c.info, c.numberFallback,
                                                   c.nameFallback)
                  .labels(),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyPresentationTest,
    ::testing::Values(
        PartyCase{"NameAndDifferentNumber",
                  {.displayName = " Anna ", .phone = "+7900"},
                  "",
                  "Title",
                  {"Anna", "+7900"}},
        PartyCase{"WithoutNameTheTitleComesFirst", {}, " 1001 ", "Title", {"Title", "1001"}},
        PartyCase{"NumberEqualToTheFirstLabelIsNotRepeated", {.phone = "1001"}, "", "1001", {"1001"}},
        PartyCase{"ContextBeforeTheParty",
                  {.displayName = "Anna", .queueName = "Support"},
                  "",
                  "",
                  {"Support", "Anna"}},
        PartyCase{"ContextEqualToTheFirstLabelIsDropped",
                  {.displayName = "support", .queueName = " SUPPORT "},
                  "",
                  "",
                  {"support"}},
        PartyCase{
            "IdsNeverName", {.displayName = "Anna", .queueId = "q1", .campaignId = "c1"}, "", "", {"Anna"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VexoCallBusinessContextPresentationTest, KeepsTheContextApartFromTheParty) {
    const auto shown = buildCallBusinessContextPresentation(
        CallDirection::outgoing,
        {.campaignName = "Camp", .campaignDirection = VexoCampaignDirection::unknown}, "200", "Bob");
    EXPECT_EQ(shown.contextLabel, QStringLiteral("↑ Camp"));
    EXPECT_EQ(shown.partyLabels, (QStringList{"Bob", "200"}));
}

}  // namespace
}  // namespace vexo
