// The outbound campaigns section over the real outbound campaigns repository and cached directory,
// against the demo call centre of the node Connect test server, signed in as alice: a campaign made
// in the editor opens at its detail and shows in the list; archived from its editor, it leaves the
// list. The test stands in for the host: every navigation builds the section page at the new route.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QLineEdit>
#include <QTest>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_editor.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::ApiTestBench;
using Editor = ClientSupervisorOutboundCampaignEditorPage;
using List = ClientSupervisorOutboundCampaignsListPage;

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {staticHeadersInterceptor(
                {{u"authorization"_s, u"Basic "_s + QString::fromLatin1(credentials)}})}};
}

class OutboundCampaignsPageIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    OutboundCampaignsPageIntegration() : scope(VexoThemeData::defaultLight()) {
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.outboundCampaigns = repository;
        scope.resize(1200, 760);
        scope.show();
    }
    ~OutboundCampaignsPageIntegration() override {
        scope.setChild(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench.wait(repository->close()).ignore();
        bench.wait(directory->close()).ignore();
    }
    void show(const QStringList &segments) {
        navigated.reset();
        page = new ClientSupervisorOutboundCampaignsPage(
            {.route = ClientSupervisorRoute::fromApplicationRoute(
                 ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s, segments)),
             .dependencies = dependencies,
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onNavigate = [this](const ClientApplicationRoute &route) { navigated = route; },
             .onBack = [this] { ++backs; },
             .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        scope.setChild(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Where the page navigated to, once it has.
    ClientApplicationRoute nextRoute() {
        EXPECT_TRUE(bench.runUntil([this] { return navigated.has_value(); }));
        return navigated.value_or(ClientApplicationRoute::signIn());
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.findChild<T *>(key);
    }
    void press(QWidget *widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }
    // The ids of the list once it has loaded.
    QStringList listed() {
        show({});
        auto *list = qobject_cast<List *>(page->content());
        EXPECT_NE(list, nullptr);
        if (list == nullptr) return {};
        EXPECT_TRUE(bench.runUntil([list] {
            return !list->controller().state().loading && !list->controller().state().refreshing;
        }));
        QStringList ids;
        for (const auto &row : list->controller().state().rows) ids.append(row.summary().outboundId());
        return ids;
    }
    Editor *editor() const { return qobject_cast<Editor *>(page->content()); }
    bool settingsShown() {
        return bench.runUntil([this] {
            return editor() != nullptr && editor()->controller().state().settings &&
                   !editor()->controller().state().queues.isEmpty();
        });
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
    ClientSupervisorOutboundCampaignsPage *page = nullptr;
    std::optional<ClientApplicationRoute> navigated;
    int backs = 0;
    QStringList reported;
};

TEST_F(OutboundCampaignsPageIntegration, ACampaignMadeInTheEditorShowsInTheListUntilItIsArchived) {
    ASSERT_TRUE(bench.wait(directory->load(DirectoryLoadRequest())).value().isSuccess());
    const QStringList before = listed();
    ASSERT_FALSE(before.isEmpty());
    press(find(List::createKey));
    const ClientApplicationRoute create = nextRoute();
    ASSERT_EQ(create.toUri(), u"/app/supervisor/outbound-campaigns/new"_s);

    show(create.segments());
    ASSERT_TRUE(settingsShown());
    const QString id = editor()->controller().outboundId();
    qobject_cast<QLineEdit *>(find<VexoTextInput>(Editor::titleInputKey)->editor())
        ->setText(u"Весенний обзвон"_s);
    auto *queue = find<VexoComboBox>(Editor::queueKey);
    queue->choose(queue->props().items.first().value);
    press(find<VexoFullPageEditorHeader>(Editor::headerKey)->tabButtons()[1]);
    ASSERT_TRUE(bench.runUntil([this] { return editor()->controller().state().scheduleLoaded; }));
    press(find(ClientSupervisorOutboundScheduleEditor::addIntervalKey));
    press(find(ScheduleIntervalDialog::saveKey));
    ASSERT_EQ(editor()->controller().state().schedule->intervals().size(), 1);
    EXPECT_EQ(editor()->controller().state().schedule->intervals()[0].days().size(), 5);
    press(find(Editor::saveKey));
    const ClientApplicationRoute detail = nextRoute();
    EXPECT_EQ(detail, ClientSupervisorRoute::outboundCampaignDetail(id).toApplicationRoute());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();

    const QStringList after = listed();
    EXPECT_TRUE(after.contains(id)) << "the new campaign is listed";

    show({u"campaign"_s, id, u"edit"_s});
    ASSERT_TRUE(settingsShown());
    EXPECT_EQ(editor()->campaignTitle(), u"Весенний обзвон"_s);
    press(find(Editor::archiveKey));
    press(find(Editor::archiveConfirmKey));
    EXPECT_EQ(nextRoute().toUri(), u"/app/supervisor/outbound-campaigns"_s);
    EXPECT_FALSE(listed().contains(id)) << "archived, it is gone";
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();
}

}  // namespace
}  // namespace vexo
