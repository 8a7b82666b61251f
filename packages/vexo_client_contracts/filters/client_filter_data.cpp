#include "vexo_client_contracts/filters/client_filter_data.h"

#include <algorithm>

namespace vexo {

ClientFilterData::ClientFilterData(const QList<Entry> &values) {
    values_.reserve(values.size());
    for (const Entry &entry : values) {
        const auto held = std::find_if(values_.begin(), values_.end(),
                                       [&](const Entry &kept) { return kept.fieldId == entry.fieldId; });
        if (held != values_.end()) {
            held->value = entry.value;
        } else {
            values_.append(entry);
        }
    }
}

QStringList ClientFilterData::fieldIds() const {
    QStringList ids;
    ids.reserve(values_.size());
    for (const Entry &entry : values_) ids.append(entry.fieldId);
    return ids;
}

const ClientFilterValue *ClientFilterData::find(const QString &fieldId) const {
    for (const Entry &entry : values_) {
        if (entry.fieldId == fieldId) return &entry.value;
    }
    return nullptr;
}

bool ClientFilterData::hasValue(const QString &fieldId) const {
    const ClientFilterValue *value = find(fieldId);
    return value != nullptr && !value->isEmpty();
}

ClientFilterData ClientFilterData::withValue(const QString &fieldId,
                                             std::optional<ClientFilterValue> value) const {
    ClientFilterData copy = *this;
    const auto held = std::find_if(copy.values_.begin(), copy.values_.end(),
                                   [&](const Entry &entry) { return entry.fieldId == fieldId; });
    if (!value) {
        if (held != copy.values_.end()) copy.values_.erase(held);
    } else if (held != copy.values_.end()) {
        held->value = std::move(*value);
    } else {
        copy.values_.append(Entry{fieldId, std::move(*value)});
    }
    return copy;
}

bool operator==(const ClientFilterData &left, const ClientFilterData &right) {
    if (left.values_.size() != right.values_.size()) return false;
    return std::all_of(left.values_.begin(), left.values_.end(), [&](const ClientFilterData::Entry &entry) {
        const ClientFilterValue *other = right.find(entry.fieldId);
        return other != nullptr && *other == entry.value;
    });
}

}  // namespace vexo
