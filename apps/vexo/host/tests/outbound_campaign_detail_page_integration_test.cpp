// The outbound campaign detail page end to end, as the host builds it: the real outbound campaigns
// repository and cached directory against the demo call centre of the node Connect test server,
// signed in as alice, and the application's local file gateway over scripted file dialogs. The
// workbook is written by LibreOffice from a CSV and the export read back by openpyxl.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "apps/vexo/files/io_application_local_file_gateway.h"
#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "apps/vexo/host/application_supervisor_workspace.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_page.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Page = ClientSupervisorOutboundCampaignDetailPage;
using Tab = ClientSupervisorOutboundDetailTab;

const QString outboundService = u"/vexo.v1alpha6.OutboundService/"_s;

QString campaignId(int n) {
    return u"0c0a0000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {staticHeadersInterceptor(
                {{u"authorization"_s, u"Basic "_s + QString::fromLatin1(credentials)}})}};
}

// Runs a program to its end; its standard output, or a failure naming what it printed.
QByteArray run(const QString &program, const QStringList &arguments, const QString &home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(240000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

class OutboundCampaignDetailPageIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(
            ::vexo::testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    OutboundCampaignDetailPageIntegration() : scope(VexoThemeData::defaultLight()) {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.outboundCampaigns = repository;
    }
    ~OutboundCampaignDetailPageIntegration() override {
        scope.setChild(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    // The page of campaign `n` once its agents show; the session has loaded the directory by then.
    void open(int n) {
        ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
        page = new Page(
            {.outboundId = campaignId(n),
             .dependencies = dependencies,
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onNavigate = [this](const ClientApplicationRoute &route) { navigated.append(route); },
             .importFiles = [this]() -> VexoLocalFileGateway & { return gateway; },
             .exportFiles = [this]() -> VexoLocalFileSaver & { return gateway; },
             .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        scope.setChild(page);
        scope.resize(1200, 640);
        scope.show();
        ASSERT_TRUE(bench.runUntil([&] {
            const auto &state = page->controller().state();
            return state.campaignAvailability == ClientSupervisorOutboundCampaignAvailability::available &&
                   !state.agentRows.isEmpty() && !state.agentsLoading && state.active.has_value();
        }));
    }
    void showCustomers() {
        page->selectTab(Tab::customers);
        ASSERT_TRUE(bench.runUntil([&] {
            const auto &state = page->controller().state();
            return state.customersUpdatedAt.has_value() && !state.customersLoading &&
                   !state.customersRefreshing;
        }));
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.window()->findChild<T *>(key);
    }
    void press(const QString &key) {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The requests of one procedure since the log was last taken.
    QList<Json> requests(const QString &procedure) const {
        QList<Json> out;
        for (const Json &entry : ApiTestBench::server().requestLog())
            if (QString::fromStdString(entry.value("procedure", std::string())) ==
                outboundService + procedure)
                out.append(entry);
        return out;
    }
    QStringList customerIds() const {
        QStringList ids;
        for (const auto &row : page->controller().state().customerRows)
            ids.append(row.customer().customerId());
        return ids;
    }
    VexoContentDialog *confirmation() const {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<VexoContentDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    ApiTestBench bench{asAlice()};
    VexoThemeScope scope;
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorOutboundCampaignsRepository> repository =
        std::make_shared<VexoApiSupervisorOutboundCampaignsRepository>(bench.scheduler(), bench.transport(),
                                                                       15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler()};
    FakeApplicationFileDialogs dialogs;
    IoApplicationLocalFileGateway gateway{dialogs};
    QTemporaryDir folder;
    Page *page = nullptr;
    QList<ClientApplicationRoute> navigated;
    QStringList reported;
};

TEST_F(OutboundCampaignDetailPageIntegration, AWorkbookOfLibreOfficeIsImportedWithReplaceAndListed) {
    ASSERT_TRUE(folder.isValid());
    QFile csv(folder.filePath(u"customers.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(u"ID,Телефон\nimp-1,+79991110001\nimp-2,+79991110002\n"_s.toUtf8());
    csv.close();
    // Both columns as text, so that the phones keep their "+".
    run(u"soffice"_s,
        {u"--headless"_s, u"--norestore"_s, u"--infilter=CSV:44,34,76,1,1/2/2/2"_s, u"--convert-to"_s,
         u"xlsx:Calc MS Excel 2007 XML"_s, u"--outdir"_s, folder.path(), csv.fileName()},
        folder.filePath(u"home"_s));
    const QString workbook = folder.filePath(u"customers.xlsx"_s);
    ASSERT_TRUE(QFile::exists(workbook));
    dialogs.openAnswers.push_back(
        ApplicationOpenedFile{.path = workbook, .name = u"customers.xlsx"_s, .size = std::nullopt});

    open(2);
    showCustomers();
    ApiTestBench::server().takeRequestLog();
    press(Page::importKey);
    OutboundCustomerImportDialog *dialog = nullptr;
    ASSERT_TRUE(bench.runUntil([&] {
        dialog = find<OutboundCustomerImportDialog>(QString::fromLatin1(OutboundCustomerImportDialog::key));
        return dialog != nullptr;
    }));
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].title, u"Импорт абонентов кампании"_s);
    EXPECT_EQ(dialog->state().columns[OutboundCustomerImportDialogState::customerId], std::optional(0));
    EXPECT_EQ(dialog->state().columns[OutboundCustomerImportDialogState::phones], std::optional(1));
    press(QString::fromLatin1(OutboundCustomerImportDialog::checkKey));
    ASSERT_TRUE(
        bench.runUntil([&] { return dialog->state().preview.has_value() && !dialog->state().checking; }));
    ASSERT_EQ(dialog->state().preview->rows.size(), 2);
    press(QString::fromLatin1(OutboundCustomerImportDialog::submitKey));
    ASSERT_TRUE(bench.runUntil([&] { return !page->importing(); }));

    EXPECT_EQ(page->successNotice(), std::optional(u"Импортировано строк: 2. Ошибочных строк: 0."_s));
    const QList<Json> adds = requests(u"AddCustomers"_s);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0]["request"]["onConflict"], "ON_CONFLICT_REPLACE");
    EXPECT_EQ(adds[0]["request"]["outboundId"].get<std::string>(), campaignId(2).toStdString());
    const Json &customers = adds[0]["request"]["customers"];
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[0]["customerId"], "imp-1");
    EXPECT_EQ(customers[0]["phone"], "+79991110001");
    EXPECT_EQ(customers[1]["customerId"], "imp-2");
    EXPECT_EQ(customers[1]["phone"], "+79991110002");
    ASSERT_TRUE(bench.runUntil(
        [&] { return customerIds().contains(u"imp-1"_s) && customerIds().contains(u"imp-2"_s); }));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();
}

TEST_F(OutboundCampaignDetailPageIntegration, ARefusedRemovalIsRepeatedByRetry) {
    open(4);
    showCustomers();
    const QStringList before = customerIds();
    ASSERT_GE(before.size(), 2);
    const QStringList chosen{before[0], before[1]};
    bench.setSteps(outboundService + u"RemoveCustomers"_s,
                   Json::array({{{"error", {{"code", "permission_denied"}, {"message", "Not allowed."}}}}}));
    ApiTestBench::server().takeRequestLog();

    press(Page::removeKey);
    OutboundCustomerSelectionDialog *selection = nullptr;
    ASSERT_TRUE(bench.runUntil([&] {
        selection =
            find<OutboundCustomerSelectionDialog>(QString::fromLatin1(OutboundCustomerSelectionDialog::key));
        return selection != nullptr;
    }));
    for (const QString &id : chosen) selection->toggle(id);
    press(QString::fromLatin1(OutboundCustomerSelectionDialog::removeKey));
    ASSERT_TRUE(bench.runUntil([&] { return confirmation() != nullptr; }));
    confirmation()->confirmButton()->click();

    ASSERT_TRUE(bench.runUntil([&] { return page->errorNotice().has_value(); }));
    EXPECT_EQ(page->errorNotice(), std::optional(u"Сервер не удалил выбранных абонентов."_s));
    EXPECT_EQ(customerIds().size(), before.size());
    ASSERT_TRUE(bench.runUntil([&] {
        return find<QAbstractButton>(Page::noticeRetryKey) != nullptr &&
               find<QAbstractButton>(Page::noticeRetryKey)->isEnabled();
    }));
    press(Page::noticeRetryKey);
    ASSERT_TRUE(bench.runUntil([&] { return page->successNotice().has_value(); }));
    EXPECT_EQ(page->successNotice(), std::optional(u"Удалено абонентов: 2."_s));
    EXPECT_EQ(confirmation(), nullptr);
    const QList<Json> removals = requests(u"RemoveCustomers"_s);
    ASSERT_EQ(removals.size(), 2);
    for (const Json &removal : removals) {
        QStringList ids;
        for (const Json &id : removal["request"]["customerIds"])
            ids.append(QString::fromStdString(id.get<std::string>()));
        EXPECT_EQ(ids, chosen);
    }
    ASSERT_TRUE(bench.runUntil(
        [&] { return !customerIds().contains(chosen[0]) && !customerIds().contains(chosen[1]); }));
}

TEST_F(OutboundCampaignDetailPageIntegration, TheXlsxExportIsReadByOpenpyxl) {
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(u"agents.xlsx"_s);
    dialogs.saveAnswers.push_back(saved);
    open(1);
    const auto rows = page->controller().state().agentRows;
    press(Page::exportXlsxKey);
    ASSERT_TRUE(bench.runUntil([&] { return !page->exportingFormat() && QFile::exists(saved); }));
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].proposedName, u"Весенняя акция_agents.xlsx"_s);
    EXPECT_FALSE(page->errorNotice());

    const QByteArray read =
        run(u"/usr/bin/python3"_s,
            {u"-c"_s,
             u"import json, sys, openpyxl\n"
             "book = openpyxl.load_workbook(sys.argv[1])\n"
             "sheet = book.worksheets[0]\n"
             "rows = [['' if v is None else str(v) for v in r] for r in sheet.iter_rows(values_only=True)]\n"
             "print(json.dumps({'sheets': book.sheetnames, 'rows': rows}))\n"_s,
             saved},
            folder.path());
    const QJsonObject seen = QJsonDocument::fromJson(read).object();
    EXPECT_EQ(seen[u"sheets"_s].toArray(), QJsonArray{u"Агенты"_s});
    const QJsonArray sheetRows = seen[u"rows"_s].toArray();
    ASSERT_EQ(sheetRows.size(), rows.size() + 2) << "two header rows";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonArray line = sheetRows[i + 2].toArray();
        EXPECT_EQ(line[0].toString(), rows[i].displayName());
        EXPECT_EQ(line[1].toString(), QString::number(rows[i].agent().callsSuccessful()));
        EXPECT_EQ(line[2].toString(), QString::number(rows[i].agent().callsCanceled()));
    }
}

TEST_F(OutboundCampaignDetailPageIntegration, TheActivityButtonSwitchesTheCampaign) {
    open(3);
    const bool before = *page->controller().state().active;
    ApiTestBench::server().takeRequestLog();
    press(Page::activityKey);
    ASSERT_TRUE(bench.runUntil([&] {
        const auto &state = page->controller().state();
        return !state.activityChanging && state.active == std::optional(!before);
    }));
    const QList<Json> changes = requests(u"SetActivity"_s);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0]["fields"]["active"], !before);
    EXPECT_EQ(find<VexoIconButton>(Page::activityKey)->props().tooltip,
              before ? u"Запустить кампанию"_s : u"Остановить кампанию"_s);
}

TEST_F(OutboundCampaignDetailPageIntegration, TheHostOpensTheDetailFromTheListAndItsLinksNavigate) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    ApplicationSupervisorWorkspace workspace;
    const WorkspaceSupervisorPageInputs inputs{
        .pageState = &pageState,
        .snapshotCache = &cache,
        .onNavigate = [this](const ClientApplicationRoute &route) { navigated.append(route); },
        .localFiles = [this]() -> VexoLocalFileGateway & { return gateway; },
        .localFileSaver = [this]() -> VexoLocalFileSaver & { return gateway; },
        .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }};
    // The section's page shows the page of the route: the list at the root, a campaign's detail.
    auto *section = qobject_cast<ClientSupervisorOutboundCampaignsPage *>(workspace.createSectionPage(
        WorkspaceSupervisorSection::outboundCampaigns,
        ClientSupervisorRoute::root(ClientSupervisorSection::outboundCampaigns).toApplicationRoute(),
        dependencies, 1, inputs, nullptr));
    ASSERT_NE(section, nullptr);
    scope.setChild(section);
    auto *list = qobject_cast<ClientSupervisorOutboundCampaignsListPage *>(section->content());
    ASSERT_NE(list, nullptr);
    scope.show();
    ASSERT_TRUE(
        bench.runUntil([&] { return list->table() != nullptr && list->table()->props().rowCount > 0; }));
    const auto &table = list->table()->props();
    bool opened = false;
    for (int i = 0; i < table.rowCount && !opened; ++i) {
        const VexoDataTableRow row = table.rowBuilder(i);
        if (row.key.compare(ClientSupervisorOutboundCampaignsListPage::rowKeyPrefix + campaignId(1),
                            Qt::CaseInsensitive) != 0)
            continue;
        row.onPressed();
        opened = true;
    }
    ASSERT_TRUE(opened);
    ASSERT_EQ(navigated.size(), 1);
    const auto detail = ClientSupervisorRoute::fromApplicationRoute(navigated[0]);
    ASSERT_EQ(detail.kind(), ClientSupervisorRouteKind::detail);
    ASSERT_TRUE(detail.id());

    section = qobject_cast<ClientSupervisorOutboundCampaignsPage *>(workspace.createSectionPage(
        WorkspaceSupervisorSection::outboundCampaigns, navigated[0], dependencies, 1, inputs, nullptr));
    ASSERT_NE(section, nullptr);
    scope.setChild(section);
    page = qobject_cast<Page *>(section->content());
    ASSERT_NE(page, nullptr) << "the detail route shows the detail page";
    ASSERT_TRUE(bench.runUntil([&] {
        const auto &state = page->controller().state();
        return !state.agentRows.isEmpty() && state.taskLinkEnabled && state.active.has_value();
    }));
    scope.resize(1200, 640);
    QCoreApplication::processEvents();
    const struct {
        QString key;
        ClientApplicationRoute route;
    } links[] = {
        {u"client-supervisor-breadcrumb-cursor-0"_s,
         ClientSupervisorRoute::root(ClientSupervisorSection::outboundCampaigns).toApplicationRoute()},
        {Page::taskLinkKey,
         ClientSupervisorRoute::taskDetail(page->controller().state().queueId).toApplicationRoute()},
        {Page::editKey, ClientSupervisorRoute::outboundCampaignEdit(*detail.id()).toApplicationRoute()},
    };
    for (const auto &link : links) {
        navigated.clear();
        auto *widget = find(link.key);
        ASSERT_NE(widget, nullptr) << link.key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        ASSERT_EQ(navigated.size(), 1) << link.key.toStdString();
        EXPECT_EQ(navigated[0], link.route) << link.key.toStdString();
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();
}

}  // namespace
}  // namespace vexo
