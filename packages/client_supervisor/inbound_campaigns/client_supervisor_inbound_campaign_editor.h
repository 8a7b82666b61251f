#pragma once

// The inbound campaign settings editor, without its page:
//   - ClientSupervisorInboundSettingsDraft: the four texts as the form holds them (untrimmed) and
//     the server's meta, carried unchanged; toSettings() trims the texts;
//   - clientSupervisorValidateInboundSettings(): the first refusal of a draft against the queues
//     that may be chosen;
//   - ClientSupervisorInboundCampaignEditorState: what the page shows;
//   - ClientSupervisorInboundCampaignEditorController: loads the settings, keeps the draft and
//     whether it differs from what the server holds, saves it and then confirms through a forced
//     directory reload that the directory shows the saved title and description before it
//     reports success. A save the server took but the directory does not show yet stays pending:
//     a later save only checks the directory again.
//
//     ClientSupervisorInboundCampaignEditorController editor(u"in-hot"_s, dependencies, report);
//     editor.start().ignore();
//     editor.updateDraft(editor.state().settings->copyWith({.title = u"Горячая линия"_s}));
//     const bool done = co_await editor.save();   // saved and visible in the directory
//
// Load and save run one at a time each (a second call gets the running one's future); a load
// never starts during a save, and an answer overtaken by a newer load is dropped. Every failure is
// kept in the state and handed to the reporter once, except "saved_state_not_visible", which is
// only shown. After dispose() nothing is published or reported. states() is synchronous and
// replays the latest state. Use on the scheduler's thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_models.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// Each given text replaces the draft's; meta is always kept.
struct ClientSupervisorInboundSettingsDraftChanges {
    std::optional<QString> title = {};
    std::optional<QString> slug = {};
    std::optional<QString> queueId = {};
    std::optional<QString> description = {};
};

class ClientSupervisorInboundSettingsDraft {
public:
    ClientSupervisorInboundSettingsDraft(QString title, QString slug, QString queueId, QString description,
                                         QMap<QString, QString> meta = {});
    static ClientSupervisorInboundSettingsDraft fromSettings(const SupervisorInboundSettings &settings);

    const QString &title() const { return title_; }
    const QString &slug() const { return slug_; }
    const QString &queueId() const { return queueId_; }
    const QString &description() const { return description_; }
    const QMap<QString, QString> &meta() const { return meta_; }

    ClientSupervisorInboundSettingsDraft copyWith(ClientSupervisorInboundSettingsDraftChanges changes) const;
    // The four texts trimmed, meta copied. Throws the ArgumentError of SupervisorInboundSettings for
    // a blank title or queue id: validate first.
    SupervisorInboundSettings toSettings() const;

    // The texts as stored, not trimmed, and the same meta.
    friend bool operator==(const ClientSupervisorInboundSettingsDraft &,
                           const ClientSupervisorInboundSettingsDraft &) = default;

private:
    QString title_;
    QString slug_;
    QString queueId_;
    QString description_;
    QMap<QString, QString> meta_;
};

// The first message that applies, or none: "Настройки кампании не загружены." without a draft,
// "Введите название кампании.", "Выберите групповой номер.", then "Выберите доступный групповой
// номер." when no queue of `queues` has the trimmed queue id, ignoring case.
std::optional<QString> clientSupervisorValidateInboundSettings(
    const std::optional<ClientSupervisorInboundSettingsDraft> &draft, const QList<DirectoryQueue> &queues);

struct ClientSupervisorInboundCampaignEditorState {
    std::optional<ClientSupervisorInboundSettingsDraft> settings = {};
    // The group numbers that may be chosen: not blocked, by lower-cased title, then id.
    QList<DirectoryQueue> queues = {};
    bool loading = false;
    bool saving = false;
    // The draft differs from what was loaded or last saved.
    bool dirty = false;
    // The server took the save but the directory does not show it yet.
    bool directoryRefreshPending = false;
    std::optional<DateTime> updatedAt = {};
    std::optional<QString> validationMessage = {};
    std::optional<VexoClientFailure> failure = {};

    // Not loading, not saving, and either a pending confirmation or a valid dirty draft.
    bool canSave() const;
};

class ClientSupervisorInboundCampaignEditorController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // The id is trimmed (ArgumentError "Must not be empty." named "inboundId" when blank). Uses the
    // bundle's directory, directoryRepository and inboundCampaigns.
    ClientSupervisorInboundCampaignEditorController(const QString &inboundId,
                                                    const ClientSupervisorDependencies &dependencies,
                                                    FailureReporter onFailure);
    ~ClientSupervisorInboundCampaignEditorController();
    ClientSupervisorInboundCampaignEditorController(const ClientSupervisorInboundCampaignEditorController &) =
        delete;
    ClientSupervisorInboundCampaignEditorController &operator=(
        const ClientSupervisorInboundCampaignEditorController &) = delete;

    const QString &inboundId() const;
    const ClientSupervisorInboundCampaignEditorState &state() const;
    async::Stream<ClientSupervisorInboundCampaignEditorState> states() const;

    // Once: follows the directory's queues, then completes with the first load.
    async::Future<void> start();
    async::Future<void> load();
    // Ignored while saving or while a save waits for the directory.
    void updateDraft(ClientSupervisorInboundSettingsDraft draft);
    // True when the settings are saved and the directory shows them: the editor may close.
    async::Future<bool> save();
    void dispose();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
