#include "client_supervisor/history_v2/client_supervisor_call_history_v2_filter.h"

#include <QRegularExpression>

#include "client_supervisor/history/client_supervisor_history_directory.h"
#include "client_supervisor/history/client_supervisor_local_day.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {
namespace {

const QString dateRangeId = QStringLiteral("dateRange");
const QString phoneId = QStringLiteral("phone");
const QString dayTimeId = QStringLiteral("dayTime");
const QString callTypesId = QStringLiteral("callTypes");
const QString callStatusesId = QStringLiteral("callStatuses");
const QString callScopeTypeId = QStringLiteral("callScopeType");
const QString callScopeIdsId = QStringLiteral("callScopeIds");

constexpr std::array<CallHistoryV2Hangup, 6> selectableHangups{
    CallHistoryV2Hangup::byUser,   CallHistoryV2Hangup::byOther,  CallHistoryV2Hangup::transferred,
    CallHistoryV2Hangup::canceled, CallHistoryV2Hangup::rejected, CallHistoryV2Hangup::system};

template <class E>
QString nameOf(E value) {
    return QString::fromLatin1(ClientEnumNames<E>::values[static_cast<size_t>(value)]);
}

QStringList selected(const ClientFilterData &data, const QString &fieldId) {
    const auto value = data.valueOf<ClientMultipleChoiceFilterValue>(fieldId);
    return value ? value->values() : QStringList();
}

QSet<QString> keys(const auto &ids) {
    QSet<QString> result;
    for (const QString &id : ids) result.insert(canonicalId(id));
    return result;
}

bool allIn(const QStringList &ids, const QSet<QString> &allowedKeys) {
    for (const QString &id : ids)
        if (!allowedKeys.contains(canonicalId(id))) return false;
    return true;
}

// Anchored; "[0-9]" and the rest mean ASCII only.
const QRegularExpression phonePattern(QStringLiteral("\\A\\+?[0-9 ()\\-]+\\z"));

}  // namespace

QString callHistoryV2HangupLabel(CallHistoryV2Hangup hangup) {
    switch (hangup) {
        case CallHistoryV2Hangup::byUser:
            return QStringLiteral("Завершён оператором");
        case CallHistoryV2Hangup::byOther:
            return QStringLiteral("Завершён собеседником");
        case CallHistoryV2Hangup::transferred:
            return QStringLiteral("Перевод");
        case CallHistoryV2Hangup::canceled:
            return QStringLiteral("Отмена");
        case CallHistoryV2Hangup::rejected:
            return QStringLiteral("Отказ");
        case CallHistoryV2Hangup::system:
            return QStringLiteral("Система");
        case CallHistoryV2Hangup::unspecified:
        case CallHistoryV2Hangup::unknown:
            break;
    }
    return QStringLiteral("Не определено");
}

ClientFilterSchema buildCallHistoryV2FilterSchema(const DateTime &day) {
    constexpr auto primary = ClientFilterPlacement::primary;
    constexpr auto advanced = ClientFilterPlacement::advanced;
    QList<ClientFilterOption> hangups;
    for (const CallHistoryV2Hangup hangup : selectableHangups)
        hangups.append(ClientFilterOption(callHistoryV2HangupLabel(hangup), nameOf(hangup)));
    const QList<ClientFilterOption> callTypes{
        ClientFilterOption(QStringLiteral("Внутренний"), QStringLiteral("internal")),
        ClientFilterOption(QStringLiteral("Входящий"), QStringLiteral("incoming")),
        ClientFilterOption(QStringLiteral("Исходящий"), QStringLiteral("outgoing")),
        ClientFilterOption(QStringLiteral("После перевода"), QStringLiteral("transferred"))};
    return ClientFilterSchema(
        callHistoryV2FilterSchemaId,
        {ClientDateRangeFilterField(dateRangeId, QStringLiteral("Период"), clientSupervisorLocalMidnight(day),
                                    {.placement = primary, .required = true}),
         ClientFilterChoiceField(clientSupervisorHistoryUsersField, QStringLiteral("Операторы"), true,
                                 ClientFilterOptionSource::users,
                                 {.minimumSelections = 1, .placement = advanced, .required = true}),
         ClientTextFilterField(phoneId, QStringLiteral("Телефон (10 цифр)"), 32, {.placement = primary}),
         ClientDayTimeRangeFilterField(dayTimeId, QStringLiteral("Рабочие часы"), true,
                                       {.placement = advanced}),
         ClientFilterChoiceField(callTypesId, QStringLiteral("Тип"), false,
                                 ClientFilterOptionSource::staticValues,
                                 {.options = callTypes, .placement = advanced}),
         ClientFilterChoiceField(callStatusesId, QStringLiteral("Завершение"), true,
                                 ClientFilterOptionSource::staticValues,
                                 {.options = hangups, .placement = advanced}),
         ClientFilterChoiceField(clientSupervisorHistoryInboundCampaignsField,
                                 QStringLiteral("Входящие кампании"), true,
                                 ClientFilterOptionSource::inboundCampaigns, {.placement = advanced}),
         ClientFilterChoiceField(clientSupervisorHistoryOutboundCampaignsField,
                                 QStringLiteral("Исходящие кампании"), true,
                                 ClientFilterOptionSource::outboundCampaigns, {.placement = advanced}),
         ClientFilterChoiceField(clientSupervisorHistoryQueuesField, QStringLiteral("Групповые номера"), true,
                                 ClientFilterOptionSource::queues, {.placement = advanced})});
}

ClientFilterData initialCallHistoryV2FilterData(const DateTime &now, const QStringList &userIds) {
    const DateTime today = clientSupervisorLocalMidnight(now);
    return ClientFilterData({{dateRangeId, ClientDateRangeFilterValue(today, today)},
                             {clientSupervisorHistoryUsersField, ClientMultipleChoiceFilterValue(userIds)}});
}

ClientFilterData migrateCallHistoryV2FilterData(const ClientFilterData &data) {
    const auto kind = data.valueOf<ClientSingleChoiceFilterValue>(callScopeTypeId);
    const auto ids = data.valueOf<ClientMultipleChoiceFilterValue>(callScopeIdsId);
    if (!kind || !ids || ids->isEmpty()) return data;
    for (const QString &field :
         {clientSupervisorHistoryInboundCampaignsField, clientSupervisorHistoryOutboundCampaignsField,
          clientSupervisorHistoryQueuesField, clientSupervisorHistoryIvrField})
        if (data.contains(field)) return data;
    QString target;
    if (kind->value() == u"inboundCampaign") target = clientSupervisorHistoryInboundCampaignsField;
    if (kind->value() == u"outboundCampaign") target = clientSupervisorHistoryOutboundCampaignsField;
    if (kind->value() == u"queue") target = clientSupervisorHistoryQueuesField;
    if (target.isEmpty()) return data;
    return data.withValue(callScopeTypeId, std::nullopt)
        .withValue(callScopeIdsId, std::nullopt)
        .withValue(target, *ids);
}

CallHistoryV2Filter callHistoryV2FilterFromData(const ClientFilterData &data,
                                                const QSet<QString> &allowedUserIds,
                                                const QHash<QString, QSet<QString>> &allowedSourceIds,
                                                const DateTime &now) {
    if (!buildCallHistoryV2FilterSchema(now).validate(data, now).isEmpty())
        throw ArgumentError(QStringLiteral("Проверьте параметры фильтра."));

    const QStringList users = selected(data, clientSupervisorHistoryUsersField);
    if (users.isEmpty() || !allIn(users, keys(allowedUserIds)))
        throw ArgumentError(QStringLiteral("Выберите доступных операторов."));

    for (const QString &field :
         {clientSupervisorHistoryInboundCampaignsField, clientSupervisorHistoryOutboundCampaignsField,
          clientSupervisorHistoryQueuesField})
        if (!allIn(selected(data, field), keys(allowedSourceIds.value(field))))
            throw ArgumentError(QStringLiteral("Выбранный источник больше недоступен."));

    CallHistoryV2FilterFields fields;
    // Validation holds both bounds of the required period.
    const auto range = data.valueOf<ClientDateRangeFilterValue>(dateRangeId);
    fields.from = clientSupervisorLocalMidnight(*range->start());
    fields.to = clientSupervisorLocalMidnight(*range->end(), 1);
    const auto phone = data.valueOf<ClientTextFilterValue>(phoneId);
    fields.phone = normalizeCallHistoryV2Phone(phone ? phone->text() : QString());
    if (const auto window = data.valueOf<ClientDayTimeRangeFilterValue>(dayTimeId); window && window->from())
        fields.timeRange =
            CallHistoryV2TimeRange(window->from()->minutes(), window->to() ? window->to()->minutes() : -1);
    if (const auto type = data.valueOf<ClientSingleChoiceFilterValue>(callTypesId)) {
        const auto &names = ClientEnumNames<CallHistoryV2CallType>::values;
        for (size_t i = 0; i < names.size(); ++i)
            if (type->value() == QLatin1String(names[i].data(), qsizetype(names[i].size())))
                fields.callType = static_cast<CallHistoryV2CallType>(i);
    }
    const QStringList statuses = selected(data, callStatusesId);
    const auto &hangupNames = ClientEnumNames<CallHistoryV2Hangup>::values;
    for (size_t i = 0; i < hangupNames.size(); ++i)
        if (statuses.contains(QString::fromLatin1(hangupNames[i])))
            fields.hangups.append(static_cast<CallHistoryV2Hangup>(i));
    fields.inboundIds = selected(data, clientSupervisorHistoryInboundCampaignsField);
    fields.outboundIds = selected(data, clientSupervisorHistoryOutboundCampaignsField);
    fields.queueIds = selected(data, clientSupervisorHistoryQueuesField);
    fields.userIds = users;
    return CallHistoryV2Filter(std::move(fields));
}

QString normalizeCallHistoryV2Phone(const QString &text) {
    const QString trimmed = text::trim(text);
    if (trimmed.isEmpty()) return {};
    if (!phonePattern.match(trimmed).hasMatch()) throw ArgumentError(QStringLiteral("Invalid phone format."));
    QString digits;
    for (const QChar c : trimmed)
        if (c >= u'0' && c <= u'9') digits.append(c);
    if (digits.size() == 11 && (digits.front() == u'7' || digits.front() == u'8')) return digits.mid(1);
    if (digits.size() == 10 && !trimmed.startsWith(u'+')) return digits;
    throw ArgumentError(QStringLiteral("Use 10 digits or a Russian number with prefix 7/8."));
}

CallHistoryV2Filter toFilter(const CallHistoryV2AgentContext &context, const QStringList &allowedUserIds,
                             const QStringList &allowedSourceIds) {
    if (!keys(allowedUserIds).contains(canonicalId(context.agentUserId())) ||
        !keys(allowedSourceIds).contains(canonicalId(context.sourceId())))
        throw StateError(QStringLiteral("The selected agent or source is no longer available."));
    CallHistoryV2FilterFields fields{
        .from = context.dayStart(), .to = context.dayEnd(), .userIds = {context.agentUserId()}};
    switch (context.origin()) {
        case CallHistoryV2Origin::inboundCampaign:
            fields.inboundIds = {context.sourceId()};
            break;
        case CallHistoryV2Origin::outboundCampaign:
            fields.outboundIds = {context.sourceId()};
            break;
        case CallHistoryV2Origin::groupNumber:
        case CallHistoryV2Origin::task:
            fields.queueIds = {context.sourceId()};
            break;
    }
    return CallHistoryV2Filter(std::move(fields));
}

}  // namespace vexo
