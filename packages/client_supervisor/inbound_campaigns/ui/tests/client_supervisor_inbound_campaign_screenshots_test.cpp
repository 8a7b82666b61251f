// Renders an inbound campaign's detail with both indicators, its editor with an unavailable group
// number and the creation notice, light and dark, into the folder named by VEXO_SCREENSHOT_DIR
// (skipped without it), for a look by eye.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_detail_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_editor_page.h"
#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_auto_suggest_box.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

class InboundScreenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = u"u-anna"_s, .name = u"Анна Смирнова"_s},
                       DirectoryUser{.id = u"u-boris"_s, .name = u"Борис Кузнецов"_s},
                       DirectoryUser{.id = u"u-vera"_s, .name = u"Вера Орлова"_s}},
             .queues = {DirectoryQueue{.id = u"q-main"_s, .title = u"Общая очередь"_s, .extension = u"200"_s},
                        DirectoryQueue{.id = u"q-sales"_s, .title = u"Продажи"_s, .extension = u"300"_s},
                        DirectoryQueue{.id = u"q-old"_s, .title = u"Старая очередь"_s, .blocked = true}},
             .inboundCampaigns = {DirectoryInboundCampaign{.id = u"in-hot"_s, .title = u"Горячая линия"_s}}},
            1));
    }
    void TearDown() override {
        scope.setChild(nullptr);
        settle();
    }
    void settle() {
        scheduler.advance(Duration(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void show(QWidget *page, QSize size) {
        scope.setData(GetParam() ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight());
        scope.setChild(page);
        scope.resize(size);
        scope.show();
        settle();
    }
    void save(const QString &name) {
        settle();
        scope.window()->grab().save(dir + u'/' + name + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
    }

    QString dir;
    async::FakeScheduler scheduler;
    VexoThemeScope scope{VexoThemeData::defaultLight()};
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
};

TEST_P(InboundScreenshots, Detail) {
    show(new ClientSupervisorInboundCampaignDetailPage({.campaignId = u"in-hot"_s,
                                                        .dependencies = fixture.dependencies(),
                                                        .pageState = &pageState,
                                                        .snapshotCache = &cache}),
         {1100, 520});
    const auto agent = [](const char *id, SupervisorAgentStatus status, int successful) {
        return SupervisorCampaignAgent({.userId = QString::fromLatin1(id),
                                        .status = status,
                                        .callsSuccessful = successful,
                                        .callsUnsuccessful = 2,
                                        .callsCanceled = 1,
                                        .durationTotal = std::chrono::seconds(3725),
                                        .durationP90 = std::chrono::seconds(190),
                                        .waitingMedian = std::chrono::seconds(12)});
    };
    fixture.inboundCampaigns->campaignLoads.back().complete(VexoClientSuccess(
        SupervisorInboundCampaignsSnapshot({SupervisorInboundCampaignSummary({.inboundId = u"in-hot"_s,
                                                                              .queueId = u"q-main"_s,
                                                                              .agentsTotal = 6,
                                                                              .agentsPaused = 1,
                                                                              .agentsActive = 3,
                                                                              .agentsPlanCompleted = 1,
                                                                              .callsReceived = 420,
                                                                              .callsLost = 12,
                                                                              .callsSuccessful = 60})},
                                           scheduler.now())));
    fixture.inboundCampaigns->agentLoads.back().answer.complete(VexoClientSuccess(
        SupervisorInboundAgentsSnapshot(u"in-hot"_s, u"q-main"_s,
                                        {agent("u-anna", SupervisorAgentStatus::active, 30),
                                         agent("u-boris", SupervisorAgentStatus::paused, 20),
                                         agent("u-vera", SupervisorAgentStatus::offline, 10)},
                                        scheduler.now())));
    save(u"inbound-detail"_s);
}

TEST_P(InboundScreenshots, EditorWithAnUnavailableGroupNumber) {
    auto *editor = new ClientSupervisorInboundCampaignEditorPage(
        {.campaignId = u"in-hot"_s, .dependencies = fixture.dependencies()});
    show(editor, {900, 560});
    fixture.inboundCampaigns->settingsLoads.back().answer.complete(
        VexoClientSuccess(SupervisorInboundSettingsSnapshot(
            u"in-hot"_s,
            SupervisorInboundSettings({.title = u"Горячая линия"_s,
                                       .description = u"Звонки клиентов по срочным вопросам."_s,
                                       .queueId = u"q-old"_s,
                                       .slug = u"hotline"_s}),
            scheduler.now())));
    settle();
    auto *box =
        editor->findChild<VexoAutoSuggestBox *>(ClientSupervisorInboundCampaignEditorPage::queueFieldKey);
    editor->controller().updateDraft(
        editor->controller().state().settings->copyWith({.slug = u"hotline-2"_s}));
    editor->controller().save().ignore();
    settle();
    box->openList();
    save(u"inbound-editor-unavailable-queue"_s);
}

TEST_P(InboundScreenshots, CreationNotice) {
    show(new ClientSupervisorInboundCampaignsPage(
             {.route = ClientSupervisorRoute::create(u"inbound-campaigns"_s),
              .dependencies = fixture.dependencies()}),
         {900, 480});
    save(u"inbound-creation-notice"_s);
}

INSTANTIATE_TEST_SUITE_P(Themes, InboundScreenshots, ::testing::Bool());

}  // namespace
}  // namespace vexo
