// The outbound campaign editor over the real outbound campaigns repository and cached directory,
// against the demo call centre of the node Connect test server, signed in as alice; and the
// editor's UUIDs as Python's uuid module reads them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QSet>
#include <QTemporaryFile>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_editor.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Controller = ClientSupervisorOutboundCampaignEditorController;
using Day = ClientSupervisorOutboundScheduleDay;

const QString saveSettings = QStringLiteral("/vexo.v1alpha6.OutboundService/SaveSettings");
const QString saveScheduler = QStringLiteral("/vexo.v1alpha6.OutboundService/SaveScheduler");
const QString archiveCall = QStringLiteral("/vexo.v1alpha6.OutboundService/Archive");
const QString listOutbound = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListOutbound");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListQueues");

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

Json failing(const char *code) {
    return Json::array({{{"error", {{"code", code}, {"message", "Сбой сервера."}}}}});
}

class OutboundCampaignEditorIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    OutboundCampaignEditorIntegration() {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.outboundCampaigns = repository;
    }
    ~OutboundCampaignEditorIntegration() override {
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    std::unique_ptr<Controller> editor(std::optional<QString> id) {
        return std::make_unique<Controller>(
            dependencies, std::move(id), [this](const VexoClientFailure &f) { reported.append(f.code()); });
    }
    // A new campaign filled in on both tabs, its directory loaded.
    std::unique_ptr<Controller> filledNewEditor() {
        EXPECT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
        auto made = editor(std::nullopt);
        made->load();
        EXPECT_FALSE(made->state().queues.isEmpty());
        made->updateSettings(
            made->state().settings->copyWith({.title = QStringLiteral("Летний опрос"),
                                              .queueId = made->state().queues.first().id,
                                              .retryDelay = std::optional<Duration>(90s + 250ms),
                                              .maxConcurrent = 3,
                                              .minimumTalkDuration = 15s}));
        made->setTab(1);
        EXPECT_TRUE(made->upsertInterval(ClientSupervisorOutboundScheduleIntervalDraft(
            made->newIntervalId(), 9 * 60, 24 * 60, {Day::monday, Day::holiday})));
        return made;
    }
    static qint64 seq(const Json &entry) { return entry["seq"].get<qint64>(); }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorOutboundCampaignsRepository> repository =
        std::make_shared<VexoApiSupervisorOutboundCampaignsRepository>(bench.scheduler(), bench.transport(),
                                                                       15s);
    ClientSupervisorDependencies dependencies;
    QStringList reported;
};

TEST_F(OutboundCampaignEditorIntegration,
       ANewCampaignIsStoredUnderTheClientsIdThenTheDirectoryThenTheSchedule) {
    auto made = filledNewEditor();
    const QString id = made->outboundId();
    ASSERT_TRUE(bench.wait(made->save()).value());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(", ").toStdString();
    EXPECT_TRUE(made->state().settingsSaved);
    EXPECT_TRUE(made->state().schedulerSaved);
    EXPECT_FALSE(made->state().settingsDirty || made->state().scheduleDirty);

    const Json settings = bench.requests(saveSettings);
    const Json outbound = bench.requests(listOutbound);
    const Json queues = bench.requests(listQueues);
    const Json schedule = bench.requests(saveScheduler);
    ASSERT_EQ(settings.size(), 1u);
    ASSERT_FALSE(outbound.empty());
    ASSERT_FALSE(queues.empty());
    ASSERT_EQ(schedule.size(), 1u);
    EXPECT_EQ(settings[0]["request"]["outboundId"], id.toStdString());
    EXPECT_LT(seq(settings[0]), seq(outbound.back()));
    EXPECT_LT(seq(settings[0]), seq(queues.back()));
    EXPECT_LT(seq(outbound.back()), seq(schedule[0]));
    EXPECT_LT(seq(queues.back()), seq(schedule[0]));

    const Json &sent = settings[0]["fields"]["settings"];
    // Seconds and nanos, as protobuf JSON writes a duration.
    EXPECT_EQ(sent["delay"], "90.250s") << sent.dump();
    EXPECT_EQ(sent["talkMin"], "15s");
    EXPECT_EQ(sent["maxConcurrent"], 3);
    const Json &task = schedule[0]["request"]["scheduler"]["tasks"][0];
    EXPECT_EQ(task["range"]["endTime"]["hours"], 24) << task.dump();
    EXPECT_EQ(task["days"]["holiday"], true);

    const auto campaigns = bench.wait(repository->loadCampaigns()).value();
    ASSERT_TRUE(campaigns.isSuccess());
    const auto &listed = campaigns.value().campaigns();
    EXPECT_TRUE(
        std::any_of(listed.begin(), listed.end(), [&](const auto &c) { return c.outboundId() == id; }));
    const auto entry = directory->snapshot().outboundCampaigns().values();
    EXPECT_TRUE(std::any_of(entry.begin(), entry.end(), [&](const DirectoryOutboundCampaign &c) {
        return c.id == id && c.title == QStringLiteral("Летний опрос");
    }));

    // Opened again, the campaign reads back what was stored.
    auto reopened = editor(id);
    reopened->load();
    reopened->setTab(1);
    ASSERT_TRUE(bench.runUntil([&] { return reopened->state().scheduleLoaded; }));
    EXPECT_EQ(reopened->state().settings->retryDelay(), std::optional<Duration>(90s + 250ms));
    ASSERT_EQ(reopened->state().schedule->intervals().size(), 1);
    EXPECT_EQ(reopened->state().schedule->intervals()[0].id(), QStringLiteral("loaded-0"));
    EXPECT_EQ(reopened->state().schedule->intervals()[0].endMinute(), 1440);
}

TEST_F(OutboundCampaignEditorIntegration, ARefusedScheduleIsAPartialSuccessAndAFailedReloadIsOwed) {
    auto made = filledNewEditor();
    bench.setSteps(saveScheduler, failing("internal"));
    EXPECT_FALSE(bench.wait(made->save()).value());
    EXPECT_TRUE(made->state().partialSuccess);
    EXPECT_TRUE(made->state().scheduleDirty);
    EXPECT_FALSE(made->state().settingsDirty);
    EXPECT_EQ(reported.size(), 1);

    ASSERT_TRUE(bench.wait(made->save()).value());
    EXPECT_EQ(bench.requests(saveSettings).size(), 1u);
    EXPECT_EQ(bench.requests(saveScheduler).size(), 2u);
    EXPECT_FALSE(made->state().partialSuccess);

    made->updateSettings(made->state().settings->copyWith({.title = QStringLiteral("Осенний опрос")}));
    bench.setSteps(listOutbound, failing("internal"));
    EXPECT_FALSE(bench.wait(made->save()).value());
    EXPECT_TRUE(made->state().directoryRefreshPending);
    const auto outboundCalls = bench.requests(listOutbound).size();
    ASSERT_TRUE(bench.wait(made->save()).value());
    EXPECT_FALSE(made->state().directoryRefreshPending);
    EXPECT_EQ(bench.requests(saveSettings).size(), 2u);
    EXPECT_GT(bench.requests(listOutbound).size(), outboundCalls);
}

TEST_F(OutboundCampaignEditorIntegration, AnArchiveWhoseReloadFailedIsRetriedWithoutASecondArchive) {
    auto made = filledNewEditor();
    ASSERT_TRUE(bench.wait(made->save()).value());
    auto existing = editor(made->outboundId());
    existing->load();
    ASSERT_TRUE(bench.runUntil([&] { return existing->state().settings.has_value(); }));

    bench.setSteps(listOutbound, failing("internal"));
    EXPECT_FALSE(bench.wait(existing->archive()).value());
    EXPECT_TRUE(existing->state().archiveRefreshPending);
    ASSERT_TRUE(bench.wait(existing->archive()).value());
    EXPECT_FALSE(existing->state().archiveRefreshPending);
    EXPECT_EQ(bench.requests(archiveCall).size(), 1u);
    const auto entries = directory->snapshot().outboundCampaigns().values();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const DirectoryOutboundCampaign &c) {
        return c.id == made->outboundId() && c.archived;
    }));
}

TEST(OutboundCampaignEditorUuids, TenThousandIdsAreDistinctVersionFourUuidsOfTheRfcVariant) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QSet<QString> seen;
    for (int i = 0; i < 10'000; ++i) {
        const QString id = Controller::defaultUuidV4();
        seen.insert(id);
        file.write(id.toLatin1() + '\n');
    }
    file.flush();
    EXPECT_EQ(seen.size(), 10'000);

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, uuid\n"
                                 "lines = open(sys.argv[1]).read().split()\n"
                                 "ids = [uuid.UUID(s) for s in lines]\n"
                                 "assert all(str(u) == s for u, s in zip(ids, lines))\n"
                                 "assert all(u.version == 4 and u.variant == uuid.RFC_4122 for u in ids)\n"
                                 "assert len(set(ids)) == len(ids)\n"
                                 "print(len(ids))\n"),
                  file.fileName()});
    ASSERT_TRUE(python.waitForFinished(60'000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArrayLiteral("10000"));
}

}  // namespace
}  // namespace vexo
