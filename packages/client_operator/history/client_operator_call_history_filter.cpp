#include "client_operator/history/client_operator_call_history_filter.h"

#include <QDate>
#include <QStringList>
#include <array>

#include "platform/errors/errors.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/operator/operator_filter_bridges.h"

namespace vexo {

namespace {

const QString dateRangeId = QStringLiteral("dateRange");
const QString phoneId = QStringLiteral("phone");
const QString callTypesId = QStringLiteral("callTypes");
const QString callStatusesId = QStringLiteral("callStatuses");
const QString callScopeTypeId = QStringLiteral("callScopeType");
const QString callScopeIdsId = QStringLiteral("callScopeIds");
const QString dayTimeId = QStringLiteral("dayTime");

struct ScopeKind {
    const char *type;
    const char *label;
    ClientFilterOptionSource source;
    const char *legacyField;  // the selection older layouts kept instead of a scope
};

// In the order the older layouts are read.
constexpr std::array<ScopeKind, 3> scopeKinds{{
    {"inboundCampaign", "Входящие кампании", ClientFilterOptionSource::inboundCampaigns, "inboundCampaigns"},
    {"outboundCampaign", "Исходящие кампании", ClientFilterOptionSource::outboundCampaigns,
     "outboundCampaigns"},
    {"queue", "Очереди", ClientFilterOptionSource::queues, "queues"},
}};

const ScopeKind *scopeKind(const std::optional<QString> &type) {
    if (!type) return nullptr;
    for (const ScopeKind &kind : scopeKinds)
        if (*type == QLatin1String(kind.type)) return &kind;
    return nullptr;
}

struct Labelled {
    const char *label;
    const char *value;
};

QList<ClientFilterOption> options(std::initializer_list<Labelled> entries) {
    QList<ClientFilterOption> list;
    for (const Labelled &entry : entries)
        list.append(ClientFilterOption(QString::fromUtf8(entry.label), QString::fromLatin1(entry.value)));
    return list;
}

QString outcomeLabel(OperatorCallOutcome outcome) {
    switch (outcome) {
        case OperatorCallOutcome::hangupByMe:
            return QStringLiteral("Завершён оператором");
        case OperatorCallOutcome::hangupByOther:
            return QStringLiteral("Завершён собеседником");
        case OperatorCallOutcome::transferred:
            return QStringLiteral("Переведён");
        case OperatorCallOutcome::cancelled:
            return QStringLiteral("Отменён");
        case OperatorCallOutcome::rejected:
            return QStringLiteral("Отклонён");
        case OperatorCallOutcome::system:
            return QStringLiteral("Завершён системой");
        case OperatorCallOutcome::unknown:
            break;
    }
    return {};
}

constexpr std::array<OperatorCallOutcome, 6> selectableOutcomes{
    OperatorCallOutcome::hangupByMe, OperatorCallOutcome::hangupByOther, OperatorCallOutcome::transferred,
    OperatorCallOutcome::cancelled,  OperatorCallOutcome::rejected,      OperatorCallOutcome::system};

QString outcomeName(OperatorCallOutcome outcome) {
    return QString::fromLatin1(ClientEnumNames<OperatorCallOutcome>::values[static_cast<size_t>(outcome)]);
}

// Through the calendar of the local zone, not a fixed 24 hours: a day may be one of a clock change.
DateTime localStartOfDay(const DateTime &moment, int days = 0) {
    const DateTime local = moment.toLocal();
    const QDate date = QDate(local.year(), local.month(), local.day()).addDays(days);
    return DateTime::fromQDateTime(date.startOfDay()).toLocal();
}

}  // namespace

QString clientOperatorCallHistorySortOrderName(ClientOperatorCallHistorySortOrder order) {
    return order == ClientOperatorCallHistorySortOrder::oldestFirst ? QStringLiteral("oldestFirst")
                                                                    : QStringLiteral("newestFirst");
}

ClientOperatorCallHistorySortOrder clientOperatorCallHistorySortOrderFromName(
    const std::optional<QString> &name) {
    return name == QStringLiteral("oldestFirst") ? ClientOperatorCallHistorySortOrder::oldestFirst
                                                 : ClientOperatorCallHistorySortOrder::newestFirst;
}

ClientFilterSchema operatorCallHistoryFilterSchema(const std::optional<QString> &scopeType,
                                                   const DateTime &now) {
    constexpr auto primary = ClientFilterPlacement::primary;
    QList<ClientFilterOption> statuses;
    for (const OperatorCallOutcome outcome : selectableOutcomes)
        statuses.append(ClientFilterOption(outcomeLabel(outcome), outcomeName(outcome)));

    QList<ClientFilterField> fields{
        ClientDateRangeFilterField(dateRangeId, QStringLiteral("Дата"), localStartOfDay(now),
                                   {.placement = primary, .required = true}),
        ClientTextFilterField(phoneId, QStringLiteral("Номер телефона"), 14,
                              {.pattern = QStringLiteral(R"(^\d{1,14}$)"), .placement = primary}),
        ClientFilterChoiceField(
            callTypesId, QStringLiteral("Тип вызова"), false, ClientFilterOptionSource::staticValues,
            {.options =
                 options({{"Внутренний", "internal"}, {"Входящий", "incoming"}, {"Исходящий", "outgoing"}}),
             .placement = primary}),
        ClientFilterChoiceField(callStatusesId, QStringLiteral("Статусы"), true,
                                ClientFilterOptionSource::staticValues,
                                {.options = statuses, .placement = primary}),
        ClientFilterChoiceField(callScopeTypeId, QStringLiteral("Поиск по"), false,
                                ClientFilterOptionSource::staticValues,
                                {.options = options({{"Гр. номера", "queue"},
                                                     {"Вход. кампании", "inboundCampaign"},
                                                     {"Исх. кампании", "outboundCampaign"}}),
                                 .placement = primary}),
    };
    if (const ScopeKind *kind = scopeKind(scopeType))
        fields.append(ClientFilterChoiceField(callScopeIdsId, QString::fromUtf8(kind->label), true,
                                              kind->source, {.placement = primary}));
    fields.append(ClientDayTimeRangeFilterField(dayTimeId, QStringLiteral("Время"), false,
                                                {.placement = ClientFilterPlacement::advanced}));
    return ClientFilterSchema(operatorCallHistorySchemaId, fields);
}

OperatorCallHistoryFilter operatorCallHistoryFilterFromData(const ClientFilterData &data,
                                                            const DateTime &now) {
    std::optional<QString> scopeType;
    if (const auto scope = data.valueOf<ClientSingleChoiceFilterValue>(callScopeTypeId);
        scope && !scope->isEmpty())
        scopeType = scope->value();

    const QList<ClientFilterValidationIssue> issues =
        operatorCallHistoryFilterSchema(scopeType, now).validate(data, now);
    if (!issues.isEmpty()) {
        QStringList codes;
        for (const ClientFilterValidationIssue &issue : issues) codes.append(issue.code);
        throw ArgumentError(QStringLiteral("Invalid Operator ListCalls filter: ") +
                            codes.join(QStringLiteral(", ")));
    }

    OperatorCallHistoryFilterFields fields;
    // Validation holds both bounds of the required range.
    const auto range = data.valueOf<ClientDateRangeFilterValue>(dateRangeId);
    fields.startedAt = localStartOfDay(*range->start());
    fields.endedAt = localStartOfDay(*range->end(), 1);

    if (const auto window = data.valueOf<ClientDayTimeRangeFilterValue>(dayTimeId);
        window && !window->isEmpty()) {
        fields.dailyStart = toOperatorHistoryTimeOfDay(window->from());
        fields.dailyEnd = toOperatorHistoryTimeOfDay(window->to());
    }

    if (const auto type = data.valueOf<ClientSingleChoiceFilterValue>(callTypesId)) {
        if (type->value() == QStringLiteral("internal")) fields.type = OperatorCallType::internal;
        if (type->value() == QStringLiteral("incoming")) fields.type = OperatorCallType::incoming;
        if (type->value() == QStringLiteral("outgoing")) fields.type = OperatorCallType::outgoing;
    }

    if (const auto statuses = data.valueOf<ClientMultipleChoiceFilterValue>(callStatusesId)) {
        for (const OperatorCallOutcome outcome : selectableOutcomes)
            if (statuses->contains(outcomeName(outcome))) fields.outcomes.insert(outcome);
    }

    if (const ScopeKind *kind = scopeKind(scopeType)) {
        const QStringList ids = data.valueOf<ClientMultipleChoiceFilterValue>(callScopeIdsId)
                                    .value_or(ClientMultipleChoiceFilterValue())
                                    .values();
        if (kind->source == ClientFilterOptionSource::queues) fields.queueIds = ids;
        if (kind->source == ClientFilterOptionSource::inboundCampaigns) fields.inboundIds = ids;
        if (kind->source == ClientFilterOptionSource::outboundCampaigns) fields.outboundIds = ids;
    }

    if (const auto phone = data.valueOf<ClientTextFilterValue>(phoneId); phone && !phone->isEmpty())
        fields.phone = phone->text().trimmed();

    return OperatorCallHistoryFilter(std::move(fields));
}

ClientFilterData normalizeOperatorCallHistoryFilterData(const std::optional<ClientFilterData> &stored,
                                                        const DateTime &now) {
    if (!stored) return initialOperatorCallHistoryFilterData(now);
    ClientFilterData data = *stored;
    if (!data.contains(dateRangeId))
        data = data.withValue(dateRangeId,
                              ClientDateRangeFilterValue(localStartOfDay(now), localStartOfDay(now)));
    data = data.withValue(QStringLiteral("interval"), std::nullopt);
    if (const auto type = data.valueOf<ClientSingleChoiceFilterValue>(callTypesId);
        type && type->value() == QStringLiteral("any"))
        data = data.withValue(callTypesId, std::nullopt);
    if (!data.contains(callScopeTypeId)) {
        for (const ScopeKind &kind : scopeKinds) {
            const auto legacy =
                data.valueOf<ClientMultipleChoiceFilterValue>(QString::fromLatin1(kind.legacyField));
            if (!legacy || legacy->isEmpty()) continue;
            data =
                data.withValue(callScopeTypeId, ClientSingleChoiceFilterValue(QString::fromLatin1(kind.type)))
                    .withValue(callScopeIdsId, *legacy);
            break;
        }
    }
    for (const ScopeKind &kind : scopeKinds)
        data = data.withValue(QString::fromLatin1(kind.legacyField), std::nullopt);
    return data;
}

std::optional<OperatorHistoryTimeOfDay> toOperatorHistoryTimeOfDay(
    const std::optional<ClientTimeOfDayValue> &value) {
    if (!value || value->isEndOfDay()) return std::nullopt;
    return OperatorHistoryTimeOfDay{.hour = value->hour(), .minute = value->minute(), .second = 0};
}

int compareOperatorCallRecords(const OperatorCallRecord &a, const OperatorCallRecord &b) {
    const auto &left = a.createdAt();
    const auto &right = b.createdAt();
    if (left.has_value() != right.has_value()) return left ? 1 : -1;
    if (left) {
        const auto order = *left <=> *right;
        if (order != 0) return order < 0 ? -1 : 1;
    }
    if (a.callId() == b.callId()) return 0;
    return a.callId() < b.callId() ? -1 : 1;
}

}  // namespace vexo
