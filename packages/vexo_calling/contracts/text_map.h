#pragma once

// An insertion-ordered map of text to text: the details of a failure, the extra headers of a
// configuration. A later insert of a key that is present replaces its value and keeps its place.
// Equality ignores the order of the keys, as map equality does.
//
//     TextMap details{{"from", "terminated"}, {"to", "active"}};
//     details.value("from");          // "terminated"
//     for (const auto &[key, value] : details) { ... }   // in insertion order

#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vexo {

class TextMap {
public:
    using Entry = std::pair<QString, QString>;

    TextMap() = default;
    TextMap(std::initializer_list<Entry> entries);
    explicit TextMap(const std::vector<Entry> &entries);

    void insert(QString key, QString value);

    const QString *find(const QString &key) const;
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // The value of the key, or the empty text when it is absent.
    QString value(const QString &key) const;

    bool isEmpty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<Entry> &entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    friend bool operator==(const TextMap &left, const TextMap &right);

private:
    std::vector<Entry> entries_;
};

}  // namespace vexo
