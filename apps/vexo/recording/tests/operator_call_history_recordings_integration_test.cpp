// The operator's call-history page over the real call-history repository and the application's
// recording controller, against the node Connect test server (h2c): what "Найти" sends, how the
// answer is shown, and a recording saved from its row.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "apps/vexo/recording/application_call_recording_controller.h"
#include "client_operator/history/ui/client_operator_call_history_page.h"
#include "client_operator/history/ui/testing/fake_operator_call_history_repository.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"
#include "testing/support/scoped_time_zone.h"
#include "vexo_client_contracts/operator/operator_filter_bridges.h"
#include "vexo_client_contracts/testing/fake_directory_repository.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/operator/vexo_api_operator_call_history_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/history/vexo_call_history_table.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listCalls = u"/vexo.v1alpha6.OperatorService/ListCalls"_s;
const QString generateToken = u"/vexo.v1alpha6.AudioService/GenerateToken"_s;
constexpr int callCount = 300;

// An instant as the wire wrote it, in one form to compare by.
QString instantOf(const Json &text) {
    return DateTime::parse(QString::fromStdString(text.get<std::string>())).toIso8601String();
}

// The start of call `id` (1..300): ten minutes apart from 01.03 00:00 UTC, in an order unlike the
// ids', so that only sorting by start puts them in order.
DateTime startOf(int id) {
    return DateTime::utc(2025, 3, 1, 0, id * 37 % callCount * 10);
}

class OperatorCallHistoryRecordingsIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    OperatorCallHistoryRecordingsIntegration() {
        tokens = std::make_shared<VexoApiCallRecordingAccessTokenProvider>(bench.scheduler(),
                                                                           bench.transport(), 15s);
        recordings.setAccessTokenProvider(tokens);
        directory->publish(
            DirectorySnapshot::build({.queues = {DirectoryQueue{.id = "q1", .title = "Продажи"},
                                                 DirectoryQueue{.id = "q2", .title = "Поддержка"}}},
                                     1));
        ClientOperatorDependencies dependencies;
        dependencies.directory = directory;
        dependencies.callHistoryRepository = history;
        page = new ClientOperatorCallHistoryPage(
            {.dependencies = dependencies,
             .pageState = &memory,
             .operatorUserId = u"u1"_s,
             .downloadCallRecording =
                 [this](const OperatorCallRecording &recording) {
                     return recordings.downloadRecording({.callId = recording.id, .url = recording.url});
                 },
             .onFailure = [this](const VexoClientFailure &failure) { failures.push_back(failure); }});
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), page, &window);
        window.resize(1280, 800);
        scope->setGeometry(0, 0, 1280, 800);
        window.show();
    }
    ~OperatorCallHistoryRecordingsIntegration() override {
        delete scope;
        recordings.dispose();
        bench.wait(recordings.disposal()).ignore();
        bench.wait(history->close()).ignore();
    }

    QList<qint64> shownIds() const {
        QList<qint64> ids;
        for (const auto &row : page->table()->props().rows) ids.append(row->record().callId());
        return ids;
    }

    const testing::ScopedTimeZone moscow{"Europe/Moscow"};
    ApiTestBench bench;
    std::shared_ptr<VexoApiOperatorCallHistoryRepository> history =
        std::make_shared<VexoApiOperatorCallHistoryRepository>(bench.scheduler(), bench.transport(),
                                                               QUrl(bench.baseUrl() + u"/api/"_s));
    std::shared_ptr<FakeDirectoryRepository> directory = std::make_shared<FakeDirectoryRepository>();
    std::shared_ptr<VexoApiCallRecordingAccessTokenProvider> tokens;
    audio::FakeAudioPlayers players;
    FakeApplicationFileDialogs dialogs;
    ApplicationCallRecordingController recordings{bench.scheduler(), players.factory()(), dialogs,
                                                  RecordingLog(bench.scheduler(), [](const QString &) {})};
    MemoryClientPageStateStore pageStates;
    MemoryClientOperatorPageStateStore memory{pageStates};
    std::vector<VexoClientFailure> failures;
    QWidget window;
    ClientOperatorCallHistoryPage *page = nullptr;
    VexoThemeScope *scope = nullptr;
};

// The server answers with the 300 calls; the page searches 01.03-03.03 for two outcomes in queue q2.
void searchThreeHundredCalls(ApiTestBench &bench, ClientOperatorCallHistoryPage &page) {
    Json calls = Json::array();
    for (int id = 1; id <= callCount; ++id) {
        calls.push_back({{"callId", std::to_string(id)},
                         {"created", startOf(id).toIso8601String().toStdString()},
                         {"phone", "79001234567"},
                         {"queueId", "q1"},
                         {"hasRecord", id % 3 == 0}});
    }
    bench.setSteps(listCalls, Json::array({{{"response", {{"calls", calls}}}}}));

    page.changeFilter(
        initialOperatorCallHistoryFilterData(DateTime::local(2025, 3, 5, 12))
            .withValue("dateRange",
                       ClientDateRangeFilterValue(DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 3)))
            .withValue("callStatuses", ClientMultipleChoiceFilterValue({"cancelled", "hangupByMe"}))
            .withValue("callScopeType", ClientSingleChoiceFilterValue("queue"))
            .withValue("callScopeIds", ClientMultipleChoiceFilterValue({"q2"})));
    ASSERT_FALSE(page.filterError().has_value()) << page.filterError()->toStdString();
    auto *apply = page.findChild<QWidget *>(u"vexo-filter-apply"_s);
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    ASSERT_TRUE(bench.runUntil(
        [&] { return !page.controller().state().loading && !page.table()->props().rows.empty(); }));
}

TEST_F(OperatorCallHistoryRecordingsIntegration,
       ASearchSendsTheLocalDaysAndShowsTheAnswerSortedWithItsRecordings) {
    searchThreeHundredCalls(bench, *page);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(failures.empty());

    const Json logged = bench.requests(listCalls);
    ASSERT_EQ(logged.size(), 1u);
    const Json &sent = logged[0]["fields"];
    // Moscow's midnights of 01.03 and of 04.03.
    EXPECT_EQ(instantOf(sent["interval"]["startTime"]), DateTime::utc(2025, 2, 28, 21).toIso8601String());
    EXPECT_EQ(instantOf(sent["interval"]["endTime"]), DateTime::utc(2025, 3, 3, 21).toIso8601String());
    std::vector<int> statuses = sent["statuses"].get<std::vector<int>>();
    std::ranges::sort(statuses);
    EXPECT_EQ(statuses, (std::vector<int>{1, 4}));  // hung up by me, cancelled
    EXPECT_EQ(sent["queueIds"], Json::array({"q2"}));
    EXPECT_EQ(sent["inboundIds"], Json::array());
    EXPECT_EQ(sent["outboundIds"], Json::array());

    EXPECT_EQ(page->count()->text(), u"Найдено: 300"_s);
    const QList<qint64> shown = shownIds();
    ASSERT_EQ(shown.size(), callCount);
    QList<qint64> newestFirst;
    for (int id = 1; id <= callCount; ++id) newestFirst.append(id);
    std::ranges::sort(newestFirst, [](qint64 a, qint64 b) { return startOf(int(a)) > startOf(int(b)); });
    EXPECT_EQ(shown, newestFirst);

    // The newest call with a recording is in view: its cell saves the server's recording.
    const auto withRecording = std::ranges::find_if(page->table()->props().rows,
                                                    [](const auto &row) { return row->hasRecording(); });
    ASSERT_NE(withRecording, page->table()->props().rows.end());
    const qint64 id = (*withRecording)->record().callId();
    bench.setSteps(
        generateToken,
        Json::array({{{"response", {{"token", "row-token"}, {"expires", "2099-01-01T00:00:00Z"}}}}}));
    QTemporaryDir folder;
    const QString target = folder.filePath(u"saved.mp3"_s);
    dialogs.saveAnswers.push_back(target);
    auto *download =
        page->findChild<VexoIconButton *>(u"client-operator-call-history-recording-%1"_s.arg(id));
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(download->isVisible());
    QTest::mouseClick(download, Qt::LeftButton, {}, download->rect().center());
    QFile served(ApiTestBench::server().scriptDirectory() + u"/recordings/tone.mp3"_s);
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    const QByteArray tone = served.readAll();
    const auto savedBytes = [&] {
        QFile saved(target);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    EXPECT_TRUE(bench.runUntil([&] { return savedBytes() == tone; }));
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves.front().proposedName, u"call-%1.mp3"_s.arg(id));
    EXPECT_TRUE(failures.empty());
}

// Writes the page as it looks into the build tree: the server's calls under the open panel, with
// the warning of a daily window that ends before it starts.
TEST_F(OperatorCallHistoryRecordingsIntegration, Screenshot) {
    searchThreeHundredCalls(bench, *page);
    if (::testing::Test::HasFatalFailure()) return;
    page->changeFilter(page->filterData().withValue(
        "dayTime",
        ClientDayTimeRangeFilterValue(ClientTimeOfDayValue(18 * 60), ClientTimeOfDayValue(9 * 60))));
    auto *apply = page->findChild<QWidget *>(u"vexo-filter-apply"_s);
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    EXPECT_FALSE(page->warning()->isHidden());
    EXPECT_EQ(page->table()->props().rows.size(), std::size_t(callCount));
    bench.runUntil([] { return false; }, 300ms);
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + u"/call-history-page.png"_s));
}

}  // namespace
}  // namespace vexo
