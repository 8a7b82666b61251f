#pragma once

// The task editor's settings as the supervisor edits them:
//   - ClientSupervisorTaskDraft: the task's title, strategy and durations, copied from the loaded
//     SupervisorTaskSettings without defaults and replaced by modified copies as the page changes;
//   - validateTaskDraft: the rules a draft and the agent composition must pass before a save, in
//     the order they apply, answering the first one broken;
//   - settingsForSave: the settings a save sends (the next queue only with a maximum wait);
//   - formatTaskDuration / parseTaskDuration: the "ММ:СС" text form of the page's durations.
//
//     auto draft = ClientSupervisorTaskDraft::fromSettings(snapshot.settings());
//     draft = draft.copyWith({.maxWaitDuration = 30s, .nextQueueId = "q2"});
//     draft = draft.copyWith({.clearMaxWaitDuration = true, .clearNextQueueId = true});
//     if (!validateTaskDraft(draft, agents)) repository.save({queueId, settingsForSave(draft), ...});
//     parseTaskDuration(" 1:5 ");   // 65 s
//
// Pure values and functions, safe from any thread.

#include <QHash>
#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks.h"

namespace vexo {

struct ClientSupervisorTaskDraftFields {
    // As typed: only the validation and the save trim it.
    QString title = {};
    SupervisorTaskStrategy strategy = SupervisorTaskStrategy::unspecified;
    Duration minCallDuration = {};
    std::optional<Duration> postProcessingDuration = {};
    std::optional<Duration> minTransferredCallDuration = {};
    // Absent: no limit.
    std::optional<Duration> maxWaitDuration = {};
    // The queue that takes a call once the maximum wait has run out.
    std::optional<QString> nextQueueId = {};

    friend bool operator==(const ClientSupervisorTaskDraftFields &,
                           const ClientSupervisorTaskDraftFields &) = default;
};

class ClientSupervisorTaskDraft {
public:
    // The named replacements of a copy: a field not given is kept; a clear flag makes its field
    // absent and wins over a value given for it in the same copy.
    struct Changes {
        std::optional<QString> title = {};
        std::optional<SupervisorTaskStrategy> strategy = {};
        std::optional<Duration> minCallDuration = {};
        std::optional<Duration> postProcessingDuration = {};
        std::optional<Duration> minTransferredCallDuration = {};
        std::optional<Duration> maxWaitDuration = {};
        std::optional<QString> nextQueueId = {};
        bool clearPostProcessingDuration = false;
        bool clearMinTransferredCallDuration = false;
        bool clearMaxWaitDuration = false;
        bool clearNextQueueId = false;
    };

    explicit ClientSupervisorTaskDraft(ClientSupervisorTaskDraftFields fields = {});
    // Every field as the settings hold it; no defaults filled in.
    static ClientSupervisorTaskDraft fromSettings(const SupervisorTaskSettings &settings);

    ClientSupervisorTaskDraft copyWith(Changes changes) const;

    const QString &title() const { return fields_.title; }
    SupervisorTaskStrategy strategy() const { return fields_.strategy; }
    Duration minCallDuration() const { return fields_.minCallDuration; }
    const std::optional<Duration> &postProcessingDuration() const { return fields_.postProcessingDuration; }
    const std::optional<Duration> &minTransferredCallDuration() const {
        return fields_.minTransferredCallDuration;
    }
    const std::optional<Duration> &maxWaitDuration() const { return fields_.maxWaitDuration; }
    const std::optional<QString> &nextQueueId() const { return fields_.nextQueueId; }
    const ClientSupervisorTaskDraftFields &fields() const { return fields_; }

    friend bool operator==(const ClientSupervisorTaskDraft &, const ClientSupervisorTaskDraft &) = default;

private:
    ClientSupervisorTaskDraftFields fields_;
};

// The largest priority and plan an agent may have: the server keeps them as signed 32-bit numbers.
inline constexpr qint64 clientSupervisorTaskAgentValueMaximum = 2147483647;

// The message of the first rule broken, or none when the save may go ahead. No draft means the
// settings have not loaded yet. Never throws.
std::optional<QString> validateTaskDraft(const std::optional<ClientSupervisorTaskDraft> &draft,
                                         const QHash<QString, SupervisorTaskAgentSettings> &agentSettings);

// The settings a save sends: the title trimmed, the durations as they are and the next queue only
// when there is a maximum wait. For a draft that passed validateTaskDraft; another may throw the
// settings' ArgumentError.
SupervisorTaskSettings settingsForSave(const ClientSupervisorTaskDraft &draft);

// Whole minutes in at least two digits, ":", whole seconds in two: 65 s "01:05", 6000 s "100:00".
// Parts of a second are dropped; a negative length is written with a leading "-".
QString formatTaskDuration(Duration duration);

// "ММ:СС" after trimming: exactly one ":", each side a decimal integer with optional white space and
// sign, minutes 0 or more, seconds 0 to 59. Anything else, and a length no Duration holds, is none.
std::optional<Duration> parseTaskDuration(const QString &text);

}  // namespace vexo
