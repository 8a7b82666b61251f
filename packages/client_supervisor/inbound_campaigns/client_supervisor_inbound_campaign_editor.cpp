#include "client_supervisor/inbound_campaigns/client_supervisor_inbound_campaign_editor.h"

#include <algorithm>
#include <utility>

#include "platform/async/single_flight.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/directory/directory_load_request.h"

namespace vexo {
namespace {

using State = ClientSupervisorInboundCampaignEditorState;
using Draft = ClientSupervisorInboundSettingsDraft;

const QString failureSource = QStringLiteral("supervisor.inbound_campaigns");
const QString getSettingsOperation = QStringLiteral("supervisor.inbound_campaigns.get_settings");
const QString savedStateNotVisibleCode = QStringLiteral("saved_state_not_visible");

VexoClientFailure identityMismatch(const QString &expected, const QString &actual) {
    return VexoClientFailure(QStringLiteral("inbound_campaign_identity_mismatch"),
                             QStringLiteral("Сервер вернул настройки другой входящей кампании."),
                             getSettingsOperation, failureSource,
                             {.retryability = VexoClientFailureRetryability::never,
                              .details = value::ValueMap({
                                  {QStringLiteral("expected_inbound_id"), value::Value(expected)},
                                  {QStringLiteral("actual_inbound_id"), value::Value(actual)},
                              })});
}

QList<DirectoryQueue> selectableQueues(const DirectorySnapshot &snapshot) {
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

// What one published state changes; every other field keeps its value.
struct Changes {
    std::optional<Draft> settings = {};
    std::optional<QList<DirectoryQueue>> queues = {};
    std::optional<bool> loading = {};
    std::optional<bool> saving = {};
    std::optional<bool> dirty = {};
    std::optional<bool> directoryRefreshPending = {};
    std::optional<DateTime> updatedAt = {};
    std::optional<QString> validationMessage = {};
    std::optional<VexoClientFailure> failure = {};
    bool clearFailure = false;
    bool clearValidation = false;
};

template <class T>
void take(T &field, std::optional<T> &change) {
    if (change) field = std::move(*change);
}

}  // namespace

ClientSupervisorInboundSettingsDraft::ClientSupervisorInboundSettingsDraft(QString title, QString slug,
                                                                           QString queueId,
                                                                           QString description,
                                                                           QMap<QString, QString> meta)
    : title_(std::move(title)),
      slug_(std::move(slug)),
      queueId_(std::move(queueId)),
      description_(std::move(description)),
      meta_(std::move(meta)) {}

Draft ClientSupervisorInboundSettingsDraft::fromSettings(const SupervisorInboundSettings &settings) {
    return Draft(settings.title(), settings.slug(), settings.queueId(), settings.description(),
                 settings.meta());
}

Draft ClientSupervisorInboundSettingsDraft::copyWith(
    ClientSupervisorInboundSettingsDraftChanges changes) const {
    Draft next = *this;
    take(next.title_, changes.title);
    take(next.slug_, changes.slug);
    take(next.queueId_, changes.queueId);
    take(next.description_, changes.description);
    return next;
}

SupervisorInboundSettings ClientSupervisorInboundSettingsDraft::toSettings() const {
    return SupervisorInboundSettings({.title = text::trim(title_),
                                      .description = text::trim(description_),
                                      .queueId = text::trim(queueId_),
                                      .slug = text::trim(slug_),
                                      .meta = meta_});
}

std::optional<QString> clientSupervisorValidateInboundSettings(const std::optional<Draft> &draft,
                                                               const QList<DirectoryQueue> &queues) {
    if (!draft) return QStringLiteral("Настройки кампании не загружены.");
    if (text::trim(draft->title()).isEmpty()) return QStringLiteral("Введите название кампании.");
    const QString queueKey = text::trim(draft->queueId()).toLower();
    if (queueKey.isEmpty()) return QStringLiteral("Выберите групповой номер.");
    const bool known = std::any_of(queues.begin(), queues.end(), [&](const DirectoryQueue &queue) {
        return queue.id.toLower() == queueKey;
    });
    if (!known) return QStringLiteral("Выберите доступный групповой номер.");
    return std::nullopt;
}

bool ClientSupervisorInboundCampaignEditorState::canSave() const {
    if (loading || saving) return false;
    if (directoryRefreshPending) return true;
    return dirty && !clientSupervisorValidateInboundSettings(settings, queues);
}

struct ClientSupervisorInboundCampaignEditorController::Impl {
    Impl(QString inboundId, const ClientSupervisorDependencies &dependencies, FailureReporter onFailure)
        : inboundId(std::move(inboundId)),
          directory(dependencies.directory),
          directoryRepository(dependencies.directoryRepository),
          repository(dependencies.inboundCampaigns),
          onFailure(std::move(onFailure)) {}

    QString inboundId;
    std::shared_ptr<DirectoryRepository> directory;
    std::shared_ptr<DirectoryRepository> directoryRepository;
    std::shared_ptr<SupervisorInboundCampaignsRepository> repository;
    FailureReporter onFailure;
    State state;
    async::StreamController<State> states;
    async::StreamSubscription directorySubscription;
    async::SingleFlight<void> loadFlight;
    async::SingleFlight<bool> saveFlight;
    std::optional<Draft> baseline;
    // Accepted by the server, not yet seen in the directory.
    std::optional<SupervisorInboundSettings> pending;
    quint64 loadGeneration = 0;
    bool started = false;
    bool closed = false;

    void update(Changes changes) {
        if (closed) return;
        State next = state;
        if (changes.settings) next.settings = std::move(changes.settings);
        take(next.queues, changes.queues);
        take(next.loading, changes.loading);
        take(next.saving, changes.saving);
        take(next.dirty, changes.dirty);
        take(next.directoryRefreshPending, changes.directoryRefreshPending);
        if (changes.updatedAt) next.updatedAt = std::move(changes.updatedAt);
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
        if (onFailure && failure.code() != savedStateNotVisibleCode) onFailure(failure);
    }

    QList<DirectoryQueue> currentQueues() const {
        return directory ? selectableQueues(directory->snapshot()) : QList<DirectoryQueue>();
    }

    // Whether the directory shows `settings` for this campaign.
    bool shows(const DirectorySnapshot &snapshot, const SupervisorInboundSettings &settings) const {
        const QString key = inboundId.toLower();
        for (const DirectoryInboundCampaign &campaign : snapshot.inboundCampaigns().values()) {
            if (text::trim(campaign.id).toLower() != key) continue;
            return !campaign.archived && text::trim(campaign.title) == settings.title() &&
                   text::trim(campaign.description.value_or(QString())) == settings.description();
        }
        return false;
    }
};

namespace {

using Impl = ClientSupervisorInboundCampaignEditorController::Impl;

async::Future<void> runLoad(std::shared_ptr<Impl> self) {
    const quint64 generation = ++self->loadGeneration;
    self->update({.loading = true, .clearFailure = true, .clearValidation = true});
    auto request = self->repository->loadSettings(self->inboundId);
    const auto result = co_await std::move(request);
    if (self->closed || generation != self->loadGeneration) co_return;
    if (!result.isSuccess()) {
        self->fail(result.failure(), {.loading = false});
        co_return;
    }
    const SupervisorInboundSettingsSnapshot &snapshot = result.value();
    if (snapshot.inboundId().toLower() != self->inboundId.toLower()) {
        self->fail(identityMismatch(self->inboundId, snapshot.inboundId()), {.loading = false});
        co_return;
    }
    if (!snapshot.settings()) {
        self->fail(inboundSettingsMissingFailure(), {.loading = false});
        co_return;
    }
    Draft draft = Draft::fromSettings(*snapshot.settings());
    self->baseline = draft;
    self->pending.reset();
    self->update({.settings = std::move(draft),
                  .loading = false,
                  .dirty = false,
                  .directoryRefreshPending = false,
                  .updatedAt = snapshot.fetchedAt()});
}

async::Future<bool> runSave(std::shared_ptr<Impl> self) {
    if (self->closed || self->state.loading || self->state.saving) co_return false;
    std::optional<SupervisorInboundSettings> settings;
    if (self->state.directoryRefreshPending) {
        if (!self->pending) co_return false;
        settings = self->pending;
    } else {
        if (!self->state.dirty) co_return false;
        if (auto message =
                clientSupervisorValidateInboundSettings(self->state.settings, self->state.queues)) {
            self->update({.validationMessage = std::move(message)});
            co_return false;
        }
        settings = self->state.settings->toSettings();
    }
    self->update({.saving = true, .clearFailure = true, .clearValidation = true});

    if (!self->pending) {
        const auto sent = self->state.settings;
        auto request =
            self->repository->saveSettings(SupervisorInboundSaveSettingsRequest(self->inboundId, *settings));
        const auto result = co_await std::move(request);
        if (self->closed) co_return false;
        if (!result.isSuccess()) {
            self->fail(result.failure(), {.saving = false});
            co_return false;
        }
        self->pending = settings;
        self->baseline = sent;
        self->update({.dirty = false, .directoryRefreshPending = true});
    }

    bool confirmed = false;
    if (self->directoryRepository) {
        auto request = self->directoryRepository->load(DirectoryLoadRequest(
            {.resources = QList{DirectoryResource::inboundCampaigns, DirectoryResource::queues},
             .ids = {{DirectoryResource::inboundCampaigns, QStringList{self->inboundId}},
                     {DirectoryResource::queues, QStringList{settings->queueId()}}},
             .refreshPolicy = VexoClientRefreshPolicy::forceRefresh}));
        const auto result = co_await std::move(request);
        if (self->closed) co_return false;
        if (!result.isSuccess()) {
            self->fail(result.failure(), {.saving = false, .directoryRefreshPending = true});
            co_return false;
        }
        confirmed = self->shows(result.value(), *settings);
    }
    if (!confirmed) {
        self->fail(inboundSavedStateNotVisibleFailure(), {.saving = false, .directoryRefreshPending = true});
        co_return false;
    }
    self->pending.reset();
    self->update({.saving = false, .dirty = false, .directoryRefreshPending = false, .clearFailure = true});
    co_return true;
}

}  // namespace

ClientSupervisorInboundCampaignEditorController::ClientSupervisorInboundCampaignEditorController(
    const QString &inboundId, const ClientSupervisorDependencies &dependencies, FailureReporter onFailure) {
    QString id = text::trim(inboundId);
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("inboundId"));
    impl_ = std::make_shared<Impl>(std::move(id), dependencies, std::move(onFailure));
    impl_->states = async::StreamController<State>::replayLatest(async::Delivery::synchronous, impl_->state);
}

ClientSupervisorInboundCampaignEditorController::~ClientSupervisorInboundCampaignEditorController() {
    dispose();
}

const QString &ClientSupervisorInboundCampaignEditorController::inboundId() const {
    return impl_->inboundId;
}

const ClientSupervisorInboundCampaignEditorState &ClientSupervisorInboundCampaignEditorController::state()
    const {
    return impl_->state;
}

async::Stream<ClientSupervisorInboundCampaignEditorState>
ClientSupervisorInboundCampaignEditorController::states() const {
    return impl_->states.stream();
}

async::Future<void> ClientSupervisorInboundCampaignEditorController::start() {
    if (impl_->closed || impl_->started) return async::Future<void>::completed();
    impl_->started = true;
    if (impl_->directory) {
        impl_->directorySubscription =
            impl_->directory->snapshots().listen([self = impl_.get()](const DirectorySnapshot &) {
                self->update({.queues = self->currentQueues()});
            });
    }
    impl_->update({.queues = impl_->currentQueues()});
    return load();
}

async::Future<void> ClientSupervisorInboundCampaignEditorController::load() {
    if (impl_->closed || impl_->state.saving) return async::Future<void>::completed();
    return impl_->loadFlight.run([self = impl_] { return runLoad(self); });
}

void ClientSupervisorInboundCampaignEditorController::updateDraft(
    ClientSupervisorInboundSettingsDraft draft) {
    if (impl_->closed || impl_->state.saving || impl_->state.directoryRefreshPending) return;
    const bool dirty = !impl_->baseline || draft != *impl_->baseline;
    impl_->update(
        {.settings = std::move(draft), .dirty = dirty, .clearFailure = true, .clearValidation = true});
}

async::Future<bool> ClientSupervisorInboundCampaignEditorController::save() {
    if (impl_->closed) return async::Future<bool>::completed(false);
    return impl_->saveFlight.run([self = impl_] { return runSave(self); });
}

void ClientSupervisorInboundCampaignEditorController::dispose() {
    if (impl_->closed) return;
    impl_->closed = true;
    ++impl_->loadGeneration;
    impl_->directorySubscription.cancel().ignore();
    if (!impl_->states.isClosed()) impl_->states.close().ignore();
}

}  // namespace vexo
