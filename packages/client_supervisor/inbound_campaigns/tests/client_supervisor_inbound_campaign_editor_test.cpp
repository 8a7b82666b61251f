#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_editor.h"

#include <gtest/gtest.h>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Draft = ClientSupervisorInboundSettingsDraft;

VexoClientFailure failureOf(const QString &code) {
    return VexoClientFailure(code, u"Нет связи"_s, u"test.operation"_s, u"test"_s);
}

// The answer of a completed save; none while it runs.
std::optional<bool> outcome(const async::Future<bool> &future) {
    if (!future.hasValue()) return std::nullopt;
    return future.value();
}

// Records what it is asked to load and answers with the snapshot a test gives it next.
class RecordingDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override {
        requests.append(std::move(request));
        if (failNext) {
            failNext = false;
            return async::Future<VexoClientResult<DirectorySnapshot>>::completed(
                VexoClientFailureResult(failureOf(u"directory.down"_s)));
        }
        if (next) {
            publish(*next);
            next.reset();
        }
        return FakeDirectoryRepository::load(requests.back());
    }
    QList<DirectoryLoadRequest> requests;
    std::optional<DirectorySnapshot> next;
    bool failNext = false;
};

DirectorySnapshot directoryOf(const QString &title, qint64 revision, bool archived = false) {
    return DirectorySnapshot::build(
        {.queues = {DirectoryQueue{.id = u"q-b"_s, .title = u"бета"_s, .extension = u"201"_s},
                    DirectoryQueue{.id = u"Q-A"_s, .title = u"Альфа"_s},
                    DirectoryQueue{.id = u"q-blocked"_s, .title = u"Аааа"_s, .blocked = true}},
         .inboundCampaigns = {DirectoryInboundCampaign{
             .id = u"IN-HOT"_s, .title = title, .description = u"Описание"_s, .archived = archived}}},
        revision);
}

SupervisorInboundSettings settingsOf(const QString &title, const QString &queueId = u"q-a"_s) {
    return SupervisorInboundSettings({.title = title,
                                      .description = u"Описание"_s,
                                      .queueId = queueId,
                                      .slug = u"hot"_s,
                                      .meta = {{u"k"_s, u"v"_s}}});
}

class InboundCampaignEditorTest : public ::testing::Test {
protected:
    InboundCampaignEditorTest() {
        fixture.directory = directory;
        directory->publish(directoryOf(u"Горячая линия"_s, 1));
    }
    std::unique_ptr<ClientSupervisorInboundCampaignEditorController> editor(
        const QString &id = u" in-hot "_s) {
        return std::make_unique<ClientSupervisorInboundCampaignEditorController>(
            id, fixture.dependencies(), [this](const VexoClientFailure &f) { reported.append(f.code()); });
    }
    void answerLoad(VexoClientResult<SupervisorInboundSettingsSnapshot> result) {
        ASSERT_FALSE(fixture.inboundCampaigns->settingsLoads.empty());
        fixture.inboundCampaigns->settingsLoads.back().answer.complete(std::move(result));
        scheduler.runUntilIdle();
    }
    std::unique_ptr<ClientSupervisorInboundCampaignEditorController> loaded(
        const SupervisorInboundSettings &settings) {
        auto made = editor();
        made->start().ignore();
        answerLoad(
            VexoClientSuccess(SupervisorInboundSettingsSnapshot(u"IN-HOT"_s, settings, scheduler.now())));
        return made;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{3};
    std::shared_ptr<RecordingDirectory> directory = std::make_shared<RecordingDirectory>();
    QStringList reported;
};

TEST(InboundSettingsDraftTest, EqualityIsOnTheStoredTextsAndConversionTrims) {
    const Draft draft(u"Линия"_s, u"hot"_s, u"q-a"_s, u"Текст"_s, {{u"k"_s, u"v"_s}});
    EXPECT_EQ(draft, draft.copyWith({.title = u"Линия"_s}));
    EXPECT_NE(draft, draft.copyWith({.title = u" Линия "_s}));
    EXPECT_NE(draft, Draft(u"Линия"_s, u"hot"_s, u"q-a"_s, u"Текст"_s, {{u"k"_s, u"w"_s}}));
    EXPECT_EQ(draft.copyWith({.slug = u"x"_s}).meta(), draft.meta());

    const auto settings =
        Draft(u" Линия "_s, u" hot "_s, u" q-a "_s, u" Текст "_s, {{u"k"_s, u" v "_s}}).toSettings();
    EXPECT_EQ(settings, SupervisorInboundSettings({.title = u"Линия"_s,
                                                   .description = u"Текст"_s,
                                                   .queueId = u"q-a"_s,
                                                   .slug = u"hot"_s,
                                                   .meta = {{u"k"_s, u" v "_s}}}));
}

TEST(InboundSettingsDraftTest, ValidationGivesTheFirstRefusal) {
    const QList<DirectoryQueue> queues{DirectoryQueue{.id = u"Q-A"_s, .title = u"Альфа"_s}};
    const Draft valid(u"Линия"_s, {}, u" q-a "_s, {});
    struct Case {
        std::optional<Draft> draft;
        std::optional<QString> message;
    } cases[] = {
        {std::nullopt, u"Настройки кампании не загружены."_s},
        {valid.copyWith({.title = u"  "_s, .queueId = u""_s}), u"Введите название кампании."_s},
        {valid.copyWith({.queueId = u" "_s}), u"Выберите групповой номер."_s},
        {valid.copyWith({.queueId = u"q-gone"_s}), u"Выберите доступный групповой номер."_s},
        {valid, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clientSupervisorValidateInboundSettings(c.draft, queues), c.message);
}

TEST_F(InboundCampaignEditorTest, StartFollowsTheSelectableQueuesAndLoadsOnce) {
    EXPECT_THROW(editor(u" "_s), ArgumentError);
    auto made = editor();
    EXPECT_EQ(made->inboundId(), u"in-hot"_s);
    made->start().ignore();
    made->start().ignore();
    made->load().ignore();
    ASSERT_EQ(fixture.inboundCampaigns->settingsLoads.size(), 1u);
    EXPECT_EQ(fixture.inboundCampaigns->settingsLoads.back().request, u"in-hot"_s);
    EXPECT_TRUE(made->state().loading);
    QStringList ids;
    for (const auto &queue : made->state().queues) ids.append(queue.id);
    EXPECT_EQ(ids, (QStringList{u"Q-A"_s, u"q-b"_s}));

    directory->publish(
        DirectorySnapshot::build({.queues = {DirectoryQueue{.id = u"q-c"_s, .title = u"В"_s}}}, 2));
    scheduler.runUntilIdle();
    ASSERT_EQ(made->state().queues.size(), 1);
    EXPECT_EQ(made->state().queues[0].id, u"q-c"_s);

    const SupervisorInboundSettingsSnapshot snapshot(u"IN-HOT"_s, settingsOf(u"Линия"_s), scheduler.now());
    answerLoad(VexoClientSuccess(snapshot));
    const auto &state = made->state();
    ASSERT_TRUE(state.settings);
    EXPECT_EQ(state.settings->title(), u"Линия"_s);
    EXPECT_EQ(state.settings->meta().value(u"k"_s), u"v"_s);
    EXPECT_FALSE(state.loading || state.dirty);
    EXPECT_EQ(state.updatedAt, snapshot.fetchedAt());
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(InboundCampaignEditorTest, ALoadThatDoesNotFitKeepsTheEarlierDraft) {
    auto made = loaded(settingsOf(u"Линия"_s));
    struct Case {
        VexoClientResult<SupervisorInboundSettingsSnapshot> answer;
        QString code;
    } cases[] = {
        {VexoClientSuccess(
             SupervisorInboundSettingsSnapshot(u"in-other"_s, settingsOf(u"X"_s), scheduler.now())),
         u"inbound_campaign_identity_mismatch"_s},
        {VexoClientSuccess(SupervisorInboundSettingsSnapshot(u"in-hot"_s, std::nullopt, scheduler.now())),
         u"missing_settings"_s},
        {VexoClientFailureResult(failureOf(u"server.down"_s)), u"server.down"_s},
    };
    for (auto &c : cases) {
        reported.clear();
        made->load().ignore();
        EXPECT_TRUE(made->state().loading);
        answerLoad(std::move(c.answer));
        const auto &state = made->state();
        EXPECT_FALSE(state.loading);
        ASSERT_TRUE(state.failure);
        EXPECT_EQ(state.failure->code(), c.code);
        EXPECT_EQ(reported, QStringList{c.code});
        ASSERT_TRUE(state.settings);
        EXPECT_EQ(state.settings->title(), u"Линия"_s);
    }
    made->load().ignore();
    answerLoad(VexoClientSuccess(
        SupervisorInboundSettingsSnapshot(u"in-other"_s, settingsOf(u"X"_s), scheduler.now())));
    const auto &details = made->state().failure->details();
    EXPECT_EQ(made->state().failure->message(), u"Сервер вернул настройки другой входящей кампании."_s);
    EXPECT_EQ(details.find(u"expected_inbound_id"_s)->asString(), u"in-hot"_s);
    EXPECT_EQ(details.find(u"actual_inbound_id"_s)->asString(), u"in-other"_s);
}

TEST_F(InboundCampaignEditorTest, EditingBackToTheLoadedValueMakesTheDraftClean) {
    auto made = loaded(settingsOf(u"Линия"_s));
    const Draft loadedDraft = *made->state().settings;
    made->updateDraft(loadedDraft.copyWith({.title = u" Линия "_s}));
    EXPECT_TRUE(made->state().dirty);
    EXPECT_TRUE(made->state().canSave());
    made->updateDraft(loadedDraft.copyWith({.queueId = u""_s}));
    EXPECT_TRUE(made->state().dirty);
    EXPECT_FALSE(made->state().canSave());
    made->updateDraft(loadedDraft);
    EXPECT_FALSE(made->state().dirty);
    EXPECT_FALSE(made->state().canSave());
    EXPECT_FALSE(outcome(made->save()).value_or(true));
    EXPECT_TRUE(fixture.inboundCampaigns->settingsSaves.empty());
}

TEST_F(InboundCampaignEditorTest, ARefusedDraftIsNotSent) {
    auto made = loaded(settingsOf(u"Линия"_s, u"q-blocked"_s));
    made->updateDraft(made->state().settings->copyWith({.title = u"Новая"_s}));
    EXPECT_FALSE(outcome(made->save()).value_or(true));
    EXPECT_EQ(made->state().validationMessage, u"Выберите доступный групповой номер."_s);
    EXPECT_TRUE(fixture.inboundCampaigns->settingsSaves.empty());
    // The next edit clears the message.
    made->updateDraft(made->state().settings->copyWith({.queueId = u"Q-B"_s}));
    EXPECT_FALSE(made->state().validationMessage);
}

TEST_F(InboundCampaignEditorTest, ASaveIsTrimmedAndConfirmedAgainstTheDirectory) {
    auto made = loaded(settingsOf(u"Линия"_s));
    made->updateDraft(made->state().settings->copyWith({.title = u"  Новая линия "_s}));
    auto saving = made->save();
    EXPECT_EQ(outcome(made->save()), outcome(saving));
    EXPECT_TRUE(made->state().saving);
    ASSERT_EQ(fixture.inboundCampaigns->settingsSaves.size(), 1u);
    const auto &request = fixture.inboundCampaigns->settingsSaves.back().request;
    EXPECT_EQ(request.inboundId(), u"in-hot"_s);
    EXPECT_EQ(request.settings().title(), u"Новая линия"_s);
    EXPECT_EQ(request.settings().meta().value(u"k"_s), u"v"_s);

    directory->next = directoryOf(u" Новая линия "_s, 2);
    fixture.inboundCampaigns->settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
    scheduler.runUntilIdle();
    EXPECT_EQ(outcome(saving), true);
    ASSERT_EQ(directory->requests.size(), 1);
    const DirectoryLoadRequest &check = directory->requests.back();
    EXPECT_EQ(check.refreshPolicy(), VexoClientRefreshPolicy::forceRefresh);
    EXPECT_EQ(check.resources(), (QList{DirectoryResource::inboundCampaigns, DirectoryResource::queues}));
    EXPECT_EQ(check.idsOf(DirectoryResource::inboundCampaigns), QStringList{u"in-hot"_s});
    EXPECT_EQ(check.idsOf(DirectoryResource::queues), QStringList{u"q-a"_s});
    const auto &state = made->state();
    EXPECT_FALSE(state.saving || state.dirty || state.directoryRefreshPending || state.failure);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(InboundCampaignEditorTest, ASaveTheDirectoryDoesNotShowIsOnlyCheckedAgain) {
    auto made = loaded(settingsOf(u"Линия"_s));
    made->updateDraft(made->state().settings->copyWith({.title = u"Новая"_s}));
    auto first = made->save();
    fixture.inboundCampaigns->settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
    scheduler.runUntilIdle();
    EXPECT_EQ(outcome(first), false);
    {
        const auto &state = made->state();
        EXPECT_TRUE(state.directoryRefreshPending);
        EXPECT_FALSE(state.dirty || state.saving);
        EXPECT_TRUE(state.canSave());
        ASSERT_TRUE(state.failure);
        EXPECT_EQ(state.failure->code(), u"saved_state_not_visible"_s);
        EXPECT_EQ(state.failure->message(), u"Настройки сохранены, но справочник ещё не обновился."_s);
        EXPECT_TRUE(reported.isEmpty());
    }
    // The form is locked while the save waits for the directory.
    made->updateDraft(made->state().settings->copyWith({.title = u"Другая"_s}));
    EXPECT_EQ(made->state().settings->title(), u"Новая"_s);

    // A directory failure is reported and keeps the save pending.
    directory->failNext = true;
    auto failed = made->save();
    scheduler.runUntilIdle();
    EXPECT_EQ(outcome(failed), false);
    EXPECT_EQ(reported, QStringList{u"directory.down"_s});
    EXPECT_TRUE(made->state().directoryRefreshPending);

    // An archived campaign is not a confirmation either.
    directory->next = directoryOf(u"Новая"_s, 2, true);
    auto archived = made->save();
    scheduler.runUntilIdle();
    EXPECT_EQ(outcome(archived), false);

    directory->next = directoryOf(u"Новая"_s, 3);
    auto last = made->save();
    scheduler.runUntilIdle();
    EXPECT_EQ(outcome(last), true);
    EXPECT_EQ(fixture.inboundCampaigns->settingsSaves.size(), 1u);
    EXPECT_EQ(directory->requests.size(), 4);
    EXPECT_FALSE(made->state().directoryRefreshPending || made->state().failure);
}

TEST_F(InboundCampaignEditorTest, ARejectedSaveKeepsTheDraftDirtyAndAClosedEditorDropsAnswers) {
    auto made = loaded(settingsOf(u"Линия"_s));
    made->updateDraft(made->state().settings->copyWith({.description = u"Новое"_s}));
    auto saving = made->save();
    fixture.inboundCampaigns->settingsSaves.back().answer.complete(
        VexoClientFailureResult(failureOf(u"server.rejected"_s)));
    scheduler.runUntilIdle();
    EXPECT_EQ(outcome(saving), false);
    EXPECT_TRUE(made->state().dirty);
    EXPECT_FALSE(made->state().saving || made->state().directoryRefreshPending);
    EXPECT_EQ(reported, QStringList{u"server.rejected"_s});

    made->load().ignore();
    made->dispose();
    answerLoad(VexoClientSuccess(
        SupervisorInboundSettingsSnapshot(u"in-hot"_s, settingsOf(u"X"_s), scheduler.now())));
    EXPECT_EQ(made->state().settings->description(), u"Новое"_s);
    EXPECT_EQ(outcome(made->save()), false);
    EXPECT_EQ(reported.size(), 1);
}

}  // namespace
}  // namespace vexo
