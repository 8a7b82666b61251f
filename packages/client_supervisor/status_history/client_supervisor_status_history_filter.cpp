#include "client_supervisor/status_history/client_supervisor_status_history_filter.h"

#include "client_supervisor/history/client_supervisor_local_day.h"
#include "platform/errors/errors.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {
namespace {

QString statusName(OperatorWorkStatus status) {
    return QString::fromLatin1(ClientEnumNames<OperatorWorkStatus>::values[static_cast<size_t>(status)]);
}

QString pageWording(const ClientFilterValidationIssue &issue) {
    const QString &code = issue.code;
    if ((code == u"required" && issue.fieldId == ClientSupervisorStatusHistoryFilter::dateRangeField) ||
        code == u"date_range.start_required" || code == u"date_range.end_required")
        return QStringLiteral("Укажите начало и конец периода.");
    if (code == u"required" || code == u"choice.minimum")
        return QStringLiteral("Выберите хотя бы одного оператора.");
    if (code == u"date_range.order") return QStringLiteral("Конец периода не должен быть раньше начала.");
    if (code == u"date_range.maximum") return QStringLiteral("Нельзя выбрать будущую дату.");
    if (code == u"date_range.minimum") return QStringLiteral("Выбранная дата раньше допустимой.");
    if (code == u"choice.unknown") return QStringLiteral("Выбрано неизвестное значение фильтра.");
    if (code == u"choice.maximum") return QStringLiteral("Выбрано слишком много значений.");
    if (code == u"value.type" || code == u"field.unknown")
        return QStringLiteral("Некорректное значение фильтра.");
    return issue.message;
}

}  // namespace

const QList<OperatorWorkStatus> &ClientSupervisorStatusHistoryFilter::selectableStatuses() {
    static const QList<OperatorWorkStatus> statuses{
        OperatorWorkStatus::available,  OperatorWorkStatus::onCall,         OperatorWorkStatus::onBreak,
        OperatorWorkStatus::notDisturb, OperatorWorkStatus::postProcessing, OperatorWorkStatus::blocked,
        OperatorWorkStatus::offline};
    return statuses;
}

QString ClientSupervisorStatusHistoryFilter::statusLabel(OperatorWorkStatus status) {
    switch (status) {
        case OperatorWorkStatus::available:
            return QStringLiteral("Готов");
        case OperatorWorkStatus::onCall:
            return QStringLiteral("Вызов");
        case OperatorWorkStatus::onBreak:
            return QStringLiteral("Перерыв");
        case OperatorWorkStatus::notDisturb:
            return QStringLiteral("Занят");
        case OperatorWorkStatus::postProcessing:
            return QStringLiteral("Постобработка");
        case OperatorWorkStatus::blocked:
            return QStringLiteral("Блокировка");
        case OperatorWorkStatus::offline:
            return QStringLiteral("Офлайн");
        case OperatorWorkStatus::unknown:
            break;
    }
    return QStringLiteral("Неизвестный статус");
}

ClientFilterSchema ClientSupervisorStatusHistoryFilter::schema(const DateTime &now) {
    constexpr auto primary = ClientFilterPlacement::primary;
    QList<ClientFilterOption> statuses;
    for (const OperatorWorkStatus status : selectableStatuses())
        statuses.append(ClientFilterOption(statusLabel(status), statusName(status)));
    return ClientFilterSchema(
        schemaId, {ClientDateRangeFilterField(dateRangeField, QStringLiteral("Дата"),
                                              clientSupervisorLocalMidnight(now),
                                              {.placement = primary, .required = true}),
                   ClientFilterChoiceField(usersField, QStringLiteral("Операторы"), true,
                                           ClientFilterOptionSource::users,
                                           {.minimumSelections = 1, .placement = primary, .required = true}),
                   ClientFilterChoiceField(statusesField, QStringLiteral("Статусы"), true,
                                           ClientFilterOptionSource::staticValues,
                                           {.options = statuses, .placement = primary})});
}

ClientFilterData ClientSupervisorStatusHistoryFilter::defaultData(const DateTime &now,
                                                                  const QStringList &userIds) {
    QStringList statuses;
    for (const OperatorWorkStatus status : selectableStatuses()) statuses.append(statusName(status));
    const DateTime today = clientSupervisorLocalMidnight(now);
    return ClientFilterData({{dateRangeField, ClientDateRangeFilterValue(today, today)},
                             {usersField, ClientMultipleChoiceFilterValue(userIds)},
                             {statusesField, ClientMultipleChoiceFilterValue(statuses)}});
}

QList<ClientFilterValidationIssue> ClientSupervisorStatusHistoryFilter::validate(
    const ClientFilterData &data, const DateTime &now, const std::optional<QSet<QString>> &allowedUserIds) {
    QList<ClientFilterValidationIssue> issues = schema(now).validate(data, now);
    if (allowedUserIds) {
        QSet<QString> allowed;
        for (const QString &id : *allowedUserIds) allowed.insert(canonicalId(id));
        const auto users = data.valueOf<ClientMultipleChoiceFilterValue>(usersField);
        const QStringList selected = users ? users->values() : QStringList();
        for (const QString &id : selected) {
            if (allowed.contains(canonicalId(id))) continue;
            issues.append({.code = QStringLiteral("users.forbidden"),
                           .message = QStringLiteral(
                               "Некоторые выбранные операторы больше недоступны. Измените выбор."),
                           .fieldId = usersField});
            break;
        }
    }
    for (ClientFilterValidationIssue &issue : issues) issue.message = pageWording(issue);
    return issues;
}

SupervisorStatusHistoryFilter ClientSupervisorStatusHistoryFilter::toRepositoryFilter(
    const ClientFilterData &data, const QSet<QString> &allowedUserIds, const DateTime &now) {
    const QList<ClientFilterValidationIssue> issues = validate(data, now, allowedUserIds);
    if (!issues.isEmpty()) {
        QStringList messages;
        for (const ClientFilterValidationIssue &issue : issues) messages.append(issue.message);
        throw ArgumentError(QStringLiteral("Invalid status history filter: ") +
                            messages.join(QStringLiteral(", ")));
    }
    // Validation holds both bounds of the required period and at least one user.
    const auto range = data.valueOf<ClientDateRangeFilterValue>(dateRangeField);
    const auto selected = data.valueOf<ClientMultipleChoiceFilterValue>(statusesField)
                              .value_or(ClientMultipleChoiceFilterValue());
    QList<OperatorWorkStatus> statuses;
    for (const OperatorWorkStatus status : selectableStatuses())
        if (selected.contains(statusName(status))) statuses.append(status);
    return SupervisorStatusHistoryFilter(
        clientSupervisorLocalMidnight(*range->start()), clientSupervisorLocalMidnight(*range->end(), 1),
        data.valueOf<ClientMultipleChoiceFilterValue>(usersField)->values(), statuses);
}

}  // namespace vexo
