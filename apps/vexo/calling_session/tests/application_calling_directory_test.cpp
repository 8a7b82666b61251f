#include "apps/vexo/calling_session/application_calling_directory.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using async::testing::CompletesWith;

// A directory holding one fixed snapshot, looked up by the repository's own rule.
class SnapshotDirectory final : public DirectoryRepository {
public:
    explicit SnapshotDirectory(DirectorySnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    DirectorySnapshot snapshot() const override { return snapshot_; }
    async::Stream<DirectorySnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        ++loads;
        return async::Future<VexoClientResult<DirectorySnapshot>>::completed(
            VexoClientSuccess<DirectorySnapshot>(snapshot_));
    }
    std::optional<DirectoryUser> findUser(const DirectoryLookup &lookup) const override {
        return findDirectoryEntity(snapshot_.users(), lookup);
    }
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &lookup) const override {
        return findDirectoryEntity(snapshot_.queues(), lookup);
    }
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &) const override { return {}; }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    int loads = 0;

private:
    DirectorySnapshot snapshot_;
    async::StreamController<DirectorySnapshot> snapshots_;
};

class ApplicationCallingDirectoryTest : public ::testing::Test {
protected:
    ApplicationCallingDirectoryTest() {
        repository_ = std::make_shared<SnapshotDirectory>(DirectorySnapshot::build(
            {.users = {{.id = QStringLiteral("u1"),
                        .name = QStringLiteral("Анна"),
                        .extension = QStringLiteral("201")},
                       {.id = QStringLiteral("ALICE"),
                        .name = QStringLiteral("Alice"),
                        .extension = QStringLiteral("202")},
                       {.id = QStringLiteral("alice"), .name = QStringLiteral("alice lower")},
                       {.id = QStringLiteral("Op_12"), .name = QStringLiteral("Оператор 12")},
                       {.id = QStringLiteral("shared"), .name = QStringLiteral("Shared user")}},
             .queues = {{.id = QStringLiteral("q1"),
                         .title = QStringLiteral("Продажи"),
                         .extension = QStringLiteral("8800")},
                        {.id = QStringLiteral("shared"), .title = QStringLiteral("Shared queue")}},
             .inboundCampaigns = {{.id = QStringLiteral("c1"), .title = QStringLiteral("Входящая")}},
             .outboundCampaigns = {{.id = QStringLiteral("c1"), .title = QStringLiteral("Исходящая")},
                                   {.id = QStringLiteral("c2"), .title = QStringLiteral("Обзвон")}}},
            1));
        directory_.attach(repository_);
    }

    std::optional<QString> userFor(VexoUserLookup lookup) {
        auto resolved = directory_.resolveUser(std::move(lookup));
        scheduler_.runUntilIdle();
        const auto user = resolved.value();
        return user ? std::optional(user->userId) : std::nullopt;
    }

    async::FakeScheduler scheduler_;
    std::shared_ptr<SnapshotDirectory> repository_;
    ApplicationCallingDirectory directory_;
};

TEST_F(ApplicationCallingDirectoryTest, WithoutADirectoryEveryLookupIsNoneAndDiallingIsManual) {
    ApplicationCallingDirectory empty;
    EXPECT_THAT(empty.resolveUser({.id = QStringLiteral("u1")}),
                CompletesWith(std::optional<VexoResolvedUser>()));
    EXPECT_THAT(empty.resolveQueue({.id = QStringLiteral("q1")}),
                CompletesWith(std::optional<VexoResolvedQueue>()));
    EXPECT_THAT(empty.resolveCampaign({.campaignId = QStringLiteral("c1")}),
                CompletesWith(std::optional<VexoResolvedCampaign>()));
    EXPECT_THAT(empty.buildOutgoingIntent(QStringLiteral("101")),
                CompletesWith(VexoOutgoingCallIntent::manual(QStringLiteral("101"))));
}

TEST_F(ApplicationCallingDirectoryTest, UsersResolveByTheirKeysInOrder) {
    struct Row {
        VexoUserLookup lookup;
        std::optional<QString> user;
    };
    const std::vector<Row> rows{
        {{.id = QStringLiteral(" u1 ")}, QStringLiteral("u1")},
        {{.id = QStringLiteral("201")}, QStringLiteral("u1")},  // an extension as id falls back to phone
        {{.phone = QStringLiteral("202")}, QStringLiteral("ALICE")},
        {{.sipId = QStringLiteral("sips:ALICE@host")}, QStringLiteral("ALICE")},
        {{.sipId = QStringLiteral("<sip:Op_12@pbx;transport=ws>")}, QStringLiteral("Op_12")},
        {{.sipId = QStringLiteral("SIP:alice@pbx")}, QStringLiteral("alice")},
        {{.id = QStringLiteral("nobody"), .phone = QStringLiteral("201")}, QStringLiteral("u1")},
        {{.id = QStringLiteral("  "), .sipId = QStringLiteral("<sip:@pbx>")}, std::nullopt},
        {{.phone = QStringLiteral("999")}, std::nullopt},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(userFor(rows[i].lookup), rows[i].user);
    }
    EXPECT_EQ(repository_->loads, 0);
}

TEST_F(ApplicationCallingDirectoryTest, DiallingPrefersUsersThenQueuesThenManual) {
    const auto party = [](QString id, QString name, std::optional<QString> phone) {
        return VexoPartyReference{.kind = VexoPartyKind::user,
                                  .id = id,
                                  .displayName = std::move(name),
                                  .phone = std::move(phone),
                                  .sipId = id,
                                  .agentId = id};
    };
    const auto userIntent = [](const QString &destination, const VexoPartyReference &reference) {
        return VexoOutgoingCallIntent(destination,
                                      {.initialParty = reference,
                                       .displayInfo = VexoCallDisplayInfo::fromParty(
                                           reference, VexoCallDisplaySource::applicationDirectory)});
    };
    const auto u1 = party(QStringLiteral("u1"), QStringLiteral("Анна"), QStringLiteral("201"));
    const auto shared = party(QStringLiteral("shared"), QStringLiteral("Shared user"), std::nullopt);
    EXPECT_THAT(directory_.buildOutgoingIntent(QStringLiteral("201")),
                CompletesWith(userIntent(QStringLiteral("201"), u1)));
    EXPECT_THAT(directory_.buildOutgoingIntent(QStringLiteral("shared")),
                CompletesWith(userIntent(QStringLiteral("shared"), shared)));
    EXPECT_THAT(directory_.buildOutgoingIntent(QStringLiteral("8800")),
                CompletesWith(VexoOutgoingCallIntent::queue(QStringLiteral("8800"), QStringLiteral("q1"),
                                                            QStringLiteral("Продажи"))));
    EXPECT_THAT(directory_.buildOutgoingIntent(QStringLiteral("q1")),
                CompletesWith(VexoOutgoingCallIntent::queue(QStringLiteral("q1"), QStringLiteral("q1"),
                                                            QStringLiteral("Продажи"))));
    EXPECT_THAT(directory_.buildOutgoingIntent(QStringLiteral("555")),
                CompletesWith(VexoOutgoingCallIntent::manual(QStringLiteral("555"))));
}

TEST_F(ApplicationCallingDirectoryTest, CampaignsMatchUntrimmedInboundFirstAndCustomersNever) {
    using Campaign = std::optional<VexoResolvedCampaign>;
    EXPECT_THAT(directory_.resolveCampaign({.campaignId = QStringLiteral("c1")}),
                CompletesWith(Campaign(VexoResolvedCampaign{.campaignId = QStringLiteral("c1"),
                                                            .name = QStringLiteral("Входящая"),
                                                            .direction = VexoCampaignDirection::inbound})));
    EXPECT_THAT(directory_.resolveCampaign({.campaignId = QStringLiteral("c2")}),
                CompletesWith(Campaign(VexoResolvedCampaign{.campaignId = QStringLiteral("c2"),
                                                            .name = QStringLiteral("Обзвон"),
                                                            .direction = VexoCampaignDirection::outbound})));
    EXPECT_THAT(directory_.resolveCampaign({.campaignId = QStringLiteral(" c1")}), CompletesWith(Campaign()));
    EXPECT_THAT(
        directory_.resolveCustomer({.customerId = QStringLiteral("x"), .phone = QStringLiteral("201")}),
        CompletesWith(std::optional<VexoResolvedCustomer>()));
}

}  // namespace
}  // namespace vexo
