// The supervisor's call history over the real repositories and this application's recording
// controller, against the demo call centre of the node Connect test server signed in as alice: what
// "Найти" sends and shows, a recording resolved and saved from a record, and an operator's calls of
// today opened from an entry on another page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "apps/vexo/files/testing/fake_application_file_dialogs.h"
#include "apps/vexo/recording/application_call_recording_controller.h"
#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_host.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"
#include "vexo_client_services/reports/vexo_api_call_history_v2_repository.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/vexo_call_history_v2_results.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Phase = ClientSupervisorCallHistoryV2Phase;

const QString logCalls2 = u"/vexo.report.v1beta2.ReportService/LogCalls2"_s;
const QString generateToken = u"/vexo.v1alpha6.AudioService/GenerateToken"_s;

ApiTestBench::Options asAlice() {
    const QByteArray credentials = QByteArrayLiteral("alice:alice-test-password").toBase64();
    return {.interceptors = {staticHeadersInterceptor(
                {{u"authorization"_s, u"Basic "_s + QString::fromLatin1(credentials)}})}};
}

QStringList texts(const Json &list) {
    QStringList out;
    for (const auto &item : list) out.append(QString::fromStdString(item.get<std::string>()));
    return out;
}

DateTime instantOf(const Json &text) {
    return DateTime::parse(QString::fromStdString(text.get<std::string>())).toUtc();
}

// Today's local midnight.
DateTime todayOf(const DateTime &now) {
    const DateTime local = now.toLocal();
    return DateTime::local(local.year(), local.month(), local.day()).toUtc();
}

class SupervisorCallHistoryIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ApiTestBench::startServer(testing::ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    SupervisorCallHistoryIntegration() {
        recordings.setAccessTokenProvider(tokens);
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.departments = departments;
        dependencies.callHistoryServiceFactory = [this]() -> std::shared_ptr<CallHistoryV2Service> {
            return std::make_shared<VexoCallHistoryV2Service>(history, CallHistoryV2Filter::recordLimit,
                                                              [this] { return bench.scheduler().now(); });
        };
        dependencies.recordingResolver = [this](const QString &recordingId) {
            return async::Future<VexoClientResult<CallHistoryV2Recording>>::completed(
                history->recordingFor(recordingId));
        };
        window.resize(1280, 800);
    }
    ~SupervisorCallHistoryIntegration() override {
        delete scope;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        recordings.dispose();
        bench.wait(recordings.disposal()).ignore();
        bench.wait(history->close()).ignore();
        bench.wait(departments->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    // `page` under the overlay every supervisor page has, in a window of 1280 x 800.
    void show(QWidget *page) {
        overlay = new ClientSupervisorCallHistoryV2Overlay({.dependencies = dependencies,
                                                            .pageState = &pageState,
                                                            .cache = &cache,
                                                            .page = page,
                                                            .recordingController = &recordings,
                                                            .downloadRecording =
                                                                [this](VexoCallRecordingReference reference) {
                                                                    return recordings.downloadRecording(
                                                                        std::move(reference));
                                                                },
                                                            .closeCallDetails = [] {}});
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), overlay, &window);
        scope->setGeometry(0, 0, 1280, 800);
        window.show();
    }

    // The route page searched with its first form: today and every operator alice may see.
    ClientSupervisorCallHistoryV2Host *searchToday() {
        auto *host = new ClientSupervisorCallHistoryV2Host(
            {.dependencies = dependencies, .pageState = &pageState, .cache = &cache});
        show(host);
        const auto find = [host] { return host->page()->panel()->applyButton(); };
        EXPECT_TRUE(bench.runUntil([&] { return host->search().accessReady(); }));
        QTest::mouseClick(find(), Qt::LeftButton);
        EXPECT_TRUE(bench.runUntil([&] { return host->search().state().phase == Phase::ready; }, 30s));
        return host;
    }

    ApiTestBench bench{asAlice()};
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments =
        std::make_shared<VexoApiSupervisorDepartmentsRepository>(bench.scheduler(), bench.transport(), 15s);
    std::shared_ptr<VexoApiCallHistoryV2Repository> history =
        std::make_shared<VexoApiCallHistoryV2Repository>(bench.scheduler(), bench.transport(),
                                                         QUrl(bench.baseUrl()), 120s);
    std::shared_ptr<VexoApiCallRecordingAccessTokenProvider> tokens =
        std::make_shared<VexoApiCallRecordingAccessTokenProvider>(bench.scheduler(), bench.transport(), 15s);
    audio::FakeAudioPlayers players;
    FakeApplicationFileDialogs dialogs;
    ApplicationCallRecordingController recordings{bench.scheduler(), players.factory()(), dialogs,
                                                  RecordingLog(bench.scheduler(), [](const QString &) {})};
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{bench.scheduler(), 2, 10002};
    QWidget window;
    ClientSupervisorCallHistoryV2Overlay *overlay = nullptr;
    VexoThemeScope *scope = nullptr;
};

TEST_F(SupervisorCallHistoryIntegration, FindListsTodaysCallsOfAlicesOperators) {
    auto *host = searchToday();
    ASSERT_FALSE(::testing::Test::HasFailure());

    const Json sent = bench.requests(logCalls2);
    ASSERT_EQ(sent.size(), 1u);
    const Json &fields = sent[0]["fields"];
    const QStringList operators = texts(fields["userIds"]);
    // The first line and the generated colleagues of her departments; never herself.
    EXPECT_TRUE(operators.contains(u"bob"_s));
    EXPECT_TRUE(operators.contains(u"carol"_s));
    EXPECT_FALSE(operators.contains(u"alice"_s));
    EXPECT_GT(operators.size(), 100);
    const DateTime now = bench.scheduler().now();
    const DateTime from = instantOf(fields["startTime"]);
    EXPECT_EQ(from, todayOf(now));
    EXPECT_GT(instantOf(fields["endTime"]), now);

    const auto &rows = host->search().rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(host->results()->props().rows.size(), rows.size());
    const QSet<QString> allowed(operators.begin(), operators.end());
    QSet<QString> shownOperators;
    for (const auto &row : rows) {
        const CallHistoryV2Record &record = row->record();
        ASSERT_TRUE(record.localParty());
        EXPECT_TRUE(allowed.contains(record.localParty()->value)) << record.localParty()->value.toStdString();
        ASSERT_TRUE(record.createdAt());
        EXPECT_GE(*record.createdAt(), from);
        shownOperators.insert(record.localParty()->value);
    }
    EXPECT_GT(shownOperators.size(), 2);
    // Newest first.
    EXPECT_TRUE(std::ranges::is_sorted(rows, [](const auto &a, const auto &b) {
        return *a->record().createdAt() > *b->record().createdAt();
    }));
    EXPECT_FALSE(host->search().message());
}

TEST_F(SupervisorCallHistoryIntegration, ARecordWithARecordingResolvesAndSavesTheServersBytes) {
    auto *host = searchToday();
    ASSERT_FALSE(::testing::Test::HasFailure());
    const auto &rows = host->search().rows();
    const auto withRecording =
        std::ranges::find_if(rows, [](const auto &row) { return row->record().hasRecord(); });
    ASSERT_NE(withRecording, rows.end());
    const auto row = *withRecording;

    host->openDetails(row);
    ASSERT_TRUE(bench.runUntil([&] { return host->recording().has_value(); }));
    EXPECT_EQ(host->recording()->callId, row->record().id().toLongLong());
    EXPECT_EQ(host->recording()->url.path(), u"/records/"_s + row->record().id());

    QTemporaryDir folder;
    const QString target = folder.filePath(u"saved.mp3"_s);
    dialogs.saveAnswers.push_back(target);
    host->download(row).ignore();
    QFile served(ApiTestBench::server().scriptDirectory() + u"/recordings/tone.mp3"_s);
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    const QByteArray tone = served.readAll();
    const auto savedBytes = [&] {
        QFile saved(target);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    EXPECT_TRUE(bench.runUntil([&] { return savedBytes() == tone; }));
    EXPECT_EQ(bench.requests(generateToken).size(), 1u);
    EXPECT_EQ(dialogs.saves.size(), 1u);
}

TEST_F(SupervisorCallHistoryIntegration, AnEntryOnAnotherPageOpensTheOperatorsCallsOfTodayFromOneSource) {
    auto *page = new QWidget();
    auto *entry = new ClientSupervisorCallHistoryV2Entry(
        [this] {
            return std::make_shared<const CallHistoryV2AgentContext>(
                bench.scheduler().now(), CallHistoryV2Origin::task, u"q-1"_s, u"Задача"_s, u"bob"_s,
                u"Борис Петров"_s);
        },
        new QLabel(u"Борис Петров"_s), page);
    entry->setGeometry(20, 20, 160, 24);
    show(page);
    QTest::mouseClick(entry->child(), Qt::LeftButton);
    ASSERT_TRUE(entry->menu().isOpen());
    entry->menu().close(true);
    ASSERT_TRUE(bench.runUntil([&] { return overlay->isOpen() && overlay->host() != nullptr; }));
    auto *title = overlay->host()->findChild<QWidget *>(u"client-supervisor-call-history-agent-title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(bench.runUntil([&] { return bench.requests(logCalls2).size() == 1; }));
    EXPECT_TRUE(bench.runUntil([&] { return overlay->host()->search().state().phase == Phase::ready; }));

    const Json sent = bench.requests(logCalls2);
    const Json &fields = sent[0]["fields"];
    EXPECT_EQ(texts(fields["userIds"]), QStringList{u"bob"_s});
    EXPECT_EQ(texts(fields["queueIds"]), QStringList{u"q-1"_s});
    const DateTime now = bench.scheduler().now();
    EXPECT_EQ(instantOf(fields["startTime"]), todayOf(now));
    EXPECT_GT(instantOf(fields["endTime"]), now);
    for (const auto &row : overlay->host()->search().rows()) {
        EXPECT_EQ(row->record().localParty()->value, u"bob"_s);
        ASSERT_TRUE(row->record().queue());
        EXPECT_EQ(row->record().queue()->queueId, u"q-1"_s);
    }
}

}  // namespace
}  // namespace vexo
