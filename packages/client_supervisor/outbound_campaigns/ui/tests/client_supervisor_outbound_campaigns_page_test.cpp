#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

inline void PrintTo(const ClientApplicationRoute &route, std::ostream *out) {
    *out << route.toUri().toStdString();
}

namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Page = ClientSupervisorOutboundCampaignsPage;
using Editor = ClientSupervisorOutboundCampaignEditorPage;

class OutboundCampaignsPageTest : public ::testing::Test {
protected:
    OutboundCampaignsPageTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Общая линия"_s}}}, 1));
    }
    ~OutboundCampaignsPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void make(const QStringList &segments) {
        make(ClientSupervisorRoute::fromApplicationRoute(
            ClientApplicationRoute(u"supervisor"_s, u"outbound-campaigns"_s, segments)));
    }
    void make(const ClientSupervisorRoute &route) {
        page = new Page({.route = route,
                         .dependencies = fixture.dependencies(),
                         .pageState = &pageState,
                         .snapshotCache = &cache,
                         .onNavigate = [this](const ClientApplicationRoute &to) { navigated.push_back(to); },
                         .onBack = [this] { ++backs; },
                         .onFailure = [](const VexoClientFailure &) {}},
                        nullptr);
        scope.setChild(page);
        scope.resize(1100, 700);
        scope.show();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Editor *editor() const { return qobject_cast<Editor *>(page->content()); }
    // The editor of c1 with its settings loaded and its title changed.
    void editC1() {
        make({u"campaign"_s, u"c1"_s, u"edit"_s});
        ASSERT_NE(editor(), nullptr);
        ASSERT_EQ(fixture.outboundCampaigns->settingsLoads.size(), 1u);
        EXPECT_EQ(fixture.outboundCampaigns->settingsLoads.back().request, u"c1"_s);
        fixture.outboundCampaigns->settingsLoads.back().answer.complete(VexoClientSuccess(
            SupervisorOutboundSettingsSnapshot(u"c1"_s, SupervisorOutboundSettings({.title = u"Весна"_s,
                                                                                    .queueId = u"q-1"_s,
                                                                                    .maxAttempts = 1,
                                                                                    .retryDelay = 60s,
                                                                                    .maxConcurrent = 1}))));
        settle();
        auto *title = page->findChild<VexoTextInput *>(Editor::titleInputKey);
        qobject_cast<QLineEdit *>(title->editor())->setText(u"Весна 2"_s);
        settle();
    }
    void fillCache() {
        for (const auto &[page, generation] : QList<QPair<QString, int>>{{u"outbound-campaigns"_s, 1},
                                                                         {u"outbound-campaigns/c1"_s, 1},
                                                                         {u"outbound-campaigns-archive"_s, 1},
                                                                         {u"inbound-campaigns"_s, 1},
                                                                         {u"outbound-campaigns"_s, 2}})
            cache.write(ClientPageSnapshotKey(u"supervisor"_s, page, u"all"_s, generation),
                        ClientPageSnapshot<int>(1, scheduler.now(), 2));
    }
    QStringList cached() {
        QStringList kept;
        for (const auto &[page, generation] : QList<QPair<QString, int>>{{u"outbound-campaigns"_s, 1},
                                                                         {u"outbound-campaigns/c1"_s, 1},
                                                                         {u"outbound-campaigns-archive"_s, 1},
                                                                         {u"inbound-campaigns"_s, 1},
                                                                         {u"outbound-campaigns"_s, 2}})
            if (cache.read<int>(ClientPageSnapshotKey(u"supervisor"_s, page, u"all"_s, generation)))
                kept.append(page + u"@"_s + QString::number(generation));
        return kept;
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    Page *page = nullptr;
    std::vector<ClientApplicationRoute> navigated;
    int backs = 0;
};

TEST_F(OutboundCampaignsPageTest, EachRouteKindShowsItsPage) {
    make({});
    auto *list = qobject_cast<ClientSupervisorOutboundCampaignsListPage *>(page->content());
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(page->findChild<QWidget *>(ClientSupervisorOutboundCampaignsListPage::createKey),
                      Qt::LeftButton);
    settle();
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back().toUri(), u"/app/supervisor/outbound-campaigns/new"_s);

    make({u"new"_s});
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->campaignTitle(), u"Новая кампания"_s);

    make({u"campaign"_s, u"c1"_s});
    EXPECT_NE(qobject_cast<ClientSupervisorOutboundCampaignDetailPage *>(page->content()), nullptr);
    EXPECT_FALSE(page->answersCloseRequest()) << "the detail is no editor";

    // No outbound route is a user's; the section still shows nothing for one.
    make(ClientSupervisorRoute::userDetail(u"d1"_s, u"u1"_s));
    EXPECT_EQ(page->content(), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(Page::emptyKey), nullptr);
}

TEST_F(OutboundCampaignsPageTest, SavingDropsTheSectionsSnapshotsOfThisGenerationThenOpensTheDetail) {
    fillCache();
    editC1();
    EXPECT_EQ(editor()->campaignTitle(), u"Весна 2"_s);
    QTest::mouseClick(page->findChild<QWidget *>(Editor::saveKey), Qt::LeftButton);
    settle();
    ASSERT_EQ(fixture.outboundCampaigns->settingsSaves.size(), 1u);
    EXPECT_EQ(cached().size(), 5) << "nothing is dropped before the save is complete";
    fixture.outboundCampaigns->settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
    settle();
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back().toUri(), u"/app/supervisor/outbound-campaigns/campaign/c1"_s);
    EXPECT_EQ(cached(), (QStringList{u"outbound-campaigns-archive@1"_s, u"inbound-campaigns@1"_s,
                                     u"outbound-campaigns@2"_s}));
}

TEST_F(OutboundCampaignsPageTest, ArchivingDropsTheSameSnapshotsThenOpensTheList) {
    fillCache();
    editC1();
    QTest::mouseClick(page->findChild<QWidget *>(Editor::archiveKey), Qt::LeftButton);
    settle();
    auto *confirm = scope.findChild<VexoButton *>(Editor::archiveConfirmKey);
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    ASSERT_EQ(fixture.outboundCampaigns->archives.size(), 1u);
    fixture.outboundCampaigns->archives.back().answer.complete(vexoClientSuccessWithoutValue);
    settle();
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated.back().toUri(), u"/app/supervisor/outbound-campaigns"_s);
    EXPECT_EQ(cached(), (QStringList{u"outbound-campaigns-archive@1"_s, u"inbound-campaigns@1"_s,
                                     u"outbound-campaigns@2"_s}));
}

TEST_F(OutboundCampaignsPageTest, ABackRequestReachesTheEditorOnly) {
    editC1();
    ASSERT_TRUE(page->answersCloseRequest());
    EXPECT_TRUE(clientSupervisorRequestClose(page));
    settle();
    EXPECT_NE(scope.findChild<VexoContentDialog *>(Editor::discardDialogKey), nullptr) << "typed: it asks";
    EXPECT_EQ(backs, 0);

    make({});
    EXPECT_FALSE(clientSupervisorRequestClose(page));
}

}  // namespace
}  // namespace vexo
