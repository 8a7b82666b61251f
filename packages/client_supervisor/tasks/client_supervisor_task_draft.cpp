#include "client_supervisor/tasks/client_supervisor_task_draft.h"

#include <QStringList>
#include <chrono>
#include <limits>
#include <utility>

#include "platform/text/text.h"

namespace vexo {
namespace {

using std::chrono::seconds;

qint64 wholeSeconds(Duration duration) {
    return std::chrono::duration_cast<seconds>(duration).count();
}

bool outsideAgentRange(qint64 value) {
    return value < 0 || value > clientSupervisorTaskAgentValueMaximum;
}

// A plain decimal integer: white space around, an optional sign, ASCII digits only. None for
// anything else and for a magnitude beyond `limit`.
std::optional<qint64> readDecimal(const QString &text, qint64 limit) {
    const QString trimmed = text::trim(text);
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-')) {
        negative = trimmed[at] == u'-';
        ++at;
    }
    if (at == trimmed.size()) return std::nullopt;
    qint64 value = 0;
    for (; at < trimmed.size(); ++at) {
        const char16_t unit = trimmed[at].unicode();
        if (unit < u'0' || unit > u'9') return std::nullopt;
        const int digit = unit - u'0';
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QString twoDigits(quint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

ClientSupervisorTaskDraft::ClientSupervisorTaskDraft(ClientSupervisorTaskDraftFields fields)
    : fields_(std::move(fields)) {}

ClientSupervisorTaskDraft ClientSupervisorTaskDraft::fromSettings(const SupervisorTaskSettings &settings) {
    return ClientSupervisorTaskDraft({.title = settings.title(),
                                      .strategy = settings.strategy(),
                                      .minCallDuration = settings.minCallDuration(),
                                      .postProcessingDuration = settings.postProcessTime(),
                                      .minTransferredCallDuration = settings.minCallTransferredDuration(),
                                      .maxWaitDuration = settings.maxWaitDuration(),
                                      .nextQueueId = settings.nextQueueId()});
}

ClientSupervisorTaskDraft ClientSupervisorTaskDraft::copyWith(Changes changes) const {
    ClientSupervisorTaskDraftFields next = fields_;
    if (changes.title) next.title = std::move(*changes.title);
    if (changes.strategy) next.strategy = *changes.strategy;
    if (changes.minCallDuration) next.minCallDuration = *changes.minCallDuration;
    if (changes.clearPostProcessingDuration) {
        next.postProcessingDuration.reset();
    } else if (changes.postProcessingDuration) {
        next.postProcessingDuration = changes.postProcessingDuration;
    }
    if (changes.clearMinTransferredCallDuration) {
        next.minTransferredCallDuration.reset();
    } else if (changes.minTransferredCallDuration) {
        next.minTransferredCallDuration = changes.minTransferredCallDuration;
    }
    if (changes.clearMaxWaitDuration) {
        next.maxWaitDuration.reset();
    } else if (changes.maxWaitDuration) {
        next.maxWaitDuration = changes.maxWaitDuration;
    }
    if (changes.clearNextQueueId) {
        next.nextQueueId.reset();
    } else if (changes.nextQueueId) {
        next.nextQueueId = std::move(changes.nextQueueId);
    }
    return ClientSupervisorTaskDraft(std::move(next));
}

std::optional<QString> validateTaskDraft(const std::optional<ClientSupervisorTaskDraft> &draft,
                                         const QHash<QString, SupervisorTaskAgentSettings> &agentSettings) {
    if (!draft) return QStringLiteral("Настройки задачи ещё не загружены.");
    if (text::trim(draft->title()).isEmpty()) return QStringLiteral("Укажите название задачи.");
    if (draft->strategy() == SupervisorTaskStrategy::unspecified)
        return QStringLiteral("Выберите стратегию распределения.");
    const auto negative = [](const std::optional<Duration> &duration) {
        return duration && *duration < Duration::zero();
    };
    if (negative(draft->minCallDuration()) || negative(draft->minTransferredCallDuration()))
        return QStringLiteral("Длительность звонка не может быть отрицательной.");
    if (const auto &postProcessing = draft->postProcessingDuration();
        postProcessing && wholeSeconds(*postProcessing) < 5)
        return QStringLiteral("Время обработки не может быть меньше 5 секунд.");
    if (const auto &maxWait = draft->maxWaitDuration(); maxWait && wholeSeconds(*maxWait) < 1)
        return QStringLiteral("Ожидание в очереди не может быть меньше 1 секунды.");
    for (const SupervisorTaskAgentSettings &agent : agentSettings) {
        if (outsideAgentRange(agent.priority) || outsideAgentRange(agent.planSuccessfulCalls))
            return QStringLiteral("Приоритет и план агента должны быть целыми числами от 0 до 2147483647.");
    }
    return std::nullopt;
}

SupervisorTaskSettings settingsForSave(const ClientSupervisorTaskDraft &draft) {
    return SupervisorTaskSettings(
        {.title = draft.title(),
         .strategy = draft.strategy(),
         .minCallDuration = draft.minCallDuration(),
         .postProcessTime = draft.postProcessingDuration(),
         .minCallTransferredDuration = draft.minTransferredCallDuration(),
         .maxWaitDuration = draft.maxWaitDuration(),
         .nextQueueId = draft.maxWaitDuration() ? draft.nextQueueId() : std::nullopt});
}

QString formatTaskDuration(Duration duration) {
    const qint64 total = wholeSeconds(duration);
    // The magnitude in unsigned arithmetic, so that the most negative length has one too.
    const quint64 magnitude = total < 0 ? 0 - static_cast<quint64>(total) : static_cast<quint64>(total);
    const QString text = twoDigits(magnitude / 60) + u':' + twoDigits(magnitude % 60);
    return total < 0 ? u'-' + text : text;
}

std::optional<Duration> parseTaskDuration(const QString &text) {
    const QStringList parts = text::trim(text).split(u':');
    if (parts.size() != 2) return std::nullopt;
    // The longest length a Duration holds, in whole seconds.
    constexpr qint64 maximumSeconds = std::numeric_limits<Duration::rep>::max() / 1'000'000;
    const auto minutes = readDecimal(parts[0], maximumSeconds / 60);
    const auto secondsPart = readDecimal(parts[1], 59);
    if (!minutes || !secondsPart || *minutes < 0 || *secondsPart < 0) return std::nullopt;
    const qint64 total = *minutes * 60 + *secondsPart;
    if (total > maximumSeconds) return std::nullopt;
    return std::chrono::duration_cast<Duration>(seconds(total));
}

}  // namespace vexo
