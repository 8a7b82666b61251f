#include "vexo_calling/contracts/text_map.h"

namespace vexo {

TextMap::TextMap(std::initializer_list<Entry> entries) {
    for (const auto &[key, value] : entries) insert(key, value);
}

TextMap::TextMap(const std::vector<Entry> &entries) {
    for (const auto &[key, value] : entries) insert(key, value);
}

void TextMap::insert(QString key, QString value) {
    for (auto &entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

const QString *TextMap::find(const QString &key) const {
    for (const auto &entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

QString TextMap::value(const QString &key) const {
    const QString *found = find(key);
    return found ? *found : QString();
}

bool operator==(const TextMap &left, const TextMap &right) {
    if (left.size() != right.size()) return false;
    for (const auto &[key, value] : left) {
        const QString *other = right.find(key);
        if (!other || *other != value) return false;
    }
    return true;
}

}  // namespace vexo
