#include "apps/ui_gallery/gallery_page.h"
#include "client_operator/history/ui/client_operator_call_history_page.h"
#include "client_operator/history/ui/testing/fake_operator_call_history_repository.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"

namespace vexo::gallery {

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// What the page reads beside its props; it lives as long as the page does. The memory holds a
// finished search and a filter whose daily window ends before it starts, so the page shows its
// rows under the open panel and the warning.
struct CallHistoryStage : QObject {
    CallHistoryStage() : operatorMemory(pageStates) {
        directory->publish(vexoSampleDirectory());
        const QString page = ClientOperatorCallHistoryPage::pageId;
        operatorMemory.write(
            page, s("filter"),
            ClientFilterData(
                {{s("dateRange"),
                  ClientDateRangeFilterValue(DateTime::local(2023, 12, 1), DateTime::local(2023, 12, 3))},
                 {s("callStatuses"), ClientMultipleChoiceFilterValue({s("hangupByMe"), s("transferred")})},
                 {s("dayTime"), ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(18 * 60),
                                                              ClientTimeOfDayValue(9 * 60))}}));
        operatorMemory.write(page, s("filter-expanded"), true);
        operatorMemory.write(page, s("has-searched"), true);
        operatorMemory.write(page, s("calls"), vexoSampleOperatorRecords());
        operatorMemory.write(page, s("updated-at"),
                             std::optional<DateTime>(DateTime::local(2023, 12, 3, 9, 7)));
    }
    std::shared_ptr<FakeOperatorCallHistoryRepository> repository =
        std::make_shared<FakeOperatorCallHistoryRepository>();
    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    MemoryClientPageStateStore pageStates;
    MemoryClientOperatorPageStateStore operatorMemory;
};

QWidget *callHistoryPage() {
    auto *stage = new CallHistoryStage;
    ClientOperatorDependencies dependencies;
    dependencies.directory = stage->directory;
    dependencies.callHistoryRepository = stage->repository;
    auto *page = new ClientOperatorCallHistoryPage(
        {.dependencies = dependencies, .pageState = &stage->operatorMemory, .operatorUserId = s("u1")});
    stage->setParent(page);
    page->setFixedSize(1200, 560);
    return page;
}

}  // namespace

std::vector<GallerySpecimen> operatorCallHistorySpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(
        {s("operator_call_history_results_and_warning"), specimenFrame(theme, callHistoryPage())});
    return specimens;
}

}  // namespace vexo::gallery
