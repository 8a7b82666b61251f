#pragma once

// The outbound campaign editor (tabs "Настройки" and "Расписание"), without its page:
//   - ClientSupervisorOutboundSettingsDraft: the settings as the form edits them, with the values
//     of a new campaign; toSettings() builds the repository's value, whose constructor keeps its
//     own refusals (ArgumentError);
//   - ClientSupervisorOutboundCampaignEditorState: what the page shows;
//   - ClientSupervisorOutboundCampaignEditorController: loads the settings and, on the schedule
//     tab, the schedule; keeps both drafts and whether they differ from what the server holds;
//     refuses what the editor's rules refuse with a Russian message; saves the settings, reloads
//     the directory's outbound campaigns and queues, then saves the schedule; archives.
//
//     ClientSupervisorOutboundCampaignEditorController editor(dependencies, std::nullopt, report);
//     editor.load();                          // a new campaign: its id is made here
//     editor.updateSettings(editor.state().settings->copyWith({.title = "Опрос", .queueId = "q1"}));
//     const bool stored = co_await editor.save();
//
// A new campaign's id is a random version-4 UUID made on this client: every request of the editor
// carries it, the first settings save included. Loads, save and archive run one at a time each (a
// second call gets the running one's future). Every failure is kept in the state and handed to
// the reporter once; after dispose() nothing is published or reported and answers are dropped.
// states() is synchronous and replays the latest state. Use on the scheduler's thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_schedule.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_models.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_settings.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct ClientSupervisorOutboundSettingsDraftFields {
    QString title = {};
    QString description = {};
    QString queueId = {};
    bool newestFirst = true;
    int maxAttempts = 1;
    std::optional<Duration> retryDelay = std::chrono::seconds(60);
    int maxConcurrent = 1;
    double concurrentCoefficient = 1.0;
    QMap<QString, QString> meta = {};
    Duration minimumTalkDuration = Duration::zero();
    QString gateway = {};

    friend bool operator==(const ClientSupervisorOutboundSettingsDraftFields &,
                           const ClientSupervisorOutboundSettingsDraftFields &) = default;
};

// Each given field replaces the draft's; meta is carried unchanged.
struct ClientSupervisorOutboundSettingsDraftChanges {
    std::optional<QString> title = {};
    std::optional<QString> description = {};
    std::optional<QString> queueId = {};
    std::optional<bool> newestFirst = {};
    std::optional<int> maxAttempts = {};
    // An inner none makes the delay absent.
    std::optional<std::optional<Duration>> retryDelay = {};
    std::optional<int> maxConcurrent = {};
    std::optional<double> concurrentCoefficient = {};
    std::optional<Duration> minimumTalkDuration = {};
    std::optional<QString> gateway = {};
};

class ClientSupervisorOutboundSettingsDraft {
public:
    // The values of a new campaign.
    ClientSupervisorOutboundSettingsDraft() = default;
    explicit ClientSupervisorOutboundSettingsDraft(ClientSupervisorOutboundSettingsDraftFields fields)
        : fields_(std::move(fields)) {}

    static ClientSupervisorOutboundSettingsDraft defaults() { return {}; }
    // Every field copied; an absent minimum talk duration becomes 0.
    static ClientSupervisorOutboundSettingsDraft fromSettings(const SupervisorOutboundSettings &settings);

    const QString &title() const { return fields_.title; }
    const QString &description() const { return fields_.description; }
    const QString &queueId() const { return fields_.queueId; }
    bool newestFirst() const { return fields_.newestFirst; }
    int maxAttempts() const { return fields_.maxAttempts; }
    const std::optional<Duration> &retryDelay() const { return fields_.retryDelay; }
    int maxConcurrent() const { return fields_.maxConcurrent; }
    double concurrentCoefficient() const { return fields_.concurrentCoefficient; }
    const QMap<QString, QString> &meta() const { return fields_.meta; }
    Duration minimumTalkDuration() const { return fields_.minimumTalkDuration; }
    const QString &gateway() const { return fields_.gateway; }
    const ClientSupervisorOutboundSettingsDraftFields &fields() const { return fields_; }

    ClientSupervisorOutboundSettingsDraft copyWith(
        ClientSupervisorOutboundSettingsDraftChanges changes) const;
    // Throws the ArgumentError of SupervisorOutboundSettings for what it refuses.
    SupervisorOutboundSettings toSettings() const;

    friend bool operator==(const ClientSupervisorOutboundSettingsDraft &,
                           const ClientSupervisorOutboundSettingsDraft &) = default;

private:
    ClientSupervisorOutboundSettingsDraftFields fields_;
};

struct ClientSupervisorOutboundCampaignEditorState {
    std::optional<ClientSupervisorOutboundSettingsDraft> settings = {};
    std::optional<ClientSupervisorOutboundScheduleDraft> schedule = {};
    QList<ClientSupervisorOutboundScheduleLane> scheduleLanes = {};
    // The group numbers that may be chosen: not blocked, by lower-cased title, then id.
    QList<DirectoryQueue> queues = {};
    // 0 settings, 1 schedule.
    int selectedTab = 0;
    bool loadingSettings = false;
    bool loadingSchedule = false;
    bool scheduleLoaded = false;
    bool saving = false;
    bool archiving = false;
    bool settingsDirty = false;
    bool scheduleDirty = false;
    // The save outcome: what the last save stored, and whether it stored the settings only.
    bool settingsSaved = false;
    bool schedulerSaved = false;
    bool partialSuccess = false;
    // Stored, but the directory has not been reloaded yet.
    bool directoryRefreshPending = false;
    // Archived, but the directory has not been reloaded yet.
    bool archiveRefreshPending = false;
    std::optional<QString> validationMessage = {};
    std::optional<VexoClientFailure> failure = {};
};

class ClientSupervisorOutboundCampaignEditorController {
public:
    using FailureReporter = std::function<void(const VexoClientFailure &)>;

    // Without an id the editor makes a new campaign under a fresh UUID; a given id is trimmed
    // (ArgumentError "Must not be empty." named "outboundId" when blank). Uses the bundle's
    // directory, directoryRepository and outboundCampaigns.
    ClientSupervisorOutboundCampaignEditorController(const ClientSupervisorDependencies &dependencies,
                                                     std::optional<QString> outboundId,
                                                     FailureReporter onFailure);
    ~ClientSupervisorOutboundCampaignEditorController();
    ClientSupervisorOutboundCampaignEditorController(
        const ClientSupervisorOutboundCampaignEditorController &) = delete;
    ClientSupervisorOutboundCampaignEditorController &operator=(
        const ClientSupervisorOutboundCampaignEditorController &) = delete;

    bool isNew() const;
    const QString &outboundId() const;
    const ClientSupervisorOutboundCampaignEditorState &state() const;
    async::Stream<ClientSupervisorOutboundCampaignEditorState> states() const;

    // Once: follows the directory's queues; a new campaign gets the default settings (unsaved),
    // an existing one loads its settings.
    void load();
    async::Future<void> loadSettings();
    // Completes at once when the schedule is loaded already.
    async::Future<void> loadSchedule();
    // Index 1 loads the schedule the first time.
    void setTab(int index);
    void updateSettings(ClientSupervisorOutboundSettingsDraft draft);
    // True when everything owed (settings, directory reload, schedule) is done.
    async::Future<bool> save();
    // True when the campaign is archived and the directory reloaded; a second call after a failed
    // reload only reloads.
    async::Future<bool> archive();

    void removeInterval(const QString &id);
    // False, with only the first issue's message published, when the schedule would have issues.
    bool upsertInterval(const ClientSupervisorOutboundScheduleIntervalDraft &interval);
    // The first issue's message of the schedule with `interval` in it; none when it is fine.
    std::optional<QString> validateIntervalCandidate(
        const ClientSupervisorOutboundScheduleIntervalDraft &interval) const;
    std::optional<ClientSupervisorOutboundScheduleIntervalDraft> intervalById(const QString &id) const;
    // `clear` drops both dates; otherwise an absent one keeps the current date.
    void setValidityPeriod(bool clear, std::optional<DateTime> start, std::optional<DateTime> end);
    QString newIntervalId() const;

    void dispose();

    // A random version-4 UUID, "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx", from the system's
    // secure random source.
    static QString defaultUuidV4();
    // The same from 16 given bytes.
    static QString uuidV4FromBytes(QByteArray bytes);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexo
