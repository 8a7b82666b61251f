#pragma once

// What a user entered in a filter form: one value per field id, in the order the ids were first
// given (validation reports unknown ids in that order). A later entry for an id replaces the
// earlier one in its place. Two data are equal when they hold the same ids with equal values, in
// any order.
//
//     const ClientFilterData data({{"phone", ClientTextFilterValue("123")}});
//     data.valueOf<ClientTextFilterValue>("phone");              // the text value
//     data.valueOf<ClientSingleChoiceFilterValue>("phone");      // none: another kind
//     data.withValue("phone", std::nullopt).hasValue("phone");   // false; `data` is unchanged
//
// Immutable, safe from any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "vexo_client_contracts/filters/client_filter_value.h"

namespace vexo {

class ClientFilterData {
public:
    struct Entry {
        QString fieldId;
        ClientFilterValue value;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    ClientFilterData() = default;
    explicit ClientFilterData(const QList<Entry> &values);

    const QList<Entry> &values() const { return values_; }
    QStringList fieldIds() const;
    bool contains(const QString &fieldId) const { return find(fieldId) != nullptr; }
    // The value held for the id, of whatever kind, or null.
    const ClientFilterValue *find(const QString &fieldId) const;

    // The field's value when it is of kind T; none when missing or of another kind.
    template <class T>
    std::optional<T> valueOf(const QString &fieldId) const {
        const ClientFilterValue *value = find(fieldId);
        if (value == nullptr) return std::nullopt;
        if (const T *typed = value->as<T>()) return *typed;
        return std::nullopt;
    }
    // True when a value is held for the id and it is not empty.
    bool hasValue(const QString &fieldId) const;
    // A copy with the value stored under the id (in the id's place when it was there), or without
    // the id when no value is given.
    ClientFilterData withValue(const QString &fieldId, std::optional<ClientFilterValue> value) const;

    friend bool operator==(const ClientFilterData &left, const ClientFilterData &right);

private:
    QList<Entry> values_;
};

}  // namespace vexo
