#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

namespace {

const QString dash = QStringLiteral("—");
const QString scopeSeparator = QStringLiteral(" · ");

// At least two digits, zero-padded. A whole report's rows write several of these each, so the
// common case is written in place rather than through number() and rightJustified().
void appendTwoDigits(QString &text, qint64 value) {
    if (value >= 0 && value < 100) {
        text.append(QChar(char16_t(u'0' + value / 10)));
        text.append(QChar(char16_t(u'0' + value % 10)));
    } else {
        text.append(QString::number(value).rightJustified(2, u'0'));
    }
}

// "a<separator>b<separator>c", each at least two digits.
QString threeFields(qint64 a, qint64 b, qint64 c, QChar separator) {
    QString text;
    text.reserve(8);
    appendTwoDigits(text, a);
    text.append(separator);
    appendTwoDigits(text, b);
    text.append(separator);
    appendTwoDigits(text, c);
    return text;
}

// The local wall clock of `value` as a UTC value, so that its calendar fields are read with one
// time-zone lookup instead of one per field.
DateTime wallClock(const DateTime &value) {
    const auto offset =
        std::chrono::duration_cast<std::chrono::microseconds>(value.toLocal().timeZoneOffset());
    return DateTime::fromMicrosecondsSinceEpoch(value.microsecondsSinceEpoch() + offset.count(), true);
}

// "DD.MM.YYYY" and "hh:mm:ss" of a wall clock from wallClock(): a row writes both from one lookup.
QString dateOfWallClock(const DateTime &local) {
    QString text;
    text.reserve(10);
    appendTwoDigits(text, local.day());
    text.append(u'.');
    appendTwoDigits(text, local.month());
    text.append(u'.');
    text.append(QString::number(local.year()));
    return text;
}

QString timeOfWallClock(const DateTime &local) {
    return threeFields(local.hour(), local.minute(), local.second(), u':');
}

// Trimmed; none when absent or blank.
std::optional<QString> presentText(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    QString trimmed = text::trim(*value);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString scopeLabel(std::initializer_list<std::optional<QString>> candidates) {
    QStringList parts;
    for (const auto &candidate : candidates)
        if (candidate && !candidate->isEmpty()) parts.append(*candidate);
    return parts.join(scopeSeparator);
}

bool isAllDigits(const QString &id) {
    if (id.isEmpty()) return false;
    for (const QChar c : id)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString supervisorPartyLabel(const VexoCallPartyDetails &party) {
    QString name = text::trim(party.name);
    if (name.isEmpty()) name = dash;
    const QString number = party.number ? text::trim(*party.number) : QString();
    if (!number.isEmpty() && number != name) return name + scopeSeparator + number;
    return name;
}

VexoCallHistoryStatusPresentation sideStatus(bool incoming, bool localSide, const QString &label,
                                             VexoCallHistoryStatusTone tone) {
    // The local side is A on an outgoing call and B on an incoming one.
    const bool sideA = localSide != incoming;
    return {.letter = sideA ? QStringLiteral("А") : QStringLiteral("Б"), .label = label, .tone = tone};
}

VexoCallHistoryStatusPresentation supervisorStatus(CallHistoryV2Hangup hangup, bool incoming, bool answered) {
    const auto talked = answered ? VexoCallHistoryStatusTone::success : VexoCallHistoryStatusTone::danger;
    switch (hangup) {
        case CallHistoryV2Hangup::byUser:
            return sideStatus(incoming, true, QStringLiteral("Оператор"), talked);
        case CallHistoryV2Hangup::byOther:
            return sideStatus(incoming, false, QStringLiteral("Собеседник"), talked);
        case CallHistoryV2Hangup::transferred:
            return {.letter = QStringLiteral("T"),
                    .label = QStringLiteral("Перевод"),
                    .tone = VexoCallHistoryStatusTone::transfer};
        case CallHistoryV2Hangup::canceled:
            return sideStatus(incoming, true, QStringLiteral("Отмена"), VexoCallHistoryStatusTone::danger);
        case CallHistoryV2Hangup::rejected:
            return sideStatus(incoming, false, QStringLiteral("Отказ"), VexoCallHistoryStatusTone::danger);
        case CallHistoryV2Hangup::system:
            return {.letter = QStringLiteral("S"),
                    .label = QStringLiteral("Система"),
                    .tone = VexoCallHistoryStatusTone::danger};
        case CallHistoryV2Hangup::unspecified:
        case CallHistoryV2Hangup::unknown:
            break;
    }
    return {.letter = QStringLiteral("?"),
            .label = QStringLiteral("Не определено"),
            .tone = VexoCallHistoryStatusTone::warning};
}

VexoCallHistoryStatusPresentation operatorStatus(OperatorCallOutcome outcome, bool incoming, bool talked) {
    // The operator's labels name the side by its letter: "Завершено стороной А".
    const auto bySide = [incoming](bool localSide, const QString &action, VexoCallHistoryStatusTone tone) {
        auto status = sideStatus(incoming, localSide, QString(), tone);
        status.label = action + QStringLiteral(" стороной ") + status.letter;
        return status;
    };
    const auto talkTone = talked ? VexoCallHistoryStatusTone::success : VexoCallHistoryStatusTone::danger;
    switch (outcome) {
        case OperatorCallOutcome::hangupByMe:
            return bySide(true, QStringLiteral("Завершено"), talkTone);
        case OperatorCallOutcome::hangupByOther:
            return bySide(false, QStringLiteral("Завершено"), talkTone);
        case OperatorCallOutcome::transferred:
            return {.letter = QStringLiteral("T"),
                    .label = QStringLiteral("Перевод"),
                    .tone = VexoCallHistoryStatusTone::transfer};
        case OperatorCallOutcome::cancelled:
            return bySide(true, QStringLiteral("Отменено"), VexoCallHistoryStatusTone::danger);
        case OperatorCallOutcome::rejected:
            return bySide(false, QStringLiteral("Отклонено"), VexoCallHistoryStatusTone::danger);
        case OperatorCallOutcome::system:
            return {.letter = QStringLiteral("S"),
                    .label = QStringLiteral("Завершено по таймауту, неответ"),
                    .tone = VexoCallHistoryStatusTone::danger};
        case OperatorCallOutcome::unknown:
            break;
    }
    return {.letter = QStringLiteral("?"),
            .label = QStringLiteral("Не определено"),
            .tone = VexoCallHistoryStatusTone::warning};
}

QString operatorPartyLabel(const QString &name, const std::optional<QString> &number) {
    if (number && *number != name) return name + u'\n' + *number;
    return name;
}

VexoCallDetailsStatusTone detailsTone(VexoCallHistoryStatusTone tone) {
    switch (tone) {
        case VexoCallHistoryStatusTone::success:
            return VexoCallDetailsStatusTone::success;
        case VexoCallHistoryStatusTone::danger:
            return VexoCallDetailsStatusTone::danger;
        case VexoCallHistoryStatusTone::transfer:
            return VexoCallDetailsStatusTone::transfer;
        case VexoCallHistoryStatusTone::warning:
            break;
    }
    return VexoCallDetailsStatusTone::warning;
}

// Toolkit icon-font glyphs of the stage icons.
constexpr char16_t consultationGlyph = 0xE717;
constexpr char16_t afterTransferGlyph = 0xED95;
constexpr char16_t incomingGlyph = 0xE77E;

}  // namespace

namespace history_text {

QString date(const DateTime &value) {
    return dateOfWallClock(wallClock(value));
}

QString time(const DateTime &value) {
    return timeOfWallClock(wallClock(value));
}

QString duration(Duration value) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(value).count();
    return threeFields(seconds / 3600, seconds / 60 % 60, seconds % 60, u':');
}

}  // namespace history_text

QString VexoCallHistoryV2Row::partyALabel() const {
    return supervisorPartyLabel(fields_.partyA);
}
QString VexoCallHistoryV2Row::partyBLabel() const {
    return supervisorPartyLabel(fields_.partyB);
}

QString VexoCallHistoryRow::rowKey() const {
    return fields_.ownerId + u':' + QString::number(fields_.record.callId());
}

VexoCallDetailsData VexoCallHistoryRow::toCallDetailsData(
    const std::optional<OperatorCallRecording> &recording) const {
    VexoCallDetailsData data{
        .recordId = fields_.record.callId(),
        .ownerId = fields_.ownerId,
        .start = fields_.record.createdAt(),
        .partyA = {.name = fields_.partyAName, .number = fields_.partyANumber},
        .partyB = {.name = fields_.partyBName, .number = fields_.partyBNumber},
        .typeText = fields_.type.external ? QStringLiteral("внешний") : QStringLiteral("внутренний"),
        .directionText = fields_.type.incoming ? QStringLiteral("входящий") : QStringLiteral("исходящий"),
        .statusText = fields_.status.label,
        .statusTone = detailsTone(fields_.status.tone),
        .duration = fields_.record.duration(),
        .waiting = fields_.record.waiting(),
        .campaign = fields_.campaignName,
        .groupNumber = fields_.queueName};
    if (recording)
        data.recording = VexoCallRecordingReference{.callId = recording->id, .url = recording->url};
    return data;
}

int compareVexoCallHistoryRecordIds(const QString &a, const QString &b) {
    const bool numberA = isAllDigits(a);
    const bool numberB = isAllDigits(b);
    if (numberA != numberB) return numberA ? -1 : 1;
    if (numberA && a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive) < 0 ? -1 : (a == b ? 0 : 1);
}

int compareVexoCallHistoryV2Rows(const VexoCallHistoryV2Row &a, const VexoCallHistoryV2Row &b) {
    if (a.startMicros() != b.startMicros()) return a.startMicros() < b.startMicros() ? -1 : 1;
    return compareVexoCallHistoryRecordIds(a.recordId(), b.recordId());
}

VexoCallHistoryPresenter::VexoCallHistoryPresenter(const DirectorySnapshot &snapshot) {
    for (const auto &user : snapshot.users().values()) users_.insert(canonicalId(user.id), user);
    for (const auto &queue : snapshot.queues().values())
        queueTitles_.insert(canonicalId(queue.id), queue.title);
    for (const auto &campaign : snapshot.inboundCampaigns().values())
        inboundCampaignTitles_.insert(canonicalId(campaign.id), campaign.title);
    for (const auto &campaign : snapshot.outboundCampaigns().values())
        outboundCampaignTitles_.insert(canonicalId(campaign.id), campaign.title);
}

const DirectoryUser *VexoCallHistoryPresenter::user(const QString &id) const {
    const auto found = users_.constFind(canonicalId(id));
    return found == users_.constEnd() ? nullptr : &*found;
}

std::optional<QString> VexoCallHistoryPresenter::queueName(const QString &id) const {
    return queueTitles_.value(canonicalId(id), id);
}

std::optional<QString> VexoCallHistoryPresenter::campaignName(CallHistoryV2CampaignKind kind,
                                                              const QString &id) const {
    const auto &titles =
        kind == CallHistoryV2CampaignKind::inbound ? inboundCampaignTitles_ : outboundCampaignTitles_;
    return titles.value(canonicalId(id), id);
}

std::optional<QString> VexoCallHistoryPresenter::campaignName(OperatorCampaignKind kind,
                                                              const QString &id) const {
    const auto &titles =
        kind == OperatorCampaignKind::inbound ? inboundCampaignTitles_ : outboundCampaignTitles_;
    return titles.value(canonicalId(id), id);
}

VexoCallHistoryRow VexoCallHistoryPresenter::present(const OperatorCallRecord &record,
                                                     const QString &currentOperatorId) const {
    VexoCallHistoryRow::Fields fields{.record = record, .ownerId = text::trim(currentOperatorId)};

    const DirectoryUser *own = fields.ownerId.isEmpty() ? nullptr : user(fields.ownerId);
    QString ownName = own ? presentText(own->name).value_or(QString()) : QString();
    if (ownName.isEmpty())
        ownName = fields.ownerId.isEmpty() ? QStringLiteral("Текущий оператор") : fields.ownerId;
    const std::optional<QString> ownNumber = own ? presentText(own->extension) : std::nullopt;

    const std::optional<QString> otherUserId = presentText(record.userId());
    const std::optional<QString> phone = presentText(record.phone());
    const DirectoryUser *other = otherUserId ? user(*otherUserId) : nullptr;
    const QString otherName = (other ? presentText(other->name) : std::nullopt)
                                  .value_or(phone.value_or(otherUserId.value_or(dash)));
    std::optional<QString> otherNumber = other ? presentText(other->extension) : std::nullopt;
    if (!otherNumber) otherNumber = phone;

    if (record.queueId()) fields.queueName = queueName(*record.queueId());
    if (record.campaignKind() && record.campaignId())
        fields.campaignName = campaignName(*record.campaignKind(), *record.campaignId());

    if (record.inbound()) {
        fields.partyAName = otherName;
        fields.partyANumber = otherNumber;
        fields.partyBName = ownName;
        fields.partyBNumber = ownNumber;
    } else {
        fields.partyAName = ownName;
        fields.partyANumber = ownNumber;
        fields.partyBName = otherName;
        fields.partyBNumber = otherNumber;
    }

    const auto &start = record.createdAt();
    const std::optional<DateTime> startWall = start ? std::optional(wallClock(*start)) : std::nullopt;
    fields.dateLabel = startWall ? dateOfWallClock(*startWall) : QStringLiteral("--.--.----");
    fields.timeLabel = startWall ? timeOfWallClock(*startWall) : QStringLiteral("--:--:--");
    fields.durationLabel = history_text::duration(record.duration());
    fields.waitingLabel = history_text::duration(record.waiting());
    fields.partyALabel = operatorPartyLabel(fields.partyAName, fields.partyANumber);
    fields.partyBLabel = operatorPartyLabel(fields.partyBName, fields.partyBNumber);
    fields.scopeLabel = scopeLabel({fields.campaignName, fields.queueName});

    fields.type = {.label = (record.inbound() ? QStringLiteral("Входящий") : QStringLiteral("Исходящий")) +
                            u' ' +
                            (record.external() ? QStringLiteral("внешний") : QStringLiteral("внутренний")),
                   .incoming = record.inbound(),
                   .external = record.external(),
                   .tone = VexoCallHistoryTypeTone::neutral,
                   .fixedIconSlots = false};
    fields.status = operatorStatus(record.outcome(), record.inbound(), record.hasDuration());
    return VexoCallHistoryRow(std::move(fields));
}

VexoCallHistoryV2Row VexoCallHistoryPresenter::presentV2(const CallHistoryV2Record &record) const {
    const auto partyOf = [this](const std::optional<CallHistoryV2Party> &party) -> VexoCallPartyDetails {
        if (!party) return VexoCallPartyDetails::unknown();
        if (party->kind == CallHistoryV2PartyKind::external) return {.name = party->value};
        const DirectoryUser *found = user(party->value);
        if (!found) return {.name = party->value};
        return {.name = presentText(found->name).value_or(party->value),
                .number = presentText(found->extension)};
    };
    VexoCallHistoryV2Row::Fields fields{.record = record};
    const VexoCallPartyDetails local = partyOf(record.localParty());
    const VexoCallPartyDetails peer = partyOf(record.peerParty());
    fields.partyA = record.isInbound() ? peer : local;
    fields.partyB = record.isInbound() ? local : peer;

    if (record.queue()) fields.queueName = queueName(record.queue()->queueId);
    if (record.campaign()) fields.campaignName = campaignName(record.campaign()->kind, record.campaign()->id);
    if (!record.brokerUserId().isEmpty()) {
        const DirectoryUser *broker = user(record.brokerUserId());
        fields.transferredBy = broker ? broker->name : record.brokerUserId();
    }

    const auto &created = record.createdAt();
    const auto &answered = record.answeredAt();
    const auto &ended = record.endedAt();
    if (answered && ended && ended->difference(*answered) >= Duration::zero())
        fields.talkDuration = ended->difference(*answered);
    const auto &waitedUntil = answered ? answered : ended;
    if (waitedUntil && created && waitedUntil->difference(*created) >= Duration::zero())
        fields.waitingDuration = waitedUntil->difference(*created);
    const std::optional<DateTime> createdWall = created ? std::optional(wallClock(*created)) : std::nullopt;
    fields.dateLabel = createdWall ? dateOfWallClock(*createdWall) : dash;
    fields.timeLabel = createdWall ? timeOfWallClock(*createdWall) : dash;
    fields.durationLabel = fields.talkDuration ? history_text::duration(*fields.talkDuration) : dash;
    fields.waitingLabel = fields.waitingDuration ? history_text::duration(*fields.waitingDuration) : dash;
    fields.startMicros = created ? created->microsecondsSinceEpoch() : -1;
    fields.scopeLabel =
        scopeLabel({fields.campaignName, fields.queueName,
                    record.ivr() ? std::optional<QString>(record.ivr()->menuId) : std::optional<QString>()});

    const bool afterTransfer = !record.isConsult() && !record.brokerUserId().isEmpty();
    if (record.isConsult())
        fields.stageLabel = QStringLiteral("Консультация");
    else if (afterTransfer)
        fields.stageLabel = QStringLiteral("После перевода");
    else
        fields.stageLabel = record.isInbound() ? QStringLiteral("Входящий") : QStringLiteral("Исходящий");

    const auto isExternal = [](const std::optional<CallHistoryV2Party> &party) {
        return party && party->kind == CallHistoryV2PartyKind::external;
    };
    const bool external = isExternal(record.localParty()) || isExternal(record.peerParty()) ||
                          record.gateway() == CallHistoryV2Gateway::inbound ||
                          record.gateway() == CallHistoryV2Gateway::outbound;
    const QString reach = external ? QStringLiteral("внешний")
                          : record.gateway() == CallHistoryV2Gateway::internal
                              ? QStringLiteral("внутренний")
                              : QStringLiteral("неизвестный");
    fields.type = {.label = fields.stageLabel + scopeSeparator + reach,
                   .incoming = record.isInbound(),
                   .external = external,
                   .tone = record.isConsult() || afterTransfer ? VexoCallHistoryTypeTone::transfer
                                                               : VexoCallHistoryTypeTone::accent,
                   .fixedIconSlots = true};
    if (record.isConsult())
        fields.type.icon = consultationGlyph;
    else if (afterTransfer)
        fields.type.icon = afterTransferGlyph;
    else if (record.isInbound())
        fields.type.icon = incomingGlyph;
    fields.status = supervisorStatus(record.hangup(), record.isInbound(), answered.has_value());
    return VexoCallHistoryV2Row(std::move(fields));
}

}  // namespace vexo
