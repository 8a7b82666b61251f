#pragma once

// The named facts of a notification: text keys to text values, in the order the keys were first
// written. Writing a key that is already there replaces its value and keeps its place, so a later
// producer step can correct a fact without moving it. A value: copies are independent.
//
//     VexoNotificationDetails details{{u"status"_s, u"503"_s}, {u"kind"_s, u"http"_s}};
//     details = details.with(u"status"_s, u"504"_s);   // still first
//     details.value(u"status"_s);                       // "504"

#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace vexo {

class VexoNotificationDetails {
public:
    using Entry = std::pair<QString, QString>;
    using const_iterator = std::vector<Entry>::const_iterator;

    VexoNotificationDetails() = default;
    // A key given twice keeps its first place and its last value.
    VexoNotificationDetails(std::initializer_list<Entry> entries);

    // Writes one key in place: the value of a present key is replaced where it stands; a new key
    // goes last.
    void set(const QString &key, QString value);
    VexoNotificationDetails with(const QString &key, QString value) const;

    std::optional<QString> value(const QString &key) const;
    bool contains(const QString &key) const { return find(key) != entries_.end(); }
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    const std::vector<Entry> &entries() const { return entries_; }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Equal when they hold the same entries in the same order.
    friend bool operator==(const VexoNotificationDetails &, const VexoNotificationDetails &) = default;

private:
    const_iterator find(const QString &key) const;

    std::vector<Entry> entries_;
};

}  // namespace vexo
