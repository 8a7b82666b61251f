#include "vexo_client_contracts/filters/client_filter_schema.h"

#include <QSet>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {
namespace {

using Issues = QList<ClientFilterValidationIssue>;

void add(Issues &issues, const char *code, const char *message, const QString &fieldId) {
    issues.append({QString::fromLatin1(code), QString::fromLatin1(message), fieldId});
}

void checkText(const ClientTextFilterField &field, const ClientFilterValue &value, Issues &issues) {
    const auto *text = value.as<ClientTextFilterValue>();
    if (text == nullptr) return add(issues, "value.type", "Value type does not match the field.", field.id());
    const QString trimmed = text::trim(text->text());
    if (trimmed.size() > field.maximumLength()) add(issues, "text.maximum", "Text is too long.", field.id());
    if (!field.matchesPattern(trimmed)) add(issues, "text.pattern", "Text format is invalid.", field.id());
}

void checkChoice(const ClientFilterChoiceField &field, const ClientFilterValue &value, Issues &issues) {
    QStringList selected;
    if (const auto *many = value.as<ClientMultipleChoiceFilterValue>(); many != nullptr && field.multiple()) {
        selected = many->values();
    } else if (const auto *one = value.as<ClientSingleChoiceFilterValue>();
               one != nullptr && !field.multiple()) {
        selected = {one->value()};
    } else {
        return add(issues, "value.type", "Value type does not match the field.", field.id());
    }
    if (field.minimumSelections() && selected.size() < *field.minimumSelections()) {
        add(issues, "choice.minimum", "Too few selections.", field.id());
    }
    if (field.optionSource() != ClientFilterOptionSource::staticValues) return;
    QSet<QString> offered;
    for (const ClientFilterOption &option : field.options()) offered.insert(option.value());
    for (const QString &choice : selected) {
        if (offered.contains(choice)) continue;
        return add(issues, "choice.unknown", "Unknown selection.", field.id());
    }
}

void checkDateRange(const ClientDateRangeFilterField &field, const ClientFilterValue &value, Issues &issues) {
    const auto *range = value.as<ClientDateRangeFilterValue>();
    if (range == nullptr)
        return add(issues, "value.type", "Value type does not match the field.", field.id());
    const auto &start = range->start();
    const auto &end = range->end();
    if (!start) add(issues, "date_range.start_required", "Start is required.", field.id());
    if (!end) add(issues, "date_range.end_required", "End is required.", field.id());
    if (start && end && *end < *start)
        add(issues, "date_range.order", "End must not precede start.", field.id());
    const DateTime latest = field.latestMidnight();
    for (const auto &bound : {start, end}) {
        if (bound && *bound > latest) add(issues, "date_range.maximum", "Date is too late.", field.id());
    }
}

void checkDayTimeRange(const ClientDayTimeRangeFilterField &field, const ClientFilterValue &value,
                       Issues &issues) {
    const auto *range = value.as<ClientDayTimeRangeFilterValue>();
    if (range == nullptr)
        return add(issues, "value.type", "Value type does not match the field.", field.id());
    const auto &from = range->from();
    const auto &to = range->to();
    if (!from) add(issues, "time.start_required", "Start is required.", field.id());
    if (!to) add(issues, "time.end_required", "End is required.", field.id());
    if (to && to->isEndOfDay() && !field.allowEndOfDay()) {
        add(issues, "time.end_of_day", "24:00 is not allowed.", field.id());
    }
    if (from && to && !(*from < *to)) add(issues, "time.order", "End must be after start.", field.id());
}

struct KindCheck {
    const ClientFilterValue &value;
    Issues &issues;
    void operator()(const ClientTextFilterField &field) const { checkText(field, value, issues); }
    void operator()(const ClientFilterChoiceField &field) const { checkChoice(field, value, issues); }
    void operator()(const ClientDateRangeFilterField &field) const { checkDateRange(field, value, issues); }
    void operator()(const ClientDayTimeRangeFilterField &field) const {
        checkDayTimeRange(field, value, issues);
    }
};

}  // namespace

ClientFilterSchema::ClientFilterSchema(QString id, QList<ClientFilterField> fields,
                                       QList<ClientFilterGroupRule> groupRules)
    : id_(std::move(id)), fields_(std::move(fields)), groupRules_(std::move(groupRules)) {
    fieldsById_.reserve(fields_.size());
    for (const ClientFilterField &field : fields_) fieldsById_.insert(field.id(), field);
    if (text::trim(id_).isEmpty()) throw ArgumentError(QStringLiteral("Schema id must not be empty."));
    if (fieldsById_.size() < fields_.size()) {
        throw ArgumentError(QStringLiteral("Schema %1 contains duplicate field ids.").arg(id_));
    }
    for (const ClientFilterField &field : fields_) {
        if (text::trim(field.id()).isEmpty()) {
            throw ArgumentError(QStringLiteral("Schema %1 contains an empty field id.").arg(id_));
        }
    }
}

const ClientFilterField *ClientFilterSchema::field(const QString &id) const {
    const auto found = fieldsById_.constFind(id);
    return found == fieldsById_.cend() ? nullptr : &found.value();
}

QList<ClientFilterValidationIssue> ClientFilterSchema::validate(const ClientFilterData &data,
                                                                std::optional<DateTime> now) const {
    static_cast<void>(now);
    Issues issues;
    for (const ClientFilterField &field : fields_) {
        const ClientFilterValue *value = data.find(field.id());
        if (value != nullptr && !value->isEmpty()) {
            std::visit(KindCheck{*value, issues}, field.kind());
        } else if (field.required()) {
            add(issues, "required", "Value is required.", field.id());
        }
    }
    for (const ClientFilterData::Entry &entry : data.values()) {
        if (fieldsById_.contains(entry.fieldId)) continue;
        issues.append({QStringLiteral("field.unknown"),
                       QStringLiteral("Unknown filter field %1.").arg(entry.fieldId), entry.fieldId});
    }
    return issues;
}

}  // namespace vexo
