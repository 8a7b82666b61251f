// The inbound campaign models: absent agents, the list's order and keys, the settings' rules,
// equality and hash, and the pages' three failures.
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

template <class F>
QString refusedField(F make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.name().value_or(QStringLiteral("?")) + QStringLiteral(": ") + error.message();
    }
    return QStringLiteral("nothing");
}

TEST(SupervisorInboundCampaignSummary, AgentsAbsentIsTotalLessActiveAndPausedWithinZeroAndTotal) {
    struct Case {
        int total, active, paused, absent;
    };
    for (const Case &c :
         std::initializer_list<Case>{{10, 7, 5, 0}, {10, 3, 2, 5}, {3, 0, 0, 3}, {-1, 0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.total << "/" << c.active << "/" << c.paused);
        const SupervisorInboundCampaignSummary summary({.inboundId = QStringLiteral("c1"),
                                                        .agentsTotal = c.total,
                                                        .agentsPaused = c.paused,
                                                        .agentsActive = c.active});
        EXPECT_EQ(summary.agentsAbsent(), c.absent);
    }
}

TEST(SupervisorInboundCampaignsSnapshot, SortsAndKeysByTheLowerCasedIdAndRefusesCaseTwins) {
    const SupervisorInboundCampaignsSnapshot snapshot(
        {SupervisorInboundCampaignSummary({.inboundId = QStringLiteral("b")}),
         SupervisorInboundCampaignSummary(
             {.inboundId = QStringLiteral(" Sales "), .queueId = QStringLiteral(" ")})},
        DateTime::local(2024, 3, 1));
    ASSERT_EQ(snapshot.campaigns().size(), 2);
    EXPECT_EQ(snapshot.campaigns()[0].inboundId(), "b");
    EXPECT_EQ(snapshot.campaigns()[1].inboundId(), "Sales");
    EXPECT_EQ(snapshot.campaigns()[1].queueId(), "");
    EXPECT_EQ(snapshot.campaignsById().keys(), QStringList({"b", "sales"}));
    EXPECT_FALSE(snapshot.campaignsById().contains(QStringLiteral("Sales")));
    EXPECT_TRUE(snapshot.fetchedAt().isUtc());
    EXPECT_EQ(refusedField([] {
                  SupervisorInboundCampaignsSnapshot({SupervisorInboundCampaignSummary({.inboundId = "c1"}),
                                                      SupervisorInboundCampaignSummary({.inboundId = "C1"})},
                                                     DateTime::utc(2024));
              }),
              "campaigns: Duplicate inbound campaign id.");
}

TEST(SupervisorInboundSettings, TitleAndQueueIdAreTrimmedAndRequiredInThatOrder) {
    EXPECT_EQ(refusedField([] { SupervisorInboundSettings({.title = " ", .queueId = " "}); }),
              "title: Must not be empty.");
    EXPECT_EQ(refusedField([] { SupervisorInboundSettings({.title = "T", .queueId = " "}); }),
              "queueId: Must not be empty.");
    const SupervisorInboundSettings settings(
        {.title = " T ", .description = " d ", .queueId = " q1 ", .slug = " s "});
    EXPECT_EQ(settings.title(), "T");
    EXPECT_EQ(settings.description(), " d ");
    EXPECT_EQ(settings.queueId(), "q1");
    EXPECT_EQ(settings.slug(), " s ");
    EXPECT_EQ(refusedField([&] { SupervisorInboundSaveSettingsRequest(QStringLiteral("  "), settings); }),
              "inboundId: Must not be empty.");
    EXPECT_EQ(SupervisorInboundSaveSettingsRequest(QStringLiteral(" c1 "), settings).inboundId(), "c1");
}

TEST(SupervisorInboundSettings, SettingsDifferingOnlyInMetaOrderAreEqualAndHashAlike) {
    QMap<QString, QString> forward;
    forward.insert(QStringLiteral("a"), QStringLiteral("1"));
    forward.insert(QStringLiteral("b"), QStringLiteral("2"));
    QMap<QString, QString> backward;
    backward.insert(QStringLiteral("b"), QStringLiteral("2"));
    backward.insert(QStringLiteral("a"), QStringLiteral("1"));
    const SupervisorInboundSettings one({.title = "T", .queueId = "q1", .meta = forward});
    const SupervisorInboundSettings two({.title = "T", .queueId = "q1", .meta = backward});
    EXPECT_TRUE(one == two);
    EXPECT_EQ(qHash(one), qHash(two));
    EXPECT_EQ(qHash(one, 7), qHash(two, 7));

    QMap<QString, QString> changed = forward;
    changed.insert(QStringLiteral("b"), QStringLiteral("3"));
    EXPECT_FALSE(one == SupervisorInboundSettings({.title = "T", .queueId = "q1", .meta = changed}));
    EXPECT_FALSE(one ==
                 SupervisorInboundSettings({.title = "T", .queueId = "q1", .slug = "s", .meta = forward}));
}

TEST(InboundCampaignPageFailures, CarryExactlyTheirFields) {
    struct Case {
        VexoClientFailure failure;
        const char *code;
        const char *message;
        const char *operation;
        value::ValueMap details;
    };
    for (const Case &c : std::initializer_list<Case>{
             {inboundCampaignIdentityMismatchFailure(QStringLiteral("C2")),
              "inbound_campaign_identity_mismatch", "Сервер вернул данные другой входящей кампании.",
              "supervisor.inbound_campaigns.list_agents",
              value::ValueMap({{QStringLiteral("actual_inbound_id"), QStringLiteral("C2")}})},
             {inboundSettingsMissingFailure(),
              "missing_settings",
              "Сервер не вернул настройки входящей кампании.",
              "supervisor.inbound_campaigns.get_settings",
              {}},
             {inboundSavedStateNotVisibleFailure(),
              "saved_state_not_visible",
              "Настройки сохранены, но справочник ещё не обновился.",
              "supervisor.inbound_campaigns.refresh_directory",
              {}},
         }) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.failure.code(), c.code);
        EXPECT_EQ(c.failure.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(c.failure.operation(), c.operation);
        EXPECT_EQ(c.failure.source(), "supervisor.inbound_campaigns");
        EXPECT_EQ(c.failure.retryability(), VexoClientFailureRetryability::never);
        EXPECT_EQ(c.failure.details(), c.details);
    }
}

}  // namespace
}  // namespace vexo
