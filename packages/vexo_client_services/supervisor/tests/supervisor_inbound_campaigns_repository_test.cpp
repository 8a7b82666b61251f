// The inbound campaigns repository on virtual time, over the scripted transport: the mappings,
// the id check, the save request and close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/refused_stream_retry.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_inbound_campaigns_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using ::vexo::v1alpha6::InboundServiceGetSettingsResponse;
using ::vexo::v1alpha6::InboundServiceListAgentsRequest;
using ::vexo::v1alpha6::InboundServiceListAgentsResponse;
using ::vexo::v1alpha6::InboundServiceListCampaignsResponse;
using ::vexo::v1alpha6::InboundServiceSaveSettingsRequest;
using ::vexo::v1alpha6::InboundServiceSaveSettingsResponse;

const QString listCampaigns = QStringLiteral("/vexo.v1alpha6.InboundService/ListCampaigns");
const QString listAgents = QStringLiteral("/vexo.v1alpha6.InboundService/ListAgents");
const QString getSettings = QStringLiteral("/vexo.v1alpha6.InboundService/GetSettings");
const QString saveSettings = QStringLiteral("/vexo.v1alpha6.InboundService/SaveSettings");

std::string describe(const VexoClientFailure &failure) {
    return (failure.code() + QStringLiteral(" | ") + failure.message() + QStringLiteral(" | ") +
            failure.operation() + QStringLiteral(" | ") + clientEnumName(failure.retryability()))
        .toStdString();
}

SupervisorInboundSettings settings() {
    QMap<QString, QString> meta;
    meta.insert(QStringLiteral("region"), QStringLiteral("north"));
    return SupervisorInboundSettings(
        {.title = "Поддержка", .description = "d", .queueId = "q1", .meta = meta});
}

class SupervisorInboundCampaignsRepositoryTest : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiSupervisorInboundCampaignsRepository repository{scheduler, transport, 15s};
};

TEST_F(SupervisorInboundCampaignsRepositoryTest, TheListMapsEveryCounterSortedByTheLowerCasedId) {
    auto load = repository.loadCampaigns();
    scheduler.flushMicrotasks();
    InboundServiceListCampaignsResponse response;
    auto *later = response.add_inbound();
    later->set_key("b2");
    auto *first = response.add_inbound();
    first->set_key(" A1 ");
    auto &campaign = *first->mutable_value();
    campaign.set_queue_id(" q1 ");
    campaign.set_agents_total(9);
    campaign.set_agents_paused(1);
    campaign.set_agents_active(2);
    campaign.set_agents_no_calls(3);
    campaign.set_agents_plan_completed(4);
    campaign.set_calls_received(50);
    campaign.set_calls_lost(5);
    campaign.set_call_successful(40);
    campaign.set_call_transferred(6);
    transport->last(listCampaigns).answer(response);
    const auto result = settled(load);
    ASSERT_TRUE(result.isSuccess()) << describe(result.failure());
    const auto &snapshot = result.value();
    ASSERT_EQ(snapshot.campaigns().size(), 2);
    const auto &summary = snapshot.campaigns()[0];
    EXPECT_EQ(summary.inboundId(), "A1");
    EXPECT_EQ(snapshot.campaignsById().value(QStringLiteral("a1"), summary).inboundId(), "A1");
    EXPECT_EQ(summary.queueId(), "q1");
    EXPECT_EQ(summary.agentsTotal(), 9);
    EXPECT_EQ(summary.agentsPaused(), 1);
    EXPECT_EQ(summary.agentsActive(), 2);
    EXPECT_EQ(summary.agentsNoCalls(), 3);
    EXPECT_EQ(summary.agentsPlanCompleted(), 4);
    EXPECT_EQ(summary.agentsAbsent(), 6);
    EXPECT_EQ(summary.callsReceived(), 50);
    EXPECT_EQ(summary.callsLost(), 5);
    EXPECT_EQ(summary.callsSuccessful(), 40);
    EXPECT_EQ(summary.callsTransferred(), 6);
    EXPECT_EQ(snapshot.campaigns()[1].queueId(), "");
}

TEST_F(SupervisorInboundCampaignsRepositoryTest, CaseTwinsFailTheWholeListAsUnexpected) {
    auto load = repository.loadCampaigns();
    scheduler.flushMicrotasks();
    InboundServiceListCampaignsResponse response;
    response.add_inbound()->set_key("c1");
    response.add_inbound()->set_key("C1");
    transport->last(listCampaigns).answer(response);
    const auto result = settled(load);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().code(), "supervisor.inbound.unexpected");
    EXPECT_THAT(result.failure().message().toStdString(),
                ::testing::HasSubstr("Duplicate inbound campaign id."));
    EXPECT_EQ(result.failure().retryability(), VexoClientFailureRetryability::never);
}

TEST_F(SupervisorInboundCampaignsRepositoryTest, ABlankIdFailsWithoutACallAndASurroundedOneIsSentTrimmed) {
    auto agents = repository.loadAgents(QStringLiteral("   "));
    auto loaded = repository.loadSettings(QString());
    const char *invalid =
        "supervisor.inbound.invalid_inbound_id | The inbound campaign id must not be empty. | "
        "supervisor.inbound.validate | never";
    EXPECT_EQ(describe(settled(agents).failure()), invalid);
    EXPECT_EQ(describe(settled(loaded).failure()), invalid);
    EXPECT_EQ(transport->count(), 0);

    auto trimmed = repository.loadAgents(QStringLiteral(" C1 "));
    scheduler.flushMicrotasks();
    EXPECT_EQ(transport->last(listAgents).requestAs<InboundServiceListAgentsRequest>().inbound_id(), "C1");
    InboundServiceListAgentsResponse response;
    response.set_queue_id(" q9 ");
    response.add_agents()->set_key("u2");
    response.add_agents()->set_key("U1");
    transport->last(listAgents).answer(response);
    const auto result = settled(trimmed);
    ASSERT_TRUE(result.isSuccess()) << describe(result.failure());
    EXPECT_EQ(result.value().inboundId(), "C1");
    EXPECT_EQ(result.value().queueId(), "q9");
    ASSERT_EQ(result.value().agents().size(), 2);
    EXPECT_EQ(result.value().agents()[0].userId(), "U1");
}

TEST_F(SupervisorInboundCampaignsRepositoryTest, SettingsAreMappedAbsentWhenNotSentAndRefusedWhenBlank) {
    struct Case {
        const char *name;
        std::optional<std::pair<const char *, const char *>> titleAndQueue;
        const char *expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"absent", std::nullopt, "none"},
             {"whole", std::pair{" T ", " q1 "}, "T q1 {k=v}"},
             {"blank title", std::pair{" ", "q1"}, "supervisor.inbound.unexpected"},
             {"blank queue", std::pair{"T", ""}, "supervisor.inbound.unexpected"},
         }) {
        SCOPED_TRACE(c.name);
        auto load = repository.loadSettings(QStringLiteral(" c1 "));
        scheduler.flushMicrotasks();
        InboundServiceGetSettingsResponse response;
        if (c.titleAndQueue) {
            response.mutable_settings()->set_title(c.titleAndQueue->first);
            response.mutable_settings()->set_queue_id(c.titleAndQueue->second);
            (*response.mutable_settings()->mutable_meta())["k"] = "v";
        }
        transport->last(getSettings).answer(response);
        const auto result = settled(load);
        std::string seen;
        if (result.isFailure()) {
            seen = result.failure().code().toStdString();
            EXPECT_EQ(result.failure().retryability(), VexoClientFailureRetryability::never);
        } else {
            EXPECT_EQ(result.value().inboundId(), "c1");
            const auto &got = result.value().settings();
            seen = got ? (got->title() + u' ' + got->queueId() + QStringLiteral(" {k=") +
                          got->meta().value(QStringLiteral("k")) + u'}')
                             .toStdString()
                       : "none";
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(SupervisorInboundCampaignsRepositoryTest, ASaveSendsEveryFieldWithItsMetaAndIsRetriedWhenRefused) {
    auto save =
        repository.saveSettings(SupervisorInboundSaveSettingsRequest(QStringLiteral("c1"), settings()));
    scheduler.flushMicrotasks();
    const auto sent = transport->last(saveSettings).requestAs<InboundServiceSaveSettingsRequest>();
    EXPECT_EQ(sent.inbound_id(), "c1");
    EXPECT_EQ(sent.settings().title(), "Поддержка");
    EXPECT_EQ(sent.settings().description(), "d");
    EXPECT_EQ(sent.settings().queue_id(), "q1");
    EXPECT_EQ(sent.settings().slug(), "");
    ASSERT_EQ(sent.settings().meta().size(), 1u);
    EXPECT_EQ(sent.settings().meta().at("region"), "north");
    transport->last(saveSettings)
        .fail(ConnectException(ConnectCode::unknown, QStringLiteral("stream ended: ") +
                                                         QString::fromLatin1(api::notProcessedSentence)));
    scheduler.advance(1ms);
    ASSERT_EQ(transport->count(saveSettings), 2);
    transport->last(saveSettings).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    // The save maps by the class: a failed save may be repeated.
    EXPECT_EQ(describe(settled(save).failure()),
              "supervisor.inbound.unavailable | down | supervisor.inbound.save_settings | safe");
}

TEST_F(SupervisorInboundCampaignsRepositoryTest, ACloseDuringAHeldSaveEndsItCanceledWithTheCloseReason) {
    auto save =
        repository.saveSettings(SupervisorInboundSaveSettingsRequest(QStringLiteral("c1"), settings()));
    scheduler.flushMicrotasks();
    repository.close().ignore();
    EXPECT_EQ(describe(settled(save).failure()),
              "supervisor.inbound.canceled | Supervisor inbound campaigns repository closed. | "
              "supervisor.inbound.save_settings | never");
}

TEST_F(SupervisorInboundCampaignsRepositoryTest, AnAnswerCompletedInTheTaskOfCloseIsReportedClosed) {
    auto save =
        repository.saveSettings(SupervisorInboundSaveSettingsRequest(QStringLiteral("c1"), settings()));
    auto load = repository.loadCampaigns();
    scheduler.flushMicrotasks();
    transport->last(saveSettings).answer(InboundServiceSaveSettingsResponse());
    transport->last(listCampaigns).answer(InboundServiceListCampaignsResponse());
    repository.close().ignore();
    const char *closed =
        "supervisor.inbound.closed | Supervisor inbound campaigns repository is closed. | "
        "supervisor.inbound.lifecycle | never";
    EXPECT_EQ(describe(settled(save).failure()), closed);
    EXPECT_EQ(describe(settled(load).failure()), closed);
    auto later = repository.loadAgents(QStringLiteral("c1"));
    EXPECT_EQ(describe(settled(later).failure()), closed);
    EXPECT_EQ(transport->count(), 2);
}

}  // namespace
}  // namespace vexo
