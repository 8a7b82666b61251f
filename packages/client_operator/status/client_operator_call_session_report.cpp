#include "client_operator/status/client_operator_call_session_report.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace vexo {
namespace {

QString trimmedText(const std::optional<QString> &text) {
    return text.value_or(QString()).trimmed();
}

QString firstNonEmpty(std::initializer_list<QString> texts) {
    for (const auto &text : texts) {
        if (!text.trimmed().isEmpty()) return text.trimmed();
    }
    return {};
}

Duration atLeastZero(Duration duration) {
    return std::max(duration, Duration::zero());
}

bool isHeld(const VexoCallCardSnapshot &card) {
    return card.state == CallState::held || card.state == CallState::resuming ||
           (card.state == CallState::active && card.remotelyHeld);
}

bool isTrackable(const VexoCallCardSnapshot &card) {
    if (!card.connectedAt || card.purpose == VexoCallPurpose::supervisorSpy) return false;
    // A queue call's party is known only once its participant data has come.
    return !card.awaitingRemoteParty;
}

struct TrackedCall {
    QString callId = {};
    bool incoming = false;
    DateTime connectedAt = {};
    QString contact = QStringLiteral("-");
    QString phone = QStringLiteral("-");
    QString queueId = {};
    QString queueName = {};
    QString campaignId = {};
    QString campaignName = {};
    QString transferredFrom = {};
    Duration holdTotal = {};
    std::optional<DateTime> holdStartedAt = {};
    std::optional<DateTime> endedAt = {};

    void refresh(const VexoCallCardSnapshot &card) {
        const auto &info = card.displayInfo;
        const auto phoneText = firstNonEmpty({trimmedText(info.phone), card.address, card.subtitle});
        phone = phoneText.isEmpty() ? QStringLiteral("-") : phoneText;
        const auto contactText = firstNonEmpty({trimmedText(info.displayName), card.title, phoneText});
        contact = contactText.isEmpty() ? QStringLiteral("-") : contactText;
        keep(queueId, trimmedText(info.queueId));
        keep(queueName, trimmedText(info.queueName));
        keep(campaignId, trimmedText(info.campaignId));
        keep(campaignName, trimmedText(info.campaignName));
        keep(transferredFrom,
             firstNonEmpty({trimmedText(info.transferredByName), trimmedText(info.transferredById)}));
    }

    void observe(const VexoCallCardSnapshot &card, DateTime at) {
        refresh(card);
        if (endedAt) return;
        at = std::max(at, connectedAt);
        if (isHeld(card)) {
            if (!holdStartedAt) holdStartedAt = at;
        } else {
            closeHold(at);
        }
    }

    void end(DateTime at) {
        at = std::max(at, connectedAt);
        closeHold(at);
        endedAt = at;
    }

    void closeHold(const DateTime &at) {
        if (!holdStartedAt) return;
        holdTotal += atLeastZero(at.difference(*holdStartedAt));
        holdStartedAt.reset();
    }

    ClientOperatorPostProcessingCall finished() const {
        const auto ended = endedAt.value_or(connectedAt);
        const auto duration = atLeastZero(ended.difference(connectedAt));
        const auto hold = std::min(holdTotal, duration);
        return {.callId = callId,
                .incoming = incoming,
                .contact = contact,
                .phone = phone,
                .connectedAt = connectedAt,
                .endedAt = ended,
                .duration = duration,
                .holdDuration = hold,
                .talkDuration = duration - hold,
                .queueId = queueId,
                .queueName = queueName,
                .campaignId = campaignId,
                .campaignName = campaignName,
                .transferredFrom = transferredFrom};
    }

private:
    // Display info may lose a field on a later refresh; what was once known stays.
    static void keep(QString &field, const QString &value) {
        if (!value.isEmpty()) field = value;
    }
};

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString timeOfDay(const DateTime &at) {
    const auto local = at.toLocal();
    return twoDigits(local.hour()) + u':' + twoDigits(local.minute()) + u':' + twoDigits(local.second());
}

QString plainTextOf(const ClientOperatorCallSessionReport &report) {
    QStringList lines;
    lines << QStringLiteral("Время: ") + timeOfDay(report.startedAt()) + QStringLiteral(" - ") +
                 timeOfDay(report.endedAt());
    lines << QStringLiteral("Общая продолжительность: ") + formatCallSessionDuration(report.totalDuration());
    for (const auto &call : report.calls()) {
        lines << QString();
        lines << (call.incoming ? QStringLiteral("Входящий") : QStringLiteral("Исходящий"));
        if (!call.contact.isEmpty() && call.contact != QStringLiteral("-") && call.contact != call.phone) {
            lines << QStringLiteral("Контакт: ") + call.contact;
        }
        if (!call.phone.isEmpty()) lines << QStringLiteral("Тел: ") + call.phone;
        if (const auto queue = firstNonEmpty({call.queueName, call.queueId}); !queue.isEmpty()) {
            lines << QStringLiteral("Очередь: ") + queue;
        }
        if (const auto campaign = firstNonEmpty({call.campaignName, call.campaignId}); !campaign.isEmpty()) {
            lines << QStringLiteral("Кампания: ") + campaign;
        }
        lines << QStringLiteral("Продолжительность: ") + formatCallSessionDuration(call.duration);
        lines << QStringLiteral("Разговор: ") + formatCallSessionDuration(call.talkDuration);
        lines << QStringLiteral("Удержание: ") + formatCallSessionDuration(call.holdDuration);
        if (!call.transferredFrom.isEmpty()) lines << QStringLiteral("Перевод от: ") + call.transferredFrom;
    }
    auto text = lines.join(u'\n');
    auto end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

}  // namespace

QString formatCallSessionDuration(Duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(atLeastZero(duration)).count();
    const auto hours = seconds / 3600;
    const auto minutesAndSeconds = twoDigits((seconds / 60) % 60) + u':' + twoDigits(seconds % 60);
    return hours > 0 ? twoDigits(hours) + u':' + minutesAndSeconds : minutesAndSeconds;
}

ClientOperatorCallSessionReport::ClientOperatorCallSessionReport(
    DateTime startedAt, DateTime endedAt, std::vector<ClientOperatorPostProcessingCall> calls)
    : startedAt_(startedAt),
      endedAt_(endedAt),
      totalDuration_(atLeastZero(endedAt.difference(startedAt))),
      calls_(std::move(calls)) {
    std::stable_sort(calls_.begin(), calls_.end(), [](const auto &left, const auto &right) {
        if (left.connectedAt != right.connectedAt) return left.connectedAt < right.connectedAt;
        return left.callId < right.callId;
    });
    plainText_ = plainTextOf(*this);
}

struct ClientOperatorCallSessionCollector::Calls {
    std::vector<TrackedCall> tracked;  // in the order first seen

    TrackedCall *find(const QString &callId) {
        const auto found = std::find_if(tracked.begin(), tracked.end(),
                                        [&](const TrackedCall &call) { return call.callId == callId; });
        return found == tracked.end() ? nullptr : &*found;
    }
};

ClientOperatorCallSessionCollector::ClientOperatorCallSessionCollector()
    : calls_(std::make_unique<Calls>()) {}

ClientOperatorCallSessionCollector::~ClientOperatorCallSessionCollector() = default;

void ClientOperatorCallSessionCollector::update(const DateTime &now, const VexoCallingViewState &viewState) {
    for (const auto &card : viewState.calls) {
        auto *call = calls_->find(card.callId.value());
        if (!call) {
            if (!isTrackable(card)) continue;
            TrackedCall added{.callId = card.callId.value(),
                              .incoming = card.direction == CallDirection::incoming,
                              .connectedAt = *card.connectedAt,
                              .holdTotal = Duration::zero()};
            added.refresh(card);
            calls_->tracked.push_back(std::move(added));
            call = &calls_->tracked.back();
        }
        call->observe(card, now);
    }
    for (auto &call : calls_->tracked) {
        if (call.endedAt) continue;
        const auto live = std::any_of(viewState.calls.begin(), viewState.calls.end(),
                                      [&](const auto &card) { return card.callId.value() == call.callId; });
        if (live) continue;
        const auto ended = std::find_if(viewState.endedCalls.begin(), viewState.endedCalls.end(),
                                        [&](const auto &card) { return card.callId.value() == call.callId; });
        auto endedAt = now;
        if (ended != viewState.endedCalls.end()) {
            endedAt = ended->endedAt.value_or(now);
            call.observe(*ended, endedAt);
        }
        call.end(endedAt);
    }
}

bool ClientOperatorCallSessionCollector::hasTracked() const {
    return !calls_->tracked.empty();
}

void ClientOperatorCallSessionCollector::clear() {
    calls_->tracked.clear();
}

std::vector<QString> ClientOperatorCallSessionCollector::incomingQueueIds() const {
    std::vector<QString> ids;
    for (const auto &call : calls_->tracked) {
        if (call.incoming && !call.queueId.isEmpty()) ids.push_back(call.queueId);
    }
    return ids;
}

std::optional<ClientOperatorPostProcessingContext> ClientOperatorCallSessionCollector::postProcessingContext()
    const {
    const TrackedCall *first = nullptr;
    for (const auto &call : calls_->tracked) {
        if (!first || call.connectedAt <= first->connectedAt) first = &call;
    }
    if (!first) return std::nullopt;
    return ClientOperatorPostProcessingContext{.callId = first->callId.trimmed(),
                                               .phone = first->phone.trimmed()};
}

std::optional<ClientOperatorCallSessionReport> ClientOperatorCallSessionCollector::buildReport() const {
    if (calls_->tracked.empty()) return std::nullopt;
    std::vector<ClientOperatorPostProcessingCall> finished;
    auto startedAt = calls_->tracked.front().connectedAt;
    auto endedAt = calls_->tracked.front().connectedAt;
    for (const auto &call : calls_->tracked) {
        if (!call.endedAt) return std::nullopt;
        finished.push_back(call.finished());
        startedAt = std::min(startedAt, call.connectedAt);
        endedAt = std::max(endedAt, *call.endedAt);
    }
    return ClientOperatorCallSessionReport(startedAt, endedAt, std::move(finished));
}

}  // namespace vexo
