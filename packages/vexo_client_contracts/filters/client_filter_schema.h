#pragma once

// A filter form described as data: its fields in display order, found by id, and the check of a
// form's data against them.
//
//     const ClientFilterSchema schema("calls", {ClientTextFilterField("phone", "Телефон", 14)});
//     schema.validate(ClientFilterData({{"phone", ClientTextFilterValue("  ")}}));   // no issue
//
// Construction refuses, with an ArgumentError at the first that holds: a blank schema id ("Schema
// id must not be empty."), two fields of one id, compared exactly ("Schema <id> contains duplicate
// field ids."), a blank field id ("Schema <id> contains an empty field id.").
//
// validate() reports, in field order, "required" for a required field without a non-empty value
// and the findings of its kind for a field with one (an empty value is not checked), then
// "field.unknown" for each id of the data the schema lacks, in the data's order. It never throws.
// Immutable, safe from any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_field.h"
#include "vexo_client_contracts/filters/client_filter_validation_issue.h"

namespace vexo {

// A rule across several fields. No schema of this system declares one and validation has no step
// for them; the schema keeps the list so that a form description can carry it.
struct ClientFilterGroupRule {
    friend bool operator==(const ClientFilterGroupRule &, const ClientFilterGroupRule &) = default;
};

class ClientFilterSchema {
public:
    ClientFilterSchema(QString id, QList<ClientFilterField> fields,
                       QList<ClientFilterGroupRule> groupRules = {});

    const QString &id() const { return id_; }
    const QList<ClientFilterField> &fields() const { return fields_; }
    const QHash<QString, ClientFilterField> &fieldsById() const { return fieldsById_; }
    const QList<ClientFilterGroupRule> &groupRules() const { return groupRules_; }
    // The field of that id, or null.
    const ClientFilterField *field(const QString &id) const;

    // `now` is accepted for rules that depend on the moment; none of this system's does.
    QList<ClientFilterValidationIssue> validate(const ClientFilterData &data,
                                                std::optional<DateTime> now = std::nullopt) const;

    friend bool operator==(const ClientFilterSchema &left, const ClientFilterSchema &right) {
        return left.id_ == right.id_ && left.fields_ == right.fields_ &&
               left.groupRules_ == right.groupRules_;
    }

private:
    QString id_;
    QList<ClientFilterField> fields_;
    QHash<QString, ClientFilterField> fieldsById_;
    QList<ClientFilterGroupRule> groupRules_;
};

}  // namespace vexo
