#include "vexo_notifications/contracts/vexo_notification_details.h"

#include <algorithm>

namespace vexo {

VexoNotificationDetails::VexoNotificationDetails(std::initializer_list<Entry> entries) {
    for (const Entry &entry : entries) set(entry.first, entry.second);
}

VexoNotificationDetails::const_iterator VexoNotificationDetails::find(const QString &key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&key](const Entry &entry) { return entry.first == key; });
}

void VexoNotificationDetails::set(const QString &key, QString value) {
    const auto at = find(key);
    if (at == entries_.end()) {
        entries_.emplace_back(key, std::move(value));
        return;
    }
    entries_[static_cast<std::size_t>(at - entries_.begin())].second = std::move(value);
}

VexoNotificationDetails VexoNotificationDetails::with(const QString &key, QString value) const {
    VexoNotificationDetails copy = *this;
    copy.set(key, std::move(value));
    return copy;
}

std::optional<QString> VexoNotificationDetails::value(const QString &key) const {
    const auto at = find(key);
    if (at == entries_.end()) return std::nullopt;
    return at->second;
}

}  // namespace vexo
