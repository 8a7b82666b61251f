#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_editor.h"

#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/directory/directory_load_request.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_failures.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using State = ClientSupervisorOutboundCampaignEditorState;
using ScheduleDraft = ClientSupervisorOutboundScheduleDraft;
using IntervalDraft = ClientSupervisorOutboundScheduleIntervalDraft;

const QString failureSource = QStringLiteral("supervisor.outbound_campaigns");
const QString getSettingsOperation = QStringLiteral("supervisor.outbound_campaigns.get_settings");
const QString getSchedulerOperation = QStringLiteral("supervisor.outbound_campaigns.get_scheduler");
const QString linesMessage = QStringLiteral("Укажите меньшее значение количества линий.");

VexoClientFailure identityMismatch(const QString &expected, const QString &actual, const QString &operation) {
    return VexoClientFailure(QStringLiteral("outbound_campaign_identity_mismatch"),
                             QStringLiteral("Сервер вернул данные другой исходящей кампании."), operation,
                             failureSource,
                             {.retryability = VexoClientFailureRetryability::never,
                              .details = value::ValueMap({
                                  {QStringLiteral("expected_outbound_id"), value::Value(expected)},
                                  {QStringLiteral("actual_outbound_id"), value::Value(actual)},
                              })});
}

// What one published state changes; every other field keeps its value.
struct Changes {
    std::optional<ClientSupervisorOutboundSettingsDraft> settings = {};
    std::optional<ScheduleDraft> schedule = {};
    std::optional<QList<ClientSupervisorOutboundScheduleLane>> scheduleLanes = {};
    std::optional<QList<DirectoryQueue>> queues = {};
    std::optional<int> selectedTab = {};
    std::optional<bool> loadingSettings = {};
    std::optional<bool> loadingSchedule = {};
    std::optional<bool> scheduleLoaded = {};
    std::optional<bool> saving = {};
    std::optional<bool> archiving = {};
    std::optional<bool> settingsDirty = {};
    std::optional<bool> scheduleDirty = {};
    std::optional<bool> settingsSaved = {};
    std::optional<bool> schedulerSaved = {};
    std::optional<bool> partialSuccess = {};
    std::optional<bool> directoryRefreshPending = {};
    std::optional<bool> archiveRefreshPending = {};
    std::optional<QString> validationMessage = {};
    std::optional<VexoClientFailure> failure = {};
    bool clearFailure = false;
    bool clearValidation = false;
    bool clearSaveOutcome = false;
};

template <class T>
void take(T &field, std::optional<T> &change) {
    if (change) field = std::move(*change);
}

}  // namespace

ClientSupervisorOutboundSettingsDraft ClientSupervisorOutboundSettingsDraft::fromSettings(
    const SupervisorOutboundSettings &settings) {
    return ClientSupervisorOutboundSettingsDraft({
        .title = settings.title(),
        .description = settings.description(),
        .queueId = settings.queueId(),
        .newestFirst = settings.newestFirst(),
        .maxAttempts = settings.maxAttempts(),
        .retryDelay = settings.retryDelay(),
        .maxConcurrent = settings.maxConcurrent(),
        .concurrentCoefficient = settings.concurrentCoefficient(),
        .meta = settings.meta(),
        .minimumTalkDuration = settings.minimumTalkDuration().value_or(Duration::zero()),
        .gateway = settings.gateway(),
    });
}

ClientSupervisorOutboundSettingsDraft ClientSupervisorOutboundSettingsDraft::copyWith(
    ClientSupervisorOutboundSettingsDraftChanges changes) const {
    ClientSupervisorOutboundSettingsDraftFields next = fields_;
    take(next.title, changes.title);
    take(next.description, changes.description);
    take(next.queueId, changes.queueId);
    take(next.newestFirst, changes.newestFirst);
    take(next.maxAttempts, changes.maxAttempts);
    take(next.retryDelay, changes.retryDelay);
    take(next.maxConcurrent, changes.maxConcurrent);
    take(next.concurrentCoefficient, changes.concurrentCoefficient);
    take(next.minimumTalkDuration, changes.minimumTalkDuration);
    take(next.gateway, changes.gateway);
    return ClientSupervisorOutboundSettingsDraft(std::move(next));
}

SupervisorOutboundSettings ClientSupervisorOutboundSettingsDraft::toSettings() const {
    return SupervisorOutboundSettings({
        .title = fields_.title,
        .description = fields_.description,
        .queueId = fields_.queueId,
        .newestFirst = fields_.newestFirst,
        .maxAttempts = fields_.maxAttempts,
        .retryDelay = fields_.retryDelay,
        .maxConcurrent = fields_.maxConcurrent,
        .concurrentCoefficient = fields_.concurrentCoefficient,
        .meta = fields_.meta,
        .minimumTalkDuration = fields_.minimumTalkDuration,
        .gateway = fields_.gateway,
    });
}

struct ClientSupervisorOutboundCampaignEditorController::Impl {
    Impl(const ClientSupervisorDependencies &dependencies, bool isNew, QString outboundId,
         FailureReporter onFailure)
        : isNew(isNew),
          outboundId(std::move(outboundId)),
          directory(dependencies.directory),
          directoryRepository(dependencies.directoryRepository),
          repository(dependencies.outboundCampaigns),
          onFailure(std::move(onFailure)) {}

    const bool isNew;
    const QString outboundId;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<DirectoryRepository> directoryRepository;
    std::shared_ptr<SupervisorOutboundCampaignsRepository> repository;
    FailureReporter onFailure;

    State state;
    async::StreamController<State> states;
    std::optional<ClientSupervisorOutboundSettingsDraft> settingsBaseline;
    std::optional<ScheduleDraft> scheduleBaseline;
    async::StreamSubscription directorySubscription;
    bool subscribed = false;
    async::SingleFlight<void> settingsLoad;
    async::SingleFlight<void> scheduleLoad;
    async::SingleFlight<bool> saveFlight;
    async::SingleFlight<bool> archiveFlight;
    bool disposed = false;
    bool settingsPersisted = false;
    bool schedulePendingAfterSettings = false;
    bool archiveCompleted = false;
    quint64 settingsGeneration = 0;
    QHash<QString, IntervalDraft> intervalsById;

    void update(Changes changes) {
        if (disposed) return;
        State next = state;
        if (changes.settings) next.settings = std::move(changes.settings);
        if (changes.schedule) next.schedule = std::move(changes.schedule);
        take(next.scheduleLanes, changes.scheduleLanes);
        take(next.queues, changes.queues);
        take(next.selectedTab, changes.selectedTab);
        take(next.loadingSettings, changes.loadingSettings);
        take(next.loadingSchedule, changes.loadingSchedule);
        take(next.scheduleLoaded, changes.scheduleLoaded);
        take(next.saving, changes.saving);
        take(next.archiving, changes.archiving);
        take(next.settingsDirty, changes.settingsDirty);
        take(next.scheduleDirty, changes.scheduleDirty);
        if (changes.clearSaveOutcome) {
            next.settingsSaved = false;
            next.schedulerSaved = false;
            next.partialSuccess = false;
        }
        take(next.settingsSaved, changes.settingsSaved);
        take(next.schedulerSaved, changes.schedulerSaved);
        take(next.partialSuccess, changes.partialSuccess);
        take(next.directoryRefreshPending, changes.directoryRefreshPending);
        take(next.archiveRefreshPending, changes.archiveRefreshPending);
        if (changes.clearValidation) next.validationMessage.reset();
        if (changes.validationMessage) next.validationMessage = std::move(changes.validationMessage);
        if (changes.clearFailure) next.failure.reset();
        if (changes.failure) next.failure = std::move(changes.failure);
        state = std::move(next);
        states.add(state);
    }

    void fail(const VexoClientFailure &failure, Changes changes) {
        changes.failure = failure;
        update(std::move(changes));
        if (onFailure) onFailure(failure);
    }

    QList<DirectoryQueue> availableQueues() const {
        return directory ? availableQueues(directory->snapshot()) : QList<DirectoryQueue>();
    }
    static QList<DirectoryQueue> availableQueues(const DirectorySnapshot &snapshot) {
        QList<DirectoryQueue> queues;
        for (const DirectoryQueue &queue : snapshot.queues().values())
            if (!queue.blocked) queues.append(queue);
        std::sort(queues.begin(), queues.end(), [](const DirectoryQueue &a, const DirectoryQueue &b) {
            const int byTitle = QString::compare(a.title.toLower(), b.title.toLower());
            if (byTitle != 0) return byTitle < 0;
            return QString::compare(a.id, b.id) < 0;
        });
        return queues;
    }

    void adoptSchedule(ScheduleDraft draft, Changes changes) {
        intervalsById.clear();
        for (const IntervalDraft &interval : draft.intervals()) intervalsById.insert(interval.id(), interval);
        changes.scheduleLanes = draft.lanes();
        changes.schedule = std::move(draft);
        update(std::move(changes));
    }

    void applySchedule(ScheduleDraft draft) {
        const auto message = draft.validate().firstMessage();
        const bool dirty = !scheduleBaseline || draft != *scheduleBaseline;
        adoptSchedule(std::move(draft), {.scheduleDirty = dirty,
                                         .validationMessage = message,
                                         .clearFailure = true,
                                         .clearValidation = true,
                                         .clearSaveOutcome = true});
    }

    bool editsBlocked() const { return disposed || state.saving || state.archiving || !state.schedule; }

    std::optional<QString> validateSettings() const {
        if (!state.settings) return QStringLiteral("Настройки кампании не загружены.");
        const ClientSupervisorOutboundSettingsDraft &draft = *state.settings;
        if (text::trim(draft.title()).isEmpty()) return QStringLiteral("Введите название кампании.");
        if (text::trim(draft.queueId()).isEmpty()) return QStringLiteral("Выберите групповой номер.");
        const bool available =
            std::any_of(state.queues.begin(), state.queues.end(),
                        [&](const DirectoryQueue &queue) { return queue.id == draft.queueId(); });
        if (!available) return QStringLiteral("Выберите доступный групповой номер.");
        if (!std::isfinite(draft.concurrentCoefficient()) || draft.concurrentCoefficient() <= 0)
            return QStringLiteral("Коэффициент дозвона должен быть больше нуля.");
        if (draft.maxConcurrent() < 1 || draft.maxConcurrent() > 20)
            return QStringLiteral("Количество линий должно быть от 1 до 20.");
        if (!draft.retryDelay() || *draft.retryDelay() < 60s)
            return QStringLiteral("Задержка между попытками должна быть не меньше 60 секунд.");
        if (draft.maxAttempts() < 0) return QStringLiteral("Количество попыток не может быть отрицательным.");
        if (draft.minimumTalkDuration() < Duration::zero())
            return QStringLiteral("Минимальная продолжительность не может быть отрицательной.");
        return std::nullopt;
    }
};

namespace {

using Impl = ClientSupervisorOutboundCampaignEditorController::Impl;

async::Future<void> runLoadSchedule(std::shared_ptr<Impl> self);

async::Future<void> startScheduleLoad(const std::shared_ptr<Impl> &self) {
    if (self->disposed || self->state.scheduleLoaded) return async::Future<void>::completed();
    return self->scheduleLoad.run([self] { return runLoadSchedule(self); });
}

async::Future<void> runLoadSettings(std::shared_ptr<Impl> self) {
    const quint64 generation = ++self->settingsGeneration;
    self->update(
        {.loadingSettings = true, .clearFailure = true, .clearValidation = true, .clearSaveOutcome = true});
    auto request = self->repository->loadSettings(self->outboundId);
    const auto result = co_await std::move(request);
    if (self->disposed || generation != self->settingsGeneration) co_return;
    if (!result.isSuccess()) {
        self->fail(result.failure(), {.loadingSettings = false});
        co_return;
    }
    const SupervisorOutboundSettingsSnapshot &snapshot = result.value();
    if (snapshot.outboundId().toLower() != self->outboundId.toLower()) {
        self->fail(identityMismatch(self->outboundId, snapshot.outboundId(), getSettingsOperation),
                   {.loadingSettings = false});
        co_return;
    }
    if (!snapshot.settings()) {
        self->fail(outboundSettingsMissingFailure(), {.loadingSettings = false});
        co_return;
    }
    auto draft = ClientSupervisorOutboundSettingsDraft::fromSettings(*snapshot.settings());
    self->settingsBaseline = draft;
    self->settingsPersisted = true;
    self->update({.settings = std::move(draft), .loadingSettings = false, .settingsDirty = false});
    if (self->state.selectedTab == 1) startScheduleLoad(self).ignore();
}

async::Future<void> runLoadSchedule(std::shared_ptr<Impl> self) {
    if (self->disposed || self->state.saving || self->state.archiving) co_return;
    if (!self->isNew && !self->state.settings) co_return;
    if (self->isNew && !self->settingsPersisted) {
        ScheduleDraft empty;
        self->scheduleBaseline = empty;
        self->adoptSchedule(std::move(empty), {.scheduleLoaded = true, .scheduleDirty = false});
        co_return;
    }
    self->update({.loadingSchedule = true, .clearFailure = true, .clearValidation = true});
    auto request = self->repository->loadScheduler(self->outboundId);
    const auto result = co_await std::move(request);
    if (self->disposed) co_return;
    if (!result.isSuccess()) {
        self->fail(result.failure(), {.loadingSchedule = false});
        co_return;
    }
    const SupervisorOutboundSchedulerSnapshot &snapshot = result.value();
    if (snapshot.outboundId().toLower() != self->outboundId.toLower()) {
        self->fail(identityMismatch(self->outboundId, snapshot.outboundId(), getSchedulerOperation),
                   {.loadingSchedule = false});
        co_return;
    }
    ScheduleDraft draft = snapshot.scheduler()
                              ? ScheduleDraft::fromScheduler(
                                    *snapshot.scheduler(),
                                    [](int position) { return QStringLiteral("loaded-%1").arg(position); })
                              : ScheduleDraft();
    self->scheduleBaseline = draft;
    self->adoptSchedule(std::move(draft),
                        {.loadingSchedule = false, .scheduleLoaded = true, .scheduleDirty = false});
}

// True when the directory's outbound campaigns and queues were loaded afresh.
async::Future<bool> refreshDirectory(std::shared_ptr<Impl> self) {
    if (!self->directoryRepository) co_return true;
    auto request = self->directoryRepository->load(DirectoryLoadRequest(
        {.resources = QList{DirectoryResource::outboundCampaigns, DirectoryResource::queues},
         .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
    const auto result = co_await std::move(request);
    if (self->disposed) co_return false;
    if (!result.isSuccess()) {
        self->fail(result.failure(), {});
        co_return false;
    }
    co_return true;
}

async::Future<bool> runSave(std::shared_ptr<Impl> self) {
    const State &current = self->state;
    if (self->disposed || current.archiving || current.archiveRefreshPending) co_return false;
    if (!current.settingsDirty && !current.scheduleDirty && !current.directoryRefreshPending) co_return false;

    const bool saveSettings = current.settingsDirty;
    const bool saveSchedule = current.scheduleDirty;
    const auto settings = current.settings;
    const auto schedule = current.schedule;
    const bool mustRefresh = current.directoryRefreshPending || saveSettings;

    if (saveSettings) {
        if (auto message = self->validateSettings()) {
            self->update({.validationMessage = std::move(message)});
            co_return false;
        }
    }
    if (saveSchedule && schedule) {
        if (auto message = schedule->validate().firstMessage()) {
            self->update({.validationMessage = std::move(message)});
            co_return false;
        }
    }
    self->update({.saving = true, .clearFailure = true, .clearValidation = true, .clearSaveOutcome = true});

    bool settingsStored = false;
    if (saveSettings) {
        auto request = self->repository->saveSettings(
            SupervisorOutboundSaveSettingsRequest(self->outboundId, settings->toSettings()));
        const auto result = co_await std::move(request);
        if (self->disposed) co_return false;
        if (!result.isSuccess()) {
            std::optional<QString> message;
            if (result.failure().message().toLower().contains(QLatin1StringView("max_concurrent")))
                message = linesMessage;
            self->fail(result.failure(), {.saving = false, .validationMessage = std::move(message)});
            co_return false;
        }
        settingsStored = true;
        self->settingsPersisted = true;
        self->schedulePendingAfterSettings = saveSchedule;
        self->settingsBaseline = settings;
        self->update({.settingsDirty = false, .settingsSaved = true, .directoryRefreshPending = true});
    }

    bool refreshed = true;
    if (mustRefresh) {
        refreshed = co_await refreshDirectory(self);
        if (self->disposed) co_return false;
        self->update({.directoryRefreshPending = !refreshed});
    }

    bool scheduleStored = false;
    if (saveSchedule && schedule) {
        auto request = self->repository->saveScheduler(
            SupervisorOutboundSaveSchedulerRequest(self->outboundId, schedule->toScheduler()));
        const auto result = co_await std::move(request);
        if (self->disposed) co_return false;
        if (!result.isSuccess()) {
            const bool pending = self->schedulePendingAfterSettings;
            self->fail(result.failure(), {.saving = false,
                                          .settingsSaved = settingsStored || pending,
                                          .schedulerSaved = false,
                                          .partialSuccess = pending});
            co_return false;
        }
        scheduleStored = true;
        self->schedulePendingAfterSettings = false;
        self->scheduleBaseline = schedule;
        self->update({.scheduleDirty = false, .schedulerSaved = true});
    }

    self->schedulePendingAfterSettings = false;
    self->update({.saving = false,
                  .settingsSaved = settingsStored,
                  .schedulerSaved = scheduleStored,
                  .partialSuccess = false});
    co_return refreshed;
}

async::Future<bool> runArchive(std::shared_ptr<Impl> self) {
    if (self->disposed || self->isNew || self->state.saving || self->state.archiving) co_return false;
    self->update(
        {.archiving = true, .clearFailure = true, .clearValidation = true, .clearSaveOutcome = true});
    if (!self->archiveCompleted) {
        auto request = self->repository->archive(self->outboundId);
        const auto result = co_await std::move(request);
        if (self->disposed) co_return false;
        if (!result.isSuccess()) {
            self->fail(result.failure(), {.archiving = false});
            co_return false;
        }
        self->archiveCompleted = true;
        self->update({.archiveRefreshPending = true});
    }
    const bool refreshed = co_await refreshDirectory(self);
    if (self->disposed) co_return false;
    self->update({.archiving = false, .archiveRefreshPending = !refreshed, .clearFailure = refreshed});
    co_return refreshed;
}

}  // namespace

ClientSupervisorOutboundCampaignEditorController::ClientSupervisorOutboundCampaignEditorController(
    const ClientSupervisorDependencies &dependencies, std::optional<QString> outboundId,
    FailureReporter onFailure) {
    QString id;
    if (outboundId) {
        id = text::trim(*outboundId);
        if (id.isEmpty())
            throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("outboundId"));
    } else {
        id = defaultUuidV4();
    }
    impl_ =
        std::make_shared<Impl>(dependencies, !outboundId.has_value(), std::move(id), std::move(onFailure));
    impl_->states = async::StreamController<State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorOutboundCampaignEditorController::~ClientSupervisorOutboundCampaignEditorController() {
    dispose();
}

bool ClientSupervisorOutboundCampaignEditorController::isNew() const {
    return impl_->isNew;
}

const QString &ClientSupervisorOutboundCampaignEditorController::outboundId() const {
    return impl_->outboundId;
}

const ClientSupervisorOutboundCampaignEditorState &ClientSupervisorOutboundCampaignEditorController::state()
    const {
    return impl_->state;
}

async::Stream<ClientSupervisorOutboundCampaignEditorState>
ClientSupervisorOutboundCampaignEditorController::states() const {
    return impl_->states.stream();
}

void ClientSupervisorOutboundCampaignEditorController::load() {
    if (impl_->disposed || impl_->subscribed) return;
    impl_->subscribed = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &snapshot) {
                self->update({.queues = Impl::availableQueues(snapshot)});
            });
    }
    impl_->update({.queues = impl_->availableQueues()});
    if (impl_->isNew) {
        impl_->update({.settings = ClientSupervisorOutboundSettingsDraft::defaults(), .settingsDirty = true});
    } else {
        loadSettings().ignore();
    }
}

async::Future<void> ClientSupervisorOutboundCampaignEditorController::loadSettings() {
    const State &current = impl_->state;
    if (impl_->disposed || current.saving || current.archiving || impl_->isNew)
        return async::Future<void>::completed();
    return impl_->settingsLoad.run([self = impl_] { return runLoadSettings(self); });
}

async::Future<void> ClientSupervisorOutboundCampaignEditorController::loadSchedule() {
    return startScheduleLoad(impl_);
}

void ClientSupervisorOutboundCampaignEditorController::setTab(int index) {
    if (impl_->disposed || index < 0 || index > 1 || index == impl_->state.selectedTab) return;
    impl_->update({.selectedTab = index});
    if (index == 1) loadSchedule().ignore();
}

void ClientSupervisorOutboundCampaignEditorController::updateSettings(
    ClientSupervisorOutboundSettingsDraft draft) {
    if (impl_->disposed || impl_->state.saving || impl_->state.archiving) return;
    const bool dirty = !impl_->settingsBaseline || draft != *impl_->settingsBaseline;
    impl_->update({.settings = std::move(draft),
                   .settingsDirty = dirty,
                   .clearFailure = true,
                   .clearValidation = true,
                   .clearSaveOutcome = true});
}

async::Future<bool> ClientSupervisorOutboundCampaignEditorController::save() {
    if (impl_->disposed) return async::Future<bool>::completed(false);
    return impl_->saveFlight.run([self = impl_] { return runSave(self); });
}

async::Future<bool> ClientSupervisorOutboundCampaignEditorController::archive() {
    if (impl_->disposed) return async::Future<bool>::completed(false);
    return impl_->archiveFlight.run([self = impl_] { return runArchive(self); });
}

void ClientSupervisorOutboundCampaignEditorController::removeInterval(const QString &id) {
    if (impl_->editsBlocked()) return;
    QList<IntervalDraft> kept;
    for (const IntervalDraft &interval : impl_->state.schedule->intervals())
        if (interval.id() != id) kept.append(interval);
    if (kept.size() == impl_->state.schedule->intervals().size()) return;
    impl_->applySchedule(impl_->state.schedule->copyWith({.intervals = std::move(kept)}));
}

bool ClientSupervisorOutboundCampaignEditorController::upsertInterval(const IntervalDraft &interval) {
    if (impl_->editsBlocked()) return false;
    ScheduleDraft next = impl_->state.schedule->withInterval(interval);
    if (auto message = next.validate().firstMessage()) {
        impl_->update({.validationMessage = std::move(message)});
        return false;
    }
    impl_->applySchedule(std::move(next));
    return true;
}

std::optional<QString> ClientSupervisorOutboundCampaignEditorController::validateIntervalCandidate(
    const IntervalDraft &interval) const {
    if (!impl_->state.schedule) return QStringLiteral("Расписание не загружено.");
    return impl_->state.schedule->withInterval(interval).validate().firstMessage();
}

std::optional<IntervalDraft> ClientSupervisorOutboundCampaignEditorController::intervalById(
    const QString &id) const {
    const auto found = impl_->intervalsById.constFind(id);
    if (found == impl_->intervalsById.constEnd()) return std::nullopt;
    return *found;
}

void ClientSupervisorOutboundCampaignEditorController::setValidityPeriod(bool clear,
                                                                         std::optional<DateTime> start,
                                                                         std::optional<DateTime> end) {
    if (impl_->editsBlocked()) return;
    impl_->applySchedule(impl_->state.schedule->copyWith({.startDate = std::move(start),
                                                          .endDate = std::move(end),
                                                          .clearStartDate = clear,
                                                          .clearEndDate = clear}));
}

QString ClientSupervisorOutboundCampaignEditorController::newIntervalId() const {
    return defaultUuidV4();
}

void ClientSupervisorOutboundCampaignEditorController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    ++impl_->settingsGeneration;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

QString ClientSupervisorOutboundCampaignEditorController::defaultUuidV4() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return uuidV4FromBytes(std::move(bytes));
}

QString ClientSupervisorOutboundCampaignEditorController::uuidV4FromBytes(QByteArray bytes) {
    if (bytes.size() != 16)
        throw RangeError::value(bytes.size(), QStringLiteral("bytes"), QStringLiteral("Need 16 bytes"));
    bytes[6] = static_cast<char>((static_cast<quint8>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<quint8>(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20, 12);
}

}  // namespace vexo
