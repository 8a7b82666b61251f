#include <QHBoxLayout>
#include <chrono>

#include "apps/ui_gallery/gallery_page.h"
#include "client_operator/session/client_operator_page_state_store.h"
#include "client_operator/statistics/ui/client_operator_statistics_page.h"
#include "client_operator/tasks/ui/client_operator_tasks_page.h"
#include "client_operator/testing/fake_operator_queues_repository.h"
#include "client_operator/testing/fake_operator_statistics_repository.h"
#include "client_operator/testing/fake_queue_waits_monitor.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Every specimen is built at one moment, so that dates and refresh times read the same each run.
DateTime galleryMoment() {
    return DateTime::local(2025, 3, 5, 10, 30);
}

DirectorySnapshot galleryDirectory() {
    return DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = s("q-sales"), .title = s("Продажи"), .extension = s("500")},
                    DirectoryQueue{.id = s("q-support"), .title = s("Поддержка")},
                    DirectoryQueue{.id = s("q-vip"), .title = s("VIP-клиенты")}},
         .inboundCampaigns = {DirectoryInboundCampaign{.id = s("hotline"), .title = s("Горячая линия")}},
         .outboundCampaigns = {DirectoryOutboundCampaign{.id = s("spring"), .title = s("Весенняя акция")}}},
        1);
}

// What one page needs beside itself; it lives as long as the page does.
struct OperatorStage : QObject {
    std::shared_ptr<FakeDirectoryRepository> directory =
        std::make_shared<FakeDirectoryRepository>(galleryDirectory());
    std::shared_ptr<FakeOperatorStatisticsRepository> statistics =
        std::make_shared<FakeOperatorStatisticsRepository>();
    std::shared_ptr<FakeOperatorQueuesRepository> queues = std::make_shared<FakeOperatorQueuesRepository>();
    std::shared_ptr<FakeQueueWaitsMonitor> waits = std::make_shared<FakeQueueWaitsMonitor>();
    MemoryClientPageStateStore memory;
    MemoryClientOperatorPageStateStore pageState{memory};

    ClientOperatorDependencies dependencies() const {
        ClientOperatorDependencies out;
        out.directory = directory;
        out.statisticsRepository = statistics;
        out.queuesRepository = queues;
        out.queueWaitsMonitor = waits;
        return out;
    }
};

OperatorCallAggregate calls(int successful, int total, Duration talk, std::optional<DateTime> last) {
    return {.callSuccessful = successful,
            .callTotal = total,
            .talkAvg = successful > 0 ? talk / successful : Duration::zero(),
            .talkTotal = talk,
            .lastCall = last};
}

QWidget *statisticsPage() {
    OperatorStage *stage = nullptr;
    ClientOperatorStatisticsPage *page = nullptr;
    {
        // The fakes' streams belong to the scheduler they were made on.
        async::FakeScheduler clock(galleryMoment());
        stage = new OperatorStage;
        page = new ClientOperatorStatisticsPage(
            {.dependencies = stage->dependencies(), .pageState = &stage->pageState});
        clock.flushMicrotasks();
        const DateTime morning = DateTime::local(2025, 3, 5, 9, 7);
        stage->statistics->loads.at(0).answer.complete(VexoClientSuccess(OperatorStatisticsSnapshot(
            {.queues = {{s("q-support"), calls(4, 5, 21min + 4s, morning)},
                        {s("Q-SALES"), calls(12, 14, 1h + 2min, morning)}},
             .inbound = {{s("hotline"), calls(3, 3, 9min + 30s, morning)}},
             .outbound = {{s("spring"), calls(0, 2, Duration::zero(), std::nullopt)}},
             .manual = calls(1, 1, 25h + 1h + 1min + 1s, morning),
             .statuses = {.blockedCount = 2,
                          .availableSumDuration = 2h + 15min,
                          .processingSumDuration = 12min,
                          .onBreakSumDuration = 20min,
                          .blockedSumDuration = 3min,
                          .onCallsSumDuration = 1h + 32min},
             .currentStatus = OperatorWorkStatus::available,
             .currentStatusSince = DateTime::local(2025, 3, 5, 10, 0)})));
        clock.flushMicrotasks();
    }
    stage->setParent(page);
    page->setFixedSize(640, 1260);
    return page;
}

QWidget *tasksPage() {
    OperatorStage *stage = nullptr;
    ClientOperatorTasksPage *page = nullptr;
    {
        // The fakes' streams belong to the scheduler they were made on.
        async::FakeScheduler clock(galleryMoment());
        stage = new OperatorStage;
        page = new ClientOperatorTasksPage({.dependencies = stage->dependencies()});
        clock.flushMicrotasks();
        stage->queues->publish(OperatorQueuesSnapshot(
            {OperatorQueueAssignment({.queueId = s("q-sales"),
                                      .managed = true,
                                      .active = true,
                                      .planCompleted = true,
                                      .inboundIds = {s("hotline")},
                                      .outboundIds = {s("spring")}}),
             OperatorQueueAssignment({.queueId = s("q-support"), .managed = true, .active = true}),
             OperatorQueueAssignment({.queueId = s("q-vip"), .managed = false, .active = true})}));
        stage->queues->loads.at(0).complete(VexoClientSuccess(OperatorQueuesSnapshot()));
        clock.flushMicrotasks();
        FakeQueueWaitsLease *lease = stage->waits->current();
        lease->counts = {{s("q-sales"), 3}, {s("q-support"), 0}, {s("q-vip"), 11}};
        lease->publish({.selection = lease->selections.back(), .live = true});
        // The support queue is being switched off and waits for the server.
        const ClientOperatorTaskRow support = page->controller().state().rows.at(1);
        page->controller().toggleQueueActivity(support, false).ignore();
        clock.flushMicrotasks();
    }
    stage->setParent(page);
    page->setFixedSize(420, 360);
    return page;
}

QWidget *switches() {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new VexoToggleSwitch({.checked = true, .accessibleName = s("Включён")}));
    layout->addWidget(new VexoToggleSwitch({.checked = false, .accessibleName = s("Выключен")}));
    layout->addWidget(
        new VexoToggleSwitch({.checked = true, .enabled = false, .accessibleName = s("Недоступен")}));
    layout->addWidget(
        new VexoToggleSwitch({.checked = false, .enabled = false, .accessibleName = s("Недоступен")}));
    return row;
}

// Parts a page keeps hidden (the empty text beside a list) were never laid out; they draw nothing,
// and are given their own size so that the page's fit check reads what is shown.
std::unique_ptr<QWidget> settled(std::unique_ptr<QWidget> frame) {
    frame->adjustSize();
    for (QWidget *child : frame->findChildren<QWidget *>()) {
        if (child->isVisibleTo(frame.get())) continue;
        child->resize(child->size().expandedTo(child->minimumSizeHint()));
    }
    return frame;
}

}  // namespace

std::vector<GallerySpecimen> operatorWorkSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(
        {s("toggle_switch_states"), specimenFrame(theme, switches(), QMargins(12, 12, 12, 12))});
    specimens.push_back(
        {s("statistics_two_queues_two_campaigns"), settled(specimenFrame(theme, statisticsPage()))});
    specimens.push_back({s("tasks_pending_switch"), settled(specimenFrame(theme, tasksPage()))});
    return specimens;
}

}  // namespace vexo::gallery
