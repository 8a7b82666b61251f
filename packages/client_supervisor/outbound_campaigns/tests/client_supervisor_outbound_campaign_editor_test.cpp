#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Controller = ClientSupervisorOutboundCampaignEditorController;
using Draft = ClientSupervisorOutboundSettingsDraft;
using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

VexoClientFailure refused(const QString &message = QStringLiteral("Сервер недоступен.")) {
    return VexoClientFailure(QStringLiteral("supervisor.outbound.unavailable"), message,
                             QStringLiteral("supervisor.outbound.save_settings"),
                             QStringLiteral("supervisor_outbound_campaigns"));
}

VexoClientFailure directoryDown() {
    return VexoClientFailure(QStringLiteral("directory.unavailable"), QStringLiteral("Directory is down."),
                             QStringLiteral("directory.load"), QStringLiteral("directory"));
}

// The forced reloads are held until the test answers them.
class HeldDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override {
        requests.push_back(request);
        answers.emplace_back();
        return answers.back().future();
    }
    std::deque<DirectoryLoadRequest> requests;
    std::deque<async::Completer<VexoClientResult<DirectorySnapshot>>> answers;
};

SupervisorOutboundSettings storedSettings(const QString &queueId = QStringLiteral("Q-1")) {
    return SupervisorOutboundSettings({.title = QStringLiteral("Опрос"),
                                       .queueId = queueId,
                                       .maxAttempts = 3,
                                       .retryDelay = 120s,
                                       .maxConcurrent = 4,
                                       .meta = {{QStringLiteral("origin"), QStringLiteral("import")}}});
}

Interval window(const char *id, int start, int end, QSet<Day> days = {Day::monday}) {
    return Interval(QString::fromLatin1(id), start, end, std::move(days));
}

class OutboundCampaignEditorTest : public ::testing::Test {
protected:
    OutboundCampaignEditorTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = QStringLiteral("Q-1"), .title = QStringLiteral("Бета")},
                        DirectoryQueue{.id = QStringLiteral("q-2"), .title = QStringLiteral("альфа")},
                        DirectoryQueue{.id = QStringLiteral("q-0"), .title = QStringLiteral("Альфа")},
                        DirectoryQueue{.id = QStringLiteral("q-blocked"),
                                       .title = QStringLiteral("Архив"),
                                       .blocked = true}}},
            1));
    }

    std::unique_ptr<Controller> editor(std::optional<QString> id) {
        ClientSupervisorDependencies dependencies = fixture.dependencies();
        dependencies.directoryRepository = reloads;
        auto made = std::make_unique<Controller>(
            dependencies, std::move(id), [this](const VexoClientFailure &f) { reported.append(f.code()); });
        published = 0;
        subscription = made->states().listen(
            [this](const ClientSupervisorOutboundCampaignEditorState &) { ++published; });
        return made;
    }
    // An existing campaign with its settings loaded.
    std::unique_ptr<Controller> loadedEditor() {
        auto made = editor(QStringLiteral("c-1"));
        made->load();
        repository().settingsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundSettingsSnapshot(QStringLiteral("c-1"), storedSettings())));
        scheduler.runUntilIdle();
        return made;
    }
    // A new campaign with a valid title and group number and its empty schedule shown.
    std::unique_ptr<Controller> filledNewEditor() {
        auto made = editor(std::nullopt);
        made->load();
        made->updateSettings(made->state().settings->copyWith(
            {.title = QStringLiteral("Весна"), .queueId = QStringLiteral("q-2")}));
        made->setTab(1);
        return made;
    }
    FakeSupervisorOutboundCampaignsRepository &repository() { return *fixture.outboundCampaigns; }
    void answerReload(std::optional<VexoClientFailure> failure = {}) {
        ASSERT_FALSE(reloads->answers.empty());
        auto completer = std::move(reloads->answers.front());
        reloads->answers.pop_front();
        if (failure) {
            completer.complete(VexoClientFailureResult(*failure));
        } else {
            completer.complete(VexoClientSuccess(reloads->snapshot()));
        }
        scheduler.runUntilIdle();
    }
    template <class Call>
    void answer(std::deque<Call> &calls, std::optional<VexoClientFailure> failure = {}) {
        ASSERT_FALSE(calls.empty());
        if (failure) {
            calls.back().answer.complete(VexoClientFailureResult(*failure));
        } else {
            calls.back().answer.complete(vexoClientSuccessWithoutValue);
        }
        scheduler.runUntilIdle();
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::shared_ptr<HeldDirectory> reloads = std::make_shared<HeldDirectory>();
    async::StreamSubscription subscription;
    int published = 0;
    QStringList reported;
};

TEST(OutboundCampaignEditorIds, UuidsAreVersionFourOfTheRfcVariant) {
    EXPECT_EQ(Controller::uuidV4FromBytes(QByteArray(16, '\xff')),
              QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
    EXPECT_EQ(Controller::uuidV4FromBytes(QByteArray(16, '\0')),
              QStringLiteral("00000000-0000-4000-8000-000000000000"));
    EXPECT_EQ(Controller::uuidV4FromBytes(QByteArray::fromHex("00112233445566778899aabbccddeeff")),
              QStringLiteral("00112233-4455-4677-8899-aabbccddeeff"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = Controller::defaultUuidV4();
        ASSERT_EQ(id.size(), 36);
        EXPECT_EQ(id[14], u'4');
        EXPECT_TRUE(QStringLiteral("89ab").contains(id[19])) << id.toStdString();
        EXPECT_EQ(id, id.toLower());
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST_F(OutboundCampaignEditorTest, TheIdIsMadeTrimmedOrRefused) {
    auto made = editor(std::nullopt);
    EXPECT_TRUE(made->isNew());
    EXPECT_EQ(made->outboundId().size(), 36);
    EXPECT_NE(made->newIntervalId(), made->outboundId());

    auto existing = editor(QStringLiteral("  c-1 "));
    EXPECT_FALSE(existing->isNew());
    EXPECT_EQ(existing->outboundId(), QStringLiteral("c-1"));
    try {
        editor(QStringLiteral("   "));
        FAIL() << "a blank id was accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("outboundId"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be empty."));
    }
}

TEST_F(OutboundCampaignEditorTest, ANewCampaignStartsFromTheDefaultsUnsavedAndFollowsTheQueues) {
    auto made = editor(std::nullopt);
    made->load();
    const auto &state = made->state();
    ASSERT_TRUE(state.settings);
    EXPECT_EQ(*state.settings, Draft::defaults());
    EXPECT_TRUE(state.settings->newestFirst());
    EXPECT_EQ(state.settings->retryDelay(), std::optional<Duration>(60s));
    EXPECT_TRUE(state.settingsDirty);
    EXPECT_TRUE(repository().settingsLoads.empty());
    QStringList ids;
    for (const auto &queue : state.queues) ids.append(queue.id);
    EXPECT_EQ(ids, (QStringList{"q-0", "q-2", "Q-1"}));

    scheduler.runUntilIdle();
    fixture.directory->publish(DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = QStringLiteral("q-9"), .title = QStringLiteral("Новая")}}}, 2));
    ASSERT_EQ(made->state().queues.size(), 1);
    EXPECT_EQ(made->state().queues[0].id, QStringLiteral("q-9"));
}

TEST_F(OutboundCampaignEditorTest, SettingsRulesAreTriedInOrderBeforeAnyRequest) {
    struct Row {
        const char *name;
        ClientSupervisorOutboundSettingsDraftChanges changes;
        std::optional<QString> message;
    };
    const QList<Row> rows{
        {"title of blanks",
         {.title = QStringLiteral("   "), .queueId = QString()},
         "Введите название кампании."},
        {"no group number", {.queueId = QStringLiteral("  ")}, "Выберите групповой номер."},
        {"blocked group number",
         {.queueId = QStringLiteral("q-blocked")},
         "Выберите доступный групповой номер."},
        {"vanished group number",
         {.queueId = QStringLiteral("q-gone")},
         "Выберите доступный групповой номер."},
        {"group number in other case",
         {.queueId = QStringLiteral("Q-2")},
         "Выберите доступный групповой номер."},
        {"zero coefficient",
         {.maxConcurrent = 0, .concurrentCoefficient = 0.0},
         "Коэффициент дозвона должен быть больше нуля."},
        {"coefficient not finite",
         {.concurrentCoefficient = std::numeric_limits<double>::infinity()},
         "Коэффициент дозвона должен быть больше нуля."},
        {"no lines", {.maxConcurrent = 0}, "Количество линий должно быть от 1 до 20."},
        {"21 lines", {.maxConcurrent = 21}, "Количество линий должно быть от 1 до 20."},
        {"delay of 59 s", {.retryDelay = 59s}, "Задержка между попытками должна быть не меньше 60 секунд."},
        {"no delay",
         {.retryDelay = std::optional<Duration>()},
         "Задержка между попытками должна быть не меньше 60 секунд."},
        {"negative attempts", {.maxAttempts = -1}, "Количество попыток не может быть отрицательным."},
        {"negative talk",
         {.minimumTalkDuration = -1s},
         "Минимальная продолжительность не может быть отрицательной."},
        {"one line, 60 s", {.retryDelay = 60s, .maxConcurrent = 1}, std::nullopt},
        {"20 lines, no attempts", {.maxAttempts = 0, .maxConcurrent = 20}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto made = editor(std::nullopt);
        made->load();
        made->updateSettings(
            made->state()
                .settings->copyWith({.title = QStringLiteral("Весна"), .queueId = QStringLiteral("q-2")})
                .copyWith(row.changes));
        made->save().ignore();
        EXPECT_EQ(made->state().validationMessage, row.message);
        EXPECT_EQ(repository().settingsSaves.size(), row.message ? 0u : 1u);
        if (!row.message) {
            EXPECT_EQ(repository().settingsSaves.back().request.outboundId(), made->outboundId());
        }
        repository().settingsSaves.clear();
    }
}

TEST_F(OutboundCampaignEditorTest, SettingsLoadChecksTheCampaignOfTheAnswer) {
    struct Row {
        const char *name;
        QString answeredId;
        bool withSettings;
        std::optional<QString> failureCode;
    };
    const QList<Row> rows{
        {"same id in other case", QStringLiteral("C-1"), true, std::nullopt},
        {"another campaign", QStringLiteral("c-2"), true,
         QStringLiteral("outbound_campaign_identity_mismatch")},
        {"no settings", QStringLiteral("c-1"), false, QStringLiteral("missing_settings")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reported.clear();
        auto made = editor(QStringLiteral("c-1"));
        made->load();
        EXPECT_TRUE(made->state().loadingSettings);
        repository().settingsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundSettingsSnapshot(
                row.answeredId, row.withSettings ? std::optional(storedSettings()) : std::nullopt)));
        scheduler.runUntilIdle();
        const auto &state = made->state();
        EXPECT_FALSE(state.loadingSettings);
        if (!row.failureCode) {
            ASSERT_TRUE(state.settings);
            EXPECT_EQ(*state.settings, Draft::fromSettings(storedSettings()));
            EXPECT_EQ(state.settings->meta().value(QStringLiteral("origin")), QStringLiteral("import"));
            EXPECT_FALSE(state.settingsDirty);
            EXPECT_TRUE(reported.isEmpty());
            continue;
        }
        EXPECT_FALSE(state.settings);
        ASSERT_TRUE(state.failure);
        EXPECT_EQ(state.failure->code(), *row.failureCode);
        EXPECT_EQ(state.failure->source(), QStringLiteral("supervisor.outbound_campaigns"));
        EXPECT_EQ(state.failure->operation(), QStringLiteral("supervisor.outbound_campaigns.get_settings"));
        EXPECT_EQ(state.failure->retryability(), VexoClientFailureRetryability::never);
        EXPECT_EQ(reported, QStringList{*row.failureCode});
    }
    const auto mismatch = [&] {
        auto made = editor(QStringLiteral("c-1"));
        made->load();
        repository().settingsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundSettingsSnapshot(QStringLiteral("c-2"), storedSettings())));
        scheduler.runUntilIdle();
        return *made->state().failure;
    }();
    EXPECT_EQ(mismatch.message(), QStringLiteral("Сервер вернул данные другой исходящей кампании."));
    EXPECT_EQ(mismatch.details().find(QStringLiteral("expected_outbound_id"))->asString(),
              QStringLiteral("c-1"));
    EXPECT_EQ(mismatch.details().find(QStringLiteral("actual_outbound_id"))->asString(),
              QStringLiteral("c-2"));
}

TEST_F(OutboundCampaignEditorTest, TheScheduleTabLoadsOnlyWhatExists) {
    auto fresh = editor(std::nullopt);
    fresh->load();
    fresh->setTab(1);
    EXPECT_TRUE(fresh->state().scheduleLoaded);
    EXPECT_EQ(fresh->state().schedule, ClientSupervisorOutboundScheduleDraft());
    EXPECT_EQ(fresh->state().scheduleLanes.size(), 8);
    EXPECT_FALSE(fresh->state().scheduleDirty);
    EXPECT_TRUE(repository().schedulerLoads.empty());

    auto existing = editor(QStringLiteral("c-1"));
    existing->load();
    existing->setTab(1);
    EXPECT_EQ(existing->state().selectedTab, 1);
    EXPECT_TRUE(repository().schedulerLoads.empty());
    EXPECT_FALSE(existing->state().scheduleLoaded);

    repository().settingsLoads.back().answer.complete(
        VexoClientSuccess(SupervisorOutboundSettingsSnapshot(QStringLiteral("c-1"), storedSettings())));
    scheduler.runUntilIdle();
    ASSERT_EQ(repository().schedulerLoads.size(), 1u);
    EXPECT_EQ(repository().schedulerLoads.back().request, QStringLiteral("c-1"));
    EXPECT_TRUE(existing->state().loadingSchedule);
    repository().schedulerLoads.back().answer.complete(VexoClientSuccess(SupervisorOutboundSchedulerSnapshot(
        QStringLiteral("C-1"),
        SupervisorOutboundScheduler(
            std::nullopt, std::nullopt,
            {SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay(9, 0),
                                                SupervisorOutboundTimeOfDay(12, 0), {.monday = true}),
             SupervisorOutboundScheduleInterval(SupervisorOutboundTimeOfDay(13, 0),
                                                SupervisorOutboundTimeOfDay(18, 0), {.friday = true})}))));
    scheduler.runUntilIdle();
    const auto &state = existing->state();
    EXPECT_FALSE(state.loadingSchedule);
    ASSERT_TRUE(state.schedule);
    EXPECT_EQ(state.schedule->intervals(),
              (QList<Interval>{window("loaded-0", 540, 720), window("loaded-1", 780, 1080, {Day::friday})}));
    EXPECT_EQ(existing->intervalById(QStringLiteral("loaded-1")),
              window("loaded-1", 780, 1080, {Day::friday}));
    EXPECT_EQ(state.scheduleLanes[4].segments.size(), 1);

    existing->setTab(0);
    existing->setTab(1);
    EXPECT_EQ(repository().schedulerLoads.size(), 1u);
}

TEST_F(OutboundCampaignEditorTest, ScheduleEditsAreValidatedBeforeTheyAreKept) {
    auto made = filledNewEditor();
    ASSERT_TRUE(made->upsertInterval(window("a", 540, 720)));
    EXPECT_TRUE(made->state().scheduleDirty);
    const auto kept = made->state().schedule;

    EXPECT_EQ(made->validateIntervalCandidate(window("b", 600, 780)),
              QStringLiteral("Интервалы одного дня не должны пересекаться."));
    EXPECT_FALSE(made->upsertInterval(window("b", 600, 780)));
    EXPECT_EQ(made->state().schedule, kept);
    EXPECT_EQ(made->state().validationMessage,
              QStringLiteral("Интервалы одного дня не должны пересекаться."));
    EXPECT_FALSE(made->intervalById(QStringLiteral("b")));

    ASSERT_TRUE(made->upsertInterval(window("b", 720, 780)));
    EXPECT_FALSE(made->state().validationMessage);
    EXPECT_EQ(made->state().scheduleLanes[0].segments.size(), 2);

    // A period of validity the wrong way round is kept, with its message.
    made->setValidityPeriod(false, DateTime::local(2026, 5, 2), DateTime::local(2026, 5, 1));
    EXPECT_EQ(made->state().validationMessage,
              QStringLiteral("Дата окончания не может быть раньше даты начала."));
    made->setValidityPeriod(true, std::nullopt, std::nullopt);
    EXPECT_FALSE(made->state().schedule->startDate());
    EXPECT_FALSE(made->state().validationMessage);

    made->removeInterval(QStringLiteral("a"));
    made->removeInterval(QStringLiteral("b"));
    EXPECT_FALSE(made->intervalById(QStringLiteral("a")));
    // Back to the baseline: nothing left to save in the schedule.
    EXPECT_FALSE(made->state().scheduleDirty);
}

TEST_F(OutboundCampaignEditorTest, SettingsStoredAndScheduleRefusedIsAPartialSuccessSavedAgainScheduleOnly) {
    auto made = filledNewEditor();
    ASSERT_TRUE(made->upsertInterval(window("a", 540, 720)));
    auto saved = made->save();
    EXPECT_TRUE(made->state().saving);
    ASSERT_EQ(repository().settingsSaves.size(), 1u);
    EXPECT_EQ(repository().settingsSaves.back().request.settings().title(), QStringLiteral("Весна"));
    answer(repository().settingsSaves);
    ASSERT_EQ(reloads->requests.size(), 1u);
    EXPECT_EQ(reloads->requests[0].resources(),
              (QList<DirectoryResource>{DirectoryResource::outboundCampaigns, DirectoryResource::queues}));
    EXPECT_EQ(reloads->requests[0].refreshPolicy(), VexoClientRefreshPolicy::forceRefresh);
    EXPECT_TRUE(repository().schedulerSaves.empty());
    answerReload();
    ASSERT_EQ(repository().schedulerSaves.size(), 1u);
    answer(repository().schedulerSaves, refused());

    ASSERT_TRUE(saved.isCompleted());
    EXPECT_FALSE(saved.value());
    const auto &state = made->state();
    EXPECT_TRUE(state.partialSuccess);
    EXPECT_TRUE(state.settingsSaved);
    EXPECT_FALSE(state.schedulerSaved);
    EXPECT_FALSE(state.settingsDirty);
    EXPECT_TRUE(state.scheduleDirty);
    EXPECT_FALSE(state.saving);
    EXPECT_FALSE(state.directoryRefreshPending);
    EXPECT_EQ(reported, QStringList{"supervisor.outbound.unavailable"});

    auto again = made->save();
    EXPECT_EQ(repository().settingsSaves.size(), 1u);
    EXPECT_EQ(reloads->requests.size(), 1u);
    ASSERT_EQ(repository().schedulerSaves.size(), 2u);
    answer(repository().schedulerSaves, refused());
    EXPECT_FALSE(again.value());
    EXPECT_TRUE(made->state().partialSuccess);
    EXPECT_TRUE(made->state().settingsSaved);

    auto third = made->save();
    answer(repository().schedulerSaves);
    EXPECT_TRUE(third.value());
    EXPECT_FALSE(made->state().partialSuccess);
    EXPECT_FALSE(made->state().settingsSaved);
    EXPECT_TRUE(made->state().schedulerSaved);
    EXPECT_FALSE(made->state().scheduleDirty);
    EXPECT_EQ(repository().schedulerSaves.back().request.scheduler().intervals().size(), 1);

    EXPECT_FALSE(made->save().value());
    EXPECT_EQ(repository().schedulerSaves.size(), 3u);
}

TEST_F(OutboundCampaignEditorTest, AFailedDirectoryReloadIsOwedAndTheNextSaveOnlyReloads) {
    auto made = loadedEditor();
    made->updateSettings(made->state().settings->copyWith({.maxConcurrent = 6}));
    auto saved = made->save();
    answer(repository().settingsSaves);
    answerReload(directoryDown());
    EXPECT_FALSE(saved.value());
    EXPECT_TRUE(made->state().directoryRefreshPending);
    EXPECT_TRUE(made->state().settingsSaved);
    EXPECT_EQ(made->state().failure->code(), QStringLiteral("directory.unavailable"));
    EXPECT_EQ(reported, QStringList{"directory.unavailable"});

    auto retried = made->save();
    EXPECT_EQ(repository().settingsSaves.size(), 1u);
    answerReload();
    EXPECT_TRUE(retried.value());
    EXPECT_FALSE(made->state().directoryRefreshPending);
    EXPECT_FALSE(made->state().failure);
    EXPECT_TRUE(repository().schedulerSaves.empty());
}

TEST_F(OutboundCampaignEditorTest, ALinesLimitOfTheServerIsExplained) {
    struct Row {
        const char *message;
        std::optional<QString> shown;
    };
    const Row rows[] = {{"MAX_CONCURRENT exceeds the gateway", "Укажите меньшее значение количества линий."},
                        {"limit max_concurrent reached", "Укажите меньшее значение количества линий."},
                        {"queue is busy", std::nullopt}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        auto made = loadedEditor();
        made->updateSettings(made->state().settings->copyWith({.maxConcurrent = 20}));
        auto saved = made->save();
        answer(repository().settingsSaves, refused(QString::fromLatin1(row.message)));
        EXPECT_FALSE(saved.value());
        EXPECT_EQ(made->state().validationMessage, row.shown);
        EXPECT_TRUE(made->state().failure);
        EXPECT_TRUE(made->state().settingsDirty);
        EXPECT_FALSE(made->state().saving);
        EXPECT_TRUE(reloads->requests.empty());
    }
}

TEST_F(OutboundCampaignEditorTest, AnArchiveAcceptedIsNotSentAgainWhenOnlyTheReloadFailed) {
    auto made = loadedEditor();
    auto first = made->archive();
    EXPECT_TRUE(made->state().archiving);
    ASSERT_EQ(repository().archives.size(), 1u);
    EXPECT_EQ(repository().archives[0].request, QStringLiteral("c-1"));
    answer(repository().archives);
    answerReload(directoryDown());
    EXPECT_FALSE(first.value());
    EXPECT_TRUE(made->state().archiveRefreshPending);
    EXPECT_FALSE(made->state().archiving);
    made->updateSettings(made->state().settings->copyWith({.title = QStringLiteral("Другое")}));
    EXPECT_FALSE(made->save().value());
    EXPECT_TRUE(repository().settingsSaves.empty());

    auto second = made->archive();
    answerReload();
    EXPECT_TRUE(second.value());
    EXPECT_EQ(repository().archives.size(), 1u);
    EXPECT_FALSE(made->state().archiveRefreshPending);
    EXPECT_FALSE(made->state().failure);

    auto fresh = editor(std::nullopt);
    fresh->load();
    EXPECT_FALSE(fresh->archive().value());
    EXPECT_EQ(repository().archives.size(), 1u);
}

TEST_F(OutboundCampaignEditorTest, DisposingDuringASaveDropsTheAnswer) {
    auto made = loadedEditor();
    made->updateSettings(made->state().settings->copyWith({.title = QStringLiteral("Лето")}));
    auto saved = made->save();
    EXPECT_TRUE(made->save().isValid());
    EXPECT_EQ(repository().settingsSaves.size(), 1u);
    const int before = published;
    made->dispose();
    answer(repository().settingsSaves, refused());
    ASSERT_TRUE(saved.isCompleted());
    EXPECT_FALSE(saved.value());
    EXPECT_EQ(published, before);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(reloads->requests.empty());
    made->updateSettings(Draft::defaults());
    made->setTab(1);
    EXPECT_EQ(published, before);
}

}  // namespace
}  // namespace vexo
