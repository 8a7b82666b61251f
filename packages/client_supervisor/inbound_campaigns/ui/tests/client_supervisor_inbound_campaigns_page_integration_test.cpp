// The inbound campaigns section over the real inbound campaigns repository and cached directory,
// against the demo call centre of the node Connect test server, signed in as alice: an edit saved
// and confirmed in the directory, a directory that still shows the old title, and the agents
// exported as CSV and read back by Python's csv module.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>

#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_detail.h"
#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaigns_list.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_detail_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_editor_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_page.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_inbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Editor = ClientSupervisorInboundCampaignEditorPage;
using Detail = ClientSupervisorInboundCampaignDetailPage;

const QString saveSettings = u"/vexo.v1alpha6.InboundService/SaveSettings"_s;
const QString listInbound = u"/vexo.v1alpha6.DirectoryService/ListInbound"_s;
const QString listQueues = u"/vexo.v1alpha6.DirectoryService/ListQueues"_s;

// The demo's campaigns, in the form the server gives their ids.
QString campaign(int n) {
    return u"1c0a0000-0000-4000-8000-%1"_s.arg(n, 12, 10, QChar(u'0'));
}

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {staticHeadersInterceptor(
                {{u"authorization"_s, u"Basic "_s + QString::fromLatin1(credentials)}})}};
}

class InboundCampaignsPageIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    InboundCampaignsPageIntegration() {
        dependencies.sessionGeneration = 2;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.inboundCampaigns = repository;
        EXPECT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    }
    ~InboundCampaignsPageIntegration() override {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    ClientSupervisorInboundCampaignsPage *open(const ClientSupervisorRoute &route) {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page = new ClientSupervisorInboundCampaignsPage(
            {.route = route,
             .dependencies = dependencies,
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onNavigate = [this](const ClientApplicationRoute &to) { routes.append(to.toUri()); },
             .onBack = [this] { ++backs; },
             .fileSaver = [this]() -> VexoLocalFileSaver & { return files; },
             .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        page->resize(1000, 640);
        page->show();
        return page;
    }
    Detail *detail() const { return page->findChild<Detail *>(); }
    Editor *editor() const { return page->findChild<Editor *>(); }
    bool detailLoaded() {
        return bench.runUntil([this] {
            const auto &state = detail()->controller().state();
            return state.hasAgentsSnapshot && state.hasCampaignSummary && !state.loading && !state.refreshing;
        });
    }
    // Opens the editor of `n`, loads its settings and saves it under a new title.
    void editTitle(int n, const QString &title) {
        open(ClientSupervisorRoute::inboundCampaignEdit(campaign(n)));
        ASSERT_TRUE(bench.runUntil([this] { return editor()->controller().state().settings.has_value(); }));
        auto &controller = editor()->controller();
        controller.updateDraft(controller.state().settings->copyWith({.title = title}));
        auto *save = editor()->findChild<VexoButton *>(Editor::saveKey);
        ASSERT_TRUE(save->isEnabled());
        save->props().onPressed();
        ASSERT_TRUE(bench.runUntil([&] { return !controller.state().saving; }));
    }
    static qint64 seq(const Json &entry) { return entry["seq"].get<qint64>(); }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorInboundCampaignsRepository> repository =
        std::make_shared<VexoApiSupervisorInboundCampaignsRepository>(bench.scheduler(), bench.transport(),
                                                                      15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler()};
    FakeLocalFileGateway files;
    ClientSupervisorInboundCampaignsPage *page = nullptr;
    QStringList routes;
    QStringList reported;
    int backs = 0;
};

TEST_F(InboundCampaignsPageIntegration, ASavedTitleIsConfirmedByTheDirectoryAndTheDetailLoadsAfresh) {
    const QString id = campaign(4);
    open(ClientSupervisorRoute::inboundCampaignDetail(id));
    ASSERT_TRUE(detailLoaded());
    EXPECT_EQ(detail()->controller().state().title, u"Продажи"_s);
    ASSERT_TRUE(cache.read<SupervisorInboundAgentsSnapshot>(clientSupervisorInboundAgentsSnapshotKey(id, 2)));
    ASSERT_TRUE(
        cache.read<SupervisorInboundCampaignsSnapshot>(clientSupervisorInboundCampaignsSnapshotKey(2)));

    editTitle(4, u"  Продажи: весна "_s);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();
    const QString detailUri = ClientSupervisorRoute::inboundCampaignDetail(id).toApplicationRoute().toUri();
    ASSERT_EQ(routes, QStringList{detailUri});

    const Json saves = bench.requests(saveSettings);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0]["request"]["inboundId"], id.toStdString());
    EXPECT_EQ(saves[0]["request"]["settings"]["title"], "Продажи: весна");
    const Json inbound = bench.requests(listInbound);
    const Json queues = bench.requests(listQueues);
    ASSERT_FALSE(inbound.empty());
    ASSERT_FALSE(queues.empty());
    EXPECT_LT(seq(saves[0]), seq(inbound.back()));
    EXPECT_LT(seq(saves[0]), seq(queues.back()));
    EXPECT_EQ(inbound.back()["request"]["inboundIds"], Json::array({id.toStdString()}));
    EXPECT_FALSE(
        cache.read<SupervisorInboundAgentsSnapshot>(clientSupervisorInboundAgentsSnapshotKey(id, 2)));
    EXPECT_FALSE(
        cache.read<SupervisorInboundCampaignsSnapshot>(clientSupervisorInboundCampaignsSnapshotKey(2)));

    // The host follows the route: the detail starts without cached data and loads the new title.
    open(ClientSupervisorRoute::inboundCampaignDetail(id));
    EXPECT_FALSE(detail()->controller().state().hasAgentsSnapshot);
    EXPECT_EQ(detail()->shownBody(), Detail::Body::ring);
    ASSERT_TRUE(detailLoaded());
    EXPECT_EQ(detail()->controller().state().title, u"Продажи: весна"_s);
    EXPECT_EQ(detail()->shownBody(), Detail::Body::table);
}

TEST_F(InboundCampaignsPageIntegration, ADirectoryStillShowingTheOldTitleWarnsAndTheSecondSaveOnlyRechecks) {
    const QString id = campaign(5);
    bench.setSteps(
        listInbound,
        Json::array({{{"response", {{"inbound", {{id.toStdString(), {{"title", "Возвраты"}}}}}}}}}));
    editTitle(5, u"Возвраты и обмен"_s);
    EXPECT_TRUE(routes.isEmpty());
    auto *info = editor()->findChild<VexoInfoBar *>(Editor::infoKey);
    ASSERT_TRUE(info->isVisibleTo(editor()));
    EXPECT_EQ(info->props().title, u"Настройки сохранены, справочник не обновлён"_s);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();

    auto *save = editor()->findChild<VexoButton *>(Editor::saveKey);
    ASSERT_TRUE(save->isEnabled());
    const auto checks = bench.requests(listInbound).size();
    save->props().onPressed();
    ASSERT_TRUE(bench.runUntil([this] { return !routes.isEmpty(); }));
    EXPECT_EQ(bench.requests(saveSettings).size(), 1u);
    EXPECT_EQ(bench.requests(listInbound).size(), checks + 1);
    EXPECT_EQ(routes,
              QStringList{ClientSupervisorRoute::inboundCampaignDetail(id).toApplicationRoute().toUri()});
}

TEST_F(InboundCampaignsPageIntegration, TheAgentsExportedAsCsvReadBackWithPython) {
    open(ClientSupervisorRoute::inboundCampaignDetail(campaign(1)));
    ASSERT_TRUE(detailLoaded());
    const auto rows = detail()->controller().state().rows;
    ASSERT_FALSE(rows.isEmpty());
    auto exporting = detail()->exportAgents(ClientSupervisorInboundAgentExportFormat::csv);
    ASSERT_TRUE(bench.runUntil([&] { return exporting.isCompleted(); }));
    ASSERT_FALSE(detail()->exportError()) << detail()->exportError()->toStdString();
    ASSERT_EQ(files.savedFiles().size(), 1);
    const VexoLocalFileSaveRequest &saved = files.savedFiles().front();
    EXPECT_EQ(saved.fileName(), u"Горячая линия_agents.csv"_s);

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(saved.bytes());
    file.close();
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import csv, sys\n"
                  "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                  "print('\\n'.join('|'.join(r) for r in rows))\n"_s,
                  file.fileName()});
    ASSERT_TRUE(python.waitForFinished(60'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), rows.size() + 2);
    EXPECT_TRUE(lines[0].startsWith(u"Операторы|Вызовы"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"|успешные|сброшенные"_s)) << lines[1].toStdString();
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(lines[i + 2].startsWith(rows[i].displayName() + u'|')) << lines[i + 2].toStdString();
}

}  // namespace
}  // namespace vexo
