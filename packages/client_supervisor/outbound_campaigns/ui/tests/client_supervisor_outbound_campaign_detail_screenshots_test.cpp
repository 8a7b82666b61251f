// Renders the outbound campaign detail page (both tabs, the copy menu, a notice, the unavailable
// state), light and dark, into the folder named by VEXO_SCREENSHOT_DIR (skipped without it), for a
// look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_customers_table.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/fake_clipboard.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Page = ClientSupervisorOutboundCampaignDetailPage;
using Tab = ClientSupervisorOutboundDetailTab;
using AgentStatus = SupervisorAgentStatus;
using CustomerStatus = SupervisorOutboundCustomerStatus;

class DetailScreenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
        const QStringList names{u"Анна Кузнецова"_s, u"Борис Волков"_s, u"Вера Смирнова"_s, u"Глеб Петров"_s,
                                u"Дарья Соколова"_s};
        QList<DirectoryUser> users;
        for (int i = 0; i < names.size(); ++i)
            users.append(DirectoryUser{.id = u"u-%1"_s.arg(i), .name = names[i]});
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = users,
             .queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Продажи: весенняя линия"_s}},
             .outboundCampaigns = {DirectoryOutboundCampaign{.id = u"c-1"_s, .title = u"Весенняя акция"_s}}},
            1));
    }
    void TearDown() override {
        if (scope) {
            page->copyMenu().dismiss();
            scope->setChild(nullptr);
            settle();
        }
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            scheduler.flushMicrotasks();
            scheduler.advance(0ms);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void make(const QString &id) {
        scope = std::make_unique<VexoThemeScope>(GetParam() ? VexoThemeData::defaultDark()
                                                            : VexoThemeData::defaultLight());
        page = new Page({.outboundId = id,
                         .dependencies = fixture.dependencies(),
                         .pageState = &pageState,
                         .snapshotCache = &cache,
                         .importFiles = [this]() -> VexoLocalFileGateway & { return files; },
                         .exportFiles = [this]() -> VexoLocalFileSaver & { return files; },
                         .clipboard = &clipboard});
        scope->setChild(page);
        scope->resize(1280, 720);
        scope->show();
        settle();
    }
    void loadAgents() {
        QList<SupervisorCampaignAgent> agents;
        const QList<AgentStatus> statuses{AgentStatus::active, AgentStatus::active, AgentStatus::paused,
                                          AgentStatus::offline, AgentStatus::notInTask};
        for (int i = 0; i < 5; ++i) {
            agents.append(
                SupervisorCampaignAgent({.userId = u"u-%1"_s.arg(i),
                                         .status = statuses[i],
                                         .callsSuccessful = 12 - 2 * i,
                                         .callsUnsuccessful = i,
                                         .callsCanceled = i % 2,
                                         .callsShort = 1,
                                         .durationTotal = Duration(std::chrono::seconds(1800 + 97 * i)),
                                         .durationP90 = Duration(std::chrono::seconds(140 + i)),
                                         .waitingMedian = Duration(std::chrono::seconds(9 + i))}));
        }
        fixture.outboundCampaigns->agentLoads.back().answer.complete(VexoClientSuccess(
            SupervisorOutboundAgentsSnapshot(u"c-1"_s, u"q-1"_s, agents, true, scheduler.now())));
        settle();
        fixture.outboundCampaigns->campaignLoads.back().complete(
            VexoClientSuccess(SupervisorOutboundCampaignsSnapshot({SupervisorOutboundCampaignSummary({
                                                                      .outboundId = u"c-1"_s,
                                                                      .queueId = u"q-1"_s,
                                                                      .active = true,
                                                                      .agentsTotal = 5,
                                                                      .agentsPaused = 1,
                                                                      .agentsActive = 2,
                                                                      .agentsNoCalls = 1,
                                                                      .customersTotal = 120,
                                                                      .customersWaiting = 70,
                                                                      .customersCompleted = 31,
                                                                  })},
                                                                  scheduler.now())));
        settle();
    }
    void loadCustomers() {
        QList<SupervisorOutboundCustomer> customers;
        const QList<CustomerStatus> statuses{CustomerStatus::waiting, CustomerStatus::completed,
                                             CustomerStatus::failed, CustomerStatus::canceled,
                                             CustomerStatus::unspecified};
        for (int i = 0; i < 14; ++i) {
            customers.append(
                SupervisorOutboundCustomer({.customerId = u"cust-%1"_s.arg(i),
                                            .phone = u"+7900100%1"_s.arg(i, 4, 10, QLatin1Char('0')),
                                            .name = i % 4 == 3 ? QString() : u"Клиент %1"_s.arg(i),
                                            .status = statuses[i % statuses.size()],
                                            .changedAt = DateTime::utc(2026, 3, 2, 9, i, 0)}));
        }
        page->selectTab(Tab::customers);
        settle();
        fixture.outboundCampaigns->customerLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundCustomersSnapshot(u"c-1"_s, customers, scheduler.now())));
        settle();
    }
    void save(const QString &name) {
        settle();
        scheduler.advance(400ms);  // fades and rings
        settle();
        scope->window()->grab().save(dir + u'/' + name + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
    }

    QString dir;
    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
    testing::FakeClipboard clipboard;
    std::unique_ptr<VexoThemeScope> scope;
    Page *page = nullptr;
};

TEST_P(DetailScreenshots, TheAgentsTab) {
    make(u"c-1"_s);
    loadAgents();
    save(u"outbound-detail-agents"_s);
}

TEST_P(DetailScreenshots, TheCustomersTabWithANoticeAndTheCopyMenu) {
    make(u"c-1"_s);
    loadAgents();
    loadCustomers();
    save(u"outbound-detail-customers"_s);

    page->removeCustomers().ignore();
    settle();
    auto *selection = page->window()->findChild<OutboundCustomerSelectionDialog *>(
        QString::fromLatin1(OutboundCustomerSelectionDialog::key));
    ASSERT_NE(selection, nullptr);
    selection->toggle(u"cust-13"_s);
    selection->toggle(u"cust-12"_s);
    save(u"outbound-detail-remove-dialog"_s);
    QTest::mouseClick(page->window()->findChild<VexoButton *>(
                          QString::fromLatin1(OutboundCustomerSelectionDialog::removeKey)),
                      Qt::LeftButton);
    settle();
    VexoContentDialog *confirmation = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<VexoContentDialog *>(widget); dialog && dialog->isVisible())
            confirmation = dialog;
    ASSERT_NE(confirmation, nullptr);
    save(u"outbound-detail-remove-confirmation"_s);
    if (!dir.isEmpty())
        confirmation->grab().save(dir + u"/outbound-detail-remove-confirmation-dialog"_s +
                                  (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
    confirmation->confirmButton()->click();
    settle();
    fixture.outboundCampaigns->customerRemovals.back().answer.complete(VexoClientSuccess<void>());
    settle();
    save(u"outbound-detail-customers-notice"_s);

    auto *cell = page->findChild<QWidget *>(
        QString::fromLatin1(ClientSupervisorOutboundCustomersTable::phoneCopyKeyPrefix) + u"cust-11"_s);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton);
    save(u"outbound-detail-copy-menu"_s);
}

TEST_P(DetailScreenshots, TheUnavailableState) {
    make(u"c-archived"_s);
    save(u"outbound-detail-unavailable"_s);
}

INSTANTIATE_TEST_SUITE_P(Schemes, DetailScreenshots, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace vexo
